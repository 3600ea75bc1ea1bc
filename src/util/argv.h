// Argument vectors: null-terminated arrays of pointers into one text.
#pragma once

namespace util {

constexpr const char* kLineDelims = "\r\n\x1a";  // init and list files
constexpr const char* kWordDelims = " ";         // command lines

char** strtova(char* str, const char* delimit);
char** fget_va(const char* TFname, const char* delims);
void free_va(char** p);
int depth_va(char** list);

}  // namespace util

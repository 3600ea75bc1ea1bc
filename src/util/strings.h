// Small string and path library. Positions are signed, -1 means not found.
// Both '\' and '/' separate directories; the directory form appends '/'.
#pragma once
#include <cstddef>

namespace util {

char* strslc(char* str1, const char* str2, int beg, int last);
char* stpncpy(char* str, const char* source, unsigned maxlen);
int strchrc(const char* str, const char* delimit);
int strlchr(const char* str, char chr);
int strpos(const char* sub, const char* str, int indx);
char* strtodir(char* str, const char* dirty);
char* strtrm(char* str);
const char* basename(const char* full_name);
char* dirname(const char* filename);
int _chdir(const char* path);

// Position of the last directory separator ('\' or '/'), or -1.
int LastSeparator(const char* str);

}  // namespace util

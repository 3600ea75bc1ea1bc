// The one place where the tool meets the operating system. Paths given by the
// user may use '\' or '/' as separators; every function here turns '\' into
// the host's '/' before it asks the system.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr char kSeparator = '/';  // what the program appends itself

std::string ToHostPath(const char* path);
bool IsSeparator(char c);  // '\' or '/'

std::FILE* OpenFile(const char* path, const char* mode);
bool Exists(const char* path);  // file, directory or anything else
bool FileSize(const char* path, long* size);
// The whole of a regular file of at most limit bytes; false for anything else
// (no such file, a FIFO or device, a larger file, a failed read).
bool ReadWhole(const char* path, std::size_t limit, std::vector<uint8_t>* out);
// The file (device and inode), its size and modification time: what tells
// that the file under a name is another one or changed since it was read.
struct FileStamp {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = -1;
  long long seconds = 0;
  long nanoseconds = 0;
};
bool operator==(const FileStamp& a, const FileStamp& b);
// False unless fp is an open regular file.
bool StampOf(std::FILE* fp, FileStamp* stamp);
// The first bytes of a regular file, at most capacity; 0 for anything else.
std::size_t ReadStart(const char* path, uint8_t* buf, std::size_t capacity);
int ChangeDir(const char* path);                  // 0 or -1
bool CurrentDir(char* buf, std::size_t capacity);  // false when it does not fit
const char* GetEnv(const char* name);              // null when unset
// Creates a new empty file from a template ending in six X, exclusively; the
// X are replaced in place. Returns false when no file could be made.
bool MakeUniqueFile(char* templ);

}  // namespace host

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
// The first bytes of a regular file, at most capacity; 0 for anything else.
std::size_t ReadStart(const char* path, uint8_t* buf, std::size_t capacity);
int ChangeDir(const char* path);                  // 0 or -1
bool CurrentDir(char* buf, std::size_t capacity);  // false when it does not fit
const char* GetEnv(const char* name);              // null when unset
// Creates a new empty file from a template ending in six X, exclusively; the
// X are replaced in place. Returns false when no file could be made.
bool MakeUniqueFile(char* templ);

// ---- Changing an image whole -------------------------------------------------
// An advisory lock (flock) on the file at path, held while a command changes
// it; only one is held at a time. Tries for up to waitMs milliseconds (0: once).
// The lock is taken on the file the path names at that moment: a holder that
// replaced the file meanwhile makes the next one lock the new file.
enum class Lock : uint8_t { kTaken, kBusy, kNoFile };
Lock LockForChange(const char* path, int waitMs);
void ReleaseChangeLock();
// Writes size bytes to a temporary file beside path and renames it over path
// when complete, with path's permissions (through a symbolic link, beside the
// file it names). On failure (why holds the reason)
// path is as it was and the temporary file is gone. Signals that would end the
// process wait until the rename or the removal is done; a file-size limit
// fails the write instead of ending the process.
bool ReplaceWhole(const char* path, const uint8_t* data, std::size_t size, std::string* why);
// The same for a file that must not exist yet: the complete file is linked in
// at path, never over an existing one (*existed tells that case).
bool CreateWhole(const char* path, const uint8_t* data, std::size_t size, bool* existed, std::string* why);

}  // namespace host

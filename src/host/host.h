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
// ---- New files that appear only when complete ------------------------------
// A new file is written under a temporary name and given its own name only
// once every byte reached it; what failed is removed. At most one such file
// is pending at a time.
// Creates a unique file from a template ending in six X (replaced in place)
// and opens it for writing through the descriptor that made it: no second
// open by name that a swapped-in link could divert. Null when none was made.
std::FILE* CreateUniqueFile(char* templ);
// A new temporary file in the directory of target ("vemo" and six unique
// characters); temp receives its path. Null when none could be made.
std::FILE* CreateTempBeside(const char* target, std::string* temp);
// Gives the complete file temp the name target, which must not exist: an
// existing target (even one that appeared meanwhile) is never replaced.
enum class Publish { kDone, kTaken, kFailed };
Publish PublishNew(const char* temp, const char* target);
// Closes the stream of the pending file (fclose's result); the file stays
// pending until it is published, discarded or kept.
int CloseNew(std::FILE* file);
// Removes a temporary file that is not to be published.
void DiscardNew(const char* temp);
// Closes and removes the pending temporary file, if any (a command that ends
// early); its stream must not be used afterwards.
void DiscardPending();
// Forgets the pending file without touching it: it keeps the name it has.
void KeepPending();
// True when anything, a dangling symbolic link included, has this name.
bool NameTaken(const char* path);
// Flushes stream and tells whether all that was written to it reached the
// host, its close included: the descriptor is closed once through a copy, so
// that a file system reporting errors at close reports them now, while the
// stream itself stays open. Clears the stream's error.
bool OutputReached(std::FILE* stream);
// True when the stream goes to a terminal.
bool IsTerminal(std::FILE* stream);
// An identity of the file at path (device and inode), the same for every
// path that reaches it; false when there is no such file.
bool FileIdentity(const char* path, uint64_t* device, uint64_t* inode);

}  // namespace host

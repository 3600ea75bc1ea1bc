#include "host/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string ToHostPath(const char* path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = kSeparator;
  return out;
}

std::FILE* OpenFile(const char* path, const char* mode) {
  std::string p = ToHostPath(path);
  if (mode[0] != 'r') return std::fopen(p.c_str(), mode);
  // Opened without blocking, so that a FIFO with no writer reads as empty
  // instead of hanging; a directory opens on POSIX but is no file to read.
  int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, mode);
  if (!f) close(fd);
  return f;
}

bool Exists(const char* path) {
  std::string p = ToHostPath(path);
  return access(p.c_str(), F_OK) == 0;
}

bool FileSize(const char* path, long* size) {
  struct stat st;
  std::string p = ToHostPath(path);
  if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<long>(st.st_size);
  return true;
}

bool ReadWhole(const char* path, std::size_t limit, std::vector<uint8_t>* out) {
  long size = 0;
  if (!FileSize(path, &size) || static_cast<unsigned long>(size) > limit) return false;
  std::FILE* fp = OpenFile(path, "rb");
  if (!fp) return false;
  out->resize(static_cast<std::size_t>(size));
  const bool whole = std::fread(out->data(), 1, out->size(), fp) == out->size() && std::fgetc(fp) == EOF;
  std::fclose(fp);
  return whole;
}

bool operator==(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
}

bool StampOf(std::FILE* fp, FileStamp* stamp) {
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp->device = static_cast<unsigned long long>(st.st_dev);
  stamp->inode = static_cast<unsigned long long>(st.st_ino);
  stamp->size = static_cast<long long>(st.st_size);
  stamp->seconds = static_cast<long long>(st.st_mtim.tv_sec);
  stamp->nanoseconds = static_cast<long>(st.st_mtim.tv_nsec);
  return true;
}

std::size_t ReadStart(const char* path, uint8_t* buf, std::size_t capacity) {
  long size = 0;
  if (!FileSize(path, &size)) return 0;
  std::FILE* fp = OpenFile(path, "rb");
  if (!fp) return 0;
  const std::size_t got = std::fread(buf, 1, capacity, fp);
  std::fclose(fp);
  return got;
}

int ChangeDir(const char* path) {
  std::string p = ToHostPath(path);
  return chdir(p.c_str()) == 0 ? 0 : -1;
}

bool CurrentDir(char* buf, std::size_t capacity) { return getcwd(buf, capacity) != nullptr; }

const char* GetEnv(const char* name) { return std::getenv(name); }

namespace {

constexpr const char* kTempName = "vemoXXXXXX";
constexpr std::size_t kUniqueChars = 6;

std::FILE* PendingFile = nullptr;  // the stream of the file not yet published
std::string PendingPath;           // and its path

constexpr mode_t kNewFileMode = 0666;  // what fopen gives a new file, less the umask

std::FILE* OpenPending(std::string* path) {
  const int fd = mkstemp(path->data());
  if (fd < 0) return nullptr;
  // mkstemp makes the file private; the finished file gets the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, kNewFileMode & ~mask);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(path->c_str());
    return nullptr;
  }
  PendingFile = file;
  PendingPath = *path;
  return file;
}

void ForgetPending() {
  PendingFile = nullptr;
  PendingPath.clear();
}

// rename without replacing where the file system offers it; otherwise a hard
// link, which never replaces either, and the temporary name removed.
Publish MoveNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Publish::kDone;
  if (errno == EEXIST) return Publish::kTaken;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Publish::kFailed;
#endif
  if (link(from.c_str(), to.c_str()) != 0) return errno == EEXIST ? Publish::kTaken : Publish::kFailed;
  unlink(from.c_str());
  return Publish::kDone;
}

}  // namespace

std::FILE* CreateUniqueFile(char* templ) {
  std::string p = ToHostPath(templ);
  std::FILE* file = OpenPending(&p);
  if (!file) return nullptr;
  // Only the six X change; the rest of the template keeps its own separators.
  std::size_t n = std::strlen(templ);
  std::memcpy(templ + n - kUniqueChars, p.c_str() + p.size() - kUniqueChars, kUniqueChars);
  return file;
}

std::FILE* CreateTempBeside(const char* target, std::string* temp) {
  std::string p = ToHostPath(target);
  const std::size_t slash = p.rfind(kSeparator);
  p.erase(slash == std::string::npos ? 0 : slash + 1);
  p += kTempName;
  std::FILE* file = OpenPending(&p);
  if (file) *temp = p;
  return file;
}

Publish PublishNew(const char* temp, const char* target) {
  const Publish done = MoveNoReplace(ToHostPath(temp), ToHostPath(target));
  if (done == Publish::kDone) ForgetPending();
  return done;
}

int CloseNew(std::FILE* file) {
  if (file == PendingFile) PendingFile = nullptr;
  return std::fclose(file);
}

void DiscardNew(const char* temp) {
  if (*temp) unlink(ToHostPath(temp).c_str());
  ForgetPending();
}

void DiscardPending() {
  if (PendingFile) std::fclose(PendingFile);
  if (!PendingPath.empty()) unlink(PendingPath.c_str());
  ForgetPending();
}

void KeepPending() { ForgetPending(); }

bool NameTaken(const char* path) {
  struct stat st;
  std::string p = ToHostPath(path);
  return lstat(p.c_str(), &st) == 0;
}

bool OutputReached(std::FILE* stream) {
  bool reached = std::fflush(stream) == 0 && !std::ferror(stream);
  std::clearerr(stream);
  const int copy = dup(fileno(stream));
  if (copy < 0 || close(copy) != 0) reached = false;
  return reached;
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

bool FileIdentity(const char* path, uint64_t* device, uint64_t* inode) {
  struct stat st;
  std::string p = ToHostPath(path);
  if (stat(p.c_str(), &st) != 0) return false;
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

}  // namespace host

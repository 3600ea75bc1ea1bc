#include "host/host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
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

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return kNewFileMode & ~mask;
}

// The template of a temporary name in the directory of the host path target.
std::string TempBeside(std::string target) {
  const std::size_t slash = target.rfind(kSeparator);
  target.erase(slash == std::string::npos ? 0 : slash + 1);
  return target + kTempName;
}

// Makes the file templ names (its six X made unique) with the given mode and
// keeps the descriptor mkstemp returned: no second open by name that a
// swapped-in link could divert. -1 (errno set) when none was made.
int CreateTemp(std::string* templ, mode_t mode) {
  const int fd = mkstemp(templ->data());
  if (fd < 0) return -1;
  // mkstemp makes the file private; the finished file gets the mode asked for.
  if (fchmod(fd, mode) != 0) {
    const int error = errno;
    close(fd);
    unlink(templ->c_str());
    errno = error;
    return -1;
  }
  return fd;
}

std::FILE* OpenPending(std::string* path) {
  const int fd = CreateTemp(path, NewFileMode());
  if (fd < 0) return nullptr;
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
// link, which never replaces either, and the temporary name removed. errno
// tells why when it fails.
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
  std::string p = TempBeside(ToHostPath(target));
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

namespace {

constexpr int kLockPollMs = 50;
constexpr long kNanosPerMs = 1000000;

int LockFd = -1;  // the file locked by LockForChange, or -1

// Signals that end a process by default and can be held back while the
// temporary file exists.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ, SIGXCPU, SIGVTALRM,
                SIGPROF})
    sigaddset(&set, s);
  return set;
}

// A file-size limit reached while writing raises SIGXFSZ, held back above;
// the failed write reports it, so the pending signal is taken and dropped.
void DropPendingSizeSignal() {
  sigset_t pending;
  if (sigpending(&pending) != 0 || !sigismember(&pending, SIGXFSZ)) return;
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, SIGXFSZ);
  const struct timespec now = {0, 0};
  sigtimedwait(&one, nullptr, &now);
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the temporary file beside target and gives it target's name, over
// an existing file (replace) or never over one; the temporary never outlives
// the call.
bool WriteBeside(const std::string& target, const uint8_t* data, std::size_t size, mode_t mode, bool replace,
                 std::string* why) {
  std::string temp = TempBeside(target);
  sigset_t ending = EndingSignals(), old;
  sigprocmask(SIG_BLOCK, &ending, &old);
  bool ok = false;
  const int fd = CreateTemp(&temp, mode);
  if (fd < 0) {
    *why = std::strerror(errno);
  } else {
    ok = WriteAll(fd, data, size) && fsync(fd) == 0;
    if (!ok) *why = std::strerror(errno);
    if (close(fd) != 0 && ok) {
      ok = false;
      *why = std::strerror(errno);
    }
    if (ok && !(replace ? rename(temp.c_str(), target.c_str()) == 0 : MoveNoReplace(temp, target) == Publish::kDone)) {
      ok = false;
      *why = std::strerror(errno);
    }
    if (!ok) unlink(temp.c_str());  // a published file has no temporary name left
  }
  DropPendingSizeSignal();
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

}  // namespace

Lock LockForChange(const char* path, int waitMs) {
  ReleaseChangeLock();
  const std::string p = ToHostPath(path);
  for (int waited = 0;;) {
    const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Lock::kNoFile;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The holder before may have replaced the file: then lock the new one.
      struct stat held, now;
      if (fstat(fd, &held) == 0 && stat(p.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
          held.st_dev == now.st_dev) {
        LockFd = fd;
        return Lock::kTaken;
      }
      close(fd);
      continue;
    }
    close(fd);
    if (waited >= waitMs) return Lock::kBusy;
    const struct timespec pause = {0, kLockPollMs * kNanosPerMs};
    nanosleep(&pause, nullptr);
    waited += kLockPollMs;
  }
}

void ReleaseChangeLock() {
  if (LockFd < 0) return;
  close(LockFd);  // closing the descriptor ends the lock
  LockFd = -1;
}

bool ReplaceWhole(const char* path, const uint8_t* data, std::size_t size, std::string* why) {
  std::string p = ToHostPath(path);
  // A symbolic link stays one: the file it names is the one replaced.
  if (char* real = realpath(p.c_str(), nullptr)) {
    p = real;
    std::free(real);
  }
  struct stat st;
  if (stat(p.c_str(), &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  return WriteBeside(p, data, size, st.st_mode & 07777, true, why);
}

bool CreateWhole(const char* path, const uint8_t* data, std::size_t size, bool* existed, std::string* why) {
  const std::string p = ToHostPath(path);
  const bool ok = WriteBeside(p, data, size, NewFileMode(), false, why);
  *existed = !ok && access(p.c_str(), F_OK) == 0;
  return ok;
}

}  // namespace host

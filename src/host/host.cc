#include "host/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool MakeUniqueFile(char* templ) {
  std::string p = ToHostPath(templ);
  int fd = mkstemp(p.data());
  if (fd < 0) return false;
  close(fd);
  // Only the six X change; the rest of the template keeps its own separators.
  std::size_t n = std::strlen(templ);
  std::memcpy(templ + n - 6, p.c_str() + p.size() - 6, 6);
  return true;
}

}  // namespace host

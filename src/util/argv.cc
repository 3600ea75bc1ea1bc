#include "util/argv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "util/strings.h"

namespace util {

namespace {

// A vector read from a file carries its text buffer in one hidden slot just
// before the array: the block is [text][strings...][null...] and the caller
// gets &block[1]. free_va steps back one slot to find both.
constexpr std::size_t kHiddenSlots = 1;

// Splits str into a zero-filled block of front + pieces-bound slots; the
// pieces go from slot front on. Null when the heap had no room.
char** Split(char* str, const char* delimit, std::size_t front) {
  std::size_t slots = static_cast<std::size_t>(strchrc(str, delimit)) + 2;
  auto** block = static_cast<char**>(std::calloc(front + slots, sizeof(char*)));
  if (block == nullptr) return nullptr;
  char** vec = block + front;
  std::size_t used = 0;
  char* p = str;
  while (used + 1 < slots) {
    p += std::strspn(p, delimit);
    if (*p == '\0') break;
    vec[used++] = p;
    p += std::strcspn(p, delimit);
    if (*p == '\0') break;
    *p++ = '\0';
  }
  return block;
}

// The whole file as one terminated text, or null.
char* ReadText(const char* TFname) {
  std::FILE* f = host::OpenFile(TFname, "rb");
  if (f == nullptr) return nullptr;
  long size = 0;
  if (!host::FileSize(TFname, &size) || size < 0) {
    std::fclose(f);
    return nullptr;
  }
  auto n = static_cast<std::size_t>(size);
  auto* text = static_cast<char*>(std::calloc(n + 1, 1));
  if (text == nullptr) {
    std::fclose(f);
    return nullptr;
  }
  bool full = std::fread(text, 1, n, f) == n;
  if (std::fclose(f) != 0 || !full) {
    std::free(text);
    return nullptr;
  }
  text[n] = '\0';
  return text;
}

}  // namespace

char** strtova(char* str, const char* delimit) { return Split(str, delimit, 0); }

char** fget_va(const char* TFname, const char* delims) {
  char* text = ReadText(TFname);
  if (text == nullptr) return nullptr;
  char** block = Split(text, delims, kHiddenSlots);
  if (block == nullptr) {
    std::free(text);
    return nullptr;
  }
  block[0] = text;
  return block + kHiddenSlots;
}

void free_va(char** p) {
  if (p == nullptr) return;
  char** block = p - kHiddenSlots;
  std::free(block[0]);
  std::free(block);
}

int depth_va(char** list) {
  if (list == nullptr) return -1;
  int n = 0;
  while (list[n] != nullptr) ++n;
  return n;
}

}  // namespace util

#include "util/strings.h"

#include <cstdlib>
#include <cstring>

#include "host/host.h"

namespace util {

namespace {

constexpr char kBlank = ' ';
constexpr char kDriveMark = ':';

int Length(const char* str) { return static_cast<int>(std::strlen(str)); }

// Position of the character that ends the directory part of a path: the last
// separator or, when there is none, the colon of a drive prefix.
int DirectoryEnd(const char* path) {
  int pos = LastSeparator(path);
  return pos >= 0 ? pos : strlchr(path, kDriveMark);
}

}  // namespace

char* strslc(char* str1, const char* str2, int beg, int last) {
  int start = beg < 0 ? 0 : beg;
  // Never read past the source's terminator, whatever last says.
  int end = Length(str2) - 1;
  if (last < end) end = last < 0 ? -1 : last;
  if (start > end) {
    start = 0;
    end = -1;
  }
  if (str1 == nullptr) {
    str1 = static_cast<char*>(std::calloc(static_cast<std::size_t>(end - start + 2), 1));
    if (str1 == nullptr) return nullptr;
  }
  // Low to high, so that a slice of a buffer onto itself works.
  int out = 0;
  for (int i = start; i <= end; ++i) str1[out++] = str2[i];
  str1[out] = '\0';
  return str1;
}

char* stpncpy(char* str, const char* source, unsigned maxlen) {
  if (maxlen == 0) return nullptr;
  for (unsigned i = 0; i < maxlen; ++i) {
    str[i] = source[i];
    if (source[i] == '\0') return str;
  }
  str[maxlen - 1] = '\0';
  return nullptr;
}

int strchrc(const char* str, const char* delimit) {
  int count = 0;
  for (; *str != '\0'; ++str)
    for (const char* d = delimit; *d != '\0'; ++d)
      if (*d == *str) ++count;
  return count;
}

int strlchr(const char* str, char chr) {
  if (chr == '\0') return -1;
  for (int i = Length(str) - 1; i >= 0; --i)
    if (str[i] == chr) return i;
  return -1;
}

int strpos(const char* sub, const char* str, int indx) {
  if (indx < 0) indx = 0;
  int len = Length(str);
  std::size_t sublen = std::strlen(sub);
  if (indx >= len || sublen == 0) return -1;
  for (int i = indx; i < len; ++i)
    if (std::strncmp(str + i, sub, sublen) == 0) return i;
  return -1;
}

char* strtodir(char* str, const char* dirty) {
  std::strcpy(str, dirty);
  std::size_t len = std::strlen(str);
  // An empty name stays empty: appending would turn it into the root.
  if (len > 0 && !host::IsSeparator(str[len - 1])) {
    str[len] = host::kSeparator;
    str[len + 1] = '\0';
  }
  return str;
}

char* strtrm(char* str) {
  int len = Length(str);
  int first = 0;
  while (first < len && str[first] == kBlank) ++first;
  if (first == len) {
    str[0] = '\0';
    return str;
  }
  int last = len - 1;
  while (str[last] == kBlank) --last;
  return strslc(str, str, first, last);
}

const char* basename(const char* full_name) { return full_name + DirectoryEnd(full_name) + 1; }

char* dirname(const char* filename) { return strslc(nullptr, filename, 0, DirectoryEnd(filename)); }

int _chdir(const char* path) {
  // A drive prefix names no drive on this host, so there is nothing to switch;
  // the directory change gets the whole path, as given.
  return host::ChangeDir(path);
}

int LastSeparator(const char* str) {
  for (int i = Length(str) - 1; i >= 0; --i)
    if (host::IsSeparator(str[i])) return i;
  return -1;
}

}  // namespace util

/* The extraction limit for a raw image with sectors in order: read the image
   in large blocks, then for every catalogue entry create one host file and
   write the entry's sectors with one call. It is what any cp must at least do
   on this host: read the image once, create 128 files, write their bytes. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum {
  kSectorSize = 256,
  kSectorsPerTrack = 16,
  kEntrySize = 16,
  kEntries = 128,
  kNameLen = 8,
  kOffSectors = 13,
  kOffSector = 14,
  kOffTrack = 15,
  kImageMax = 160 * kSectorsPerTrack * kSectorSize,
  kChunk = 128 * 1024,
  kPathMax = 512
};

static unsigned char image[kImageMax];

static long ReadImage(const char *path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  long total = 0;
  ssize_t got;
  while (total < kImageMax && (got = read(fd, image + total, kChunk)) > 0) total += got;
  close(fd);
  return total;
}

static int WriteEntry(const char *dir, const unsigned char *entry, long size) {
  char name[kNameLen + 1];
  memcpy(name, entry, kNameLen);
  name[kNameLen] = '\0';
  for (int i = kNameLen - 1; i >= 0 && name[i] == ' '; --i) name[i] = '\0';
  long start = ((long)entry[kOffTrack] * kSectorsPerTrack + entry[kOffSector]) * kSectorSize;
  long len = (long)entry[kOffSectors] * kSectorSize;
  if (start + len > size) return -1;
  char path[kPathMax];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return -1;
  int ok = write(fd, image + start, (size_t)len) == len;
  return close(fd) == 0 && ok ? 0 : -1;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: splitloop RAW-IMAGE OUTDIR\n");
    return 2;
  }
  long size = ReadImage(argv[1]);
  if (size < kSectorsPerTrack * kSectorSize) return 1;
  int failed = 0;
  for (int n = 0; n < kEntries; ++n) {
    const unsigned char *entry = image + n * kEntrySize;
    if (entry[0] == 0) break;
    if (entry[0] != 1) failed |= WriteEntry(argv[2], entry, size);
  }
  return failed ? 1 : 0;
}

/* The read limit: open the image and read it to the end in large blocks,
   nothing else. Exit status 0 when every byte of the file was read. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kChunk = 128 * 1024 };  /* what cat uses for a regular file */

static char buf[kChunk];

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: readloop IMAGE\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  long long total = 0;
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0) total += got;
  struct stat st;
  int whole = fstat(fd, &st) == 0 && total == st.st_size;
  close(fd);
  return whole && got == 0 ? 0 : 1;
}

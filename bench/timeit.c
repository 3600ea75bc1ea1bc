/* Runs one command and prints its wall time and CPU time in microseconds and
   its peak resident set in KiB, then its exit status:
     timeit [-i IN] [-o OUT] [-e ERR] -- COMMAND [ARG...]
   Standard streams are redirected in the child before exec, so the shell of
   the caller costs nothing inside the measurement. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kExecFailed = 127 };

static void Redirect(const char *path, int flags, int target) {
  if (!path) return;
  int fd = open(path, flags, 0644);
  if (fd < 0 || dup2(fd, target) < 0) _exit(kExecFailed);
  close(fd);
}

static long long Micros(struct timeval tv) { return (long long)tv.tv_sec * 1000000 + tv.tv_usec; }

int main(int argc, char **argv) {
  const char *in = NULL, *out = NULL, *err = NULL;
  int i = 1;
  for (; i + 1 < argc && strcmp(argv[i], "--") != 0; i += 2) {
    if (strcmp(argv[i], "-i") == 0) in = argv[i + 1];
    else if (strcmp(argv[i], "-o") == 0) out = argv[i + 1];
    else if (strcmp(argv[i], "-e") == 0) err = argv[i + 1];
    else break;
  }
  if (i >= argc || strcmp(argv[i], "--") != 0 || i + 1 >= argc) {
    fprintf(stderr, "usage: timeit [-i IN] [-o OUT] [-e ERR] -- COMMAND [ARG...]\n");
    return 2;
  }
  char **cmd = argv + i + 1;
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    Redirect(in, O_RDONLY, 0);
    Redirect(out, O_WRONLY | O_CREAT | O_TRUNC, 1);
    Redirect(err, O_WRONLY | O_CREAT | O_TRUNC, 2);
    execvp(cmd[0], cmd);
    _exit(kExecFailed);
  }
  int status;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid) return 1;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  long long wall = (long long)(t1.tv_sec - t0.tv_sec) * 1000000 + (t1.tv_nsec - t0.tv_nsec) / 1000;
  long long cpu = Micros(ru.ru_utime) + Micros(ru.ru_stime);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  printf("%lld %lld %ld %d\n", wall, cpu, ru.ru_maxrss, code);
  return 0;
}

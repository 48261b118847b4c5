/* Preloaded into the program by the tests that act while it waits: it
 * writes what it waits on, a line at a time, to the file that
 * ORMIK_TEST_REPORT names.
 *   "open PATH"    an open of a FIFO starts (it waits for the other end)
 *   "opened PATH"  and returned, with a file or an error
 *   "busy NS"      a lock was refused; NS is the program's monotonic clock
 *                  in nanoseconds
 * The open of the file that ORMIK_TEST_BLOCKING_OPEN names waits as a plain
 * open does (a FIFO's until a writer comes), so that a test can hold the
 * program in a read.
 * A save whose temporary file has the name that ORMIK_TEST_HOLD_SAVE gives
 * (a held save) gets a FIFO made at that name and opened in place of the
 * file, so that the program waits in the save until the test reads it. The
 * FIFO is not renamed over the target: it is removed, and the target stays
 * a file for the program's next save.
 * The file that ORMIK_TEST_FIFO_AFTER_LOOK names becomes a FIFO right after
 * the program's first look at it (see stat below).
 * A close of a file whose name starts with what ORMIK_TEST_FAIL_CLOSE gives
 * closes it and then fails with EIO, as on a network file system whose
 * close writes the file out. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

typedef int (*OpenFn)(const char*, int, ...);
typedef FILE* (*FopenFn)(const char*, const char*);
typedef int (*FlockFn)(int, int);
typedef int (*RenameFn)(const char*, const char*);
typedef int (*CloseFn)(int);

static void report(const char* what, const char* text) {
  const char* to = getenv("ORMIK_TEST_REPORT");
  if (!to) return;
  static OpenFn real_open;
  if (!real_open) real_open = (OpenFn)dlsym(RTLD_NEXT, "open");
  char line[4200];
  const int n = snprintf(line, sizeof line, "%s %s\n", what, text);
  if (n <= 0 || n >= (int)sizeof line) return;
  const int saved = errno;
  const int fd = real_open(to, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    if (write(fd, line, (size_t)n) != n) {
      /* the report is lost; the program goes on */
    }
    close(fd);
  }
  errno = saved;
}

static int is_fifo(const char* path) {
  struct stat st;
  const int saved = errno;
  const int fifo = path && stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
  errno = saved;
  return fifo;
}

/* Whether path's file name is the one ORMIK_TEST_HOLD_SAVE gives. */
static int is_held_save(const char* path) {
  const char* held = getenv("ORMIK_TEST_HOLD_SAVE");
  if (!held || !path) return 0;
  const char* slash = strrchr(path, '/');
  return strcmp(slash ? slash + 1 : path, held) == 0;
}

/* A FIFO swapped in between a look and an open: the first stat of the file
 * that ORMIK_TEST_FIFO_AFTER_LOOK names that finds a regular file replaces
 * it with a FIFO. Once the program has opened the FIFO, a writer that never
 * writes holds it, so that a read of it would wait for ever. */
static int is_swap_target(const char* path) {
  const char* target = getenv("ORMIK_TEST_FIFO_AFTER_LOOK");
  return target && path && strcmp(path, target) == 0;
}

typedef int (*StatFn)(const char*, struct stat*);

int stat(const char* path, struct stat* st) {
  static int swapped = 0;
  static StatFn real;
  if (!real) real = (StatFn)dlsym(RTLD_NEXT, "stat");
  const int got = real(path, st);
  if (got == 0 && !swapped && S_ISREG(st->st_mode) && is_swap_target(path)) {
    swapped = 1;
    const int saved = errno;
    if (unlink(path) == 0) mkfifo(path, 0644);
    errno = saved;
  }
  return got;
}

static void hold_swapped_fifo(OpenFn real, const char* path) {
  if (!is_swap_target(path)) return;
  const int saved = errno;
  /* Kept open for the program's life. */
  real(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0);
  errno = saved;
}

static int open_as(const char* name, const char* path, int flags, va_list args) {
  const OpenFn real = (OpenFn)dlsym(RTLD_NEXT, name);
  /* Only these flags pass a mode (O_TMPFILE holds O_DIRECTORY's bits). */
  const int has_mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  const mode_t mode = has_mode ? (mode_t)va_arg(args, int) : 0;
  const char* held = getenv("ORMIK_TEST_BLOCKING_OPEN");
  if (held && path && strcmp(path, held) == 0) flags &= ~O_NONBLOCK;
  if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && is_held_save(path)) {
    const int saved = errno;
    if (mkfifo(path, mode) == 0) flags &= ~(O_CREAT | O_EXCL);
    errno = saved;
  }
  const int fifo = is_fifo(path);
  if (fifo) report("open", path);
  const int fd = real(path, flags, mode);
  if (fifo) report("opened", path);
  if (fd >= 0 && fifo) hold_swapped_fifo(real, path);
  return fd;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = open_as("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = open_as("open64", path, flags, args);
  va_end(args);
  return fd;
}

static FILE* fopen_as(const char* name, const char* path, const char* mode) {
  const FopenFn real = (FopenFn)dlsym(RTLD_NEXT, name);
  const int fifo = is_fifo(path);
  if (fifo) report("open", path);
  FILE* f = real(path, mode);
  if (fifo) report("opened", path);
  return f;
}

FILE* fopen(const char* path, const char* mode) { return fopen_as("fopen", path, mode); }

FILE* fopen64(const char* path, const char* mode) { return fopen_as("fopen64", path, mode); }

int flock(int fd, int op) {
  const FlockFn real = (FlockFn)dlsym(RTLD_NEXT, "flock");
  const int got = real(fd, op);
  if (got != 0 && errno == EWOULDBLOCK) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char ns[32];
    snprintf(ns, sizeof ns, "%lld", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    report("busy", ns);
  }
  return got;
}

int rename(const char* from, const char* to) {
  if (is_fifo(from)) return unlink(from);
  const RenameFn real = (RenameFn)dlsym(RTLD_NEXT, "rename");
  return real(from, to);
}

/* Whether fd's file name starts with what ORMIK_TEST_FAIL_CLOSE gives. */
static int fails_to_close(int fd) {
  const char* start = getenv("ORMIK_TEST_FAIL_CLOSE");
  if (!start || !*start) return 0;
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const int saved = errno;
  const ssize_t n = readlink(link, path, sizeof path - 1);
  errno = saved;
  if (n <= 0) return 0;
  path[n] = '\0';
  const char* slash = strrchr(path, '/');
  return strncmp(slash ? slash + 1 : path, start, strlen(start)) == 0;
}

int close(int fd) {
  const CloseFn real = (CloseFn)dlsym(RTLD_NEXT, "close");
  const int fail = fails_to_close(fd);
  const int got = real(fd);
  if (got == 0 && fail) {
    errno = EIO;
    return -1;
  }
  return got;
}

/* Preloaded into the program by the end tests: the open of the file named
 * by ORMIK_TEST_BLOCKING_OPEN waits as a plain open does (a FIFO's until a
 * writer comes), so that a test can hold the program in a read. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

typedef int (*Open)(const char*, int, ...);

static int held_open(const char* name, const char* path, int flags, va_list args) {
  const Open real = (Open)dlsym(RTLD_NEXT, name);
  const mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  const char* held = getenv("ORMIK_TEST_BLOCKING_OPEN");
  if (held && path && strcmp(path, held) == 0) flags &= ~O_NONBLOCK;
  return real(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = held_open("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = held_open("open64", path, flags, args);
  va_end(args);
  return fd;
}

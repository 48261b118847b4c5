#pragma once
// Holds the program in the open of a regular file it reads by itself (it
// looks at such a file first and opens no FIFO): the test takes a write
// lease on the file, so that the program's open, made a plain one for the
// file that ORMIK_TEST_BLOCKING_OPEN names (report_waits.c), waits until
// the test lets go, or until the system breaks the lease
// (/proc/sys/fs/lease-break-time, 45 s by default).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

struct HeldRead {
  int fd = -1;

  // Makes the file at path anew and empty (once let go, it reads as a
  // broken file) and takes the lease; false when it could not.
  bool take(const std::filesystem::path& path) {
    std::filesystem::remove(path);
    { std::ofstream made(path); }
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // An open that waits is told by a signal ignored by default.
    return fd >= 0 && fcntl(fd, F_SETSIG, SIGURG) == 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
  }
  // Whether an open for reading waits on the lease.
  bool waited_on() const { return fd >= 0 && fcntl(fd, F_GETLEASE) == F_RDLCK; }
  void let_go() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  ~HeldRead() { let_go(); }
};

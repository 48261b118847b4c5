#pragma once
// For the tests of the start's clean-up of what killed saves left: a
// process id that no process here has, and a file made older.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <string>

// One above the largest process id the system gives: no process here runs
// with it, as with a save's process in another pid namespace.
inline long unused_pid() {
  long max = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> max;
  return max + 1;
}

// Sets the file's last write (and access) `seconds` before now; false when
// that failed.
inline bool make_older(const std::string& path, time_t seconds) {
  const time_t then = time(nullptr) - seconds;
  const timespec times[2] = {{then, 0}, {then, 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

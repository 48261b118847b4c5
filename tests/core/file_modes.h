#pragma once
// Makes file modes bind in a child process, also when the tests run as root
// (who reads a mode-000 file as any other): the child drops the capabilities
// that override modes. Root then reads and writes only by the owner's bits
// of each file, so a mode-000 file owned by it cannot be read.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace file_modes {

// Exit status of a child that could still read the probe file: the test
// could not make its condition and must fail.
constexpr int kStillReadable = 77;

// Drops every capability of this process (effective, permitted and
// inheritable), and the mode-overriding ones from what a program it starts
// could regain. False when that failed.
inline bool drop_capabilities() {
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && errno != EPERM) return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  return syscall(SYS_capset, &header, data) == 0;
}

// Whether opening the file for reading fails with EACCES.
inline bool unreadable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == EACCES;
}

struct Result {
  int status = -1;  // the body's result, kStillReadable, or -1 when it died
  std::string err;  // what the child wrote on standard error
};

// Runs body in a child without capabilities, with its standard error in
// a file read back afterwards. The child first checks that `probe` cannot be
// read; when it can, it ends with kStillReadable without running body.
inline Result run_without_capabilities(const std::string& probe, const std::string& err_path,
                                       const std::function<int()>& body) {
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    FILE* f = fopen(err_path.c_str(), "w");
    if (!f) _exit(126);
    dup2(fileno(f), 2);
    fclose(f);
    if (!drop_capabilities() || !unreadable(probe)) _exit(kStillReadable);
    const int status = body();
    fflush(stderr);
    _exit(status);
  }
  Result r;
  int raw = 0;
  if (pid < 0 || waitpid(pid, &raw, 0) != pid) return r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(err_path);
  std::stringstream text;
  text << in.rdbuf();
  r.err = text.str();
  std::remove(err_path.c_str());
  return r;
}

}  // namespace file_modes

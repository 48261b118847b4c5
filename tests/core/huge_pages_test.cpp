#include "core/huge_pages.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace core_huge_pages_test {

namespace {

constexpr const char* kChildSetting = "ORMIK_HUGE_PAGES_TEST_CHILD";

// This test program, started with kChildSetting, is the program under test:
// before the test library starts, it does what the game does first, then
// says what it runs with and leaves.
__attribute__((constructor)) void act_as_the_program(int, char** argv, char**) {
  if (!std::getenv(kChildSetting)) return;
  restart_with_huge_pages(argv);
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::string comm;
  std::getline(std::ifstream("/proc/self/comm"), comm);
  std::printf("tunables=%s\ncomm=%s\n", tunables ? tunables : "", comm.c_str());
  std::fflush(stdout);
  _exit(0);
}

std::string own_path() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// The dynamic loader named in this program's header.
std::string interpreter() {
  std::string found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        for (int i = 0; i < info->dlpi_phnum; ++i)
          if (info->dlpi_phdr[i].p_type == PT_INTERP)
            *static_cast<std::string*>(out) =
                reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        return 1;  // the program itself comes first
      },
      &found);
  return found;
}

struct ChildRun {
  int status = -1;
  std::string out;
  int exec_stops = 0;  // of a traced child: the starts its tracer saw
};

// Runs argv with the child setting and the given environment changes
// ("NAME=value" sets, "NAME" removes), and collects its output. A traced
// child is traced by this process from before its start.
ChildRun run_child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   bool traced = false) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    setenv(kChildSetting, "1", 1);
    unsetenv("GLIBC_TUNABLES");
    unsetenv("ORMIK_NO_RESTART");
    for (const std::string& e : env) {
      const size_t eq = e.find('=');
      if (eq == std::string::npos)
        unsetenv(e.c_str());
      else
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  ChildRun r;
  int status = 0;
  bool ended = false;
  if (traced) {
    // Each start of a traced program stops it with SIGTRAP until its
    // tracer lets it go on; other signals are passed on. Its few lines of
    // output wait in the pipe meanwhile.
    while (pid > 0 && waitpid(pid, &status, 0) == pid) {
      if (!WIFSTOPPED(status)) {
        ended = true;
        break;
      }
      int pass = WSTOPSIG(status);
      if (pass == SIGTRAP) {
        ++r.exec_stops;
        pass = 0;
      }
      ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(intptr_t(pass)));
    }
  }
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, size_t(n));
  close(fds[0]);
  if (!traced) ended = pid > 0 && waitpid(pid, &status, 0) == pid;
  if (ended) r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  return r;
}

// Each start either comes again with the huge-page setting added (and
// under its own name, not that of the link it was started through) or
// goes on as it is; a start through a program that runs this one (here the
// dynamic loader, standing for a tool) must go on as it is, since starting
// the executable again would start that program instead.
TEST(HugePagesTest, RestartsOnlyAsTheProgramItselfAndKeepsItsName) {
  const std::string self = own_path();
  ASSERT_FALSE(self.empty());
  // A process's name is its file's, cut to 15 characters.
  const auto name_of = [](const std::string& path) { return path.substr(path.rfind('/') + 1).substr(0, 15); };
  const std::string name = name_of(self);
  const std::string loader = interpreter();
  ASSERT_FALSE(loader.empty());
  const std::string on = "glibc.malloc.hugetlb=1";
  struct Case {
    const char* what;
    std::vector<std::string> argv, env;
    std::string tunables, comm;
    bool traced = false;
  };
  const std::vector<Case> cases = {
      {"a plain start", {self}, {}, on, name},
      {"other settings kept", {self}, {"GLIBC_TUNABLES=glibc.malloc.check=0"},
       "glibc.malloc.check=0:" + on, name},
      {"already restarted", {self}, {"GLIBC_TUNABLES=" + on}, on, name},
      {"turned off", {self}, {"ORMIK_NO_RESTART=1"}, "", name},
      {"turned off with 0 means on", {self}, {"ORMIK_NO_RESTART=0"}, on, name},
      {"turned off with nothing means on", {self}, {"ORMIK_NO_RESTART="}, on, name},
      {"run by the dynamic loader", {loader, self}, {}, "", name_of(loader)},
      {"traced", {self}, {}, "", name, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildRun r = run_child(c.argv, c.env, c.traced);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "tunables=" + c.tunables + "\ncomm=" + c.comm + "\n");
    // A traced child stops at its one start; a child that was not traced
    // would show nothing here.
    if (c.traced) {
      EXPECT_EQ(r.exec_stops, 1);
    }
  }
}

}  // namespace

}  // namespace core_huge_pages_test

#include "core/huge_pages.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Turns the new start off; read from the environment since it acts before
// the configuration is read.
constexpr const char* kOffSetting = "ORMIK_NO_RESTART";

bool turned_off() {
  const char* v = std::getenv(kOffSetting);
  return v && *v && std::strcmp(v, "0") != 0;
}

bool traced() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  long tracer = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "TracerPid: %ld", &tracer) == 1) break;
  std::fclose(f);
  return tracer != 0;
}

// The device and inode of the file mapped at this function's code, from the
// process's own map (which tools that run a program inside themselves leave
// as it is).
bool own_code_file(dev_t& dev, ino_t& ino) {
  FILE* f = std::fopen("/proc/self/maps", "r");
  if (!f) return false;
  const auto here = reinterpret_cast<uintptr_t>(&own_code_file);
  char line[4096];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, f)) {
    uintptr_t lo = 0, hi = 0;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %x:%x %llu", &lo, &hi, &major, &minor,
                    &inode) != 5)
      continue;
    if (here < lo || here >= hi) continue;
    dev = makedev(major, minor);
    ino = ino_t(inode);
    found = inode != 0;
  }
  std::fclose(f);
  return found;
}

// The path of the program's own file when the kernel runs that file as this
// process's executable; empty otherwise (the executable is a tool or the
// dynamic loader, or the file was replaced since the start).
std::string own_executable() {
  dev_t dev = 0;
  ino_t ino = 0;
  if (!own_code_file(dev, ino)) return {};
  struct stat exe {};
  if (stat("/proc/self/exe", &exe) != 0 || exe.st_dev != dev || exe.st_ino != ino) return {};
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  // The name the kernel gives is checked again, as a tool may answer for it.
  struct stat named {};
  if (stat(path, &named) != 0 || named.st_dev != dev || named.st_ino != ino) return {};
  return path;
}

}  // namespace

void restart_with_huge_pages(char** argv) {
  constexpr const char* kName = "glibc.malloc.hugetlb";
  const char* before = std::getenv("GLIBC_TUNABLES");
  if (before && std::strstr(before, kName)) return;
  if (turned_off() || traced()) return;
  // Started by its own path, the program keeps its name (ps, pidof).
  const std::string exe = own_executable();
  if (exe.empty()) return;
  const std::string kept = before ? before : "";
  const std::string setting = std::string(kName) + "=1";
  const std::string value = kept.empty() ? setting : kept + ":" + setting;
  if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  execv(exe.c_str(), argv);
  if (before) {
    setenv("GLIBC_TUNABLES", kept.c_str(), 1);
  } else {
    unsetenv("GLIBC_TUNABLES");
  }
}

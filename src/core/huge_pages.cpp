#include "core/huge_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

void restart_with_huge_pages(char** argv) {
  constexpr const char* kName = "glibc.malloc.hugetlb";
  const char* before = std::getenv("GLIBC_TUNABLES");
  if (before && std::strstr(before, kName)) return;
  const std::string kept = before ? before : "";
  const std::string setting = std::string(kName) + "=1";
  const std::string value = kept.empty() ? setting : kept + ":" + setting;
  if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  if (before) {
    setenv("GLIBC_TUNABLES", kept.c_str(), 1);
  } else {
    unsetenv("GLIBC_TUNABLES");
  }
}

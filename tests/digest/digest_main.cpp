#include <cstdio>
#include <map>
#include <string>

#include "digest/digest.h"

namespace {
std::map<std::string, DigestFn>& suites() {
  static std::map<std::string, DigestFn> s;
  return s;
}
}  // namespace

int register_digest(const char* name, DigestFn fn) {
  suites()[name] = fn;
  return 0;
}

// Usage: ormik_digest [suite...]   (no arguments: every suite)
int main(int argc, char** argv) {
  int status = 0;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      auto it = suites().find(argv[i]);
      if (it == suites().end()) {
        std::fprintf(stderr, "unknown digest suite %s\n", argv[i]);
        status = 1;
        continue;
      }
      std::printf("%s %s\n", argv[i], it->second().c_str());
    }
    return status;
  }
  for (auto& [name, fn] : suites()) std::printf("%s %s\n", name.c_str(), fn().c_str());
  return 0;
}

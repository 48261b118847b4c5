/*
 * Runs the self-registered digest suites and prints "name hex" for each: the named ones in the
 * order given, or every one in name order. With "validate-path FILE" it instead re-simulates one
 * recorded path against the reference zone. The map is a function-local static, so registrations
 * from any file's initialisers find it already constructed.
 */
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "digest/digest.h"
#include "sim/path.h"
#include "sim/sim_fixture.h"

namespace {
std::map<std::string, DigestFn>& suites() {
  static std::map<std::string, DigestFn> s;
  return s;
}
}  // namespace

int register_digest(const char* name, DigestFn fn) {
  // A name registered twice keeps only the later function.
  suites()[name] = fn;
  return 0;
}

// Loads a path recorded through the reference zone (by another build, maybe
// on another machine) and re-simulates it; 0 when it is valid.
int validate_path(const char* file) {
  Zone zone = sim_fixture::reference_zone_to_win();
  Zone::all_zones.push_back(&zone);
  std::ifstream in(file, std::ios::binary);
  std::string error;
  const std::shared_ptr<Path> path = Path::load(in, &error, nullptr);
  int status = 1;
  if (!path) {
    std::printf("path %s cannot be read: %s\n", file, error.c_str());
  } else {
    std::string message;
    if (path->validate(&message, nullptr)) {
      std::printf("path %s is valid (%u ticks, %zu gold states)\n", path->key().c_str(), path->ticks,
                  path->gold_states.size());
      status = 0;
    } else {
      std::printf("path %s is invalid: %s\n", path->key().c_str(), message.c_str());
    }
  }
  // clear() empties the whole list, not only the zone pushed above.
  Zone::all_zones.clear();
  return status;
}

// Usage: ormik_digest [suite...]   (no arguments: every suite)
//        ormik_digest validate-path FILE
int main(int argc, char** argv) {
  // Only exactly one argument after validate-path takes this branch; any other count treats
  // "validate-path" as a suite name.
  if (argc == 3 && std::string(argv[1]) == "validate-path") return validate_path(argv[2]);
  int status = 0;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      auto it = suites().find(argv[i]);
      if (it == suites().end()) {
        std::fprintf(stderr, "unknown digest suite %s\n", argv[i]);
        status = 1;
        // An unknown name makes the exit status 1, but the remaining names still run.
        continue;
      }
      std::printf("%s %s\n", argv[i], it->second().c_str());
    }
    return status;
  }
  for (auto& [name, fn] : suites()) std::printf("%s %s\n", name.c_str(), fn().c_str());
  return 0;
}

// Fuzz target for team files ("%USER%/teams/NAME/info": names, seen scenes,
// a world record and the journey's path records) against the shipped
// levels, in a home folder of this process's own. A team that loads saves
// and loads again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/game_data.h"
#include "fuzz_common.h"
#include "teams/team.h"

namespace {
std::string info_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::private_home();
  fuzz::publish_shipped_zones();
  if (!GamePath(P_USER, "teams", "fuzz").make_dirs()) std::abort();
  info_path = GamePath(P_USER, "teams", "fuzz", "info").to_fs_path();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_file(info_path, data, size);
  std::string error;
  std::unique_ptr<Team> team = Team::load("fuzz", &error);
  if (!team) return 0;
  if (!team->save()) std::abort();
  if (!Team::load("fuzz", &error)) std::abort();  // what was saved loads
  return 0;
}

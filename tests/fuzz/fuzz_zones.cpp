// The shipped level texts as zones, for the targets whose records name zones.
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/edit.h"
#include "fuzz_common.h"
#include "world/world.h"

namespace fuzz {

namespace {

char style_slots[14];
std::vector<const GemStyle*> placeholder_styles() {
  std::vector<const GemStyle*> list;
  for (char& c : style_slots) list.push_back(reinterpret_cast<const GemStyle*>(&c));
  return list;
}

}  // namespace

void publish_shipped_zones() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string dir = std::string(ORMIK_FUZZ_DATA) + "/e_levels";
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  for (const std::string& name : names) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    Edit edit(name);
    if (!edit.load(in)) std::abort();
    // Held from a pointer that outlives the list's destruction at exit, so
    // the leak checker sees the zones as kept.
    static auto* kept = new std::vector<std::unique_ptr<Zone>>;
    kept->push_back(edit.make_zone(false));
    Zone::all_zones.push_back(kept->back().get());
  }
  Zone::fill_tiers();
  World::style_list = placeholder_styles;
}

}  // namespace fuzz

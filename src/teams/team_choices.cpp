// The world and the story variant that a team's names pick from the game
// data and the loaded scripts.
#include "core/game_data.h"
#include "core/log.h"
#include "teams/team.h"
#include "teams/team_build.h"

// Two separate picks from the names: a size folder with purpose "world size", then a file inside
// it with purpose "world". Any failure logs "Cannot choose a world:" with the reason.
bool Team::make_world() {
  // Each pick has its own digest: the file index does not follow the size.
  const std::vector<std::string> sizes = GameData::list(GamePath(P_GAME, "worlds"));
  const auto fail = [](const std::string& why) {
    log_error() << "Cannot choose a world: " << why << std::endl;
    return false;
  };
  if (sizes.empty()) return fail("no world sizes in " + GamePath(P_GAME, "worlds").to_string() + ".");
  // The index depends on the length and order of the listing, so adding or removing a size folder
  // can move the same names to another size.
  const std::string& size =
      sizes[pick_by_key(names_key(prof_name, kid1_name, kid2_name, car_name, "world size"), sizes.size())];

  const GamePath size_dir(P_GAME, "worlds", size);
  const std::vector<std::string> files = GameData::list(size_dir);
  if (files.empty()) return fail("no world files in " + size_dir.to_string() + ".");
  const std::string& name =
      files[pick_by_key(names_key(prof_name, kid1_name, kid2_name, car_name, "world"), files.size())];

  const GamePath file(P_GAME, "worlds", size, name);
  std::unique_ptr<std::istream> in = GameData::read(file);
  if (!in) return fail("cannot read " + file.to_string() + ".");
  std::string error;
  std::unique_ptr<World> loaded = World::load(*in, &error);
  if (!loaded) return fail("error loading " + file.to_string() + ": " + error);
  // world is replaced only after a successful load; every failure above returns first and leaves
  // the old world in place.
  world = std::move(loaded);
  return true;
}

void Team::make_cutscene_prefix() {
  static const std::string Intro = "-intro";
  std::vector<std::string> possible;
  if (scripts)
    for (const std::string& name : scripts->names())
      if (name.size() > 5 && name.compare(name.size() - Intro.size(), Intro.size(), Intro) == 0)
        possible.push_back(name.substr(0, name.size() - Intro.size()));
  if (possible.empty()) {
    log_warning() << "No cut-scene script ends in '-intro'; the story stays '" << cutscene_prefix
                  << "'." << std::endl;
    return;
  }
  // Candidates are kept in the order of scripts->names(), so the same names pick the same story
  // only while the same scripts are loaded.
  cutscene_prefix =
      possible[pick_by_key(names_key(prof_name, kid1_name, kid2_name, car_name, "plot"), possible.size())];
}

/*
 * Holds the team list and the team operations that are not part of the team file or of the name
 * choices. create builds a team, runs regenerate (clear, world, looks, story), and lists the team
 * only if a world was made. Flag and scene changes go through save_point, which saves the team and
 * then retries every earlier failed save. delete_team unlists a team and moves its recorded runs
 * out to the shared paths before removing its folder. teams_not_saved collects the failures that
 * retry_failed_saves and failed_saves_lines both work from.
 */
#include "teams/team.h"

#include <algorithm>

#include "core/assert.h"
#include "core/game_data.h"
#include "core/log.h"
#include "render/gem_style_table.h"
#include "sim/path_store.h"

std::vector<Team*> Team::all_teams;
Team* Team::current = nullptr;
const CutsceneScripts* Team::scripts = nullptr;
TeamLooks Team::looks;

namespace {

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// An unset function gives a default SpriteRef rather than being called, since calling an empty
// std::function throws.
SpriteRef look(const std::function<SpriteRef(const std::string&)>& make, const std::string& name) {
  return make ? make(name) : SpriteRef();
}

}  // namespace

Team::Team(const std::string& prof, const std::string& kid1, const std::string& kid2,
           const std::string& car)
    : prof_name(prof), kid1_name(kid1), kid2_name(kid2), car_name(car) {}

Team* Team::create(const std::string& prof, const std::string& kid1, const std::string& kid2,
                   const std::string& car) {
  auto team = std::make_unique<Team>(prof, kid1, kid2, car);
  if (!team->regenerate()) {
    log_error() << "Could not create the team " << prof << "-" << kid1 << "-" << kid2 << "-" << car
                << ": no world." << std::endl;
    return nullptr;
  }
  // Ownership passes to all_teams only here; on the failure path above, the unique_ptr destroys
  // the team.
  all_teams.push_back(team.release());
  return all_teams.back();
}

bool Team::regenerate() {
  clear();
  const bool made = make_world();
  // Looks and story are made even when no world was, so their result does not depend on make_world
  // succeeding.
  make_sprites();
  make_cutscene_prefix();
  return made;
}

void Team::clear() {
  world.reset();
  prof_sprite = SpriteRef();
  kid1_sprite = SpriteRef();
  kid2_sprite = SpriteRef();
  car_sprite = SpriteRef();
  cutscenes.clear();
  journey.clear();
  cutscene_prefix = "sheriff";
}

void Team::make_sprites() {
  prof_sprite = look(looks.prof, prof_name);
  kid1_sprite = look(looks.kid1, kid1_name);
  kid2_sprite = look(looks.kid2, kid2_name);
  car_sprite = look(looks.car, car_name);
}

bool Team::has_flag(const std::string& tag) const { return cutscenes.count(tag) != 0; }

void Team::set_flag(const std::string& tag) {
  // insert reports false for a tag that is already present, so repeating set_flag writes nothing.
  if (cutscenes.insert(tag).second) save_point();
}

void Team::clear_flag(const std::string& tag) {
  if (cutscenes.erase(tag)) save_point();
}

std::string Team::script_name(const std::string& tag) const {
  return starts_with(tag, "tutorial-") ? tag : cutscene_prefix + "-" + tag;
}

CutScenePtr Team::trigger_cutscene(const std::string& tag, bool force) {
  DialogVariables extra;
  const std::string script = script_name(tag);
  if (starts_with(tag, "gem-")) {
    const GemStyleRow* style = nullptr;
    for (const GemStyleRow& row : gem_style_table)
      if (tag == row.id) {
        style = &row;
        break;
      }
    if (style) {
      extra.emplace("Gem", style->name);
    } else {
      log_warning() << "Cutscene tag " << tag << " doesn't seem to correspond to any gem style."
                    << std::endl;
      extra.emplace("Gem", "Erroneous Gemerald");
    }
  }
  // Recorded (and saved) before anything else is decided, so a scene
  // reached once counts as seen even when it cannot play.
  const bool fresh = cutscenes.insert(tag).second;
  if (fresh) save_point();
  if (!fresh && !force) return nullptr;
  if (!scripts || !scripts->has(script)) {
    log_warning() << "Could not find cutscene '" << script << "'" << std::endl;
    return nullptr;
  }
  return scripts->play(script, *this, extra);
}

void Team::delete_team(Team* team) {
  ASSERT(team);
  auto f = std::find(all_teams.begin(), all_teams.end(), team);
  ASSERT(f != all_teams.end());
  all_teams.erase(f);
  // Without a folder name nothing of the team is on the disk; never act on
  // "teams" itself.
  if (!team->filename.empty()) {
    const std::string& dir = team->filename;
    GameData::remove(GamePath(P_USER, "teams", dir, "info"));
    const GamePath paths(P_USER, "teams", dir, "paths");
    for (const std::string& name : GameData::list(paths)) {
      // fresh() picks a name not yet used in %USER%/paths, so a moved run does not land on an
      // existing one.
      const GamePath to = GamePath(P_USER, "paths", name).fresh();
      GameData::move(GamePath(P_USER, "teams", dir, "paths", name), to);
    }
    // Folders are removed innermost first: paths, now emptied by the moves, and then the team
    // folder.
    GameData::remove_dir(paths);
    GameData::remove_dir(GamePath(P_USER, "teams", dir));
    path_store().disband(dir);
  }
  // Deleted last, after every use of team->filename above.
  delete team;
}

void Team::set_current_team(Team* team) {
  current = team;
  ASSERT(current->world);
}

bool Team::save_point() {
  save();
  // The team has just been saved, so the retry skips it. Its own result still counts, because
  // teams_not_saved lists it while its save_error is set.
  return retry_failed_saves(this);
}

namespace {

// The teams whose last save failed: the listed ones and the current one,
// listed or not.
std::vector<Team*> teams_not_saved() {
  std::vector<Team*> out;
  for (Team* t : Team::all_teams)
    if (!t->save_error.empty()) out.push_back(t);
  Team* current = Team::current;
  // The current team may be missing from all_teams; the find keeps it from being listed twice.
  if (current && !current->save_error.empty() &&
      std::find(out.begin(), out.end(), current) == out.end())
    out.push_back(current);
  return out;
}

}  // namespace

bool retry_failed_saves(const Team* except) {
  for (Team* t : teams_not_saved())
    if (t != except) t->save();
  PathsDB::save_unsaved();
  // Listed again after the retries, so a team that failed once more still makes the result false.
  return teams_not_saved().empty() && PathsDB::save_error().empty();
}

std::string failed_saves_lines() {
  std::string text;
  const std::vector<Team*> teams = teams_not_saved();
  // With several failures only the first team's reason is shown: three failed teams give "3 teams
  // could not be saved:" followed by teams[0]'s reason.
  if (teams.size() == 1)
    text += "{col:f66}The team could not be saved:{col} " + teams[0]->save_error + ".\n";
  else if (!teams.empty())
    text += "{col:f66}" + std::to_string(teams.size()) + " teams could not be saved:{col} " +
            teams[0]->save_error + ".\n";
  if (!PathsDB::save_error().empty())
    text += "{col:f66}A run could not be saved:{col} " + PathsDB::save_error() + ".\n";
  return text;
}

std::string paths_name(const Team* team) {
  if (!team) return std::string();
  ASSERT(!team->filename.empty());
  return team->filename;
}

void start_paths_loading(const Team* team) { PathsDB::start_loading_for(paths_name(team)); }

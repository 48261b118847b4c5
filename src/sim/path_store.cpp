/*
 * Holds the paths, indexed by team, by zone, and by team and zone together, and reads and writes
 * them as files in per-team folders. A background queue parses each folder file by file and posts
 * every path to the main queue for add_path, then posts a task marking the team loaded. A new path
 * is written unless a path it is checked against dominates it, and failed saves are retried before
 * the next write. shutdown waits for the loading queue to drain.
 */
#include "sim/path_store.h"

#include <SDL.h>

#include "core/config.h"
#include "core/log.h"
#include "core/sha1.h"
#include "core/work_queue.h"
#include "world/zone.h"

namespace {

// Escaped names longer than this are shortened: room is left for the
// "-N" of a fresh name within the usual 255-byte limit.
constexpr size_t MaxFileName = 200;

// Hex of the SHA-1 of the whole key; file_name_for keeps its first 16 characters as a tail.
std::string sha1_of(const std::string& text) {
  Sha1 s;
  s.init();
  s.update(text.data(), text.size());
  uint8_t digest[20];
  s.final(digest);
  return sha1_hex(digest);
}

// Every stored path needs a zone, a start portal and an end portal; the loader drops paths without
// an end before they reach here.
void check_path(const PathPtr& path) {
  ASSERT(path);
  ASSERT(path->zone);
  ASSERT(path->from_portal);
  ASSERT(path->to_portal);
}

template <typename Map, typename K>
std::vector<PathPtr> values_of(const Map& map, const K& key) {
  std::vector<PathPtr> out;
  auto range = map.equal_range(key);
  for (auto i = range.first; i != range.second; ++i) out.push_back(i->second);
  return out;
}

}  // namespace

PathStore& path_store() {
  // Function-local static, built on first use; its destructor runs shutdown at program exit.
  static PathStore store;
  return store;
}

PathStore::PathStore() = default;

PathStore::~PathStore() { shutdown(); }

GamePath PathStore::folder_for(const std::string& team) {
  // The empty team is the shared folder, which lives in the game directory when
  // debug_paths_in_game_dir is set.
  if (team.empty()) return GamePath(debug_paths_in_game_dir ? P_GAME : P_USER, "paths");
  return GamePath(P_USER, "teams", team, "paths");
}

std::string PathStore::file_name_for(const std::string& key) {
  // Short keys are used as they are. A longer key keeps the longest prefix whose escaped form,
  // plus "~" and 16 hex digits, fits in 200 bytes, so distinct long keys still differ by their
  // hash.
  if (unsafe_to_safe(key).size() <= MaxFileName) return key;
  const std::string tail = "~" + sha1_of(key).substr(0, 16);
  size_t n = 0;
  // The longest prefix, cut between characters, whose escaped form fits.
  for (size_t i = 1; i <= key.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so cutting before one would split
    // that character.
    if (i < key.size() && (uint8_t(key[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (unsafe_to_safe(key.substr(0, i)).size() + tail.size() > MaxFileName) break;
    n = i;
  }
  return key.substr(0, n) + tail;
}

void PathStore::start_loading_for(const std::string& team) {
  const GamePath folder = folder_for(team);
  if (loaded_teams.count(team) || loading_teams.count(team)) {
    log_info() << "Ignoring redundant paths load for " << folder.to_string() << std::endl;
    return;
  }
  loading_teams.insert(team);
  if (!loading_queue) loading_queue = std::make_unique<ThreadedQueue>();
  // The queue is created on first use; team and folder are captured by value because the task
  // outlives this call.
  loading_queue->add([this, team, folder] { threaded_loading(team, folder); });
}

bool PathStore::is_loaded(const std::string& team) const { return loaded_teams.count(team) != 0; }

void PathStore::threaded_loading(const std::string& team, const GamePath& folder) {
  if (quitting) return;
  for (const std::string& name : GameData::list(folder)) {
    if (quitting) return;  // a folder cut short never counts as loaded
    GamePath file = folder;
    file.path.push_back(name);
    std::unique_ptr<std::istream> in = GameData::read(file);
    if (!in) {
      log_warning() << "Skipping path " << file.to_string() << " that we couldn't open."
                    << std::endl;
      continue;
    }
    std::string error;
    std::shared_ptr<Path> path = Path::load(*in, &error, nullptr);
    in.reset();
    // The store holds finished runs only; a file without an end is not one.
    if (path && !path->to_portal) {
      error = "path has no end portal.";
      path.reset();
    }
    if (!path) {
      log_warning() << "Skipping path " << file.to_string() << " due to error:\n\t" << error
                    << std::endl;
      continue;
    }
    ASSERT(main_queue);
    PathPtr shared = path;
    // The path is posted to the main queue rather than added here, so add_path never runs on this
    // loader thread.
    main_queue->add([this, team, shared] { add_path(team, shared); });
  }
  ASSERT(main_queue);
  // This task is queued after the folder's add tasks, and it is never queued when quitting cut the
  // listing short.
  main_queue->add([this, team] {
    loaded_teams.insert(team);
    loading_teams.erase(team);
  });
}

void PathStore::add_path(const std::string& team, const PathPtr& path) {
  check_path(path);
  paths_by_team.emplace(team, path);
  paths_by_zone.emplace(path->zone, path);
  paths_by_team_zone.emplace(std::make_pair(team, path->zone), path);
}

bool PathStore::add_new_path(const std::string& team, const PathPtr& path) {
  check_path(path);
  bool dominated = false;
  auto dominates = [&](const std::pair<const std::string, PathPtr>& e) {
    return e.second->dominates(*path, false);
  };
  // The empty team is checked against every team's paths; a named team only against its own.
  if (team.empty()) {
    for (const auto& e : paths_by_team)
      if (dominates(e)) dominated = true;
  } else {
    auto range = paths_by_team.equal_range(team);
    for (auto i = range.first; i != range.second; ++i)
      if (dominates(*i)) dominated = true;
  }
  bool saved = false;
  // A dominated path is still indexed but never written. Otherwise earlier failed saves are
  // retried first, and this path joins unsaved if its own save fails.
  if (!dominated) {
    save_unsaved();
    saved = save_path(team, path);
    if (!saved) unsaved.emplace_back(team, path);
  }
  add_path(team, path);
  return saved;
}

bool PathStore::save_path(const std::string& team, const PathPtr& path) {
  GamePath file = folder_for(team);
  file.path.push_back(file_name_for(path->key()));
  file = file.fresh();
  GameData::SaveFile out(file);
  if (out.is_open()) {
    path->save(out.stream());
    // The save counts only once commit succeeds; both an open failure and a failed commit leave
    // their reason in save_error_.
    if (out.commit()) {
      log_info() << "Saving path to " << file.to_string() << std::endl;
      return true;
    }
  }
  log_error() << "Path " << path->key() << " kept in memory only: it could not be saved."
              << std::endl;
  save_error_ = out.reason();
  return false;
}

bool PathStore::save_unsaved() {
  std::vector<std::pair<std::string, PathPtr>> left;
  for (auto& [team, path] : unsaved)
    if (!save_path(team, path)) left.emplace_back(team, path);
  unsaved = std::move(left);
  if (unsaved.empty()) save_error_.clear();
  return unsaved.empty();
}

void PathStore::disband(const std::string& team) {
  if (team.empty()) return;
  // The paths are copied out first because the erase below removes them from paths_by_team.
  const std::vector<PathPtr> moved = values_of(paths_by_team, team);
  paths_by_team.erase(team);
  // Erasing by (team, zone) removes every entry of that pair, so repeats are harmless; every path
  // is then re-added under the empty team.
  for (const PathPtr& p : moved) paths_by_team_zone.erase(std::make_pair(team, p->zone));
  for (const PathPtr& p : moved) {
    paths_by_team.emplace(std::string(), p);
    paths_by_team_zone.emplace(std::make_pair(std::string(), p->zone), p);
  }
  loaded_teams.erase(team);
  loading_teams.erase(team);
  // Its unsaved runs go to the shared folder too, never to its old one.
  for (auto& entry : unsaved)
    if (entry.first == team) entry.first.clear();
}

std::vector<PathPtr> PathStore::get_all_paths() const {
  std::vector<PathPtr> out;
  for (const auto& e : paths_by_team) out.push_back(e.second);
  return out;
}

std::vector<PathPtr> PathStore::get_team_paths(const std::string& team) const {
  // An unloaded team gets an empty list with a warning, even if some of its paths were already
  // added.
  if (!loaded_teams.count(team)) {
    log_warning() << "Paths were requested for team that isn't loaded." << std::endl;
    return {};
  }
  return values_of(paths_by_team, team);
}

std::vector<PathPtr> PathStore::get_zone_paths(const Zone* zone) const {
  return values_of(paths_by_zone, zone);
}

std::vector<PathPtr> PathStore::get_team_zone_paths(const std::string& team,
                                                    const Zone* zone) const {
  return values_of(paths_by_team_zone, std::make_pair(team, zone));
}

std::vector<PathPtr> PathStore::get_paths_to(const std::string& team, const Start& start,
                                             uint32_t to_portal) const {
  ASSERT(start.zone);
  const bool agnostic = start.zone->mirror_agnostic();
  std::vector<PathPtr> out;
  for (const PathPtr& p : get_team_zone_paths(team, start.zone)) {
    // In a mirror-agnostic zone, world states that differ only in their lowest bit also match.
    const bool state_ok = p->world_state == start.world_state ||
                          (agnostic && (p->world_state.value >> 1) == (start.world_state.value >> 1));
    if (state_ok && p->to_portal_idx() == to_portal) out.push_back(p);
  }
  return out;
}

void PathStore::shutdown() {
  quitting = true;
  if (!loading_queue) return;
  std::atomic<bool> done{false};
  // The loop polls every 100 ms until the marker task has run; done lives on this stack, so the
  // wait must end before returning.
  loading_queue->add([&done] { done = true; });
  while (!done) SDL_Delay(100);
  loading_queue.reset();
}

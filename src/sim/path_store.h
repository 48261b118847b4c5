#pragma once
// The store of recorded paths, indexed by team, by zone and by both. A
// team's paths live one file per path in the team's own "paths" folder, the
// shared paths (which belong to no team) in a shared "paths" folder. Folders
// are read in the background by the store's worker; every path read is
// handed to the main thread, which alone touches the indexes.
//
// A team is named by its folder name (its file name); the empty name stands
// for the shared paths. Everything but the worker runs on the main thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/game_data.h"
#include "sim/path.h"
#include "sim/start.h"

class ThreadedQueue;

class PathStore {
 public:
  PathStore();
  ~PathStore();
  PathStore(const PathStore&) = delete;
  PathStore& operator=(const PathStore&) = delete;

  // Queues the reading of the team's folder unless it is loaded or loading
  // already (then only an information line).
  void start_loading_for(const std::string& team);
  bool is_loaded(const std::string& team) const;
  // Enters a path (with zone, start and end portal) in the three indexes.
  void add_path(const std::string& team, const PathPtr& path);
  // Saves a newly recorded path to the team's folder unless a stored path
  // (of the team; of any team for the shared paths) dominates it, then
  // enters it. A failed save keeps the path in memory only, with an error
  // line. True when a file was written.
  bool add_new_path(const std::string& team, const PathPtr& path);
  // Tries again to save the paths whose save failed (also done by every
  // add_new_path first). True when none is left unsaved.
  bool save_unsaved();
  // Why the last failed save failed, while a path is left unsaved; else
  // empty.
  const std::string& save_error() const { return save_error_; }

  // A disbanded team's runs become shared paths, as their files do; its
  // name then counts as never loaded, so a later team given the same
  // folder name starts without them.
  void disband(const std::string& team);

  std::vector<PathPtr> get_all_paths() const;
  // Empty, with a warning, while the team is not loaded.
  std::vector<PathPtr> get_team_paths(const std::string& team) const;
  std::vector<PathPtr> get_zone_paths(const Zone* zone) const;
  std::vector<PathPtr> get_team_zone_paths(const std::string& team, const Zone* zone) const;
  // The team's paths through the start's zone in its world state (or the
  // mirrored one, when the zone does not care) that end at the portal of
  // index to_portal (-1: paths without an end).
  std::vector<PathPtr> get_paths_to(const std::string& team, const Start& start,
                                    uint32_t to_portal) const;

  // Stops background reading: the job in progress stops at its next file,
  // jobs waiting return at once, and the worker is gone on return.
  void shutdown();

  // The team's folder ("%USER%/teams/<team>/paths"; the shared one is
  // "paths" under the game or the user root, by debug.paths-in-game-dir).
  static GamePath folder_for(const std::string& team);
  // The file name for a key: the key itself, or, when its escaped form
  // would not fit a file name, a readable prefix of it and a digest of the
  // whole key (the file's record still holds everything the key says).
  static std::string file_name_for(const std::string& key);

 private:
  // The worker's job: reads one folder, posting each path to main_queue.
  void threaded_loading(const std::string& team, const GamePath& folder);
  // Writes the path to a fresh file in the team's folder; false, with the
  // reason in save_error_, when that failed.
  bool save_path(const std::string& team, const PathPtr& path);

  struct PairHash {
    size_t operator()(const std::pair<std::string, const Zone*>& p) const {
      return std::hash<std::string>()(p.first) ^ std::hash<const void*>()(p.second);
    }
  };
  std::unordered_multimap<std::string, PathPtr> paths_by_team;
  std::unordered_multimap<const Zone*, PathPtr> paths_by_zone;
  std::unordered_multimap<std::pair<std::string, const Zone*>, PathPtr, PairHash> paths_by_team_zone;
  // Paths entered whose files could not be written, with their teams.
  std::vector<std::pair<std::string, PathPtr>> unsaved;
  std::string save_error_;
  std::unordered_set<std::string> loaded_teams;
  std::unordered_set<std::string> loading_teams;
  std::atomic<bool> quitting{false};
  std::unique_ptr<ThreadedQueue> loading_queue;  // made on first use
};

// The process-wide store.
PathStore& path_store();

// The process-wide store under its usual name.
struct PathsDB {
  static void start_loading_for(const std::string& team) { path_store().start_loading_for(team); }
  static bool is_loaded(const std::string& team) { return path_store().is_loaded(team); }
  static void add_path(const std::string& team, const PathPtr& path) {
    path_store().add_path(team, path);
  }
  static bool add_new_path(const std::string& team, const PathPtr& path) {
    return path_store().add_new_path(team, path);
  }
  static bool save_unsaved() { return path_store().save_unsaved(); }
  static const std::string& save_error() { return path_store().save_error(); }
  static std::vector<PathPtr> get_all_paths() { return path_store().get_all_paths(); }
  static std::vector<PathPtr> get_team_paths(const std::string& team) {
    return path_store().get_team_paths(team);
  }
  static std::vector<PathPtr> get_zone_paths(const Zone* zone) {
    return path_store().get_zone_paths(zone);
  }
  static std::vector<PathPtr> get_team_zone_paths(const std::string& team, const Zone* zone) {
    return path_store().get_team_zone_paths(team, zone);
  }
  static std::vector<PathPtr> get_paths_to(const std::string& team, const Start& start,
                                           uint32_t to_portal) {
    return path_store().get_paths_to(team, start, to_portal);
  }
  static void shutdown() { path_store().shutdown(); }
};

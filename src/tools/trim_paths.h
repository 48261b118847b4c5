#pragma once
// The path trimmer: every recorded path of the game and the player is
// validated by re-simulation; game paths that a better game path makes
// redundant are removed, broken paths are re-simulated and written again,
// and the player's useful paths are copied into the game's paths.
#include <memory>
#include <vector>

#include "core/game_data.h"
#include "sim/path.h"
#include "tools/tool_failures.h"

// One loaded path file.
struct PathInfo {
  GamePath game_path;  // where the file lies; moves when the path is rewritten
  std::shared_ptr<Path> path;
  bool valid = false;    // validates, or only its stored check states differ
  bool rewrite = false;  // reproduces its outcome, but its check states differ
  bool redundant = false;

  // Validates the path (never null) at once, on this thread.
  PathInfo(const GamePath& game_path, std::shared_ptr<Path> path);

  bool in_game_dir() const { return !game_path.path.empty() && game_path.path[0] == P_GAME; }
};

// Appends an entry for every path file of the directory that loads, and
// prints a progress dot or the file's flaw for each. Returns how many files
// (and folders) are there but could not be read; *listed (when given) is
// set false when the directory could not be listed.
unsigned load_paths(std::vector<PathInfo>& list, const GamePath& dir, bool* listed = nullptr);

// Marks every entry that a valid game path dominates (in either mirror
// state where the zone does not care).
void mark_redundant(std::vector<PathInfo>& list);

// "trim-paths"; returns what it could not read, write or remove, and
// whether it removed, wrote or copied any path file.
ToolFailures trim_paths();

#pragma once
// A team: the professor, two kids and their vehicle, named by the player.
// Everything else follows from the names or from play: the world the team
// travels, its looks, its story variant (the prefix of its cut-scene
// scripts), the scenes it has seen and the flags it has earned, and the
// journey of recorded paths it is on. A team lives in its own folder
// %USER%/teams/<filename> as the file "info" beside the folder "paths" of
// its recorded runs.
//
// Team::all_teams and Team::current, and every operation but Team::load,
// belong to the main thread. Team::load builds a team no other thread sees.
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "sim/path.h"
#include "sprites/sprite.h"
#include "teams/dialog.h"
#include "world/world.h"

class CutScene;  // the story's cut-scene player
class Team;

// A cut-scene player made by the story layer. Shared, so that its deleter
// travels with it and holders below the story need not see the type.
using CutScenePtr = std::shared_ptr<CutScene>;

// The loaded cut-scene scripts and their player, as the teams use them. The
// story layer owns both and installs its registry in Team::scripts; while
// none is installed there are no scripts.
class CutsceneScripts {
 public:
  virtual ~CutsceneScripts() = default;
  // Every loaded script name, in byte order.
  virtual std::vector<std::string> names() const = 0;
  virtual bool has(const std::string& name) const = 0;
  // The player of a loaded script for the team, with extra dialogue
  // variables merged into the team's own.
  virtual CutScenePtr play(const std::string& name, Team& team,
                                         const DialogVariables& extra) const = 0;
};

// The looks made from a name, one function per role, installed by the
// builder of the looks. An unset function gives a null sprite.
struct TeamLooks {
  std::function<SpriteRef(const std::string&)> prof, kid1, kid2, car;
};

class Team {
 public:
  std::string prof_name;
  std::string kid1_name;
  std::string kid2_name;
  std::string car_name;
  // The team's folder in %USER%/teams: one component, unescaped. Empty
  // until the first save chooses it; fixed afterwards.
  std::string filename;
  std::unique_ptr<World> world;
  SpriteRef prof_sprite;
  SpriteRef kid1_sprite;
  SpriteRef kid2_sprite;
  SpriteRef car_sprite;
  // Tags of the scenes already triggered (without the story prefix) and
  // the team's flags ("flag-did-basic-tutorial", ...), in one set.
  std::unordered_set<std::string> cutscenes{10};
  // The story variant: scripts are named prefix + "-" + tag.
  std::string cutscene_prefix = "greed";
  // The paths of the current journey, oldest first.
  std::vector<PathPtr> journey;

  // Every listed team, in menu order; owns them.
  static std::vector<Team*> all_teams;
  // The team in play, or null; not owning.
  static Team* current;
  // Installed by the story layer; null: no scripts.
  static const CutsceneScripts* scripts;
  // Installed by the builder of the looks.
  static TeamLooks looks;

  Team(const std::string& prof, const std::string& kid1, const std::string& kid2,
       const std::string& car);
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  // A new listed team with world, looks and story chosen from the names,
  // appended to all_teams. Not saved: the caller saves. Null, with the
  // reason logged and nothing listed, when no world can be made from the
  // game data.
  static Team* create(const std::string& prof, const std::string& kid1, const std::string& kid2,
                      const std::string& car);
  // clear, make_world, make_sprites, make_cutscene_prefix. False when no
  // world could be made.
  bool regenerate();
  // Drops world, looks, seen scenes and journey; prefix "sheriff". Names and
  // filename stay.
  void clear();
  // The four looks from the names (Team::looks).
  void make_sprites();

  bool has_flag(const std::string& tag) const;
  // Adds or removes a tag; a save point only when the set changed.
  void set_flag(const std::string& tag);
  void clear_flag(const std::string& tag);

  // Records that the team reached the scene of the tag (a save point when
  // it is new) and returns its player when the scene is new or forced; null when
  // it was seen before and not forced, or when its script is not loaded.
  CutScenePtr trigger_cutscene(const std::string& tag, bool force);
  // The script that a tag plays: the tag itself for "tutorial-" tags, else
  // prefix + "-" + tag.
  std::string script_name(const std::string& tag) const;

  // Unlists and destroys the team, moving its recorded paths to %USER%/paths
  // (fresh names) and removing its file and folders.
  static void delete_team(Team* team);
  static void set_current_team(Team* team);

  // ---- The team file (team_file.cpp) ----

  // Replaces %USER%/teams/<filename>/info (temporary file + rename),
  // choosing filename first when empty: the names joined by "-", made fresh
  // in %USER%/teams. False, with "Error saving team." on the error stream
  // and the old file intact, when it could not be written.
  bool save();
  // Why the last save failed, in the system's words; empty once one succeeds.
  std::string save_error;
  // A save point: save, then every save that failed before is tried again
  // (retry_failed_saves). True when nothing is left unsaved.
  bool save_point();
  // Reads %USER%/teams/<name>/info. Null on failure: the reason is appended
  // to *error when given, else logged as "Error loading team: " + reason.
  // The file is never changed.
  static std::unique_ptr<Team> load(const std::string& name, std::string* error = nullptr);

  // ---- Choices from the names (team_choices.cpp) ----

  // Replaces world with the one the names pick among the game data's
  // %GAME%/worlds/<size>/<file>. False, with the reason on the error stream
  // and world unchanged, when the game data offers none that loads.
  bool make_world();
  // Replaces cutscene_prefix with the story variant the names pick among
  // the loaded scripts named "<prefix>-intro". Unchanged, with a warning,
  // when there is none.
  void make_cutscene_prefix();
};

// ---- Saves that failed (team.cpp) ----
// What a failed save leaves is kept in memory: a team (listed or current)
// whose last save failed, and the recorded runs the path store could not
// write. Main thread.

// Tries every one of them again, but the team except (whose caller has
// just saved it, or must not). True when nothing is left unsaved.
bool retry_failed_saves(const Team* except = nullptr);
// The lines that say what could not be saved and why, with colour markup,
// one for the teams and one for the runs; empty when nothing is left
// unsaved.
std::string failed_saves_lines();

// The path store names a team by its folder; null names the shared paths.
// A listed team always has its folder name (it is saved when created).
std::string paths_name(const Team* team);
// Queues the loading of the team's recorded paths (null: the shared ones).
void start_paths_loading(const Team* team);

#pragma once
// What start-up decides for the whole run. main makes the options for its
// mode and hands them down with set_startup_options before the mode loads
// anything (and again when the level editor starts); the loaders and the
// play screen read them. Tests set the ones they exercise.

struct StartupOptions {
  // Set for the modes that open a file named on the command line (the level
  // editor, the sprite and cut-scene viewers): the level loader reads no
  // level and starts no loading of shared paths, and no team is read.
  bool skip_level_loading = false;
  // Set for the modes that do not play: no team is read.
  bool skip_team_loading = false;
  // The level editor runs: the play screen knows it was started from there.
  bool in_editor = false;
};

const StartupOptions& startup_options();
void set_startup_options(const StartupOptions& options);

#pragma once
// The start-up loader of every level. Its threaded part finds the compiled
// levels of the game and of the player, rebuilds those whose editor text is
// newer (or whose compiled file is missing or unreadable), reads them and
// applies the user-level rules; its main-thread clean-up publishes them as
// Zone::all_zones and the challenge tiers, then starts what needs the zones:
// the teams and the recorded paths that belong to no team.
#include <atomic>
#include <functional>
#include <vector>

#include "core/loader.h"
#include "world/zone.h"

class LoadZones : public Loadable {
 public:
  // Queued at once.
  explicit LoadZones(int phase);
  // Frees only the vector: published zones live until the program ends.
  ~LoadZones() override;

  void do_threaded_loading() override;
  // Publishes the zones; never asks to run again.
  void do_mainthread_cleanup(bool& again) override;

  // The loader of teams, triggered once the zones are published (teams
  // name zones). Set by whoever owns it; null: nothing to trigger.
  static Loadable* teams_loader;
  // Starts loading the recorded paths that belong to no team; skipped with
  // the start-up option skip_level_loading. Set by the path store; empty: nothing to start.
  static std::function<void()> start_shared_paths;

  // Levels whose compiled file was found up to date or written in this
  // process (a level built only in memory is not).
  static std::atomic<unsigned> caches_in_place;

  // The zones read so far, in load order; owned until published.
  std::vector<Zone*> zones;
};

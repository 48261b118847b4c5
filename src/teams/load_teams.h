#pragma once
// The start-up loading of every stored team. Deferred: the loading of zones
// triggers it once every zone is known, since a team's world and journey
// name zones. The threaded step reads %USER%/teams/* in byte order of the
// names; the main-thread clean-up lists them in Team::all_teams and starts
// the loading of each team's recorded paths.
#include <vector>

#include "core/loader.h"

class Team;

class LoadTeams : public Loadable {
 public:
  // Deferred; registers itself as the loader that the loading of zones
  // triggers.
  explicit LoadTeams(unsigned phase);
  // Releases the list only: the teams belong to Team::all_teams.
  ~LoadTeams() override;

  void do_threaded_loading() override;
  void do_mainthread_cleanup(bool& again) override;

  // Read by the threaded step, in reading order.
  std::vector<Team*> loaded_teams;
};

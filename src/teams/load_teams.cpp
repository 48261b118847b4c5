#include "teams/load_teams.h"

#include "core/assert.h"
#include "core/game_data.h"
#include "core/startup_options.h"
#include "teams/team.h"
#include "world/load_zones.h"

LoadTeams::LoadTeams(unsigned phase) : Loadable(phase, true) { LoadZones::teams_loader = this; }

LoadTeams::~LoadTeams() {
  if (LoadZones::teams_loader == this) LoadZones::teams_loader = nullptr;
}

void LoadTeams::do_threaded_loading() {
  const StartupOptions& options = startup_options();
  if (options.skip_level_loading || options.skip_team_loading) return;
  // A team that does not load is left out (Team::load says why) and stays
  // on the disk untouched.
  for (const std::string& name : GameData::list(GamePath(P_USER, "teams")))
    if (std::unique_ptr<Team> team = Team::load(name)) loaded_teams.push_back(team.release());
}

void LoadTeams::do_mainthread_cleanup(bool& again) {
  again = false;
  ASSERT(Team::all_teams.empty());
  Team::all_teams = loaded_teams;
  for (Team* team : Team::all_teams) start_paths_loading(team);
}

/*
 * Builds the two text lines shown under a team from its names, its world and its journey. The
 * progress line counts distinct gems with journey_gems and totals the time with journey_ticks.
 */
#include "teams/team_info.h"

#include <unordered_set>

#include "core/ticks.h"
#include "teams/dialog.h"
#include "teams/team.h"

std::string team_names_line(const Team& team) {
  const DialogVariables vars =
      make_dialog_variables(team.prof_name, team.kid1_name, team.kid2_name, team.car_name, nullptr);
  return substitute(vars, "{Prof}, {Kid2}, {Kid1}, and {Car}", nullptr);
}

std::string team_progress_line(const Team& team) {
  if (!team.world) return std::string();
  return std::to_string(journey_gems(team.journey)) + " of " + team.world->name + "'s " +
         std::to_string(team.world->gem_ids.size()) + " gems in " +
         ticks_to_string(journey_ticks(team.journey), DoColor);
}

size_t journey_gems(const std::vector<PathPtr>& journey) {
  std::unordered_set<const Gem*> found;
  // Gems are told apart by pointer, so two separate Gem objects count twice even when their
  // contents are equal.
  for (const PathPtr& p : journey) found.insert(p->gems.begin(), p->gems.end());
  return found.size();
}

uint32_t journey_ticks(const std::vector<PathPtr>& journey) {
  uint32_t total = 0;
  for (const PathPtr& p : journey) {
    // A path whose ticks equal all ones is summed from its segments instead. For example, paths of
    // 100 ticks and of all ones with segments of 30 and 40 give 170. The sum wraps modulo 2^32.
    if (p->ticks != 0xFFFFFFFFu) {
      total += p->ticks;
      continue;
    }
    // Loaded paths never have an end portal without ticks.
    for (const DeadPathSeg& s : p->segs) total += s.ticks;
  }
  return total;
}

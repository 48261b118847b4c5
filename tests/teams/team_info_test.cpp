/*
 * Checks the text lines that describe a team. These are the names line, which colours each name,
 * and the progress line, built from the journey's gem and tick totals and the world's gem count.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/stderr_capture.h"
#include "core/ticks.h"
#include "teams/genderer.h"
#include "teams/team_info.h"
#include "teams/teams_fixture.h"

namespace teams_team_info_test {

namespace {

class TeamInfo : public TeamsTest {
 protected:
  // A run through a zone collecting the named gems.
  PathPtr through(const Zone* z, const std::vector<const Gem*>& gems, uint32_t ticks) {
    // run gives a path to const, which is made writable here to attach the gems.
    auto p = std::const_pointer_cast<Path>(run(z, ticks));
    p->gems = gems;
    return p;
  }
  Gem g[3];
};

TEST_F(TeamInfo, NamesLineColoursTheNamesKid2First) {
  const uint8_t undecided[9] = {0, 0, 0, 0, 4, 0, 0, 0, 0xAA};
  // The names' colours come from the genderer, set here from a fixed step table and cleared at the
  // end.
  genderer = GendererStep::at(undecided);
  Team t("Ada", "Bo", "Cy", "Dee");
  // The order is professor, second kid, first kid, vehicle, while Team's constructor takes the
  // first kid second.
  EXPECT_EQ(team_names_line(t), "{col:ca6}Ada{col}, {col:79d}Cy{col}, {col:8c4}Bo{col}, and {col:72c}Dee{col}");
  genderer = nullptr;
}

TEST_F(TeamInfo, ProgressCountsGemsOnceAndTicksOfUnendedRuns) {
  auto t = tiny_team("A", "B", "C", "D");
  EXPECT_EQ(team_progress_line(*t), "0 of Tiny's 0 gems in " + ticks_to_string(0, DoColor));

  auto unended = std::make_shared<Path>();
  unended->zone = alpha.get();
  unended->segs = {DeadPathSeg{}, DeadPathSeg{}};
  unended->segs[0].ticks = 7;
  unended->segs[1].ticks = 8;
  unended->gems = {&g[2]};
  t->journey = {through(alpha.get(), {&g[0], &g[1]}, 100), through(alpha.get(), {&g[1]}, 250), unended};
  // g[1] is in two paths but is counted once: g[0], g[1] and g[2].
  EXPECT_EQ(journey_gems(t->journey), 3u);
  // 100 + 250 from the ended runs, plus 7 + 8 from the unended path's segments.
  EXPECT_EQ(journey_ticks(t->journey), 365u);
  t->world->gem_ids.emplace(&g[0], 0);
  // The world's total is its gem_ids count, here 1, even though 3 gems were collected.
  EXPECT_EQ(team_progress_line(*t), "3 of Tiny's 1 gems in " + ticks_to_string(365, DoColor));
}

TEST_F(TeamInfo, TicksWrapInThirtyTwoBits) {
  // 0xFFFFFFF0 + 0x20 = 0x100000010, of which 32 bits keep 0x10.
  EXPECT_EQ(journey_ticks({run(alpha.get(), 0xFFFFFFF0u), run(alpha.get(), 0x20)}), 0x10u);
}

TEST_F(TeamInfo, NoWorldNoProgress) {
  Team t("A", "B", "C", "D");
  EXPECT_EQ(team_progress_line(t), "");
}

}  // namespace

}  // namespace teams_team_info_test

// The path trimmer: which paths another makes redundant, and a whole run
// over scratch game and player directories with valid, redundant, broken,
// rewritable, unreadable and unfinishable paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config.h"
#include "sim/path_store.h"
#include "sim/paths_fixture.h"
#include "tools/tools_fixture.h"
#include "tools/trim_paths.h"

namespace tools_trim_paths_test {

namespace {

class TrimPaths : public ScratchDirs {
 protected:
  ZonesFixture zones;
  Zone* floor = zones.add(make_floor_zone());
  Zone* floor2 = zones.add(make_floor_zone("floor2"));
  Zone* floor3 = zones.add(make_floor_zone("floor3"));
  Zone* box = zones.add(make_box_zone());
  Zone* fall = zones.add(make_void_zone());
  bool gold = debug_gold_states;

  void SetUp() override {
    ScratchDirs::SetUp();
    debug_gold_states = true;
  }
  void TearDown() override {
    debug_gold_states = gold;
    ScratchDirs::TearDown();
  }

  // An entry as the trimmer would hold it, with its verdict set by hand.
  PathInfo entry(const char* root, std::shared_ptr<Path> p, bool valid) {
    testing::internal::CaptureStdout();
    PathInfo info(GamePath(root, "paths", "x"), std::move(p));
    testing::internal::GetCapturedStdout();
    info.valid = valid;
    info.rewrite = false;
    return info;
  }
  static std::vector<std::string> names_in(const GamePath& dir) { return GameData::list(dir); }
};

}  // namespace

TEST_F(TrimPaths, RedundancyFollowsValidGamePaths) {
  Zone* one_sided = zones.add(make_floor_zone("one-sided"));
  one_sided->gems[1].back_type = Gem::COLLIDE;  // no longer mirror-agnostic
  ASSERT_TRUE(floor->mirror_agnostic());
  ASSERT_FALSE(one_sided->mirror_agnostic());

  struct Case {
    const char* what;
    std::vector<PathInfo> list;
    std::vector<bool> redundant;
  };
  auto p = [&](const Zone* z, uint16_t state, std::vector<std::string> gems, uint32_t ticks) {
    return make_path(z, "in", state, gems, "out", ticks);
  };
  std::vector<Case> cases;
  cases.push_back({"of two identical game paths the earlier goes",
                   {entry(P_GAME, p(floor, 0, {"g"}, 100), true), entry(P_GAME, p(floor, 0, {"g"}, 100), true)},
                   {true, false}});
  cases.push_back({"slower with the same gems goes; fewer gems never make more redundant",
                   {entry(P_GAME, p(floor, 0, {"g"}, 120), true), entry(P_GAME, p(floor, 0, {"g"}, 100), true),
                    entry(P_GAME, p(floor, 0, {"g", "h"}, 150), true)},
                   {true, false, false}});
  cases.push_back({"an invalid path goes whatever its ticks",
                   {entry(P_GAME, p(floor, 0, {"g"}, 10), false), entry(P_GAME, p(floor, 0, {"g", "h"}, 500), true)},
                   {true, false}});
  cases.push_back({"an invalid path never makes another redundant",
                   {entry(P_GAME, p(floor, 0, {"g"}, 100), true), entry(P_GAME, p(floor, 0, {"g", "h"}, 10), false)},
                   {false, false}});
  cases.push_back({"a player path never makes another redundant",
                   {entry(P_GAME, p(floor, 0, {"g"}, 100), true), entry(P_USER, p(floor, 0, {"g", "h"}, 10), true)},
                   {false, false}});
  cases.push_back({"a player path is made redundant by a game path",
                   {entry(P_USER, p(floor, 0, {"g"}, 100), true), entry(P_GAME, p(floor, 0, {"g"}, 100), true)},
                   {true, false}});
  cases.push_back({"the other mirror state counts where the zone does not care",
                   {entry(P_USER, p(floor, 1, {"g"}, 100), true), entry(P_GAME, p(floor, 0, {"g"}, 100), true)},
                   {true, false}});
  cases.push_back({"and nowhere else",
                   {entry(P_USER, p(one_sided, 1, {"g"}, 100), true),
                    entry(P_GAME, p(one_sided, 0, {"g"}, 100), true)},
                   {false, false}});
  cases.push_back({"another world state or exit does not count",
                   {entry(P_USER, p(floor, 2, {"g"}, 100), true), entry(P_GAME, p(floor, 0, {"g"}, 100), true),
                    entry(P_USER, make_path(floor, "in", 0, {"g"}, "far", 100), true)},
                   {false, false, false}});
  for (Case& c : cases) {
    mark_redundant(c.list);
    std::vector<bool> got;
    for (const PathInfo& i : c.list) got.push_back(i.redundant);
    EXPECT_EQ(got, c.redundant) << c.what;
  }
}

TEST_F(TrimPaths, WholeRun) {
  auto w = record_run(start_of(floor), {{thrust(0, 1), 3000}});
  auto w2 = record_run(start_of(floor2), {{thrust(0, 1), 3000}});
  auto w3 = record_run(start_of(floor3), {{thrust(0, 1), 3000}});
  auto lost = record_run(start_of(fall), {{thrust(0, 0), 5000}});
  ASSERT_TRUE(w->to_portal && w2->to_portal && w3->to_portal);
  ASSERT_FALSE(lost->to_portal);
  ASSERT_GE(w3->gold_states.size(), 3u);
  auto copy = [](const Path& p) {
    auto c = std::make_shared<Path>(p);
    c->validation_info = std::make_shared<ValidationInfo>();
    return c;
  };
  auto game = [](const std::string& n) { return GamePath(P_GAME, "paths", n); };
  auto team = [](const std::string& n) { return GamePath(P_USER, "teams", "kim", "paths", n); };

  put(game("a"), bytes_of(*w));  // the same as b, and earlier: redundant
  put(game("b"), bytes_of(*w));
  auto no_gems = copy(*w);  // says it took nothing: invalid, and redundant through b
  no_gems->gems.clear();
  put(game("c"), bytes_of(*no_gems));
  put(game("junk"), "Pth1 and nothing else");
  auto gold_off = copy(*w3);  // only a check state differs: rewritten in place
  gold_off->gold_states[2].front_wheel.body.pos[0] += 1.0f;
  put(game(w3->key()), bytes_of(*gold_off));

  put(team("p1"), bytes_of(*w));     // redundant through b: left alone
  put(team("p2"), bytes_of(*lost));  // no exit: invalid, and never mended
  put(team("p3"), bytes_of(*w2));    // valid and useful: only copied to the game
  auto zero = copy(*w2);  // an empty run of controls on the way is harmless...
  zero->segs.insert(zero->segs.begin(), DeadPathSeg{thrust(1, 1), 0});
  zero->segs.back().ticks += 5;  // ...but ticks past the exit make it invalid
  put(team("p4"), bytes_of(*zero));
  auto falls = copy(*record_run(start_of(fall), {{thrust(0, 0), 30}}));
  falls->to_portal = &fall->portals[1];  // invalid, and no re-run ever leaves
  falls->ticks = 30;
  put(team("p5"), bytes_of(*falls));
  auto boxed = copy(*record_run(start_of(box), {{thrust(0, 0), 30}}));
  boxed->to_portal = &box->portals[0];  // invalid; the longer re-run leaves
  boxed->ticks = 30;
  put(team("p6"), bytes_of(*boxed));  // mended runs of the player's go to the game too
  auto endless = copy(*record_run(start_of(box), {{thrust(0, 0), 1}}));  // controls for forty days: never run
  endless->segs = {{thrust(0, 0), 4000000000u}};
  put(team("p7"), bytes_of(*endless));

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  trim_paths();
  testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();

  auto has = [&](const std::string& s) { return out.find(s) != std::string::npos; };
  EXPECT_TRUE(has("%GAME%/paths/junk:\n\tSkipping path due to read error(s):\n\t")) << out;
  EXPECT_TRUE(has("%GAME%/paths/c -- Invalid!\n")) << out;
  EXPECT_TRUE(has("%GAME%/paths/" + w3->key() + " -- Rewrite!\n")) << out;
  for (const char* p : {"p2", "p4", "p5", "p6", "p7"})
    EXPECT_TRUE(has(std::string("%USER%/teams/kim/paths/") + p + " -- Invalid!\n")) << out;
  EXPECT_TRUE(has("In game paths:\n\tValid: 1\n\tNeed rewrite: 1\n\tRedundant: 2\n\tInvalid: 0\n"
                  "In other paths:\n\tValid: 2\n\tNeed rewrite: 1\n\tRedundant: 3\n\tInvalid: 5\n"))
      << out;
  EXPECT_TRUE(has("Deleting %GAME%/paths/a.\n")) << out;
  EXPECT_TRUE(has("  New path isn't the same!\n   Was " + no_gems->key() + "\n   Is  " + w->key() +
                  "\nDeleting %GAME%/paths/c.\n  done.\n"))
      << out;
  EXPECT_TRUE(has("Replaced %GAME%/paths/" + w3->key() + ".\n  done.\n")) << out;
  EXPECT_TRUE(has("  (ignoring -- DNF)\n  (keeping %USER%/teams/kim/paths/p2)\n")) << out;
  EXPECT_TRUE(has(" [sim-ing extra -- still playing]\n")) << out;
  EXPECT_TRUE(has("  (ignoring -- DNF)\n  (keeping %USER%/teams/kim/paths/p5)\n")) << out;
  EXPECT_TRUE(has("  (not re-simulating -- 4000000000 ticks of controls)\n"
                  "  (keeping %USER%/teams/kim/paths/p7)\n"))
      << out;
  EXPECT_TRUE(has("Deleted: 5\nWrote:\n\tSame: 2\n\tDiff: 2\n\tCopy: 3\n")) << out;

  // The game keeps b, c's mended run under its key, the rewritten path in
  // place, the unreadable file, and copies of the player's useful runs: p3
  // as it was, p4 and p6 as mended.
  std::vector<std::string> game_names = names_in(GamePath(P_GAME, "paths"));
  ASSERT_EQ(game_names.size(), 7u);
  EXPECT_EQ(game_names[1].rfind("box-00-in-in-", 0), 0u);
  game_names.erase(game_names.begin() + 1);
  std::vector<std::string> want = {"b", "junk", w->key(), w2->key(), w2->key() + "-1", w3->key()};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(game_names, want);
  EXPECT_EQ(get(game("junk")), "Pth1 and nothing else");
  EXPECT_EQ(get(game("b")), bytes_of(*w));
  // The player loses nothing that was not written again first.
  const std::vector<std::string> team_names = names_in(GamePath(P_USER, "teams", "kim", "paths"));
  ASSERT_EQ(team_names.size(), 7u);
  EXPECT_EQ(team_names[0].rfind("box-00-in-in-", 0), 0u);
  // p3 stays as it was, with no copy beside it; p4 and p6 were mended.
  EXPECT_EQ(std::vector<std::string>(team_names.begin() + 1, team_names.end()),
            (std::vector<std::string>{w2->key(), "p1", "p2", "p3", "p5", "p7"}));
  EXPECT_EQ(get(team("p3")), bytes_of(*w2));
  EXPECT_EQ(get(team("p1")), bytes_of(*w));
  EXPECT_EQ(get(team("p2")), bytes_of(*lost));

  // Everything written is a valid run with its outcome.
  struct Written {
    GamePath where;
    const Path* like;
  };
  for (const Written& f : {Written{game(w->key()), w.get()}, Written{game(w2->key()), w2.get()},
                           Written{game(w2->key() + "-1"), w2.get()}, Written{game(w3->key()), w3.get()},
                           Written{team(w2->key()), w2.get()}}) {
    std::istringstream in(get(f.where));
    std::string error;
    auto p = Path::load(in, &error, nullptr);
    ASSERT_TRUE(p) << f.where.to_string() << ": " << error;
    std::string message;
    EXPECT_TRUE(p->validate(&message, nullptr)) << f.where.to_string() << ": " << message;
    EXPECT_EQ(p->key(), f.like->key());
  }
}

TEST_F(TrimPaths, ProgressDotsGroupByTenAndWrapAtFifty) {
  auto w = record_run(start_of(floor), {{thrust(0, 1), 3000}});
  const std::string bytes = bytes_of(*w);
  for (int i = 0; i < 60; ++i) put(GamePath(P_USER, "paths", std::to_string(100 + i)), bytes);
  std::vector<PathInfo> list;
  testing::internal::CaptureStdout();
  load_paths(list, GamePath(P_USER, "paths"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(list.size(), 60u);
  // The counter runs over the whole process; only the pattern is fixed.
  for (char c : out) EXPECT_TRUE(c == '.' || c == ' ' || c == '\n') << out;
  const size_t dots = size_t(std::count(out.begin(), out.end(), '.'));
  EXPECT_EQ(dots, 60u);
  EXPECT_NE(out.find(".......... .........."), std::string::npos) << out;
  EXPECT_NE(out.find("..........\n"), std::string::npos) << out;
}

TEST_F(TrimPaths, LongKeysAreShortenedLikeThePathStore) {
  Zone* far_out = zones.add(make_floor_zone("far-out"));
  far_out->portals[1].name = std::string(300, 'o');
  auto w = record_run(start_of(far_out), {{thrust(0, 1), 3000}});
  ASSERT_TRUE(w->to_portal);
  put(GamePath(P_USER, "paths", "mine"), bytes_of(*w));

  testing::internal::CaptureStdout();
  trim_paths();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Wrote:\n\tSame: 0\n\tDiff: 0\n\tCopy: 1\n"), std::string::npos) << out;
  const std::string name = PathStore::file_name_for(w->key());
  ASSERT_LT(name.size(), 255u);
  EXPECT_EQ(names_in(GamePath(P_USER, "paths")), (std::vector<std::string>{"mine"}));
  EXPECT_EQ(names_in(GamePath(P_GAME, "paths")), (std::vector<std::string>{name}));
}

// A folder of paths that cannot be listed is named and counted; without the
// game's paths, against which everything is judged, nothing is written.
TEST_F(TrimPaths, AFolderThatCannotBeListedIsNamedAndCounted) {
  namespace fs = std::filesystem;
  auto w = record_run(start_of(floor), {{thrust(0, 1), 3000}});
  ASSERT_TRUE(w->to_portal);
  const fs::path home = root / "home" / ".ormik";
  const fs::path game = root / "game";
  const struct {
    const char* what;
    const char* dangling;  // made a dangling link
    const char* named;
    bool copied;  // the player's path copied to the game's paths
  } cases[] = {
      {"the player's teams", "teams", "%USER%/teams", true},
      {"the game's paths", "paths", "%GAME%/paths", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home / "paths");
    fs::remove_all(game / "paths");
    put(GamePath(P_USER, "paths", "mine"), bytes_of(*w));
    const fs::path link = (c.dangling == std::string("teams") ? home : game) / c.dangling;
    fs::remove_all(link);
    fs::create_symlink("gone", link);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const ToolFailures failed = trim_paths();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, std::string("Error listing folder '") + c.named + "': No such file or directory.\n");
    EXPECT_EQ(failed.unread, 1u);
    EXPECT_EQ(failed.unwritten, 0u);
    EXPECT_EQ(failed.some_done, c.copied);
    EXPECT_NE(out.find(std::string("Copy: ") + (c.copied ? "1" : "0")), std::string::npos) << out;
    if (c.copied) {
      EXPECT_EQ(names_in(GamePath(P_GAME, "paths")), (std::vector<std::string>{w->key()}));
    }
    EXPECT_EQ(names_in(GamePath(P_USER, "paths")), (std::vector<std::string>{"mine"}));
    fs::remove(link);
  }
}

}  // namespace tools_trim_paths_test

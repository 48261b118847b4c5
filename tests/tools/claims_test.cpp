// The claims tools: the dominance rule of a claim set, and whole runs over
// scratch game and player directories (level texts rebuilt from recorded
// paths, return claims, symmetries, special levels, and the report mode).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/file_modes.h"
#include "sim/paths_fixture.h"
#include "tools/tools_fixture.h"
#include "tools/update_claims.h"

namespace tools_claims_test {

namespace {

E_Claim claim(unsigned dir, bool mirrored, const std::string& from, const std::string& to,
              std::set<std::string> gems, uint32_t ticks) {
  return E_Claim{WorldState(dir, mirrored), from, to, std::move(gems), ticks};
}

// Claims as readable text, so that sets compare and failures show them.
std::vector<std::string> keys(const std::set<E_Claim>& set) {
  std::vector<std::string> out;
  for (const E_Claim& c : set) {
    // One line per claim as state:from>to:gems,ticks, each gem followed by a comma; the vector
    // follows the set's order, so equal sets give equal vectors.
    std::string k = std::to_string(c.state.value) + ":" + c.from + ">" + c.to + ":";
    for (const std::string& g : c.gems) k += g + ",";
    out.push_back(k + std::to_string(c.ticks));
  }
  return out;
}

E_PortalSide portal(const std::string& name, uint32_t up_dir) {
  E_PortalSide p;
  p.name = name;
  p.up_dir = up_dir;
  return p;
}

E_Gem gem(const std::string& name, bool front = false, bool back = false) {
  E_Gem g;
  g.name = name;
  g.front_collide = front;
  g.back_collide = back;
  return g;
}

std::string level_text(const std::vector<E_PortalSide>& portals, const std::vector<E_Gem>& gems,
                       const std::set<E_Claim>& claims) {
  Edit e;
  e.portals = portals;
  e.gems = gems;
  e.claims = claims;
  std::ostringstream s;
  e.save(s);
  return s.str();
}

// The three return claims of a portal in both mirror states.
void add_returns(std::set<E_Claim>& set, const std::string& portal, unsigned up_dir) {
  // For up_dir 4 the directions are 1, 2 and 3, for up_dir 0 they are 5, 6 and 7; each is a
  // gem-less claim from the portal back to itself at 500 ticks, six per portal.
  for (bool m : {false, true})
    for (unsigned k : {5u, 6u, 7u}) set.insert(claim((up_dir + k) % 8, m, portal, portal, {}, 500));
}

}  // namespace

TEST(InsertBetter, KeepsOnlyClaimsNothingDominates) {
  struct Case {
    const char* what;
    std::set<E_Claim> stored;
    E_Claim added;
    std::set<E_Claim> expected;
  };
  // In these cases a claim is dropped when another with the same state, entry and exit has at
  // least its gems in no more ticks; a900 thus removes both a1000 and none900.
  const E_Claim a1000 = claim(0, false, "in", "out", {"a"}, 1000);
  const E_Claim none900 = claim(0, false, "in", "out", {}, 900);
  const E_Claim a900 = claim(0, false, "in", "out", {"a"}, 900);
  const E_Claim ab1000 = claim(0, false, "in", "out", {"a", "b"}, 1000);
  const E_Claim b800 = claim(0, false, "in", "out", {"b"}, 800);
  const E_Claim far_ab500 = claim(0, false, "in", "far", {"a", "b"}, 500);
  const E_Claim mirrored_ab500 = claim(0, true, "in", "out", {"a", "b"}, 500);
  const std::vector<Case> cases = {
      {"faster with the same gems replaces, and more gems in as few ticks too",
       {a1000, none900}, a900, {a900}},
      {"fewer gems in as many ticks is not inserted", {ab1000}, a1000, {ab1000}},
      {"more gems in as many ticks replaces", {a1000}, ab1000, {ab1000}},
      {"different gems stand side by side", {a1000}, b800, {a1000, b800}},
      {"an equal claim changes nothing", {a1000}, a1000, {a1000}},
      {"another exit never dominates", {a1000}, far_ab500, {a1000, far_ab500}},
      {"another world state never dominates", {a1000}, mirrored_ab500, {a1000, mirrored_ab500}},
      {"into an empty set", {}, a1000, {a1000}},
  };
  for (const Case& c : cases) {
    Edit edit;
    edit.claims = c.stored;
    insert_better(edit, c.added);
    EXPECT_EQ(edit.claims.size(), c.expected.size()) << c.what;
    // Keys rather than sets so a failing case prints both sides, labelled by its description.
    EXPECT_EQ(keys(edit.claims), keys(c.expected)) << c.what;
  }
}

namespace {

class ClaimsTools : public ScratchDirs {
 protected:
  ZonesFixture zones;
  Zone* lvl = zones.add(make_floor_zone("lvl"));  // portals in, out, far; gems g, h
  Zone* xa = zones.add(make_floor_zone("x-a-foo"));
  Zone* careful = zones.add(make_floor_zone("p-careful"));
  Zone* mine = zones.add(make_floor_zone("u-mine"));
  // Saved at construction and restored in TearDown, since one test routes user levels into the
  // game folder.
  bool userlevels_in_game = debug_userlevels_in_game_dir;

  void TearDown() override {
    debug_userlevels_in_game_dir = userlevels_in_game;
    ScratchDirs::TearDown();
  }

  void put_path(const std::string& file, const Zone* z, const std::string& from, uint16_t state,
                const std::vector<std::string>& gems, const std::string& to, uint32_t ticks) {
    // The path is stored serialized in the game's paths folder, where the tools read claims from.
    put(GamePath(P_GAME, "paths", file), bytes_of(*make_path(z, from, state, gems, to, ticks)));
  }
  static std::set<E_Claim> claims_in(const GamePath& file) {
    Edit e;
    std::istringstream in(get(file));
    EXPECT_TRUE(e.load(in)) << file.to_string();
    return e.claims;
  }
  // The tool's output; what it could not do goes to `failed` when given.
  static std::string run(ToolFailures (*tool)(), ToolFailures* failed = nullptr) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const ToolFailures f = tool();
    if (failed) *failed = f;
    testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
  }
};

// "in" and "out" share up_dir 4, "far" has 0.
const std::vector<E_PortalSide> kLvlPortals = {portal("in", 4), portal("out", 4), portal("far", 0)};

}  // namespace

TEST_F(ClaimsTools, UpdateRebuildsGameLevelsFromPaths) {
  auto at = [&](const std::string& n) { return GamePath(P_GAME, "e_levels", n); };
  // A stale claim nothing produces any more is dropped.
  put(at("lvl"), level_text(kLvlPortals, {gem("g"), gem("h")}, {claim(0, false, "in", "out", {"h"}, 5)}));
  put(at("x-a-foo"), level_text({portal("in", 4)}, {}, {claim(0, false, "in", "in", {}, 5)}));
  put(at("half"), level_text({portal("in", 4)}, {gem("g", true, false)}, {}));
  const std::string lab = level_text({portal("in", 4)}, {}, {});
  put(at("x-lab-1"), lab);
  put(at("test-one"), lab);
  put(at("bad"), "p nonsense\n");

  // Path 2 beats path 1 with the same gem in fewer ticks, path 3 repeats path 2, and path 4 stands
  // beside them with more gems; paths 1 to 4 are the four claims mixed into lvl.
  put_path("1", lvl, "in", 0, {"g"}, "out", 120);
  put_path("2", lvl, "in", 0, {"g"}, "out", 100);
  put_path("3", lvl, "in", 0, {"g"}, "out", 100);       // the same claim again
  put_path("4", lvl, "in", 0, {"g", "h"}, "out", 150);  // slower, but with more gems
  put_path("5", lvl, "in", 0, {"g"}, "", 0);            // no exit: no claim
  // Path 6 brings the count from paths to 5; path 5 has no exit and the broken file 7 adds none.
  put_path("6", xa, "in", 0, {}, "out", 10);
  put(GamePath(P_GAME, "paths", "7"), "Pth1 broken");

  ToolFailures failed;
  const std::string out = run(update_claims, &failed);
  // The level that did not load was not updated; the others were.
  EXPECT_EQ(failed.unloaded, 1u);
  EXPECT_EQ(failed.unread, 0u);
  EXPECT_EQ(failed.unwritten, 0u);
  EXPECT_TRUE(failed.some_done);

  std::set<E_Claim> expected;
  for (const E_PortalSide& p : kLvlPortals) add_returns(expected, p.name, p.up_dir);
  for (bool m : {false, true}) {
    // Each path claim appears in both mirror states; with the 18 return claims of lvl's three
    // portals that makes 22.
    expected.insert(claim(0, m, "in", "out", {"g"}, 100));
    expected.insert(claim(0, m, "in", "out", {"g", "h"}, 150));
  }
  EXPECT_EQ(keys(claims_in(at("lvl"))), keys(expected));
  // x-a-foo loses its stored return claim and gains none, though path 6 ran through its zone.
  EXPECT_TRUE(claims_in(at("x-a-foo")).empty());
  std::set<E_Claim> half;
  add_returns(half, "in", 4);  // both mirror states, mirrorable or not
  EXPECT_EQ(keys(claims_in(at("half"))), keys(half));
  // "x-lab-1" and "test-one" are left byte for byte and are absent from the output.
  EXPECT_EQ(get(at("x-lab-1")), lab);
  EXPECT_EQ(get(at("test-one")), lab);
  EXPECT_EQ(get(at("bad")), "p nonsense\n");  // never written back empty

  // The levels appear in name order: bad, half, lvl, x-a-foo.
  EXPECT_EQ(out,
            "Reading paths...\n"
            "  Have 5 claims from paths.\n"
            "Updating claims...\n"
            "  ...for bad\n"
            "    (Level did not load; skipped.)\n"
            "  ...for half\n"
            "    Mixed in 0 loaded path claims.\n"
            "    (Not mirrorable)\n"
            "  ...for lvl\n"
            "    Mixed in 4 loaded path claims.\n"
            "  ...for x-a-foo\n"
            "    Mixed in 0 loaded path claims.\n");
}

TEST_F(ClaimsTools, CloverAndRotatedLevels) {
  auto at = [&](const std::string& n) { return GamePath(P_GAME, "e_levels", n); };
  put(at("clover"), level_text({portal("a", 4), portal("b", 2)},
                               {gem("x"), gem("y", true, false), gem("solid", true, true),
                                gem("burst"), gem("charge")},
                               {}));
  put(at("p-careful"), level_text({portal("in", 4), portal("out", 0)}, {}, {}));
  put_path("1", careful, "in", 0, {"g"}, "out", 300);

  const std::string out = run(update_claims);
  EXPECT_NE(out.find("  ...for clover\n    (Special case.)\n    Mixed in 0 loaded path claims.\n"
                     "    (Not mirrorable)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  ...for p-careful\n    Mixed in 1 loaded path claims.\n"
                     "    (Special case -- rotating)\n"),
            std::string::npos)
      << out;

  std::set<E_Claim> clover;
  // 8 directions × 2 mirror states × 2 entries × 2 exits gives 64, plus 6 return claims for each
  // of the two portals: the 76 checked below.
  for (unsigned d = 0; d < 8; ++d)
    for (bool m : {false, true})
      for (const char* from : {"a", "b"})
        for (const char* to : {"a", "b"}) clover.insert(claim(d, m, from, to, {"x", "y"}, 6000));
  add_returns(clover, "a", 4);
  add_returns(clover, "b", 2);
  EXPECT_EQ(claims_in(at("clover")).size(), 64u + 12u);
  EXPECT_EQ(keys(claims_in(at("clover"))), keys(clover));

  // The run turned upside down swaps the two portals; the return claims of
  // the two portals map onto each other.
  std::set<E_Claim> careful_claims;
  add_returns(careful_claims, "in", 4);
  add_returns(careful_claims, "out", 0);
  for (bool m : {false, true}) {
    careful_claims.insert(claim(0, m, "in", "out", {"g"}, 300));
    careful_claims.insert(claim(4, m, "out", "in", {"g"}, 300));
  }
  EXPECT_EQ(keys(claims_in(at("p-careful"))), keys(careful_claims));
}

TEST_F(ClaimsTools, RotatingNeedsTwoPortals) {
  auto at = GamePath(P_GAME, "e_levels", "p-careful");
  // With a single portal the rotation is refused with a message, and only the return claims
  // remain.
  put(at, level_text({portal("in", 4)}, {}, {}));
  const std::string out = run(update_claims);
  EXPECT_NE(out.find("    (Expected two portals, found 1; not rotating.)\n"), std::string::npos) << out;
  std::set<E_Claim> returns;
  add_returns(returns, "in", 4);
  EXPECT_EQ(keys(claims_in(at)), keys(returns));
}

TEST_F(ClaimsTools, CheckReportsWithoutWriting) {
  auto at = [&](const std::string& n) { return GamePath(P_GAME, "e_levels", n); };
  std::set<E_Claim> stored;
  add_returns(stored, "in", 4);
  add_returns(stored, "out", 4);
  add_returns(stored, "far", 0);
  stored.insert(claim(0, false, "in", "out", {"g"}, 100));  // same
  stored.insert(claim(0, false, "in", "out", {"g"}, 200));  // slower than rebuilt: better
  stored.insert(claim(0, false, "in", "out", {"h"}, 50));   // no rebuilt claim has h: missing
  const std::string lvl_text = level_text(kLvlPortals, {gem("g"), gem("h")}, stored);
  put(at("lvl"), lvl_text);
  // No path rebuilds this stored claim, so x-b counts it as missing.
  const std::string x_text = level_text({portal("in", 4)}, {}, {claim(2, true, "in", "in", {"g"}, 7)});
  put(at("x-b"), x_text);
  put(at("calm"), level_text({portal("in", 4)}, {}, {}));
  put_path("1", lvl, "in", 0, {"g"}, "out", 100);

  ToolFailures failed;
  const std::string out = run(check_claims, &failed);
  EXPECT_FALSE(failed.any());
  // Same 19 is lvl's 18 return claims plus the g claim at 100 ticks; the stored 200-tick g claim
  // counts as better; calm, with nothing stored, prints no count line.
  EXPECT_EQ(out,
            "Reading paths...\n"
            "  Have 1 claims from paths.\n"
            "Updating claims...\n"
            "  ...for calm\n"
            "    Mixed in 0 loaded path claims.\n"
            "  ...for lvl\n"
            "    Mixed in 1 loaded path claims.\n"
            "Missing: lvl-00-in-h-out-50\n"
            "Same: 19 better: 1 missing: 1\n"
            "  ...for x-b\n"
            "    Mixed in 0 loaded path claims.\n"
            "Missing: x-b-21-in-g-in-7\n"
            "Same: 0 better: 0 missing: 1\n"
            "Total same: 19 better: 1 missing: 2\n");
  // Check mode never writes: both texts stay byte for byte.
  EXPECT_EQ(get(at("lvl")), lvl_text);
  EXPECT_EQ(get(at("x-b")), x_text);
}

TEST_F(ClaimsTools, CheckPrintsTotalsEvenWithNoLevels) {
  EXPECT_EQ(run(check_claims),
            "Reading paths...\n"
            "  Have 0 claims from paths.\n"
            "Updating claims...\n"
            "Total same: 0 better: 0 missing: 0\n");
}

TEST_F(ClaimsTools, UserLevelsTakeTheirPathsAndNoReturnClaims) {
  const std::string text = level_text({portal("in", 4), portal("out", 4)}, {gem("g"), gem("h")}, {});
  // The level "mine" takes claims from the zone "u-mine"; path 2 runs through lvl, so it adds
  // nothing.
  put_path("1", mine, "in", 0, {"g"}, "out", 90);
  put_path("2", lvl, "in", 0, {"g"}, "out", 80);  // the game level of another name

  // A user level gets no return claims: only the path's claim, in both mirror states.
  std::set<E_Claim> expected = {claim(0, false, "in", "out", {"g"}, 90),
                                claim(0, true, "in", "out", {"g"}, 90)};
  const GamePath in_home(P_USER, "e_levels", "mine");
  put(in_home, text);
  const std::string out = run(update_user_claims);
  EXPECT_NE(out.find("  ...for mine\n    Mixed in 1 loaded path claims.\n"), std::string::npos) << out;
  EXPECT_EQ(keys(claims_in(in_home)), keys(expected));

  // With this flag set, user levels are read and written under the game's e_userlevels folder
  // rather than the player's e_levels.
  debug_userlevels_in_game_dir = true;
  const GamePath in_game(P_GAME, "e_userlevels", "mine");
  put(in_game, text);
  run(update_user_claims);
  EXPECT_EQ(keys(claims_in(in_game)), keys(expected));
}

// A folder the claims are built from is nothing at its path (an empty list,
// the texts rewritten) or must be listed: what cannot be is named and
// counted, and no level text is written or compared without it.
TEST_F(ClaimsTools, AFolderThatCannotBeListedBuildsNothing) {
  namespace fs = std::filesystem;
  const GamePath text(P_GAME, "e_levels", "lvl");
  // The working directory is taken as the game folder the tools read.
  const fs::path game = fs::current_path();
  const std::string stale =
      level_text(kLvlPortals, {gem("g"), gem("h")}, {claim(0, false, "in", "out", {"h"}, 5)});
  // Every expected error begins like this, with the game folder written as %GAME%.
  const std::string listing = "Error listing folder '%GAME%/";
  const struct {
    const char* what;
    ToolFailures (*tool)();
    std::function<void()> twist;  // on the laid-out game folder
    bool without_capabilities;     // the twist binds only without them
    std::string said;              // on the error stream; empty: nothing
  } cases[] = {
      {"paths a dangling link", update_claims,
       [&] {
         fs::remove_all(game / "paths");
         fs::create_symlink(game / "unmounted" / "paths", game / "paths");
       },
       false, listing + "paths': No such file or directory.\n"},
      {"a file in the place of paths", update_claims,
       [&] {
         fs::remove_all(game / "paths");
         std::ofstream(game / "paths") << "x";
       },
       false, listing + "paths': Not a directory.\n"},
      {"paths at mode 000", update_claims,
       [&] { fs::permissions(game / "paths", fs::perms::none); }, true,
       listing + "paths': Permission denied.\n"},
      {"check: paths a dangling link", check_claims,
       [&] {
         fs::remove_all(game / "paths");
         fs::create_symlink("gone", game / "paths");
       },
       false, listing + "paths': No such file or directory.\n"},
      {"check: the level texts a dangling link", check_claims,
       [&] {
         // e_levels moves aside, so no level text is reachable through the link and the stat
         // checks are skipped for this case.
         fs::rename(game / "e_levels", game / "elsewhere");
         fs::create_symlink("gone", game / "e_levels");
       },
       false, listing + "e_levels': No such file or directory.\n"},
      // Nothing at all there: the texts are rebuilt without path claims.
      {"no paths", update_claims, [&] { fs::remove_all(game / "paths"); }, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts afresh: permissions return before removal, since a mode-000 folder cannot
    // be listed to empty it, and "elsewhere" is left by the rename case.
    for (const char* dir : {"paths", "e_levels", "elsewhere"}) {
      if (fs::exists(game / dir)) fs::permissions(game / dir, fs::perms::owner_all);
      fs::remove_all(game / dir);
    }
    put(text, stale);
    put_path("1", lvl, "in", 0, {"g"}, "out", 100);
    // An old, fixed modification time, so a rewrite shows as a changed mtime below.
    const timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(text.to_fs_path().c_str(), old), 0);
    c.twist();

    const bool listed = c.said.empty();
    auto as_it_should = [&] {
      const ToolFailures f = c.tool();
      // A failed listing leaves one folder unread and nothing done; in every case no text fails to
      // be written.
      return f.unread == (listed ? 0u : 1u) && f.some_done == listed && f.unwritten == 0;
    };
    std::string err;
    if (c.without_capabilities) {
      const file_modes::Result r = file_modes::run_without_capabilities(
          (game / "paths").string(), (game / "err.txt").string(), [&] { return as_it_should() ? 0 : 1; });
      // Permissions return at once so the next case can remove the folder even after a failed
      // assertion.
      fs::permissions(game / "paths", fs::perms::owner_all);
      ASSERT_NE(r.status, file_modes::kStillReadable) << "the mode did not bind";
      EXPECT_EQ(r.status, 0) << r.err;
      err = r.err;
    } else {
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      EXPECT_TRUE(as_it_should());
      err = testing::internal::GetCapturedStderr();
      const std::string out = testing::internal::GetCapturedStdout();
      // Nothing compared without the paths.
      if (!listed) {
        EXPECT_EQ(out.find("Total"), std::string::npos) << out;
      }
    }
    // An empty expectation matches any stream at position 0; the exact length is checked only when
    // an error is expected.
    EXPECT_EQ(err.find(c.said), 0u) << err;
    if (!listed) {
      EXPECT_EQ(err.size(), c.said.size()) << err;
    }
    if (fs::is_symlink(game / "e_levels")) continue;
    struct stat st {};
    ASSERT_EQ(stat(text.to_fs_path().c_str(), &st), 0);
    // Only update_claims with its folders listed writes the text, which both moves the mtime off
    // the old stamp and replaces the stale claim.
    const bool rewritten = c.tool == update_claims && listed;
    EXPECT_EQ(st.st_mtime != 1000000000, rewritten);
    EXPECT_EQ(get(text) == stale, !rewritten);
  }
}

}  // namespace tools_claims_test

/*
 * Checks how a team's names choose its world and its story. names_key joins the four names and a
 * purpose word with zero bytes, and the tests rebuild each expected choice with pick_by_key over
 * that key. The world's size folder, the file within it and the cutscene prefix are each picked by
 * their own key. The fixture lays out a worlds tree whose files are named by their place, so a
 * world's name shows which entry was picked. Broken world data must make make_world fail with a
 * message while the team keeps the world it already held.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stderr_capture.h"
#include "teams/team_build.h"
#include "teams/teams_fixture.h"

namespace teams_team_choices_test {

namespace {

// Both literals are the same number, once in decimal and once in hex; fold_digest reduces the
// 20-byte digest filled by sha1_of to 64 bits.
TEST(FoldDigest, PublishedVector) {
  uint8_t d[20];
  sha1_of("abc", d);
  EXPECT_EQ(fold_digest(d), 4563908967842431962u);
  EXPECT_EQ(fold_digest(d), 0x3f5643068f77c3daull);
}

TEST(NamesKey, ZeroBytesKeepNamesApart) {
  // Each name is followed by a zero byte, then the purpose comes: 1+1+1+1+0+1+1+1+4 gives the 11
  // bytes.
  EXPECT_EQ(names_key("a", "b", "", "d", "plot"), std::string("a\0b\0\0d\0plot", 11));
  // Without the separators, "Ab"+"c" and "A"+"bc" would give the same bytes.
  EXPECT_NE(names_key("Ab", "c", "x", "y", "world"), names_key("A", "bc", "x", "y", "world"));
  EXPECT_EQ(names_key("", "", "", "", "world"), std::string(4, '\0') + "world");
}

class TeamChoices : public TeamsTest {
 protected:
  // n world sizes of n files each, every file the Tiny world named by its place.
  void install_worlds(int n) {
    // The fixture's own worlds are removed so only these n by n files can be chosen.
    std::filesystem::remove_all(root + "/worlds");
    for (int s = 0; s < n; ++s)
      for (int f = 0; f < n; ++f)
        put(root + "/worlds/s" + std::to_string(s) + "/f" + std::to_string(f),
            tiny_world_bytes(alpha.get(), std::to_string(s) + "/" + std::to_string(f)));
  }
  // Returns an empty name when no world was made, so a failure shows as a mismatch rather than a
  // null dereference.
  std::string world_of(const std::string& prof, const std::string& kid1) {
    Team t(prof, kid1, "Cy", "Zed");
    EXPECT_TRUE(t.make_world());
    return t.world ? t.world->name : "";
  }
};

TEST_F(TeamChoices, OneWorldForEveryone) {
  for (const char* name : {"", "Ada", "Bo"}) {
    Team t(name, "", "", "");
    ASSERT_TRUE(t.make_world());
    EXPECT_EQ(t.world->name, "Tiny");
  }
}

TEST_F(TeamChoices, NamesPickSizeAndFileEachByTheirOwnDigest) {
  install_worlds(3);
  for (const char* name : {"Ada", "Bo", "Cy", "Dee", "Eve", "Fay"}) {
    const std::vector<std::string> sizes = {"s0", "s1", "s2"};
    // The sizes are listed in name order; substr(1) drops the "s" to match the "size/file" world
    // names.
    const std::string size = sizes[pick_by_key(names_key(name, "Bo", "Cy", "Zed", "world size"), 3)];
    const std::string file = std::to_string(pick_by_key(names_key(name, "Bo", "Cy", "Zed", "world"), 3));
    EXPECT_EQ(world_of(name, "Bo"), size.substr(1) + "/" + file) << name;
    // The same names must choose the same world again.
    EXPECT_EQ(world_of(name, "Bo"), world_of(name, "Bo"));
  }
}

TEST_F(TeamChoices, HiddenEntriesNeverCount) {
  // A hidden size folder and a hidden file inside a size folder; neither may become a choice.
  put(root + "/worlds/.hidden/f", "junk");
  put(root + "/worlds/small/.tiny", "junk");
  for (const char* name : {"Ada", "Bo", "Cy", "Dee"}) EXPECT_EQ(world_of(name, ""), "Tiny");
}

TEST_F(TeamChoices, BrokenGameDataIsReportedNotFatal) {
  struct Case {
    const char* what;
    std::function<void()> setup;
  };
  const std::vector<Case> cases = {
      {"no worlds", [&] { std::filesystem::remove_all(root + "/worlds"); }},
      {"empty size", [&] {
         std::filesystem::remove_all(root + "/worlds");
         std::filesystem::create_directories(root + "/worlds/empty");
       }},
      {"size is a file", [&] {
         std::filesystem::remove_all(root + "/worlds");
         put(root + "/worlds/plain", "x");
       }},
      {"bad world", [&] {
         std::filesystem::remove_all(root + "/worlds");
         put(root + "/worlds/s/f", "Wrl2");
       }},
  };
  for (const Case& c : cases) {
    c.setup();
    // tiny_team already holds Tiny, which each failure must leave in place.
    auto t = tiny_team("Ada", "Bo", "Cy", "Zed");
    StderrCapture err;
    EXPECT_FALSE(t->make_world()) << c.what;
    // rfind at position 0 checks that the log starts with this prefix.
    EXPECT_EQ(err.text().rfind("Cannot choose a world: ", 0), 0u) << c.what;
    ASSERT_TRUE(t->world) << c.what << ": the world held before stays";
    EXPECT_EQ(t->world->name, "Tiny");
  }
}

TEST_F(TeamChoices, StoryFromTheIntroScripts) {
  FakeScripts scripts;
  // Only names ending in "-intro" count, the part before it being the candidate, so "-intro" gives
  // the empty prefix; "intro", "oracle-gem-wrath" and "sheriff-lost" add nothing.
  scripts.list = {"-intro", "intro", "oracle-gem-wrath", "oracle-intro", "sheriff-intro", "sheriff-lost"};
  Team::scripts = &scripts;
  const std::vector<std::string> candidates = {"", "oracle", "sheriff"};
  std::vector<bool> seen(3, false);
  // Forty professor names must reach all three candidates, so the pick does not stick to one.
  for (int i = 0; i < 40; ++i) {
    Team t("P" + std::to_string(i), "K", "L", "C");
    t.make_cutscene_prefix();
    const uint64_t k = pick_by_key(names_key(t.prof_name, "K", "L", "C", "plot"), 3);
    EXPECT_EQ(t.cutscene_prefix, candidates[k]);
    seen[k] = true;
  }
  EXPECT_EQ(seen, std::vector<bool>(3, true));
}

TEST_F(TeamChoices, WithoutIntroScriptsTheStoryStays) {
  FakeScripts scripts;
  // Neither script name ends in "-intro", so there is nothing to choose from.
  scripts.list = {"intro", "oracle-lost"};
  Team::scripts = &scripts;
  Team t("A", "B", "C", "D");
  StderrCapture err;
  t.make_cutscene_prefix();
  // The prefix keeps its default "greed", and a message goes to stderr.
  EXPECT_EQ(t.cutscene_prefix, "greed");
  EXPECT_NE(err.text(), "");
}

}  // namespace

}  // namespace teams_team_choices_test

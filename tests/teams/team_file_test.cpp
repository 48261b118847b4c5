/*
 * Checks how a team is written to its save file and read back. The helpers build the expected
 * bytes by hand: each integer is its raw in-memory bytes, and each string is an 8-byte length
 * followed by its bytes. head lays out the code, the four names, the tag count and tags, the
 * cutscene prefix (only in "Tem1") and a 32-bit journey count; the world's bytes and then the
 * journey paths follow. The tests cover folder names made from the names, with numbered suffixes,
 * escaping and a length limit, as well as failed saves, the upgrade of "Tem0" files and load
 * errors. Load errors go into the error text when one is passed and to stderr otherwise.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "core/stderr_capture.h"
#include "teams/teams_fixture.h"

namespace teams_team_file_test {

namespace {

using TeamFile = TeamsTest;

// Copies the value's in-memory bytes, so the layout follows the host's byte order.
std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string u64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
// A length-prefixed string: "A" becomes 9 bytes.
std::string str(const std::string& s) { return u64(s.size()) + s; }

// The fields before the world, as a "Tem1" (or, without prefix, "Tem0") file.
std::string head(const std::string& code, const std::vector<std::string>& tags, const std::string* prefix,
                 uint32_t journey) {
  // Every head carries the names "A" to "D", 9 bytes each after the 4-byte code.
  std::string out = code + str("A") + str("B") + str("C") + str("D") + u64(tags.size());
  for (const std::string& t : tags) out += str(t);
  // A null prefix leaves the field out, as in a "Tem0" file.
  if (prefix) out += str(*prefix);
  return out + u32(journey);
}

TEST_F(TeamFile, SavesTheDocumentedBytesThenTheWorld) {
  auto t = tiny_team("A", "B", "C", "D");
  t->cutscenes.insert("intro");
  t->cutscene_prefix = "oracle";
  ASSERT_TRUE(t->save());
  // The folder name is the four names joined by dashes.
  EXPECT_EQ(t->filename, "A-B-C-D");
  const std::string prefix = "oracle";
  const std::string h = head("Tem1", {"intro"}, &prefix, 0);
  // 4 for the code, 4×9 for the names, 8 for the tag count, 13 for "intro", 14 for "oracle" and 4
  // for the journey count make 79.
  ASSERT_EQ(h.size(), 79u);
  EXPECT_EQ(slurp(team_file("A-B-C-D")), h + tiny_world_bytes(alpha.get()));
}

TEST_F(TeamFile, RoundTripKeepsEverythingAndSortsTags) {
  auto t = tiny_team("Ada", "Bo", "Cy", "Zed");
  const std::vector<std::string> sorted = {"end-full", "flag-did-challenge", "gem-wrath",
                                           "intro",    "tutorial-1",         "x-lab"};
  for (const std::string& tag : sorted) t->cutscenes.insert(tag);
  // The set's own order is not the byte order, so only sorting writes them so.
  ASSERT_NE(std::vector<std::string>(t->cutscenes.begin(), t->cutscenes.end()), sorted);
  t->cutscene_prefix = "sheriff";
  t->journey = {run(alpha.get(), 120), run(alpha.get(), 80)};
  ASSERT_TRUE(t->save());

  // Tags in byte order right after the names.
  const std::string bytes = slurp(team_file("Ada-Bo-Cy-Zed"));
  // The expected tag block is the count followed by each tag, length-prefixed, in sorted order.
  std::string tags = u64(sorted.size());
  for (const std::string& tag : sorted) tags += str(tag);
  ASSERT_NE(bytes.find("Zed"), std::string::npos);
  // "Zed" is the last name, so the tag block must start three bytes after it.
  EXPECT_EQ(bytes.find(tags), bytes.find("Zed") + 3);

  // Pre-filled so the test shows that a successful load clears it.
  std::string error = "stale";
  std::unique_ptr<Team> back = Team::load("Ada-Bo-Cy-Zed", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(back->filename, "Ada-Bo-Cy-Zed");
  EXPECT_EQ(back->prof_name, "Ada");
  EXPECT_EQ(back->car_name, "Zed");
  EXPECT_EQ(back->cutscenes, t->cutscenes);
  EXPECT_EQ(back->cutscene_prefix, "sheriff");
  ASSERT_TRUE(back->world);
  EXPECT_EQ(back->world->name, "Tiny");
  ASSERT_EQ(back->journey.size(), 2u);
  EXPECT_EQ(back->journey[0]->ticks, 120u);
  // The path's zone comes back as the very same Zone object.
  EXPECT_EQ(back->journey[1]->zone, alpha.get());
}

TEST_F(TeamFile, SameNamesGetFreshFolders) {
  std::vector<std::unique_ptr<Team>> teams;
  // Three teams with equal names, each saved once.
  for (int i = 0; i < 3; ++i) {
    teams.push_back(tiny_team("Ada", "Bo", "Cy", "Zed"));
    ASSERT_TRUE(teams.back()->save());
  }
  EXPECT_EQ(teams[0]->filename, "Ada-Bo-Cy-Zed");
  EXPECT_EQ(teams[1]->filename, "Ada-Bo-Cy-Zed-1");
  EXPECT_EQ(teams[2]->filename, "Ada-Bo-Cy-Zed-2");
  // The folder name stays with the team at later saves.
  teams[0]->cutscenes.insert("intro");
  ASSERT_TRUE(teams[0]->save());
  EXPECT_EQ(teams[0]->filename, "Ada-Bo-Cy-Zed");
  EXPECT_FALSE(std::filesystem::exists(user() + "/teams/Ada-Bo-Cy-Zed-3"));
}

TEST_F(TeamFile, UnsafeNamesStayUnescapedInFilenameOnly) {
  auto t = tiny_team("a/b", "..", "c", "d");
  ASSERT_TRUE(t->save());
  // The team keeps the names as typed, slash and dots included.
  EXPECT_EQ(t->filename, "a/b-..-c-d");
  // One folder directly under teams, escaped on the disk.
  ASSERT_EQ(GameData::list(GamePath(P_USER, "teams")), std::vector<std::string>{"a/b-..-c-d"});
  std::unique_ptr<Team> back = Team::load(t->filename);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->prof_name, "a/b");
}

TEST_F(TeamFile, LongNamesGetAFolderThatFits) {
  const std::string bars(60, '|');  // 180 bytes per name once escaped
  auto t = tiny_team(bars, bars, bars, "Zed");
  ASSERT_TRUE(t->save());
  // The three escaped names alone come to 540 bytes, so the folder name was cut below 255 bytes.
  EXPECT_LT(unsafe_to_safe(t->filename).size(), 255u);
  // It still starts with the whole first name.
  EXPECT_EQ(t->filename.rfind(bars, 0), 0u);
  std::unique_ptr<Team> back = Team::load(t->filename);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kid2_name, bars);
  // A second team of the same names gets its own folder.
  auto again = tiny_team(bars, bars, bars, "Zed");
  ASSERT_TRUE(again->save());
  // The suffix is appended to the shortened name.
  EXPECT_EQ(again->filename, t->filename + "-1");
}

TEST_F(TeamFile, FailedSaveIsReportedAndLeavesNoTemporaryFile) {
  auto t = tiny_team("A", "B", "C", "D");
  t->filename = "A-B-C-D";  // saved before
  // A folder where the file should be: the final rename cannot replace it.
  std::filesystem::create_directories(team_file("A-B-C-D") + "/kept");
  StderrCapture err;
  // save returns false and logs a fixed line, and the team's filename stays as it was.
  EXPECT_FALSE(t->save());
  EXPECT_NE(err.text().find("Error saving team.\n"), std::string::npos);
  EXPECT_EQ(t->filename, "A-B-C-D");
  EXPECT_TRUE(std::filesystem::exists(team_file("A-B-C-D") + "/kept"));
  // The reason stays for the screen to show until a save succeeds.
  EXPECT_EQ(t->save_error, "Is a directory");
  // Only the blocking folder is left beside it.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(user() + "/teams/A-B-C-D")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  // With the blocker gone, the same team saves and save_error is emptied.
  std::filesystem::remove_all(team_file("A-B-C-D"));
  EXPECT_TRUE(t->save());
  EXPECT_EQ(t->save_error, "");
}

TEST_F(TeamFile, SavingWithoutAWorldWritesNothing) {
  Team t("A", "B", "C", "D");
  StderrCapture err;
  // A team that never ran make_world has no world, so save fails and no file is written.
  EXPECT_FALSE(t.save());
  EXPECT_EQ(err.text(), "Error saving team.\n");
  EXPECT_FALSE(std::filesystem::exists(team_file("A-B-C-D")));
}

TEST_F(TeamFile, OlderFilesKeepGreedAndAreRewrittenCurrent) {
  // A "Tem0" file: the same layout without the prefix field.
  put(team_file("old"), head("Tem0", {"intro"}, nullptr, 0) + tiny_world_bytes(alpha.get()));
  std::unique_ptr<Team> t = Team::load("old");
  ASSERT_TRUE(t);
  // Nothing stored for the prefix, so load fills in "greed".
  EXPECT_EQ(t->cutscene_prefix, "greed");
  EXPECT_TRUE(t->has_flag("intro"));
  ASSERT_TRUE(t->save());
  const std::string greed = "greed";
  // Saving rewrites the file as "Tem1" with "greed" stored and leaves the rest unchanged.
  EXPECT_EQ(slurp(team_file("old")), head("Tem1", {"intro"}, &greed, 0) + tiny_world_bytes(alpha.get()));
}

TEST_F(TeamFile, DuplicateTagsFold) {
  const std::string p = "oracle";
  // The tag "intro" is stored twice.
  put(team_file("dup"), head("Tem1", {"intro", "intro", "gem-wrath"}, &p, 0) + tiny_world_bytes(alpha.get()));
  std::unique_ptr<Team> t = Team::load("dup");
  ASSERT_TRUE(t);
  // The set keeps one "intro" beside "gem-wrath".
  EXPECT_EQ(t->cutscenes.size(), 2u);
}

// Each bad file fails with the reason in the error text and nothing logged.
TEST_F(TeamFile, BadFilesFailWithTheirReason) {
  const std::string p = "oracle";
  const std::string world = tiny_world_bytes(alpha.get());
  std::ostringstream one_path;
  // The bytes of one saved path, used below so the stored paths are fewer than the count.
  run(alpha.get(), 50)->save(one_path);
  struct Case {
    const char* what;
    std::string bytes;
    std::string starts;
  };
  // The bracketed number is a byte offset: for "code only" it is 4 + 8 = 12, the code plus the
  // first name's count. "huge tag count" asks for 2^60 tags, and the last two cases store journeys
  // that the count does not match.
  std::vector<Case> cases = {
      {"empty", "", "Missing or unknown fourcc '?\?\?\?'"},
      {"odd code", std::string("XYZ\0", 4) + "rest", "Missing or unknown fourcc 'XYZ?'"},
      {"two bytes", "Te", "Missing or unknown fourcc 'Te?\?'"},
      {"code only", "Tem1", "[12/prof_name"},
      {"cut in the tags", head("Tem1", {"intro"}, &p, 0).substr(0, 50), "["},
      {"huge tag count", "Tem1" + str("A") + str("B") + str("C") + str("D") + u64(uint64_t(1) << 60), "["},
      {"no world", head("Tem1", {}, &p, 0), "error loading world: "},
      {"bad world", head("Tem1", {}, &p, 0) + "Wrl9", "error loading world: "},
      {"journey longer than stored", head("Tem1", {}, &p, 2) + world + one_path.str(),
       "error loading journey: "},
      {"garbled journey", head("Tem1", {}, &p, 1) + world + "Pth1" + u64(1) + "x", "error loading journey: "},
  };
  // A flipped bit in the first name's count ("A", 1 byte): the read fails
  // without allocating, and its offset counts the code, the count and the
  // bytes the count asks for.
  std::string flipped = head("Tem1", {}, &p, 0) + world;
  // On a little-endian host, byte 10 is the seventh byte of the count at offsets 4 to 11, so XOR
  // 0x80 sets bit 55 and the count becomes 2^55 + 1.
  flipped[10] = char(flipped[10] ^ 0x80);
  cases.push_back({"flipped name count", flipped,
                   "[" + std::to_string(4 + 8 + (uint64_t(1) << 55) + 1) +
                       "/prof_name.prof_name] Failed reading vector.\n"});
  for (const Case& c : cases) {
    put(team_file("bad"), c.bytes);
    std::string error;
    StderrCapture err;
    // With an error string passed, the reason goes there and stderr stays empty, and the file is
    // left as it was.
    EXPECT_FALSE(Team::load("bad", &error)) << c.what;
    EXPECT_EQ(error.rfind(c.starts, 0), 0u) << c.what << ": " << error;
    EXPECT_EQ(err.text(), "") << c.what;
    EXPECT_EQ(slurp(team_file("bad")), c.bytes) << c.what << ": loading never writes";
  }
}

TEST_F(TeamFile, WithoutAnErrorTextTheReasonIsLogged) {
  // A team folder with no file inside.
  std::filesystem::create_directories(user() + "/teams/empty");
  StderrCapture err;
  EXPECT_FALSE(Team::load("empty"));
  // No error string was passed, so the reason is logged.
  EXPECT_EQ(err.text(), "Error loading team: could not open 'empty'\n");
}

TEST_F(TeamFile, JourneyThroughARemovedLevelIsSkipped) {
  auto t = tiny_team("A", "B", "C", "D");
  // The middle path runs through beta.
  t->journey = {run(alpha.get(), 10), run(beta.get(), 20), run(alpha.get(), 30)};
  ASSERT_TRUE(t->save());
  Zone::all_zones = {alpha.get()};  // the level "beta" is gone
  StderrCapture err;
  std::unique_ptr<Team> back = Team::load(t->filename);
  const std::string log = err.text();
  ASSERT_TRUE(back);
  // The path through beta is dropped and the others keep their order; the log names the path's
  // index and the team's folder.
  ASSERT_EQ(back->journey.size(), 2u);
  EXPECT_EQ(back->journey[0]->ticks, 10u);
  EXPECT_EQ(back->journey[1]->ticks, 30u);
  EXPECT_NE(log.find("Skipping journey path 1 of team 'A-B-C-D': unfound zone name 'beta'."),
            std::string::npos)
      << log;
}

}  // namespace

}  // namespace teams_team_file_test

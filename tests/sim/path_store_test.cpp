// The path store: background reading of team folders, saving new runs
// under fresh names, domination, queries, long keys and shutdown.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/frame_hooks.h"
#include "core/work_queue.h"
#include "sim/path_store.h"
#include "sim/paths_fixture.h"

namespace sim_path_store_test {

namespace {

// Fixture shared by every test below: each test gets its own empty HOME folder and a new
// main-thread queue, and all its paths run in the cave zone unless a test adds another.
class PathStoreTest : public ::testing::Test {
 protected:
  ZonesFixture zones;
  // Declared after zones, so zones is constructed before this initializer calls add on it;
  // swapping the two fields would call add on an unconstructed object.
  Zone* cave = zones.add(make_cave());
  std::string home;

  void SetUp() override {
    // The folder name joins the process id and the test name, so parallel test processes and the
    // tests within one process never share files.
    home = ::testing::TempDir() + "paths_store_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears anything left by an earlier run that got the same process id and test name, so each
    // test starts from an empty home.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    // The third argument 1 overwrites any existing HOME, so every later %USER% file in this
    // process lands in the temporary folder.
    setenv("HOME", home.c_str(), 1);
    // The calling thread is recorded as the main thread, and it gets a fresh queue before any
    // store is created in the test body.
    main_thread_id = SDL_ThreadID();
    main_queue = std::make_unique<MainThreadQueue>();
  }
  void TearDown() override {
    main_queue.reset();
    std::filesystem::remove_all(home);
  }

  // Runs main-queue jobs until the team is loaded (or ten seconds pass).
  void drain_until_loaded(PathStore& store, const std::string& team) {
    // At most 10000 rounds of 1 ms each, which is about ten seconds; the loop ends on the first
    // round where the team reports loaded.
    for (int i = 0; i < 10000 && !store.is_loaded(team); ++i) {
      run_frame_hooks();
      SDL_Delay(1);
    }
  }

  // ASSERT_TRUE in a void helper returns only from the helper, so a failed open marks the test
  // failed but the calling test keeps running.
  void write_file(const GamePath& file, const std::string& bytes) {
    auto out = GameData::write(file);
    ASSERT_TRUE(out);
    out->write(bytes.data(), std::streamsize(bytes.size()));
  }
  // Serializes a path into a string, so the bytes written by write_file match what Path::save
  // produces.
  std::string saved(const Path& p) {
    std::ostringstream out;
    p.save(out);
    return out.str();
  }
};

}  // namespace

// Four files in one folder: two good runs, one holding only the bytes "Pth2", and one path with no
// end portal. The two bad files are reported on stderr and skipped, so every query below sees 2
// paths.
TEST_F(PathStoreTest, ReadsAFolderSkippingBadFiles) {
  PathStore store;
  const GamePath folder = PathStore::folder_for("kim");
  // A named team's folder is teams/<name>/paths under %USER%.
  EXPECT_EQ(folder.to_string(), "%USER%/teams/kim/paths");
  GamePath a = folder, b = folder, bad = folder, open = folder;
  a.path.push_back("one");
  b.path.push_back("two");
  bad.path.push_back("bad");
  open.path.push_back("open");
  write_file(a, saved(*make_path(cave, "left", 0, {}, "right", 10)));
  write_file(b, saved(*make_path(cave, "right", 0, {"a"}, "left", 20)));
  write_file(bad, "Pth2");
  write_file(open, saved(*make_path(cave, "right", 0, {}, "", 0)));

  testing::internal::CaptureStderr();
  store.start_loading_for("kim");
  drain_until_loaded(store, "kim");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(store.is_loaded("kim"));
  EXPECT_EQ(store.get_team_paths("kim").size(), 2u);
  EXPECT_EQ(store.get_zone_paths(cave).size(), 2u);
  EXPECT_EQ(store.get_team_zone_paths("kim", cave).size(), 2u);
  // Both paths belong to kim, so the empty team name gets none of them from the per-team query.
  EXPECT_EQ(store.get_team_zone_paths("", cave).size(), 0u);
  EXPECT_EQ(log,
            "Skipping path %USER%/teams/kim/paths/bad due to error:\n"
            "\tMissing or unknown fourcc 'Pth2'\n"
            "Skipping path %USER%/teams/kim/paths/open due to error:\n"
            "\tpath has no end portal.\n");
}

// The empty team name maps to the shared %USER%/paths folder. A second request while loading, and
// a third after loading finished, each print one "redundant" line. A folder that does not exist
// still counts as loaded, with no paths.
TEST_F(PathStoreTest, RedundantRequestsAndMissingFolders) {
  PathStore store;
  testing::internal::CaptureStdout();
  store.start_loading_for("");
  store.start_loading_for("");
  drain_until_loaded(store, "");
  store.start_loading_for("");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(store.is_loaded(""));
  EXPECT_TRUE(store.get_team_paths("").empty());
  EXPECT_EQ(out,
            "Ignoring redundant paths load for %USER%/paths\n"
            "Ignoring redundant paths load for %USER%/paths\n");

  // Asking for a team that was never loaded returns an empty list and prints an error to stderr.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(store.get_team_paths("nobody").empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Paths were requested for team that isn't loaded.\n");
}

// add_new_path returns true only when it writes a file. p2 equals p1, and slower carries the same
// gems in 150 ticks instead of 100, so p1 dominates both.
TEST_F(PathStoreTest, SavesFreshNamesAndSkipsDominatedRuns) {
  PathStore store;
  testing::internal::CaptureStdout();
  auto p1 = make_path(cave, "left", 4, {"a"}, "right", 100);
  auto p2 = make_path(cave, "left", 4, {"a"}, "right", 100);
  EXPECT_TRUE(store.add_new_path("kim", p1));
  // Dominated by p1 (same everything): not saved, yet stored.
  EXPECT_FALSE(store.add_new_path("kim", p2));
  auto slower = make_path(cave, "left", 4, {"a"}, "right", 150);
  EXPECT_FALSE(store.add_new_path("kim", slower));
  // Another team does not see kim's paths: saved there.
  EXPECT_TRUE(store.add_new_path("lee", make_path(cave, "left", 4, {"a"}, "right", 100)));
  // The shared paths compare with every team's.
  EXPECT_FALSE(store.add_new_path("", make_path(cave, "left", 4, {}, "right", 120)));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Saving path to %USER%/teams/kim/paths/cave-20-left-a-right-100\n"
            "Saving path to %USER%/teams/lee/paths/cave-20-left-a-right-100\n");
  // All five runs stay in memory, the dominated ones included; only two were written to disk.
  EXPECT_EQ(store.get_zone_paths(cave).size(), 5u);
  EXPECT_EQ(GameData::list(PathStore::folder_for("kim")),
            (std::vector<std::string>{"cave-20-left-a-right-100"}));

  // The same key again (a path already on disk that the store never
  // loaded): written beside it as key-1, key-2.
  PathStore other;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(other.add_new_path("kim", p1));
  PathStore third;
  EXPECT_TRUE(third.add_new_path("kim", p1));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(GameData::list(PathStore::folder_for("kim")),
            (std::vector<std::string>{"cave-20-left-a-right-100", "cave-20-left-a-right-100-1",
                                      "cave-20-left-a-right-100-2"}));
  // What was saved reads back.
  PathStore reader;
  reader.start_loading_for("kim");
  drain_until_loaded(reader, "kim");
  // Reading the folder back yields all three copies; loading does not drop duplicates.
  EXPECT_EQ(reader.get_team_paths("kim").size(), 3u);
}

// A plain file stands where the team's folder must be created, so the save fails. The path is
// still kept in memory, and save_error reports the cause.
TEST_F(PathStoreTest, AFailedSaveKeepsThePathInMemory) {
  PathStore store;
  // A file where the team's folder should be.
  write_file(GamePath(P_USER, "teams", "kim"), "not a folder");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.add_new_path("kim", make_path(cave, "left", 0, {}, "right", 5)));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Path cave-00-left-right-5 kept in memory only: it could not be saved."),
            std::string::npos)
      << err;
  EXPECT_EQ(store.get_zone_paths(cave).size(), 1u);
  EXPECT_EQ(store.save_error(), "cannot make its folder");

  // Tried again at the next save, until the folder can be made.
  testing::internal::CaptureStderr();
  // While the folder still cannot be made, save_unsaved returns false and a second new run also
  // stays unsaved. No file is written.
  EXPECT_FALSE(store.save_unsaved());
  EXPECT_FALSE(store.add_new_path("kim", make_path(cave, "left", 0, {"a"}, "right", 6)));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(store.save_error(), "cannot make its folder");
  EXPECT_TRUE(GameData::list(PathStore::folder_for("kim")).empty());
  // Once the blocking file is removed, save_unsaved writes both pending runs. The memory count
  // stays at two, so a retried save does not add the path again.
  std::filesystem::remove(GamePath(P_USER, "teams", "kim").to_fs_path());
  testing::internal::CaptureStdout();
  EXPECT_TRUE(store.save_unsaved());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(store.save_error(), "");
  EXPECT_EQ(GameData::list(PathStore::folder_for("kim")),
            (std::vector<std::string>{"cave-00-left-a-right-6", "cave-00-left-right-5"}));
  EXPECT_EQ(store.get_zone_paths(cave).size(), 2u);

  // A disbanded team's unsaved run goes to the shared folder.
  write_file(GamePath(P_USER, "teams", "lee"), "not a folder");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.add_new_path("lee", make_path(cave, "left", 0, {"b"}, "right", 7)));
  testing::internal::GetCapturedStderr();
  // After disband, lee's pending run is written to the shared folder, folder_for(""), rather than
  // to lee's blocked folder.
  store.disband("lee");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(store.save_unsaved());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(GameData::list(PathStore::folder_for("")),
            (std::vector<std::string>{"cave-00-left-b-right-7"}));
}

// The key is long: a 150-character zone name plus a gem name of 60 '*', which grow to 180 bytes
// once escaped. The two paths differ only in their final tick counts, which the shortened name
// must still tell apart.
TEST_F(PathStoreTest, LongKeysGetShortFileNamesThatStayApart) {
  Zone* z = zones.add(make_cave(std::string(150, 'z')));
  std::string gem_name(60, '*');  // escaped to three bytes each
  z->gems.push_back(make_gem(gem_name, Gem::COLLECT, Gem::COLLECT));
  auto a = make_path(z, "left", 0, {gem_name}, "right", 10);
  auto b = make_path(z, "left", 0, {gem_name}, "right", 9);  // quicker: not dominated
  const std::string na = PathStore::file_name_for(a->key());
  const std::string nb = PathStore::file_name_for(b->key());
  EXPECT_LE(unsafe_to_safe(na).size(), 200u);
  EXPECT_NE(na, nb);
  EXPECT_EQ(na.substr(0, 150), std::string(150, 'z'));
  // A key short enough to fit is used unchanged as the file name.
  EXPECT_EQ(PathStore::file_name_for("cave-00-left"), "cave-00-left");
  // A multi-byte character is never cut in half.
  // (183 bytes of prefix fit beside the digest; byte 183 is inside the "é".)
  const std::string wide = std::string(182, 'w') + "\xC3\xA9" + std::string(20, 'w');
  const std::string nw = PathStore::file_name_for(wide);
  EXPECT_EQ(nw.substr(0, 183), std::string(182, 'w') + "~");

  PathStore store;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(store.add_new_path("kim", a));
  EXPECT_TRUE(store.add_new_path("kim", b));
  testing::internal::GetCapturedStdout();
  PathStore reader;
  reader.start_loading_for("kim");
  drain_until_loaded(reader, "kim");
  auto paths = reader.get_team_paths("kim");
  ASSERT_EQ(paths.size(), 2u);
  // The order of loaded paths is not fixed, so the check accepts a in either position.
  EXPECT_TRUE(paths[0]->key() == a->key() || paths[1]->key() == a->key());
}

// Four runs per zone: from state 4, 5 and 6 to "right", and from state 4 at "up" back to "up".
// Zone o has one gem that is the same front and back; cave's gems differ.
TEST_F(PathStoreTest, PathsToAnEndInTheSameOrMirroredState) {
  PathStore store;
  Zone* z = cave;  // its gems differ front and back: not mirror agnostic
  auto agnostic = make_cave("open");
  agnostic->gems = {make_gem("a", Gem::COLLECT, Gem::COLLECT)};
  Zone* o = zones.add(std::move(agnostic));
  for (Zone* zz : {z, o}) {
    store.add_path("kim", make_path(zz, "left", 4, {}, "right", 10));
    store.add_path("kim", make_path(zz, "left", 5, {}, "right", 10));
    store.add_path("kim", make_path(zz, "up", 4, {}, "up", 10));
    store.add_path("kim", make_path(zz, "left", 6, {}, "right", 10));
  }
  Start s;
  s.portal = 0;
  s.world_state = WorldState::from_value(4);
  s.zone = z;
  // In cave only one path matches start state 4. Argument 2 gives the same count because the start
  // portal is not part of the comparison.
  EXPECT_EQ(store.get_paths_to("kim", s, 1).size(), 1u);
  EXPECT_EQ(store.get_paths_to("kim", s, 2).size(), 1u);  // the start portal is not compared
  s.zone = o;
  // In zone o a second path matches, two in all. With argument 0 nothing matches, and team lee has
  // no paths.
  EXPECT_EQ(store.get_paths_to("kim", s, 1).size(), 2u);
  EXPECT_EQ(store.get_paths_to("kim", s, 0).size(), 0u);
  EXPECT_EQ(store.get_paths_to("lee", s, 1).size(), 0u);
}

// Shutdown comes right after a load request. Loads requested after shutdown never finish, so lee
// never counts as loaded.
TEST_F(PathStoreTest, NothingIsReadAfterShutdown) {
  PathStore store;
  GamePath a = PathStore::folder_for("kim");
  a.path.push_back("one");
  write_file(a, saved(*make_path(cave, "left", 0, {}, "right", 10)));
  store.start_loading_for("kim");
  store.shutdown();
  for (int i = 0; i < 20; ++i) run_frame_hooks();
  // The job either finished before the shutdown or returned early; in the
  // second case the folder never counts as loaded. After it, nothing new.
  store.start_loading_for("lee");
  for (int i = 0; i < 20; ++i) {
    run_frame_hooks();
    SDL_Delay(1);
  }
  EXPECT_FALSE(store.is_loaded("lee"));
}

}  // namespace sim_path_store_test

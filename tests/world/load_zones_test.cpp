#include "world/load_zones.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/file_modes.h"
#include "core/frame_hooks.h"
#include "core/game_data.h"
#include "core/startup_options.h"
#include "core/user_dir_fixture.h"
#include "world/gen_level.h"
#include "world/level_file.h"

namespace world_load_zones_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

namespace {

constexpr uint64_t T = 1000000000;  // a whole second in 2001

// A zone with one portal and one collectable gem named `marker` (either may
// be left out), and a music name.
Zone make_level(const std::string& name, const std::string& music, bool portal = true,
                bool gem = true, const std::string& marker = "cached") {
  Zone z;
  z.name = name;
  z.music = music;
  if (portal) z.portals.push_back(PortalSide{Vector2d(1.0, 2.0), 3, "door"});
  if (gem) {
    Gem g;
    g.name = marker;
    g.front_type = Gem::COLLECT;
    z.gems.push_back(g);
  }
  return z;
}

std::string level_bytes(const Zone& z) {
  std::ostringstream out;
  write_level(out, z);
  return out.str();
}

void set_time(const GamePath& path, uint64_t seconds) {
  timeval tv[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
  ASSERT_EQ(utimes(path.to_fs_path().c_str(), tv), 0) << path.to_string();
}

void put_file(const GamePath& path, const std::string& bytes, std::optional<uint64_t> seconds) {
  ASSERT_TRUE(GameData::save(path, bytes));
  if (seconds) set_time(path, *seconds);
}

// The level editor's stand-in: a text "unreadable" fails to load, "no zone"
// builds nothing, anything else builds a playable zone marked "rebuilt"
// with music "m" ("bad values": with a portal no level file may hold). Each
// build is recorded.
std::mutex built_mutex;
std::vector<std::string> built;
// While set, a build waits for the loader's quit flag (up to a few seconds).
std::atomic<bool> build_waits_for_quit{false};
std::atomic<bool> build_started{false};

class FakeLevel : public EditorLevel {
 public:
  explicit FakeLevel(std::string name) : name_(std::move(name)) {}
  bool load(std::istream& in) override {
    std::stringstream ss;
    ss << in.rdbuf();
    text_ = ss.str();
    return text_ != "unreadable";
  }
  std::unique_ptr<Zone> make_zone() override {
    build_started = true;
    if (build_waits_for_quit) {
      auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!Loadable::quitting() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
      std::lock_guard<std::mutex> lock(built_mutex);
      built.push_back(name_);
    }
    if (text_ == "no zone") return nullptr;
    auto zone = std::make_unique<Zone>(make_level(name_, "m", true, true, "rebuilt"));
    if (text_ == "bad values") zone->portals[0].up_dir = 9;
    return zone;
  }

 private:
  std::string name_;
  std::string text_;
};

// A stand-in for the loader of teams: deferred, does nothing.
class FakeTeams : public Loadable {
 public:
  FakeTeams() : Loadable(4, true) {}
  void do_threaded_loading() override {}
};

std::vector<std::string> names(const std::vector<Zone*>& zones) {
  std::vector<std::string> out;
  for (const Zone* z : zones) out.push_back(z->name);
  return out;
}

std::string lines(const std::vector<std::string>& l) {
  std::string out;
  for (const std::string& s : l) out += s + "\n";
  return out;
}

// Runs frames until `done` holds; false after a generous limit.
template <typename Pred>
bool frames_until(Pred done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    run_frame_hooks();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class LoadZonesTest : public UserDirTest {
 protected:
  void SetUp() override {
    UserDirTest::SetUp();
    set_startup_options(StartupOptions());
    debug_verbose_loading = false;
    built.clear();
    build_waits_for_quit = false;
    build_started = false;
    make_editor_level = [](const std::string& name) { return std::make_unique<FakeLevel>(name); };
    LoadZones::teams_loader = &teams;
    paths_started = 0;
    LoadZones::start_shared_paths = [this] { ++paths_started; };
    put_file(GamePath(P_GAME, "music", "m.ogg"), "", std::nullopt);
  }
  void TearDown() override {
    for (Zone* z : Zone::all_zones) delete z;
    Zone::all_zones.clear();
    Zone::fill_tiers();
    make_editor_level = nullptr;
    LoadZones::teams_loader = nullptr;
    LoadZones::start_shared_paths = nullptr;
    set_startup_options(StartupOptions());
    debug_verbose_loading = false;
    UserDirTest::TearDown();
  }

  void put_level(const char* root, const char* dir, const std::string& name, const Zone& zone,
                 std::optional<uint64_t> seconds = T) {
    put_file(GamePath(root, dir, name), level_bytes(zone), seconds);
  }

  // Runs both steps as the loader would, capturing what they log.
  void load() {
    LoadZones loader(4);
    CaptureStdout();
    CaptureStderr();
    loader.do_threaded_loading();
    bool again = true;
    loader.do_mainthread_cleanup(again);
    err = GetCapturedStderr();
    out = GetCapturedStdout();
    EXPECT_FALSE(again);
  }

  const Zone* find(const std::string& name) const {
    for (const Zone* z : Zone::all_zones)
      if (z->name == name) return z;
    return nullptr;
  }

  FakeTeams teams;
  int paths_started = 0;
  std::string out, err;
};

TEST_F(LoadZonesTest, ThreePairsLoadInOrderWithTheirRulesAndMessages) {
  Zone truncated_zone = make_level("broken", "m");
  std::string truncated = level_bytes(truncated_zone);
  truncated.resize(truncated.size() / 2);
  std::istringstream truncated_in(truncated);
  Zone scratch;
  const std::string truncated_errors = read_level(truncated_in, scratch);
  ASSERT_FALSE(truncated_errors.empty());

  // Game levels: music rules, skipped names, tiers by name.
  put_level(P_GAME, "levels", "alpha", make_level("alpha", "m"));
  put_level(P_GAME, "levels", "beta", make_level("beta", ""));
  put_level(P_GAME, "levels", "gamma", make_level("gamma", "gone"));
  put_level(P_GAME, "levels", "x-b-one", make_level("x-b-one", "m"));
  put_level(P_GAME, "levels", "x-t-tut", make_level("x-t-tut", "m", false, false));
  put_level(P_GAME, "levels", ".hidden", make_level(".hidden", "m"));
  put_level(P_GAME, "levels", "test-skip", make_level("test-skip", "m"));
  put_level(P_GAME, "levels", "Test-kept", make_level("Test-kept", "m"));
  put_file(GamePath(P_GAME, "levels", "broken"), truncated, T);
  // User levels in the game data, then in the player's data.
  put_level(P_GAME, "userlevels", "u-b-two", make_level("u-b-two", ""));
  put_level(P_GAME, "userlevels", "nogems", make_level("nogems", "", true, false));
  put_level(P_GAME, "userlevels", "c-hard", make_level("c-hard", "gone"));
  put_level(P_USER, "levels", "alpha", make_level("alpha", ""));
  put_level(P_USER, "levels", "noportals", make_level("noportals", "", false, true));
  debug_verbose_loading = true;

  load();

  EXPECT_EQ(names(Zone::all_zones),
            (std::vector<std::string>{"Test-kept", "alpha", "beta", "gamma", "x-b-one", "x-t-tut",
                                      "u-c-hard", "u-b-two", "u-alpha"}));
  EXPECT_EQ(names(Zone::a_zones), (std::vector<std::string>{"u-alpha"}));
  EXPECT_EQ(names(Zone::b_zones), (std::vector<std::string>{"x-b-one", "u-b-two"}));
  EXPECT_EQ(names(Zone::c_zones), (std::vector<std::string>{"u-c-hard"}));
  EXPECT_EQ(out, lines({"Loading: Test-kept", "Loading: alpha", "Loading: beta", "Loading: broken",
                        "Loading: gamma", "Loading: x-b-one", "Loading: x-t-tut", "Loading: c-hard",
                        "Loading: nogems", "Loading: u-b-two", "Loading: alpha",
                        "Loading: noportals"}));
  EXPECT_EQ(err, lines({"Zone beta lacks music.", " loading zone fails:\n" + truncated_errors,
                        "Music gone for zone gamma is missing.",
                        "Music gone for zone u-c-hard is missing.",
                        "User level 'nogems' has no portals or no gems; not playable.",
                        "User level 'noportals' has no portals or no gems; not playable."}));
  EXPECT_TRUE(built.empty());
  EXPECT_TRUE(teams.triggered);
  EXPECT_EQ(paths_started, 1);
  // The level read is the one stored, name aside.
  Zone expected = make_level("alpha", "");
  expected.name = "u-alpha";
  EXPECT_EQ(*Zone::all_zones.back(), expected);
}

// Caches are fresh only when strictly newer than their texts, in whole
// seconds; anything else is rebuilt, and a failed rebuild drops the level
// without touching its old cache.
TEST_F(LoadZonesTest, StaleMissingOrUnreadableCachesAreRebuiltFromTheirTexts) {
  const uint64_t now = uint64_t(std::time(nullptr));
  std::string unreadable = level_bytes(make_level("unreadable-cache", "m"));
  unreadable.resize(unreadable.size() - 3);
  std::istringstream unreadable_in(unreadable);
  Zone scratch;
  const std::string unreadable_errors = read_level(unreadable_in, scratch);
  Zone bad_values = make_level("bad-build", "m");
  bad_values.portals[0].up_dir = 9;
  const std::string bad_values_errors = check_zone_values(bad_values);
  ASSERT_FALSE(bad_values_errors.empty());

  const struct {
    const char* name;
    std::optional<uint64_t> text_time;
    const char* text;
    std::optional<uint64_t> cache_time;
    const char* loaded;  // gem marker of the published zone, or null: dropped
  } cases[] = {
      {"newer", T, "", T + 1, "cached"},
      {"same-second", T, "", T, "rebuilt"},
      {"older", T, "", T - 5, "rebuilt"},
      {"no-text", {}, "", 0, "cached"},
      {"text-only", T, "", {}, "rebuilt"},
      {"bad-text", T, "unreadable", T - 5, nullptr},
      {"no-zone", T, "no zone", T - 5, nullptr},
      {"future-text", now + 3600, "", {}, "rebuilt"},
      // Rebuilt once only, even when the rebuilt cache does not read.
      {"bad-build", T, "bad values", {}, nullptr},
  };
  for (const auto& c : cases) {
    if (c.text_time) put_file(GamePath(P_GAME, "e_levels", c.name), c.text, *c.text_time);
    if (c.cache_time) put_level(P_GAME, "levels", c.name, make_level(c.name, "m"), *c.cache_time);
  }
  put_file(GamePath(P_GAME, "e_levels", "unreadable-cache"), "", T);
  put_file(GamePath(P_GAME, "levels", "unreadable-cache"), unreadable, T + 10);
  // A first start: the player's text directory exists, its cache directory
  // does not.
  put_file(GamePath(P_USER, "e_levels", "first"), "", T);

  load();

  for (const auto& c : cases) {
    const Zone* z = find(c.name);
    if (!c.loaded) {
      EXPECT_EQ(z, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(z, nullptr) << c.name;
    ASSERT_EQ(z->gems.size(), 1u) << c.name;
    EXPECT_EQ(z->gems[0].name, c.loaded) << c.name;
  }
  ASSERT_NE(find("unreadable-cache"), nullptr);
  EXPECT_EQ(find("unreadable-cache")->gems[0].name, "rebuilt");
  ASSERT_NE(find("u-first"), nullptr);
  EXPECT_TRUE(GamePath(P_USER, "levels", "first").exists());
  EXPECT_EQ(built, (std::vector<std::string>{"bad-build", "future-text", "no-zone", "older", "same-second",
                                             "text-only", "unreadable-cache", "first"}));

  EXPECT_EQ(out, lines({"Regenerating: bad-build", "Regenerating: bad-text", "   ... loading failed.",
                        "Regenerating: future-text", "Regenerating: no-zone",
                        "Regenerating: older", "Regenerating: same-second",
                        "Regenerating: text-only", "Regenerating: unreadable-cache",
                        "Regenerating: first"}));
  EXPECT_EQ(err, lines({"Regenerating level %GAME%/levels/bad-build.",
                        " loading zone fails:\n" + bad_values_errors,
                        "Regenerating level %GAME%/levels/bad-text.",
                        "Regenerating level %GAME%/levels/future-text.",
                        "After regen, future-text's cache is still younger.",
                        "Regenerating level %GAME%/levels/no-zone.",
                        " ... zone creation failed.",
                        "Regenerating level %GAME%/levels/older.",
                        "Regenerating level %GAME%/levels/same-second.",
                        "Regenerating level %GAME%/levels/text-only.",
                        " loading zone fails:\n" + unreadable_errors,
                        "Regenerating level %GAME%/levels/unreadable-cache.",
                        "Regenerating level %USER%/levels/first."}));

  // Rebuilt caches are now fresh; the caches of failed rebuilds are intact.
  for (const char* name : {"older", "text-only"}) {
    auto in = GameData::read(GamePath(P_GAME, "levels", name));
    ASSERT_TRUE(in) << name;
    Zone z;
    EXPECT_EQ(read_level(*in, z), "") << name;
    EXPECT_EQ(z, make_level(name, "m", true, true, "rebuilt")) << name;
  }
  for (const char* name : {"bad-text", "no-zone"}) {
    auto in = GameData::read(GamePath(P_GAME, "levels", name));
    ASSERT_TRUE(in) << name;
    Zone z;
    EXPECT_EQ(read_level(*in, z), "") << name;
    EXPECT_EQ(z, make_level(name, "m")) << name;
  }
}

TEST_F(LoadZonesTest, WithoutTheEditorNoTextLoadsAndStaleLevelsAreDropped) {
  make_editor_level = nullptr;
  put_file(GamePath(P_GAME, "e_levels", "stale"), "", T);
  put_level(P_GAME, "levels", "stale", make_level("stale", "m"), T - 1);
  put_level(P_GAME, "levels", "kept", make_level("kept", "m"), T - 1);
  load();
  EXPECT_EQ(names(Zone::all_zones), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(out, lines({"Regenerating: stale", "   ... loading failed."}));
  EXPECT_EQ(err, lines({"Regenerating level %GAME%/levels/stale."}));
}

TEST_F(LoadZonesTest, GenLevelWritesTheBuiltZoneAndReleasesTheText) {
  std::unique_ptr<std::istream> text = std::make_unique<std::istringstream>("anything");
  CaptureStderr();
  EXPECT_TRUE(gen_level(GamePath(P_GAME, "levels", "made"), text));
  EXPECT_EQ(GetCapturedStderr(), "Regenerating level %GAME%/levels/made.\n");
  EXPECT_EQ(text, nullptr);
  auto in = GameData::read(GamePath(P_GAME, "levels", "made"));
  ASSERT_TRUE(in);
  Zone z;
  EXPECT_EQ(read_level(*in, z), "");
  EXPECT_EQ(z, make_level("made", "m", true, true, "rebuilt"));

  // A text that does not read stays with the caller.
  text = std::make_unique<std::istringstream>("unreadable");
  CaptureStdout();
  EXPECT_FALSE(gen_level(GamePath(P_GAME, "levels", "made"), text));
  EXPECT_EQ(GetCapturedStdout(), "   ... loading failed.\n");
  EXPECT_NE(text, nullptr);

  // No place to write: a file stands where the folder should be.
  put_file(GamePath(P_GAME, "blocked"), "", std::nullopt);
  text = std::make_unique<std::istringstream>("");
  CaptureStderr();
  EXPECT_FALSE(gen_level(GamePath(P_GAME, "blocked", "made"), text));
  const std::string blocked = GetCapturedStderr();
  EXPECT_NE(blocked.find(" ... opening for writing failed.\n"), std::string::npos) << blocked;
}

// A cache that cannot be written (a read-only or full game folder) still
// gives this run the level as built from its text.
TEST_F(LoadZonesTest, UnwritableCacheUsesTheLevelBuiltInMemory) {
  const unsigned in_place = LoadZones::caches_in_place;
  put_file(GamePath(P_GAME, "e_levels", "stale"), "", T);
  // No place to write: a file stands where the cache folder should be.
  put_file(GamePath(P_GAME, "levels"), "", std::nullopt);
  load();
  ASSERT_NE(find("stale"), nullptr) << err;
  EXPECT_EQ(*find("stale"), make_level("stale", "m", true, true, "rebuilt"));
  EXPECT_NE(err.find(" Cache for stale could not be written; using the level built now.\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(built, (std::vector<std::string>{"stale"}));
  // The file where the folder should be is named; the level built in memory
  // is no cache in place.
  EXPECT_NE(err.find("Error listing folder '%GAME%/levels': Not a directory.\n"), std::string::npos)
      << err;
  EXPECT_EQ(LoadZones::caches_in_place, in_place);

  // gen_level hands back the bytes the file would have held.
  std::unique_ptr<std::istream> text = std::make_unique<std::istringstream>("");
  std::string bytes;
  CaptureStderr();
  EXPECT_FALSE(gen_level(GamePath(P_GAME, "levels", "again"), text, &bytes));
  GetCapturedStderr();
  EXPECT_EQ(bytes, level_bytes(make_level("again", "m", true, true, "rebuilt")));
}

TEST_F(LoadZonesTest, SkipLevelLoadingLoadsNothingButStillTriggersTeams) {
  put_level(P_GAME, "levels", "alpha", make_level("alpha", "m"));
  put_file(GamePath(P_GAME, "e_levels", "fresh"), "", T);
  StartupOptions no_levels;
  no_levels.skip_level_loading = true;
  set_startup_options(no_levels);
  load();
  EXPECT_TRUE(Zone::all_zones.empty());
  EXPECT_TRUE(built.empty());
  EXPECT_TRUE(teams.triggered);
  EXPECT_EQ(paths_started, 0);
  EXPECT_EQ(out + err, "");
}

// The real loader: the threaded part on the loader thread, the publication
// on the main thread. Allowed phases cannot be lowered again, so each runs
// in a child process.
TEST_F(LoadZonesTest, LoaderThreadLoadsAndMainThreadPublishes) {
  put_level(P_GAME, "levels", "alpha", make_level("alpha", "m"));
  put_file(GamePath(P_GAME, "e_levels", "beta"), "", T);
  put_level(P_USER, "levels", "u-a-gamma", make_level("u-a-gamma", ""));
  auto child = [&] {
    Loadable::init();
    auto* loader = new LoadZones(4);
    Loadable::allow_phase(4);
    bool done = frames_until([] { return Loadable::phase_done(4); });
    Loadable::deinit();
    bool ok = done && loader->zones.size() == 3 && Zone::all_zones == loader->zones &&
              names(Zone::all_zones) == std::vector<std::string>{"alpha", "beta", "u-a-gamma"} &&
              names(Zone::a_zones) == std::vector<std::string>{"u-a-gamma"} && teams.triggered &&
              paths_started == 1;
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LoadZonesTest, QuittingStopsAfterTheLevelInHand) {
  put_file(GamePath(P_GAME, "e_levels", "a"), "", T);
  put_level(P_GAME, "levels", "b", make_level("b", "m"));
  put_level(P_USER, "levels", "c", make_level("c", ""));
  build_waits_for_quit = true;
  auto child = [] {
    Loadable::init();
    auto* loader = new LoadZones(4);
    Loadable::allow_phase(4);
    bool started = frames_until([] { return build_started.load(); });
    // Sets the quit flag, then waits for the loader thread to finish.
    Loadable::deinit();
    bool ok = started && names(loader->zones) == std::vector<std::string>{"a"} &&
              Zone::all_zones.empty();
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// A compiled levels folder there that cannot be listed is named and counted
// among the failed reads; the other pairs load, and their caches, found up
// to date or written, count as in place.
TEST_F(LoadZonesTest, AnUnlistableLevelsFolderIsNamedAndCounted) {
  namespace fs = std::filesystem;
  const fs::path levels = GamePath(P_GAME, "levels").to_fs_path();
  put_level(P_USER, "levels", "fresh", make_level("fresh", "m"), T + 10);
  put_file(GamePath(P_USER, "e_levels", "fresh"), "", T);
  put_file(GamePath(P_USER, "e_levels", "stale"), "", T);
  const struct {
    const char* what;
    bool locked;  // mode 000, else a dangling link
    const char* reason;
  } cases[] = {
      {"a dangling link", false, "No such file or directory"},
      {"mode 000", true, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(levels);
    GameData::remove(GamePath(P_USER, "levels", "stale"));
    if (c.locked) {
      fs::create_directories(levels);
      fs::permissions(levels, fs::perms::none);
    } else {
      fs::create_symlink("gone", levels);
    }
    const std::string said = "Error listing folder '%GAME%/levels': " + std::string(c.reason) + ".\n";
    // Ends with the number of the first check that failed, 0 when none did.
    auto check = [&] {
      const unsigned reads = GameData::failed_reads(), in_place = LoadZones::caches_in_place;
      load();
      if (err.find(said) == std::string::npos) return 1;
      if (GameData::failed_reads() - reads != 1) return 2;
      if (names(Zone::all_zones) != std::vector<std::string>{"u-fresh", "u-stale"}) return 3;
      if (LoadZones::caches_in_place - in_place != 2) return 4;
      return 0;
    };
    if (!c.locked) {
      EXPECT_EQ(check(), 0) << err;
      for (Zone* z : Zone::all_zones) delete z;
      Zone::all_zones.clear();
      fs::remove(levels);
      continue;
    }
    // In a child without the capabilities that list any folder.
    const file_modes::Result r = file_modes::run_without_capabilities(
        levels.string(), (fs::path(::testing::TempDir()) / "lz-err").string(), check);
    fs::permissions(levels, fs::perms::owner_all);
    ASSERT_NE(r.status, file_modes::kStillReadable) << "the mode did not bind";
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

}  // namespace world_load_zones_test

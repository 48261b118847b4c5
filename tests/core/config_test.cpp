/*
 * Tests the settings file: load_config reads "key value" lines from ormik.conf in the user folder
 * into process-wide globals, and save_config writes every key back through a temporary file.
 * UserDirTest gives each test a fresh user folder, and ConfigTest loads a file of defaults before
 * and after each test, so every test starts from known values and leaves them that way. load
 * captures stderr around load_config and checks its clean result, and most cases compare the
 * logged text exactly. The tests cover value parsing, bad and repeated lines, CR LF endings,
 * mending of out-of-range values, cutting of long text, failed and refused saves, and scancode
 * names.
 */
#include "core/config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_modes.h"
#include "core/user_dir_fixture.h"

namespace core_config_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

// Every key with its default, in the order the file is written.
const char* const DEFAULT_CONFIG =
    "debug.all-memories false\n"
    "debug.draw-impulses false\n"
    "debug.draw-zone-filename false\n"
    "debug.force-baking false\n"
    "debug.force-no-baking false\n"
    "debug.gold-states true\n"
    "debug.paths-in-game-dir false\n"
    "debug.report-fps false\n"
    "debug.startup-paranoia false\n"
    "debug.userlevels-in-game-dir false\n"
    "debug.verbose-fb-init false\n"
    "debug.verbose-loading false\n"
    "debug.verbose-path-creation false\n"
    "graphics.simple-future false\n"
    "graphics.simple-load-screen false\n"
    "key.aft down\n"
    "key.backward backspace\n"
    "key.config f10\n"
    "key.config.down down\n"
    "key.config.left left\n"
    "key.config.quit escape\n"
    "key.config.right right\n"
    "key.config.select return\n"
    "key.config.up up\n"
    "key.down right\n"
    "key.fore up\n"
    "key.future d\n"
    "key.keys f2\n"
    "key.menu.delete backspace\n"
    "key.menu.down down\n"
    "key.menu.left left\n"
    "key.menu.mirror tab\n"
    "key.menu.next-gravity d\n"
    "key.menu.next-zone s\n"
    "key.menu.prev-gravity a\n"
    "key.menu.prev-zone w\n"
    "key.menu.right right\n"
    "key.menu.up up\n"
    "key.mode-toggle tab\n"
    "key.onward return\n"
    "key.past a\n"
    "key.path-down s\n"
    "key.path-up w\n"
    "key.quit escape\n"
    "key.random-name f4\n"
    "key.select return\n"
    "key.time-slow left-ctrl\n"
    "key.time-turbo left-shift\n"
    "key.tutorial f1\n"
    "key.up left\n"
    "key.video f8\n"
    "sound.enabled true\n"
    "sound.music-volume 0.8\n"
    "sound.omk-volume 1\n"
    "sound.sound-volume 1\n"
    "video.draw-future false\n"
    "window.aa-samples 4\n"
    "window.fullscreen false\n"
    "window.height 720\n"
    "window.limit-framerate true\n"
    "window.width 1280\n";

// Tests change the process-wide settings; each starts and ends with the
// defaults, restored by loading the default file.
class ConfigTest : public UserDirTest {
 protected:
  // The base must make the user folder before the defaults file can be written into it.
  void SetUp() override {
    UserDirTest::SetUp();
    restore_defaults();
  }
  // The defaults are restored while the user folder still exists, before the base tears it down.
  void TearDown() override {
    restore_defaults();
    UserDirTest::TearDown();
  }
  // The file is removed after loading, so tests that count the folder's entries start with an
  // empty folder.
  void restore_defaults() {
    put(user() + "/ormik.conf", DEFAULT_CONFIG);
    ASSERT_TRUE(load_config());
    std::filesystem::remove(user() + "/ormik.conf");
  }
  // Loads `text` as the configuration file; returns what was logged.
  std::string load(const std::string& text, bool expect_clean) {
    put(user() + "/ormik.conf", text);
    CaptureStderr();
    bool clean = load_config();
    std::string err = GetCapturedStderr();
    EXPECT_EQ(clean, expect_clean) << text;
    return err;
  }
};

}  // namespace

// Writes the compiled-in defaults: ctest runs each test in a process of its
// own, so nothing has loaded a configuration before this test.
class ConfigDefaultsTest : public ConfigTest {
 protected:
  // Skips restore_defaults: the globals keep their compiled-in values, which the save below writes
  // out.
  void SetUp() override { UserDirTest::SetUp(); }
};

TEST_F(ConfigDefaultsTest, FreshHomeGetsEveryKeyInByteOrder) {
  EXPECT_FALSE(std::filesystem::exists(user() + "/ormik.conf"));
  // With no file to read, load_config still reports clean, and the globals stay at their
  // compiled-in values.
  EXPECT_TRUE(load_config());  // a missing file is not a failure
  EXPECT_TRUE(save_config());
  std::string text = slurp(user() + "/ormik.conf");
  EXPECT_EQ(text, DEFAULT_CONFIG);
  // One line per key: 61 keys.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 61);
  // Only the configuration itself: the temporary file is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ConfigTest, GoodValuesAreRead) {
  // Each line is loaded after a comment and a blank line, both of which must be skipped. "800px"
  // reads as 800, and key names ignore case.
  const struct {
    const char* line;
    bool (*check)();
  } cases[] = {
      {"window.width 800", [] { return window_width == 800; }},
      {"window.width  800", [] { return window_width == 800; }},
      {"window.width 800px", [] { return window_width == 800; }},
      {"sound.enabled Yes", [] { return !sound_enabled; }},  // flipped below
      {"sound.music-volume 0.25", [] { return sound_music_volume == 0.25f; }},
      {"key.quit LEFT-SHIFT", [] { return key_quit == SDL_SCANCODE_LSHIFT; }},
      {"key.select return", [] { return key_select == SDL_SCANCODE_RETURN; }},
      {"window.fullscreen on", [] { return window_fullscreen; }},
      {"debug.gold-states N", [] { return !debug_gold_states; }},
  };
  for (const auto& c : cases) {
    // Reset before each load, so the "Yes" case shows the load itself set the flag.
    sound_enabled = false;
    EXPECT_EQ(load(std::string("# a comment\n\n") + c.line + "\n", true), "") << c.line;
    // Its check reads the flag reset to false, so this case is tested here and then skipped.
    if (std::string(c.line) == "sound.enabled Yes") {
      EXPECT_TRUE(sound_enabled);
      continue;
    }
    EXPECT_TRUE(c.check()) << c.line;
  }
  // Accepted spellings of true, in any case; the next list holds those of false.
  for (const char* value : {"1", "true", "TRUE", "yes", "on", "t", "y", "T"}) {
    sound_enabled = false;
    load(std::string("sound.enabled ") + value, true);
    EXPECT_TRUE(sound_enabled) << value;
  }
  for (const char* value : {"0", "false", "no", "OFF", "f", "n"}) {
    sound_enabled = true;
    load(std::string("sound.enabled ") + value, true);
    EXPECT_FALSE(sound_enabled) << value;
  }
}

// Each line fails on its own; the key's default must survive. Leading space, no value and a
// wrong-case key are all rejected.
TEST_F(ConfigTest, BadLinesAreReportedAndLeaveTheValue) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"window.width px", "Failed to read 'window.width' from 'px'\n"},
      {"window.width ", "Failed to read 'window.width' from ''\n"},
      {"sound.music-volume loud", "Failed to read 'sound.music-volume' from 'loud'\n"},
      {"sound.enabled 2", "Failed to parse boolean value '2' for key 'sound.enabled'\n"},
      {"key.quit left shift", "Unknown keysym: 'left shift' for key 'key.quit'\n"},
      {"key.quit unknown", "Unknown keysym: 'unknown' for key 'key.quit'\n"},
      {"window.width", "Malformed config line: window.width\n"},
      {" window.width 800", "Malformed config line:  window.width 800\n"},
      {"foo 1", "Key 'foo' unknown.\n"},
      {"Window.width 800", "Key 'Window.width' unknown.\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load(std::string(c.line) + "\n", false), c.message) << c.line;
    // All four globals that the cases touch are checked to be at their defaults after every case.
    EXPECT_EQ(window_width, 1280u) << c.line;
    EXPECT_EQ(sound_music_volume, 0.8f) << c.line;
    EXPECT_TRUE(sound_enabled) << c.line;
    EXPECT_EQ(key_quit, SDL_SCANCODE_ESCAPE) << c.line;
  }
}

TEST_F(ConfigTest, GoodLinesStillApplyAroundBadOnes) {
  // Five problems and fixes in one file: an unknown key, an unreadable value, a repeat, and a last
  // line with no newline.
  std::string err = load(
      "window.width 1024\n"
      "foo bar\n"
      "window.height tall\n"
      "sound.enabled off\n"
      "window.width 640\n"
      "key.past f",  // no newline at the end
      false);
  // Messages come in line order; the repeat is reported when the second window.width is read.
  EXPECT_EQ(err,
            "Key 'foo' unknown.\n"
            "Failed to read 'window.height' from 'tall'\n"
            "Key 'window.width' repeated in config.\n");
  EXPECT_EQ(window_width, 640u);  // the last occurrence wins
  EXPECT_EQ(window_height, 720u);
  EXPECT_FALSE(sound_enabled);
  EXPECT_EQ(key_past, SDL_SCANCODE_F);

  // A repeat alone, of good values, still makes the file unclean.
  EXPECT_EQ(load("window.width 800\nwindow.width 1024\n", false),
            "Key 'window.width' repeated in config.\n");
  EXPECT_EQ(window_width, 1024u);
}

// A file with CR LF line ends reads as one with LF ends; only the one CR
// that ends a line goes.
TEST_F(ConfigTest, CarriageReturnEndsTheLine) {
  // The last line ends in CR alone, which is stripped too.
  EXPECT_EQ(load("# saved elsewhere\r\n\r\nkey.fore up\r\nkey.quit left-shift\r\n"
                 "sound.enabled false\r\nwindow.fullscreen TRUE\r\nwindow.width 1024\r\n"
                 "sound.music-volume 0.5\r",
                 true),
            "");
  EXPECT_EQ(key_fore, SDL_SCANCODE_UP);
  EXPECT_EQ(key_quit, SDL_SCANCODE_LSHIFT);
  EXPECT_FALSE(sound_enabled);
  EXPECT_TRUE(window_fullscreen);
  EXPECT_EQ(window_width, 1024u);
  EXPECT_EQ(sound_music_volume, 0.5f);
  // Of "\r\r", only one CR is removed, so the value keeps a CR and fails as a boolean.
  EXPECT_EQ(load("sound.enabled true\r\r\n", false),
            "Failed to parse boolean value 'true\r' for key 'sound.enabled'\n");
  // The flag keeps the false from the load above.
  EXPECT_FALSE(sound_enabled);
}

// Window sides no screen can have fall back to the defaults, volumes and
// antialiasing samples outside their range to the nearest bound, each with a
// warning that names the value as written; what is saved next is the value
// in force.
TEST_F(ConfigTest, ValuesOutOfRangeAreMended) {
  // Sides are allowed from 1 to 16384, samples from 0 to 32 and volumes from 0 to 1. Mended values
  // still count as a clean load.
  const struct {
    const char* line;
    const char* warning;  // empty: taken as written
    unsigned width, height, samples;
    float music, sound, omk;
  } cases[] = {
      {"window.width -5", "No screen is -5 pixels for 'window.width'; using 1280.\n", 1280, 720, 4,
       0.8f, 1, 1},
      {"window.width 0", "No screen is 0 pixels for 'window.width'; using 1280.\n", 1280, 720, 4,
       0.8f, 1, 1},
      {"window.height 16385", "No screen is 16385 pixels for 'window.height'; using 720.\n", 1280,
       720, 4, 0.8f, 1, 1},
      {"window.height -1", "No screen is -1 pixels for 'window.height'; using 720.\n", 1280, 720, 4,
       0.8f, 1, 1},
      // Read as 1 by the stream, but no side is negative.
      {"window.height  -4294967295",
       "No screen is  -4294967295 pixels for 'window.height'; using 720.\n", 1280, 720, 4, 0.8f, 1,
       1},
      {"window.width 1", "", 1, 720, 4, 0.8f, 1, 1},
      {"window.height 16384", "", 1280, 16384, 4, 0.8f, 1, 1},
      {"window.aa-samples 4294967295",
       "Samples 4294967295 for 'window.aa-samples' are outside 0 to 32; using 32.\n", 1280, 720, 32,
       0.8f, 1, 1},
      {"window.aa-samples 33",
       "Samples 33 for 'window.aa-samples' are outside 0 to 32; using 32.\n", 1280, 720, 32, 0.8f,
       1, 1},
      {"window.aa-samples -2",
       "Samples -2 for 'window.aa-samples' are outside 0 to 32; using 0.\n", 1280, 720, 0, 0.8f, 1,
       1},
      {"window.aa-samples 32", "", 1280, 720, 32, 0.8f, 1, 1},
      {"window.aa-samples 0", "", 1280, 720, 0, 0.8f, 1, 1},
      {"sound.music-volume 1e38",
       "Volume 1e38 for 'sound.music-volume' is outside 0 to 1; using 1.\n", 1280, 720, 4, 1, 1, 1},
      {"sound.sound-volume -7", "Volume -7 for 'sound.sound-volume' is outside 0 to 1; using 0.\n",
       1280, 720, 4, 0.8f, 0, 1},
      {"sound.omk-volume 1.5", "Volume 1.5 for 'sound.omk-volume' is outside 0 to 1; using 1.\n",
       1280, 720, 4, 0.8f, 1, 1},
      {"sound.sound-volume 0", "", 1280, 720, 4, 0.8f, 0, 1},
      {"sound.omk-volume 1", "", 1280, 720, 4, 0.8f, 1, 1},
  };
  for (const auto& c : cases) {
    // Each case starts from the defaults, so no value carries over from the case before.
    restore_defaults();
    EXPECT_EQ(load(std::string(c.line) + "\n", true), c.warning) << c.line;
    EXPECT_EQ(window_width, c.width) << c.line;
    EXPECT_EQ(window_height, c.height) << c.line;
    EXPECT_EQ(window_aa_samples, c.samples) << c.line;
    EXPECT_EQ(sound_music_volume, c.music) << c.line;
    EXPECT_EQ(sound_sound_volume, c.sound) << c.line;
    EXPECT_EQ(sound_omk_volume, c.omk) << c.line;
  }
  // 4294967295 is no side, so the width falls back to 1280; -0.5 is clamped to 0 and 99 to 32; the
  // save writes those values.
  load("window.width 4294967295\nsound.music-volume -0.5\nwindow.aa-samples 99\n", true);
  ASSERT_TRUE(save_config());
  const std::string text = slurp(user() + "/ormik.conf");
  EXPECT_NE(text.find("\nwindow.width 1280\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nsound.music-volume 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nwindow.aa-samples 32\n"), std::string::npos) << text;
}

// Values, keys and lines from the file are cut in messages, so one line of
// junk cannot fill the log; the cut falls between UTF-8 characters.
TEST_F(ConfigTest, LongTextIsCutInMessages) {
  // Ten million chars: an uncut message would fill the log.
  const std::string junk(10 * 1000 * 1000, 'j');
  const std::string cut = std::string(100, 'j') + "...";
  // 99 one-byte characters, then two-byte ones: byte 100 is inside one.
  std::string wide = std::string(99, 'e');
  for (int i = 0; i < 10; ++i) wide += "\xc3\xa9";
  const struct {
    std::string line;
    std::string message;
    bool clean;
  } cases[] = {
      {junk, "Malformed config line: " + cut + "\n", false},
      {junk + " 1", "Key '" + cut + "' unknown.\n", false},
      {"window.width " + junk, "Failed to read 'window.width' from '" + cut + "'\n", false},
      {"sound.enabled " + junk, "Failed to parse boolean value '" + cut +
                                    "' for key 'sound.enabled'\n", false},
      {"key.quit " + junk, "Unknown keysym: '" + cut + "' for key 'key.quit'\n", false},
      {"key.quit " + wide, "Unknown keysym: '" + std::string(99, 'e') + "...' for key 'key.quit'\n",
       false},
      {"window.width -5" + junk,
       "No screen is -5" + std::string(98, 'j') + "... pixels for 'window.width'; using 1280.\n",
       true},
      {"window.aa-samples 40" + junk,
       "Samples 40" + std::string(98, 'j') + "... for 'window.aa-samples' are outside 0 to 32; "
       "using 32.\n",
       true},
  };
  for (const auto& c : cases) {
    restore_defaults();
    EXPECT_EQ(load(c.line + "\n", c.clean), c.message) << c.message.substr(0, 60);
  }
}

// 0.3 is written as "0.3" and KP_ENTER as "keypad-enter"; the globals are then changed and the
// load restores them from the file.
TEST_F(ConfigTest, SavedValuesLoadBack) {
  window_width = 1920;
  sound_omk_volume = 0.3f;
  debug_startup_paranoia = true;
  key_time_turbo = SDL_SCANCODE_KP_ENTER;
  ASSERT_TRUE(save_config());
  std::string text = slurp(user() + "/ormik.conf");
  EXPECT_NE(text.find("key.time-turbo keypad-enter\n"), std::string::npos);
  EXPECT_NE(text.find("sound.omk-volume 0.3\n"), std::string::npos);

  window_width = 1;
  sound_omk_volume = 1;
  debug_startup_paranoia = false;
  key_time_turbo = SDL_SCANCODE_LSHIFT;
  EXPECT_TRUE(load_config());
  EXPECT_EQ(window_width, 1920u);
  EXPECT_EQ(sound_omk_volume, 0.3f);
  EXPECT_TRUE(debug_startup_paranoia);
  EXPECT_EQ(key_time_turbo, SDL_SCANCODE_KP_ENTER);
}

TEST_F(ConfigTest, KeyWithoutNameIsSavedAsUnknown) {
  // 509 has no name, so the save warns, writes "unknown" and still succeeds.
  key_video = static_cast<SDL_Scancode>(509);
  CaptureStderr();
  EXPECT_TRUE(save_config());
  EXPECT_EQ(GetCapturedStderr(), "Don't know name for keysym 509\n");
  EXPECT_NE(slurp(user() + "/ormik.conf").find("key.video unknown\n"), std::string::npos);
}

// The old file must survive a save that cannot finish.
TEST_F(ConfigTest, FailedSaveKeepsTheOldFileAndReportsFailure) {
  put(user() + "/ormik.conf", "window.width 800\n");
  // A probe: if the folder is still writable with owner write removed, the process ignores modes.
  std::filesystem::permissions(
      user(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  bool writable_anyway = access(user().c_str(), W_OK) == 0;  // root ignores modes
  std::filesystem::permissions(user(), std::filesystem::perms::owner_all);
  if (writable_anyway) {
    // Make the rename fail instead: a folder cannot be replaced by a file.
    std::filesystem::remove(user() + "/ormik.conf");
    std::filesystem::create_directories(user() + "/ormik.conf/keep");
  } else {
    std::filesystem::permissions(
        user(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  CaptureStderr();
  EXPECT_FALSE(save_config());
  std::string err = GetCapturedStderr();
  // Modes are restored before any assertion can end the test, so the folder can still be cleaned
  // up.
  std::filesystem::permissions(user(), std::filesystem::perms::owner_all);
  EXPECT_NE(err.find("Error saving %USER%/ormik.conf"), std::string::npos) << err;
  if (writable_anyway) {
    EXPECT_TRUE(std::filesystem::is_directory(user() + "/ormik.conf/keep"));
    // The folder that blocked the rename is kept and no temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user()),
                            std::filesystem::directory_iterator()),
              1);
    std::filesystem::remove_all(user() + "/ormik.conf");
  } else {
    EXPECT_EQ(slurp(user() + "/ormik.conf"), "window.width 800\n");
  }
}

// A settings file that is there but cannot be read is named, and nothing is
// saved over it in that run: the game runs on the defaults and the player's
// settings stay on disk.
TEST_F(ConfigTest, UnreadableFileIsNamedAndNeverSavedOver) {
  // The file is made unreadable by mode 000, and the run happens in a child process without
  // capabilities, so that even root cannot read it.
  const std::string conf = user() + "/ormik.conf";
  const std::string text = "window.width 1000\nkey.quit q\nsound.music-volume 0.3\n";
  put(conf, text);
  std::filesystem::permissions(conf, std::filesystem::perms::none);
  const file_modes::Result r =
      file_modes::run_without_capabilities(conf, root + "/child-err.txt", [] {
        const bool clean = load_config();
        const bool saved = save_config();
        const bool defaults = window_width == 1280 && key_quit == SDL_SCANCODE_ESCAPE;
        // Three results packed as bits: 1 for a clean load, 2 for a save, 4 for defaults in force.
        return (clean ? 1 : 0) | (saved ? 2 : 0) | (defaults ? 4 : 0);
      });
  // Read and write are given back before the checks, so slurp can read the file and cleanup can
  // remove it.
  std::filesystem::permissions(conf, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
  // kStillReadable means the child could still read the mode-000 file, so nothing else here would
  // hold.
  ASSERT_NE(r.status, file_modes::kStillReadable) << "a mode-000 file could still be read";
  // The failed open is logged, yet the load still reports clean; the save is refused.
  EXPECT_EQ(r.status, 1 | 4) << "clean load, failed save, defaults in force";
  EXPECT_EQ(r.err,
            "Error open()-ing file '%USER%/ormik.conf' in GameData::read: Permission denied.\n"
            "Error saving %USER%/ormik.conf: it could not be read in this run, so it is left as "
            "it is.\n");
  EXPECT_EQ(slurp(conf), text);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user()),
                          std::filesystem::directory_iterator()),
            1);
}

// The save names the file and why, and the settings' line follows once.
TEST_F(ConfigTest, UnwritableUserFolderIsReportedOnce) {
  // HOME points to a folder that does not exist, so the user folder cannot be made.
  setenv("HOME", (root + "/missing").c_str(), 1);
  CaptureStderr();
  EXPECT_FALSE(save_config());
  EXPECT_EQ(GetCapturedStderr(), "Base path (" + root +
                                     "/missing/.ormik) doesn't exist.\n"
                                     "Could not create directories for: %USER%/ormik.conf\n"
                                     "Failed to open config for writing.\n");
}

// So does a temporary file that cannot be made (in a folder the player
// cannot write).
TEST_F(ConfigTest, UncreatableTemporaryFileIsReportedOnce) {
  // A mode-000 file handed to the child, so that kStillReadable can show a child that could still
  // read it.
  put(root + "/probe", "");
  std::filesystem::permissions(root + "/probe", std::filesystem::perms::none);
  std::filesystem::permissions(
      user(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const file_modes::Result r = file_modes::run_without_capabilities(
      root + "/probe", root + "/child-err.txt", [] { return save_config() ? 1 : 0; });
  std::filesystem::permissions(user(), std::filesystem::perms::owner_all);
  ASSERT_NE(r.status, file_modes::kStillReadable) << "a mode-000 file could still be read";
  EXPECT_EQ(r.status, 0) << "saved in a read-only folder";
  // The temporary file's name has a part in the middle that is not checked, so only its start and
  // its end are compared.
  const std::string tail = ".tmp: Permission denied.\nFailed to open config for writing.\n";
  EXPECT_EQ(
      r.err.rfind("Error saving %USER%/ormik.conf: cannot create " + user() + "/.ormik.conf.", 0),
      0u)
      << r.err;
  ASSERT_GE(r.err.size(), tail.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
  // First and last positions match: "Failed to open" appears exactly once.
  EXPECT_EQ(r.err.find("Failed to open"), r.err.rfind("Failed to open"));
}

// File names of keys are lower case and use hyphens in place of spaces; each must map back to its
// scancode.
TEST(ScancodeNames, FileFormOfKeys) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {225, "left-shift"}, {40, "return"}, {4, "a"},
      {224, "left-ctrl"},  {67, "f10"},    {88, "keypad-enter"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scancode_name(static_cast<SDL_Scancode>(c.code)), c.name);
    EXPECT_EQ(scancode_from_name(c.name), c.code) << c.name;
  }
  // A scancode with no name gives an empty string.
  EXPECT_EQ(scancode_name(static_cast<SDL_Scancode>(509)), "");
  // SDL names 158 "Return" too; the smaller scancode keeps the name.
  EXPECT_EQ(scancode_from_name("Return"), SDL_SCANCODE_RETURN);
  // The space form is not accepted, nor is an empty name; both give SDL_SCANCODE_UNKNOWN.
  EXPECT_EQ(scancode_from_name("left shift"), SDL_SCANCODE_UNKNOWN);
  EXPECT_EQ(scancode_from_name(""), SDL_SCANCODE_UNKNOWN);
}

TEST(KeyState, KeysOutsideTheStateAreNotHeld) {
  // No key is pressed in a test process, and codes beyond either end of the range report as not
  // held.
  EXPECT_FALSE(is_key_down(SDL_SCANCODE_A));
  EXPECT_FALSE(is_key_down(static_cast<SDL_Scancode>(100000)));
  EXPECT_FALSE(is_key_down(static_cast<SDL_Scancode>(-1)));
}

}  // namespace core_config_test

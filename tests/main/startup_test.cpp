// Runs the built program with a fresh HOME, first without a display, then on
// the test's display, and checks its messages, exit status and saved
// configuration.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_modes.h"
#include "main/program_child.h"
#include "make_socket.h"
#include "save_leftovers.h"
#include "test_data.h"

namespace main_startup_test {

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;  // standard output and error, interleaved
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("ormik-startup-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home");
    fs::create_directories(root / "game");
    // The parts of the game data it cannot start without: the two mesh
    // fonts and the gem looks.
    const fs::path data = fs::path(ORMIK_TEST_DATA) / ".." / ".." / "data";
    for (const char* item : {"e_fonts", "gems", "textures"})
      fs::copy(data / item, root / "game" / item, fs::copy_options::recursive);
    folder = root / "game";
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs ormik in `folder` (the game folder unless changed), after the shell
  // commands in `prelude`; display empty runs it without one. With
  // modes_bind, it runs without the capabilities that let root read any
  // file, so file modes bind as they do for a player.
  Result run(const std::string& args, const std::string& display, bool modes_bind = false) {
    const fs::path log = root / "log.txt";
    std::string cmd = "cd '" + folder.string() + "' && " + prelude + "env -u SDL_VIDEODRIVER ";
    cmd += display.empty() ? "-u DISPLAY " : "DISPLAY='" + display + "' ";
    // A program that waits for ever (on a FIFO, say) is ended.
    cmd += "HOME='" + (root / "home").string() + "' SDL_AUDIODRIVER=dummy timeout -s KILL 600 '" ORMIK_BIN "' " + args +
           " >'" + log.string() + "' 2>&1";
    Result r;
    int raw = -1;
    if (modes_bind) {
      const pid_t pid = fork();
      if (pid == 0) {
        if (!file_modes::drop_capabilities()) _exit(125);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(126);
      }
      if (pid < 0 || waitpid(pid, &raw, 0) != pid) raw = -1;
    } else {
      raw = std::system(cmd.c_str());
    }
    r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    r.out = text.str();
    return r;
  }

  std::vector<std::string> config_lines() {
    std::ifstream in(root / "home" / ".ormik" / "ormik.conf");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  bool has_line(const std::string& line) {
    for (const std::string& l : config_lines())
      if (l == line) return true;
    return false;
  }

  void set_config(const std::string& key, const std::string& value) {
    std::vector<std::string> lines = config_lines();
    std::ofstream out(root / "home" / ".ormik" / "ormik.conf");
    for (std::string& l : lines) {
      if (l.rfind(key + " ", 0) == 0) l = key + " " + value;
      out << l << "\n";
    }
  }

  fs::path root;
  fs::path folder;
  std::string prelude;  // each command followed by " && "
};

// Position of text in out after from, or npos.
size_t find_after(const std::string& out, const std::string& text, size_t from = 0) {
  return out.find(text, from);
}

TEST_F(StartupTest, CrashMarkerConservativeRestartAndUnknownName) {
  // No display: both graphics starts fail, and the crash marker stays set.
  Result first = run("", "");
  EXPECT_EQ(first.status, 1) << first.out;
  const size_t retry = find_after(
      first.out, "Could not init graphics at config-specified 1280x720. Trying 800x600.\n");
  ASSERT_NE(retry, std::string::npos) << first.out;
  EXPECT_NE(find_after(first.out, "Could not initialize graphics, not continuing.\n", retry),
            std::string::npos)
      << first.out;

  const std::vector<std::string> lines = config_lines();
  ASSERT_EQ(lines.size(), 61u);
  std::vector<std::string> keys;
  for (const std::string& l : lines) keys.push_back(l.substr(0, l.find(' ')));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_TRUE(has_line("debug.startup-paranoia true"));

  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display for the second run";

  // Settings that may have caused the crash give way to conservative ones.
  set_config("window.width", "1000");
  set_config("window.fullscreen", "true");
  set_config("window.aa-samples", "8");
  Result second = run("nosuchname", display);
  EXPECT_EQ(second.status, 1) << second.out;
  EXPECT_NE(
      find_after(second.out,
                 "Failed to start cleanly last time, so trying some conservative settings.\n"),
      std::string::npos)
      << second.out;
  const size_t info = find_after(second.out, "OpenGL info:\n  Vendor: ");
  ASSERT_NE(info, std::string::npos) << second.out;
  for (const char* field : {"\n  Renderer: ", "\n  Version: ", "\n  Shading Language Version: "})
    EXPECT_NE(find_after(second.out, field, info), std::string::npos) << field;
  EXPECT_NE(find_after(second.out, "File 'nosuchname' isn't dialog, level, or 'edit'\n"),
            std::string::npos)
      << second.out;
  EXPECT_TRUE(has_line("debug.startup-paranoia false"));
  EXPECT_TRUE(has_line("window.width 1280"));
  EXPECT_TRUE(has_line("window.height 720"));
  EXPECT_TRUE(has_line("window.fullscreen false"));
  EXPECT_TRUE(has_line("window.aa-samples 0"));
  EXPECT_EQ(config_lines().size(), 61u);

  // A clean start keeps the settings and says nothing of the last run.
  Result third = run("build-data", display);
  EXPECT_EQ(third.status, 0) << third.out;
  EXPECT_EQ(third.out.find("Failed to start cleanly"), std::string::npos) << third.out;
  EXPECT_NE(third.out.find("Data built.\n"), std::string::npos) << third.out;
  EXPECT_TRUE(has_line("debug.startup-paranoia false"));
}

// A sprite file name has a character before ".svg"; the bare suffix falls
// through to the editor and cut-scene lookup.
TEST_F(StartupTest, ModeNamedOnlySvgIsNotASpriteFile) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(display && *display) << "needs the test's display";
  Result r = run(".svg", display);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("File '.svg' isn't dialog, level, or 'edit'\n"), std::string::npos) << r.out;
}

TEST_F(StartupTest, BadConfigLinesAreReportedAndGoodOnesApply) {
  fs::create_directories(root / "home" / ".ormik");
  std::ofstream(root / "home" / ".ormik" / "ormik.conf") << "foo 1\n"
                                                            "window.width 1000\n"
                                                            "window.height tall\n"
                                                            "# a comment\n"
                                                            "window.fullscreen maybe\n";
  Result r = run("", "");
  EXPECT_EQ(r.status, 1) << r.out;
  for (const char* line :
       {"Key 'foo' unknown.\n", "Failed to read 'window.height' from 'tall'\n",
        "Failed to parse boolean value 'maybe' for key 'window.fullscreen'\n",
        "Config did not load cleanly, things may not be as you expect.\n",
        "Could not init graphics at config-specified 1000x720. Trying 800x600.\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "in:\n" << r.out;
  // The saved file keeps the good value and drops the unknown key.
  EXPECT_TRUE(has_line("window.width 1000"));
  EXPECT_TRUE(has_line("window.height 720"));
  EXPECT_TRUE(has_line("window.fullscreen false"));
  EXPECT_EQ(config_lines().size(), 61u);
}

// A name no mode, level text or script has is answered before anything
// loads (no font is built), fails the run, and is shown cut when long.
TEST_F(StartupTest, UnknownNamesFailBeforeLoading) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(display && *display) << "needs the test's display";
  const std::string long_name(100000, 'x');
  const struct {
    std::string arg;
    std::string shown;
  } cases[] = {
      {"--help", "--help"},
      {"nosuchname", "nosuchname"},
      {long_name, std::string(100, 'x') + "..."},
  };
  for (const auto& c : cases) {
    Result r = run("'" + c.arg + "'", display);
    EXPECT_EQ(r.status, 1) << r.out.substr(0, 2000);
    EXPECT_NE(r.out.find("File '" + c.shown + "' isn't dialog, level, or 'edit'\n"),
              std::string::npos)
        << r.out.substr(0, 2000);
    EXPECT_EQ(r.out.find("Regenerating font"), std::string::npos) << r.out.substr(0, 2000);
    EXPECT_LT(r.out.size(), 5000u);
  }
  EXPECT_FALSE(fs::exists(root / "game" / "fonts"));
  EXPECT_TRUE(has_line("debug.startup-paranoia false"));
}

// A settings file from another system (CR LF line ends) and values no
// screen or mixer can have still give a clean start, and the file is
// mended.
TEST_F(StartupTest, HostileSettingsStillStart) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(display && *display) << "needs the test's display";
  fs::create_directories(root / "home" / ".ormik");
  std::ofstream(root / "home" / ".ormik" / "ormik.conf", std::ios::binary)
      << "window.width -5\r\nwindow.height 600\r\nsound.enabled false\r\n"
         "key.fore w\r\nsound.music-volume 1e38\r\nsound.sound-volume -7\r\n";
  for (int run_no = 0; run_no < 2; ++run_no) {
    Result r = run("nosuchname", display);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find("Unknown keysym"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Config did not load cleanly"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Failed to start cleanly"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("File 'nosuchname' isn't dialog, level, or 'edit'\n"), std::string::npos)
        << r.out;
    if (run_no == 0) {
      for (const char* line :
           {"No screen is -5 pixels for 'window.width'; using 1280.\n",
            "Volume 1e38 for 'sound.music-volume' is outside 0 to 1; using 1.\n",
            "Volume -7 for 'sound.sound-volume' is outside 0 to 1; using 0.\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "in:\n" << r.out;
    } else {
      EXPECT_EQ(r.out.find("No screen is"), std::string::npos) << r.out;
    }
    for (const char* line : {"window.width 1280", "window.height 600", "sound.enabled false",
                             "key.fore w", "sound.music-volume 1", "sound.sound-volume 0",
                             "debug.startup-paranoia false"})
      EXPECT_TRUE(has_line(line)) << line;
  }
}

// What killed saves left is swept at start in the folders saves go to,
// and only the program's own: of a name it saves in that folder, of a
// process that does not run here, last written over an hour ago. Beside a
// file that a link at a saved name leads to, only that file's leftovers go,
// by the same rule; links to folders and links of other names are not
// followed. Started from a folder that is not a game folder, it takes
// nothing of others' there.
TEST_F(StartupTest, StaleTemporaryFilesAreRemovedAtStart) {
  ASSERT_GT(unused_pid(), 1);
  const std::string d = std::to_string(unused_pid()), me = std::to_string(getpid());
  constexpr time_t kFresh = 0, kMinutes = 600, kHours = 3700;
  const fs::path user = root / "home" / ".ormik", team = user / "teams" / "A-B-C-D";
  const fs::path game = root / "game", shared = root / "shared";
  const std::string long_level = std::string(120, 'l'), long_file = std::string(130, 'f');
  const struct {
    fs::path link;
    std::string target;
  } links[] = {
      {user / "ormik.conf", "../../shared/ormik.conf"},
      {team / "info", "../../../../shared/info"},
      {team / "paths" / "q", "../../../../../shared/q"},
      {user / "e_levels", "../../dot/mylevels"},   // a folder
      {game / "notes.txt", "../other/notes.txt"},  // not saved there
      {game / "ormik-people-10x10-5.png", "../shared/poster.png"},
      {game / "ormik-teams.png", "../shared/teams.png"},  // no poster's name
      {game / "levels" / long_level, "../../shared/" + long_file},
  };
  for (const fs::path& file : {shared / "ormik.conf", shared / "info", shared / "q",
                               shared / "poster.png", shared / "teams.png", shared / long_file,
                               root / "other" / "notes.txt", game / "levels" / "p-ledge"}) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
  fs::create_directories(root / "dot" / "mylevels");
  for (const auto& l : links) {
    fs::create_directories(l.link.parent_path());
    ASSERT_EQ(symlink(l.target.c_str(), l.link.c_str()), 0) << l.link;
  }
  const struct {
    fs::path file;
    time_t age;
    bool removed;
  } cases[] = {
      // In the folders cleaned as themselves.
      {user / (".ormik.conf." + d + "-0.tmp"), kHours, true},
      {user / (".ormik.conf." + d + "-1.tmp"), kFresh, false},
      {user / (".ormik.conf." + me + "-0.tmp"), kHours, false},  // its process runs
      {user / (".notes." + d + "-0.tmp"), kHours, false},        // no save there
      {team / (".info." + d + "-2.tmp"), kHours, true},
      {team / (".notes." + d + "-2.tmp"), kHours, false},
      {team / "paths" / (".p." + d + "-3.tmp"), kHours, true},
      {game / (".README." + d + "-0.tmp"), kHours, false},
      {game / (".ormik-vehicles-800x600-100.png." + d + "-0.tmp"), kHours, true},
      {game / "levels" / (".p-ledge." + d + "-2.tmp"), kHours, true},
      {game / "levels" / (".p-bowl." + d + "-2.tmp"), kFresh, false},  // a build elsewhere
      {game / "levels" / (".p-bowl." + d + "-3.tmp"), kMinutes, false},
      {game / "levels" / ("." + long_level.substr(0, 100) + "." + d + "-1.tmp"), kHours, true},
      {game / "levels" / ("..p-ledge." + d + "-2.tmp"), kHours, false},  // hidden
      {game / "sprites" / (".s." + d + "-1.tmp"), kHours, true},
      // Beside the files that links lead to.
      {shared / (".ormik.conf." + d + "-4.tmp"), kHours, true},
      {shared / (".ormik.conf." + d + "-5.tmp"), kFresh, false},
      {shared / (".ormik.conf." + d + "-6.tmp"), kMinutes, false},
      {shared / (".ormik.confx." + d + "-3.tmp"), kHours, false},
      {shared / (".info." + d + "-1.tmp"), kHours, true},
      {shared / (".q." + d + "-1.tmp"), kHours, true},
      {shared / (".poster.png." + d + "-1.tmp"), kHours, true},
      {shared / (".teams.png." + d + "-1.tmp"), kHours, false},
      {shared / ("." + long_file.substr(0, 100) + "." + d + "-1.tmp"), kHours, true},
      {root / "dot" / (".mylevels." + d + "-0.tmp"), kHours, false},
      {root / "other" / (".notes.txt." + d + "-7.tmp"), kHours, false},
  };
  for (const auto& c : cases) {
    fs::create_directories(c.file.parent_path());
    std::ofstream(c.file) << "x";
    ASSERT_TRUE(make_older(c.file, c.age)) << c.file;
  }
  Result r = run("", "");  // no display: the sweep comes before the window
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Removed 12 temporary files of interrupted saves.\n"), std::string::npos)
      << r.out;
  for (const auto& c : cases) EXPECT_EQ(fs::exists(c.file), !c.removed) << c.file;
  EXPECT_TRUE(fs::exists(game / "levels" / "p-ledge"));

  // Started from a folder that is not a game folder (a player's home).
  const fs::path others[] = {root / "home" / (".bashrc." + d + "-0.tmp"),
                             root / "home" / (".x." + d + "-1.tmp")};
  for (const fs::path& file : others) {
    std::ofstream(file) << "x";
    ASSERT_TRUE(make_older(file, kHours)) << file;
  }
  folder = root / "home";
  Result from_home = run("", "");
  EXPECT_EQ(from_home.status, 1) << from_home.out;
  EXPECT_EQ(from_home.out.find("Removed"), std::string::npos) << from_home.out;
  for (const fs::path& file : others) EXPECT_TRUE(fs::exists(file)) << file;
}

// A new file's mode is 0666 less the umask the program started with.
TEST_F(StartupTest, NewSettingsFileTakesTheUmask) {
  const struct {
    const char* umask;
    fs::perms mode;
  } cases[] = {
      {"077", fs::perms(0600)},
      {"002", fs::perms(0664)},
      {"022", fs::perms(0644)},
  };
  for (const auto& c : cases) {
    fs::remove_all(root / "home" / ".ormik");
    prelude = std::string("umask ") + c.umask + " && ";
    Result r = run("", "");
    EXPECT_EQ(r.status, 1) << r.out;
    const fs::path conf = root / "home" / ".ormik" / "ormik.conf";
    ASSERT_TRUE(fs::is_regular_file(conf)) << c.umask << "\n" << r.out;
    EXPECT_EQ(fs::status(conf).permissions(), c.mode) << c.umask;
  }
}

// A save whose file fails to close (as on a network file system, where the
// close writes it out) fails with that reason; the old file stays and no
// temporary file is left.
TEST_F(StartupTest, ASaveWhoseCloseFailsLeavesTheOldFile) {
  const fs::path user = root / "home" / ".ormik";
  fs::create_directories(user);
  std::ofstream(user / "ormik.conf") << "window.width 1000\n";
  prelude = "export LD_PRELOAD='" REPORT_WAITS "' ORMIK_TEST_FAIL_CLOSE=.ormik.conf. && ";
  Result r = run("", "");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Error saving %USER%/ormik.conf: writing failed: Input/output error.\n"),
            std::string::npos)
      << r.out;
  std::ifstream in(user / "ormik.conf");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "window.width 1000\n");
  for (const auto& e : fs::directory_iterator(user))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

// A cache that cannot be written fails build-data with a count, though the
// data itself was built in memory.
TEST_F(StartupTest, BuildDataFailsWhenACacheCannotBeWritten) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(display && *display) << "needs the test's display";
  std::ofstream(root / "game" / "fonts") << "a file where the font caches go";
  Result r = run("build-data", display);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Data not built: 2 files could not be written.\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Data built."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Missing font"), std::string::npos) << r.out;

  fs::remove(root / "game" / "fonts");
  Result again = run("build-data", display);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("Data built.\n"), std::string::npos) << again.out;
}

// A level text the player named by hand is compiled under its name; one
// that cannot be read is named and fails build-data, which still builds the
// rest. A folder, a FIFO, a link to a FIFO or a socket among the texts is
// named, never waited on, and is no unreadable file.
TEST_F(StartupTest, BuildDataCompilesHandNamedTextsAndFailsOnUnreadableOnes) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(display && *display) << "needs the test's display";
  const fs::path user = root / "home" / ".ormik";
  const fs::path texts = user / "e_levels";
  const fs::path level = fs::path(ORMIK_TEST_DATA) / ".." / ".." / "data" / "e_levels" / "p-ledge";
  const std::string odd_line = "Error reading file '%USER%/e_levels/odd': Not a regular file.\n";
  enum Odd { Folder, Fifo, FifoLink, Socket };
  const struct {
    const char* what;
    Odd odd;
    bool texts;  // with the hand-named and the unreadable text
    int status;
    std::vector<std::string> lines;
  } cases[] = {
      {"a folder alone", Folder, false, 0,
       {"Error reading file '%USER%/e_levels/odd': Is a directory.\n", "Data built.\n"}},
      {"a folder beside the texts",
       Folder,
       true,
       1,
       {"Regenerating: a:b\n",
        "Error open()-ing file '%USER%/e_levels/locked' in GameData::read: Permission denied.\n",
        "Error reading file '%USER%/e_levels/odd': Is a directory.\n",
        "Data built, but 1 file could not be read.\n"}},
      {"a FIFO", Fifo, false, 0, {odd_line, "Data built.\n"}},
      {"a link to a FIFO", FifoLink, false, 0, {odd_line, "Data built.\n"}},
      {"a socket", Socket, false, 0, {odd_line, "Data built.\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(user / "levels");
    fs::remove_all(texts);
    fs::create_directories(texts);
    switch (c.odd) {
      case Folder:
        fs::create_directories(texts / "odd");
        break;
      case Fifo:
        ASSERT_EQ(mkfifo((texts / "odd").c_str(), 0644), 0);
        break;
      case FifoLink:
        ASSERT_EQ(mkfifo((user / "fifo").c_str(), 0644), 0);
        fs::create_symlink("../fifo", texts / "odd");
        break;
      case Socket:
        ASSERT_TRUE(make_socket(texts / "odd"));
        break;
    }
    if (c.texts) {
      fs::copy_file(level, texts / "a:b");
      fs::copy_file(level, texts / "locked");
      fs::permissions(texts / "locked", fs::perms::none);
    }
    Result r = run("build-data", display, true);
    if (c.texts) fs::permissions(texts / "locked", fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(user / "fifo");
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& line : c.lines)
      EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    if (c.texts) {
      EXPECT_EQ(r.out.find("Data built."), std::string::npos) << r.out;
      EXPECT_TRUE(fs::exists(user / "levels" / "a%3ab")) << r.out;
      EXPECT_FALSE(fs::exists(user / "levels" / "locked")) << r.out;
    }
    EXPECT_FALSE(fs::exists(user / "levels" / "odd")) << r.out;
  }
}

// The game started with a FIFO, a link to one or a socket among the
// player's level texts: the entry is named and skipped, never waited on, the
// game reaches the menu of teams and one SIGTERM ends it with status 0; the
// entry stays as it was.
class OddLevelTextStart : public program_child::ProgramTest {};

TEST_F(OddLevelTextStart, ReachesTheMenuAndEndsOnOneSignal) {
  using namespace program_child;
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  const std::string refused = "Error reading file '%USER%/e_levels/odd': Not a regular file.\n";
  const struct {
    const char* name;
    std::function<bool(const fs::path& user)> make;
    std::string line;
  } cases[] = {
      {"fifo",
       [](const fs::path& user) {
         return mkfifo((user / "e_levels" / "odd").c_str(), 0644) == 0;
       },
       refused},
      {"fifo_link",
       [](const fs::path& user) {
         return mkfifo((user / "fifo").c_str(), 0644) == 0 &&
                symlink("../fifo", (user / "e_levels" / "odd").c_str()) == 0;
       },
       refused},
      {"socket", [](const fs::path& user) { return make_socket(user / "e_levels" / "odd"); },
       refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path at = root / c.name, user = at / "home" / ".ormik";
    Child program = child(at, "");
    fs::create_directories(user / "e_levels");
    ASSERT_TRUE(c.make(user));
    const fs::file_type odd = fs::symlink_status(user / "e_levels" / "odd").type();
    pid_t game = spawn(program);
    int status = 0;
    bool ended = false;
    // Not past a wait in a FIFO's open, where it would wait for ever.
    const bool menu = press_to_the_menu(game, at / "trace.txt", ended, status,
                                        [&] { return waits_in_fifo(game); });
    const bool waits = !ended && waits_in_fifo(game);
    if (!ended) {
      kill(game, SIGTERM);
      status = wait_for(game, std::chrono::seconds(30));
    }
    if (status == -1) stop(game);
    const std::string out = read_file(at / "game.log");
    EXPECT_FALSE(waits) << "waits in the FIFO\n" << out;
    EXPECT_TRUE(menu) << out;
    EXPECT_FALSE(ended) << "ended before the signal, status " << status << "\n" << out;
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "\n" << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_FALSE(has_sanitizer_report(out)) << out;
    EXPECT_EQ(fs::symlink_status(user / "e_levels" / "odd").type(), odd);
  }
}

TEST_F(StartupTest, ToolModeFailureReportsTheConfiguredSize) {
  Result r = run("check-claims", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Could not init graphics at config-specified 1280x720. Trying 800x600."),
            std::string::npos)
      << r.out;
}

}  // namespace

}  // namespace main_startup_test

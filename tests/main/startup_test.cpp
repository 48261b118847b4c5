// Runs the built program with a fresh HOME, first without a display, then on
// the test's display, and checks its messages, exit status and saved
// configuration.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "test_data.h"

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
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs ormik in the game folder; display empty runs it without one.
  Result run(const std::string& args, const std::string& display) {
    const fs::path log = root / "log.txt";
    std::string cmd = "cd '" + (root / "game").string() + "' && env -u SDL_VIDEODRIVER ";
    cmd += display.empty() ? "-u DISPLAY " : "DISPLAY='" + display + "' ";
    cmd += "HOME='" + (root / "home").string() + "' SDL_AUDIODRIVER=dummy '" ORMIK_BIN "' " + args +
           " >'" + log.string() + "' 2>&1";
    Result r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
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
  EXPECT_EQ(second.status, 0) << second.out;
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
  EXPECT_EQ(r.status, 0) << r.out;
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

TEST_F(StartupTest, ToolModeFailureReportsTheConfiguredSize) {
  Result r = run("check-claims", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Could not init graphics at config-specified 1280x720. Trying 800x600."),
            std::string::npos)
      << r.out;
}

}  // namespace

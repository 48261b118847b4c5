// The real program on a driver that refuses one of its multisampled
// framebuffers (a preloaded stand-in between the program and the driver):
// what the start does, and what the next start does.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_data.h"

namespace main_framebuffer_start_test {

namespace {

namespace fs = std::filesystem;

class FramebufferStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* d = std::getenv("DISPLAY");
    ASSERT_TRUE(d && *d) << "needs the test's display";
    display = d;
    root = fs::path(testing::TempDir()) / ("ormik-fb-start-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home" / ".ormik");
    fs::create_directories(root / "game");
    // The smallest data a data build runs on.
    const fs::path data = fs::path(ORMIK_TEST_DATA) / ".." / ".." / "data";
    for (const char* item : {"e_fonts", "gems", "textures"})
      fs::copy(data / item, root / "game" / item, fs::copy_options::recursive);
    // Settings a conservative start replaces.
    std::ofstream(root / "home" / ".ormik" / "ormik.conf") << "window.width 1000\nwindow.aa-samples 8\n";
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs the program in a mode ("build-data" runs its frames until the
  // data has loaded; "" is the normal start, whose frames run until it is
  // ended, after 300 s at the latest, by SIGTERM), the driver refusing the
  // framebuffers named by refuse ("alpha", "opaque" or none); returns the
  // exit status, the output in out.
  int run(const std::string& mode, const std::string& refuse, std::string* out) {
    const fs::path log = root / "log.txt";
    std::string cmd = "cd '" + (root / "game").string() + "' && env -u SDL_VIDEODRIVER DISPLAY='" +
                      display + "' HOME='" + (root / "home").string() + "' SDL_AUDIODRIVER=dummy ";
    if (!refuse.empty()) cmd += "LD_PRELOAD='" FB_FAIL_PRELOAD "' ORMIK_FAIL_FB=" + refuse + " ";
    cmd += "timeout -s TERM 300 '" ORMIK_BIN "'";
    if (!mode.empty()) cmd += " '" + mode + "'";
    cmd += " >'" + log.string() + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  std::string config() {
    std::ifstream in(root / "home" / ".ormik" / "ormik.conf");
    std::stringstream text;
    text << in.rdbuf();
    return "\n" + text.str();
  }

  std::string display;
  fs::path root;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A scratch target the driver cannot complete ends the program, and the
// start counts as failed: the next start takes the conservative settings
// and completes. The scratch targets are made a few frames after what the
// intros need has loaded; a normal start runs frames past that however
// fast it loads (a data build may end first).
TEST_F(FramebufferStartTest, ARefusedScratchTargetMakesTheNextStartConservative) {
  std::string out;
  EXPECT_EQ(run("", "alpha", &out), 1) << out;
  EXPECT_TRUE(has(out, "Failed to allocate scratch1 framebuffer.\nCould not initialize framebuffers, not continuing.\n"))
      << out;
  EXPECT_TRUE(has(config(), "\ndebug.startup-paranoia true\n")) << config();

  EXPECT_EQ(run("build-data", "", &out), 0) << out;
  EXPECT_TRUE(has(out, "Failed to start cleanly last time, so trying some conservative settings.\n")) << out;
  EXPECT_TRUE(has(out, "Using 0 samples for antialiasing")) << out;
  EXPECT_TRUE(has(out, "Data built.\n")) << out;
  for (const char* line : {"\ndebug.startup-paranoia false\n", "\nwindow.width 1280\n", "\nwindow.aa-samples 0\n"})
    EXPECT_TRUE(has(config(), line)) << line << " in:" << config();
}

// A refused multisampled output is not a failed start: the program goes on
// without antialiasing and the settings stay.
TEST_F(FramebufferStartTest, ARefusedOutputRunsWithoutAntialiasing) {
  std::string out;
  EXPECT_EQ(run("build-data", "opaque", &out), 0) << out;
  EXPECT_TRUE(has(out, "Failed to allocate output framebuffer; drawing without antialiasing.\n")) << out;
  EXPECT_FALSE(has(out, "Could not initialize framebuffers")) << out;
  EXPECT_TRUE(has(out, "Data built.\n")) << out;
  for (const char* line : {"\ndebug.startup-paranoia false\n", "\nwindow.width 1000\n", "\nwindow.aa-samples 8\n"})
    EXPECT_TRUE(has(config(), line)) << line << " in:" << config();
}

}  // namespace

}  // namespace main_framebuffer_start_test

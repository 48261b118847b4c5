// A team save that still fails when play is left stays pending in the menu;
// once it can be written, a window close or an end signal writes it as the
// program ends. The real program on the shipped data, driven by keys: a team
// is created while a file stands where the teams folder goes (so each save
// of it fails), its play is left back to the menu, then the file is taken
// away and the program ended.
#include "main/handled_keys.h"

namespace main_pending_save_test {

namespace {

using namespace program_child;

constexpr std::chrono::milliseconds EndLimit(30000);

// The program's data: the shipped data but for the recorded paths and the
// tools' sources, built once for the suite.
class PendingSaveAtEnd : public ProgramTest {
 protected:
  static void SetUpTestSuite() {
    const fs::path data = start_suite();
    fs::create_directories(suite / "raw");
    for (const auto& e : fs::directory_iterator(data)) {
      const std::string name = e.path().filename().string();
      if (name == "paths" || name == "pathfinder" || name == "sounds") continue;
      if (e.is_directory())
        copy_tree(e.path(), suite / "raw" / name);
      else
        fs::copy_file(e.path(), suite / "raw" / name);
    }
  }

  void TearDown() override { stop(game); }

  std::string log() const { return read_file(at / "game.log"); }
  fs::path trace() const { return at / "trace.txt"; }
  bool traced(const std::string& what) const {
    return read_file(trace()).find(what) != std::string::npos;
  }
  bool wait_traced(const std::string& what) {
    return wait_until([&] { return traced(what); }, ShowLimit);
  }

  fs::path teams() const { return at / "home" / ".ormik" / "teams"; }

  // Starts the program with the teams folder blocked, creates a team from
  // the menu and leaves its play back to the menu, where the team's save
  // still fails.
  void play_a_team_whose_save_fails() {
    ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
    Child c = child(at, "");
    { std::ofstream(teams()) << "not a folder"; }
    game = spawn(c);
    ASSERT_TRUE(wait_traced(" main first frame Intro\n")) << log();
    x.tap(XK_space);
    ASSERT_TRUE(wait_traced(" main first frame IntroOrmik\n")) << log();
    x.tap(XK_space);
    ASSERT_TRUE(wait_traced(" main team menu settled\n")) << log();
    // A new team: four one-letter names, each field closed with the select
    // key, then confirmed, which plays the team. Each key waits until the
    // one before it was handled: a field's change drops letters typed ahead.
    for (KeySym k : {XK_Return, XK_a, XK_Return, XK_b, XK_Return, XK_c, XK_Return, XK_d, XK_Return})
      ASSERT_NE(press(x, trace(), k), "") << "key not handled\n" << log();
    x.tap(XK_Return);
    ASSERT_TRUE(wait_traced(" main first frame Play\n")) << log();
    // The team's opening scene, the tutorial offer, the lab: each left with
    // the quit key, one press at a time, until play quits on one. None is
    // pressed in the menu, where it would ask to quit.
    std::string key;
    const auto end = Clock::now() + ShowLimit;
    while (key != "Escape Play quits" && Clock::now() < end) {
      key = press(x, trace(), XK_Escape);
      ASSERT_NE(key, "") << "key not handled\n" << log();
    }
    ASSERT_EQ(key, "Escape Play quits") << log();
    ASSERT_TRUE(wait_until([&] { return x.mostly_white(); }, ShowLimit)) << "not back in the menu\n" << log();
    ASSERT_FALSE(fs::is_directory(teams())) << log();
    ASSERT_NE(log().find("Error saving team."), std::string::npos) << log();
  }

  fs::path at;  // the folder of the program under test
  pid_t game = -1;
};

TEST_F(PendingSaveAtEnd, TheEndWritesASaveThatFailedUntilThen) {
  const struct {
    const char* name;
    bool signal;  // else a window close
  } cases[] = {
      {"an end signal", true},
      {"a window close", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    at = root / c.name;
    play_a_team_whose_save_fails();
    if (HasFatalFailure()) return;
    fs::remove(teams());
    ASSERT_TRUE(c.signal ? kill(game, SIGTERM) == 0 : x.close_windows());
    const int status = wait_for(game, EndLimit);
    ASSERT_NE(status, -1) << "still running\n" << log();
    game = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << log();
    const fs::path info = teams() / "a-c-b-d" / "info";
    EXPECT_TRUE(fs::is_regular_file(info)) << log();
    EXPECT_EQ(read_file(info).substr(0, 4), "Tem1");
    EXPECT_FALSE(has_sanitizer_report(log())) << log();
  }
}

}  // namespace

}  // namespace main_pending_save_test

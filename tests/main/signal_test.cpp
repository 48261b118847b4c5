// Ends the real program from outside while it shows a screen or saves: a
// SIGTERM, SIGINT or SIGHUP must end it on the first delivery, with the
// orderly shutdown of a quit from the menu (status 0, a save under way
// finished, configuration saved, no "Data built."); a data tool so ended
// fails; SIGINT and SIGHUP that the parent ignored stay ignored; output into
// a pipe closed early ends nothing; and the end of its X server must be
// reported and end it with status 1 after its threads stopped.
#include "main/handled_keys.h"
#include "main/held_read.h"

namespace main_signal_test {

namespace {

using namespace program_child;

// Time from the signal to the end of the process: about a second on an idle
// machine; the bound only catches a program that does not end. That the
// signal ends the screen it came in, and no later one starts, is read from
// the program's trace.
constexpr std::chrono::milliseconds EndLimit(30000);

// Milliseconds on the clock the program's trace stamps its lines with.
double trace_ms(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// The first frames of screens drawn after the end was taken, or after `since`
// when it was not taken in a frame (the start-up ended before any screen).
// A first frame that was under way at `since` is traced before the end.
std::vector<std::string> screens_after_end(const std::string& trace, double since) {
  std::vector<std::string> lines, after;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  size_t end = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(" main end taken") != std::string::npos) end = i;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(" main first frame ") == std::string::npos) continue;
    const bool late = end < lines.size() ? i > end : std::stod(lines[i]) > since;
    if (late) after.push_back(lines[i]);
  }
  return after;
}

class ProcessEndTest : public ProgramTest {
 protected:
  void TearDown() override { stop(game); }

  // Runs the program on data (built or raw) in this case's folder.
  // False when the caches could not be built.
  bool launch(const std::string& mode, bool use_built = true) {
    if (use_built && !build_caches()) return false;
    at = root;
    game = spawn(child(at, mode, use_built));
    return true;
  }

  // Sends sig, then runs after_signal, and expects the orderly end of a
  // quit: the status (0 unless a data build was cut short), no screen
  // started after the end was taken, the configuration saved after a clean
  // start.
  void expect_orderly_end(int sig, const std::function<void()>& after_signal = nullptr,
                          int expected_status = 0) {
    const auto start = Clock::now();
    kill(game, sig);
    if (after_signal) after_signal();
    const int status = wait_for(game, EndLimit);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    const std::string out = log();
    ASSERT_NE(status, -1) << "still running " << EndLimit.count() << " ms after the signal\n" << out;
    game = -1;
    std::cout << "ended " << took.count() << " ms after the signal\n";
    const std::string steps = read_file(trace());
    EXPECT_NE(steps.find(" main main\n"), std::string::npos) << "no trace\n" << steps;
    EXPECT_EQ(screens_after_end(steps, trace_ms(start)), std::vector<std::string>()) << steps;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected_status)
        << "status " << status << "\n" << out;
    EXPECT_FALSE(has_sanitizer_report(out)) << out;
    EXPECT_NE(config().find("debug.startup-paranoia false\n"), std::string::npos) << config();
  }

  std::string log() { return read_file(at / "game.log"); }
  bool wait_traced(const std::string& what) {
    return wait_until([&] { return read_file(trace()).find(what) != std::string::npos; },
                      ShowLimit);
  }
  bool to_the_menu() {
    bool ended = false;
    int status = 0;
    const bool menu = press_to_the_menu(game, trace(), ended, status);
    if (ended) game = -1;
    return menu;
  }
  // The saved settings; empty where no file stands (never waiting on a FIFO).
  std::string config() {
    const fs::path p = at / "home" / ".ormik" / "ormik.conf";
    return fs::is_regular_file(p) ? read_file(p) : "";
  }
  fs::path trace() const { return at / "trace.txt"; }

  fs::path at;  // the folder of the program under test
  pid_t game = -1;
};

// The screens that used to take the signal for a window close that ends
// only themselves, or not at all.
TEST_F(ProcessEndTest, SignalEndsTheWaitingFadeOfTheIntroMode) {
  ASSERT_TRUE(launch("intro")) << read_file(suite / "build.log");
  ASSERT_TRUE(wait_until([&] { return x.mostly_white(); }, ShowLimit)) << log();
  ASSERT_TRUE(wait_traced(" main first frame Fade\n")) << read_file(trace());
  expect_orderly_end(SIGTERM);
}

TEST_F(ProcessEndTest, SignalEndsTheMakersIntro) {
  ASSERT_TRUE(launch("")) << read_file(suite / "build.log");
  ASSERT_TRUE(wait_until([&] { return x.mostly_white(); }, ShowLimit)) << log();
  expect_orderly_end(SIGINT);
}

TEST_F(ProcessEndTest, SignalEndsTheMenuOfTeams) {
  ASSERT_TRUE(launch("")) << read_file(suite / "build.log");
  ASSERT_TRUE(to_the_menu()) << read_file(trace());
  expect_orderly_end(SIGTERM);
}

TEST_F(ProcessEndTest, SignalEndsTheEditor) {
  ASSERT_TRUE(launch("edit")) << read_file(suite / "build.log");
  ASSERT_TRUE(wait_until([&] { return x.compass(); }, ShowLimit)) << log();
  expect_orderly_end(SIGTERM);
}

// A data tool that a signal ends while the data loads fails and says what
// it did not do: its work may be half done (a build's caches half built), or
// not done at all. The program is held in the open of a font's source (see
// HeldRead) until it said so; the source then reads empty.
TEST_F(ProcessEndTest, SignalFailsEveryDataTool) {
  const struct {
    const char* mode;
    const char* says;
  } cases[] = {
      {"build-data", "Data not built: interrupted.\n"},
      {"trim-paths", "Paths not trimmed: interrupted.\n"},
      {"check-claims", "Claims not checked: interrupted.\n"},
      {"update-claims", "Claims not updated: interrupted.\n"},
      {"update-user-claims", "User claims not updated: interrupted.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    at = root / c.mode;
    Child program = child(at, c.mode, false);
    program.env.push_back("ORMIK_TEST_BLOCKING_OPEN=./e_fonts/control.svg");
    HeldRead source;
    ASSERT_TRUE(source.take(at / "game" / "e_fonts" / "control.svg"));
    game = spawn(program);
    ASSERT_TRUE(wait_until(
        [&] {
          return source.waited_on() &&
                 read_file(trace()).find(" main first frame LoadScreen") != std::string::npos;
        },
        ShowLimit))
        << log();
    expect_orderly_end(
        SIGTERM,
        [&] {
          // The program stops its loader, which first reads the source.
          wait_until([&] { return log().find(c.says) != std::string::npos; },
                     std::chrono::seconds(30));
          source.let_go();
        },
        1);
    EXPECT_NE(log().find(c.says), std::string::npos) << log();
    EXPECT_EQ(log().find("Data built."), std::string::npos) << log();
    stop(game);
  }
}

// A data build ended in its first black frame (the program signals itself
// there) fails: no load ran.
TEST_F(ProcessEndTest, SignalInTheBlackFramesFailsBuildData) {
  at = root;
  Child program = child(at, "build-data", false);
  program.env.push_back("LD_PRELOAD=" TERM_AT_FIRST_SWAP);
  game = spawn(program);
  const int status = wait_for(game, EndLimit + ShowLimit);
  const std::string out = log();
  ASSERT_NE(status, -1) << "still running\n" << out;
  game = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << out;
  EXPECT_NE(out.find("Data not built: interrupted.\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Data built."), std::string::npos) << out;
  const std::string steps = read_file(trace());
  EXPECT_NE(steps.find(" main black frame\n"), std::string::npos) << steps;
  EXPECT_EQ(steps.find(" main first frame "), std::string::npos) << steps;
  EXPECT_NE(config().find("debug.startup-paranoia false\n"), std::string::npos) << config();
}

// With its output into a pipe that nobody reads any more (a pager quit, a
// `| head`), the program goes on: it reaches the menu of teams, and a
// signal ends it in order.
TEST_F(ProcessEndTest, OutputIntoAClosedPipeEndsNothing) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  at = root;
  Child program = child(at, "");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // closed before the program writes its first line
  program.out_fd = fds[1];
  game = spawn(program);
  close(fds[1]);
  int status = 0;
  bool ended = false;
  const bool menu = press_to_the_menu(game, trace(), ended, status);
  if (ended) game = -1;
  ASSERT_FALSE(ended) << "ended, status " << status;
  ASSERT_TRUE(menu) << read_file(trace());
  expect_orderly_end(SIGTERM);
}

// Started with standard input, output and error closed, the program writes
// no line into what it opens (the lock file, the display's connection): a
// start reaches the menu of teams and ends on one SIGTERM, the player's
// settings as they were; a data build builds and ends with status 0. With
// only its input closed, its output and error still reach the log.
TEST_F(ProcessEndTest, ClosedStandardDescriptors) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  const struct {
    const char* name;
    const char* mode;
    const char* closed;  // the shell's redirections
    const char* says;    // a line the log holds; none when output and error are closed
  } cases[] = {
      {"start", "", "<&- >&- 2>&-", nullptr},
      {"build_data", "build-data", "<&- >&- 2>&-", nullptr},
      {"build_data_input_closed", "build-data", "<&-", "Data built.\n"},
  };
  const std::string settings = "window.width 1000\nwindow.aa-samples 2\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    at = root / c.name;
    const bool build = c.mode == std::string("build-data");
    Child program = child(at, c.mode, !build);
    { std::ofstream(at / "home" / ".ormik" / "ormik.conf") << settings; }
    program.argv.insert(program.argv.begin(),
                        {"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.closed});
    game = spawn(program);
    if (build) {
      const int status = wait_for(game, ShowLimit);
      ASSERT_NE(status, -1) << "still running\n" << read_file(trace());
      game = -1;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      EXPECT_TRUE(fs::is_regular_file(at / "game" / "fonts" / "control"));
    } else {
      ASSERT_TRUE(to_the_menu()) << read_file(trace());
      expect_orderly_end(SIGTERM);
    }
    if (c.says) {
      EXPECT_NE(log().find(c.says), std::string::npos) << log();
    }
    for (const char* kept : {"window.width 1000\n", "window.aa-samples 2\n",
                             "debug.startup-paranoia false\n"})
      EXPECT_NE(config().find(kept), std::string::npos) << config();
    stop(game);
  }
}

// A signal while the program saves (its settings, held open early in its
// start-up): the save finishes whole and the program ends in order before it
// opens a window; a data tool so ended fails. A SIGINT or SIGHUP that the
// parent ignored (a script's background job) stays ignored: the program
// goes on to its first screen, where a SIGTERM still ends it. A SIGTERM is
// taken even when ignored.
TEST_F(ProcessEndTest, SignalDuringASave) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  const struct {
    const char* name;
    const char* mode;
    int sig;
    bool ignored;  // the child starts with sig ignored
    bool ends;     // sig ends it
    int status;
  } cases[] = {
      {"term", "intro", SIGTERM, false, true, 0},
      {"int", "intro", SIGINT, false, true, 0},
      {"hup", "intro", SIGHUP, false, true, 0},
      {"term_ignored", "intro", SIGTERM, true, true, 0},
      {"build_data", "build-data", SIGTERM, false, true, 1},
      {"check_claims", "check-claims", SIGTERM, false, true, 1},
      {"int_ignored", "intro", SIGINT, true, false, 0},
      {"hup_ignored", "intro", SIGHUP, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    at = root / c.name;
    Child program = child(at, c.mode);
    if (c.ignored) program.ignored = {c.sig};
    HeldSave held;
    game = spawn_held(at, program, held);
    std::string saved;
    if (c.ends) {
      expect_orderly_end(
          c.sig,
          [&] {
            wait_took(game, c.sig);
            saved = held.release();
          },
          c.status);
      EXPECT_EQ(log().find("OpenGL info:"), std::string::npos) << log();
      EXPECT_EQ(log().find("Data not built: interrupted.\n") != std::string::npos,
                c.mode == std::string("build-data"))
          << log();
      EXPECT_EQ(log().find("Claims not checked: interrupted.\n") != std::string::npos,
                c.mode == std::string("check-claims"))
          << log();
    } else {
      kill(game, c.sig);
      wait_took(game, c.sig);
      saved = held.release();
      int status = 0;
      bool ended = false;
      const bool shown = wait_until(
          [&] {
            ended = waitpid(game, &status, WNOHANG) == game;
            return ended || read_file(trace()).find(" main first frame ") != std::string::npos;
          },
          ShowLimit);
      if (ended) game = -1;
      if (!shown || ended) {
        ADD_FAILURE() << (ended ? "ended by the ignored signal, status " : "no screen, status ")
                      << status << "\n" << log();
        stop(game);
        continue;
      }
      expect_orderly_end(SIGTERM);
    }
    // The settings as the held save wrote them, whole: the same as saved at
    // the end, but for the marker of a start under way.
    std::string whole = saved;
    const std::string marker = "debug.startup-paranoia true\n";
    const size_t m = whole.find(marker);
    ASSERT_NE(m, std::string::npos) << saved;
    whole.replace(m, marker.size(), "debug.startup-paranoia false\n");
    EXPECT_EQ(whole, config());
    stop(game);
  }
}

// A signal in the start-up's first steps, here while the X server holds the
// program in its graphics set-up, ends it once that step is done: no later
// step runs.
TEST_F(ProcessEndTest, SignalEndsTheStartUp) {
  XGrabServer(x.dpy);
  XSync(x.dpy, False);
  ASSERT_TRUE(launch("", false));
  ASSERT_TRUE(wait_until([&] { return read_file(trace()).find(" main main\n") != std::string::npos; },
                         ShowLimit))
      << log();
  expect_orderly_end(SIGTERM, [&] {
    XUngrabServer(x.dpy);
    XSync(x.dpy, False);
  });
  const std::string steps = read_file(trace());
  EXPECT_EQ(steps.find(" main framebuffers "), std::string::npos) << steps;
  EXPECT_EQ(steps.find(" main black frames "), std::string::npos) << steps;
}

// The display goes away while the data builds: reported, status 1, and no
// thread left to use what the end of the process frees.
TEST_F(ProcessEndTest, LostDisplayIsReportedAndEndsInOrder) {
  ASSERT_TRUE(launch("build-data", false)) << read_file(suite / "build.log");
  ASSERT_TRUE(wait_until([&] { return log().find("OpenGL info:") != std::string::npos; },
                         ShowLimit))
      << log();
  ASSERT_EQ(log().find("Data built."), std::string::npos) << "the build ended before the display";
  x.end();
  const int status = wait_for(game, std::chrono::seconds(20));
  const std::string out = log();
  ASSERT_NE(status, -1) << out;
  game = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << out;
  EXPECT_NE(out.find("Lost the connection to the display, not continuing.\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Data built."), std::string::npos) << out;
  EXPECT_FALSE(has_sanitizer_report(out)) << out;
}

}  // namespace

}  // namespace main_signal_test

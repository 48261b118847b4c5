// Ends the real program from outside while it shows a screen: a SIGTERM or
// SIGINT must end it on the first delivery, with the orderly shutdown of a
// quit from the menu (status 0, configuration saved, no "Data built."), and
// the end of its X server must be reported and end it with status 1 after
// its threads stopped. Each case runs on an X server of its own, so that the
// server can be ended and no other test's window takes its keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_data.h"

// After gtest: Xlib defines macros (None, Bool, Status) that gtest uses as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace main_signal_test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ScreenW = 1280, ScreenH = 720;

// Starts argv in dir with env added, output to log. ignore_int: SIGINT is
// ignored in the child, as for a background job of a script.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& dir,
            const std::vector<std::string>& env, const fs::path& log, int keep_fd = -1,
            bool ignore_int = false) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  signal(SIGINT, ignore_int ? SIG_IGN : SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keep_fd) close(fd);
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Waits up to `limit` for pid to end: its status as waitpid gives it, or -1
// when it is still running.
int wait_for(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// An X server of our own; it names its display on the pipe when ready.
struct XServer {
  pid_t pid = -1;
  std::string display;
  Display* dpy = nullptr;

  bool start(const fs::path& log) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                 std::to_string(ScreenW) + "x" + std::to_string(ScreenH) + "x24", "-nolisten",
                 "tcp", "-nolisten", "unix"},
                "", {}, log, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    display = ":" + number;
    dpy = XOpenDisplay(display.c_str());
    return dpy != nullptr;
  }
  // Ends the server under the program; our own connection goes first.
  void end() {
    if (dpy) XCloseDisplay(dpy);
    dpy = nullptr;
    if (pid > 0) kill(pid, SIGTERM);
    if (pid > 0 && wait_for(pid, std::chrono::seconds(10)) == -1) stop(pid);
    pid = -1;
  }
  ~XServer() { end(); }

  // Share of the pixels from (x0, y0) to the screen's far corner that pass
  // the test.
  double share(const std::function<bool(unsigned r, unsigned g, unsigned b)>& is, int x0 = 0,
               int y0 = 0) {
    XImage* x = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, ScreenW, ScreenH, AllPlanes, ZPixmap);
    if (!x) return 0.0;
    size_t n = 0, hits = 0;
    for (int y = y0; y < ScreenH; y += 4)
      for (int xx = x0; xx < ScreenW; xx += 4) {
        const unsigned long p = XGetPixel(x, xx, y);
        ++n;
        if (is((p >> 16) & 255, (p >> 8) & 255, p & 255)) ++hits;
      }
    XDestroyImage(x);
    return double(hits) / double(n);
  }
  bool mostly_white() {
    return share([](unsigned r, unsigned g, unsigned b) { return r > 230 && g > 230 && b > 230; }) > 0.8;
  }
  // The editor's compass, red, in the bottom right corner.
  bool compass() {
    return share([](unsigned r, unsigned g, unsigned b) { return r > 200 && g < 140 && b < 140; },
                 ScreenW * 9 / 10, ScreenH * 8 / 10) > 0.005;
  }
  void tap(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XSync(dpy, False);
  }
};

// Polls until cond holds or the time is up.
bool wait_until(const std::function<bool()>& cond, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Copies a tree keeping each file's modification time, so that caches stay
// newer than what they were built from.
void copy_tree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    const fs::path dest = to / fs::relative(e.path(), from);
    if (e.is_directory()) {
      fs::create_directories(dest);
    } else if (e.is_regular_file()) {
      fs::copy_file(e.path(), dest, fs::copy_options::overwrite_existing);
      fs::last_write_time(dest, fs::last_write_time(e.path()));
    }
  }
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool has_sanitizer_report(const std::string& out) {
  for (const char* mark : {"AddressSanitizer", "ThreadSanitizer", "LeakSanitizer", "runtime error:"})
    if (out.find(mark) != std::string::npos) return true;
  return false;
}

// Time from the signal to the end of the process: about a second on an idle
// machine; the bound only catches a program that does not end. That the
// signal ends the screen it came in, and no later one starts, is read from
// the program's trace.
constexpr std::chrono::milliseconds EndLimit(30000);

// Time for the program to show what a case waits for; it only catches a
// program that never shows it (a loaded machine under the thread sanitizer
// takes minutes).
constexpr std::chrono::seconds ShowLimit(300);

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

class ProcessEndTest : public ::testing::Test {
 protected:
  // The smallest game data the program starts with: the mesh fonts, the gem
  // looks and the textures.
  static void SetUpTestSuite() {
    suite = fs::temp_directory_path() / ("ormik-end-" + std::to_string(getpid()));
    fs::remove_all(suite);
    const fs::path data = fs::path(ORMIK_TEST_DATA) / ".." / ".." / "data";
    for (const char* item : {"e_fonts", "gems", "textures"})
      copy_tree(data / item, suite / "raw" / item);
  }
  static void TearDownTestSuite() { fs::remove_all(suite); }

  // The same data with its caches built once, so that the screens come
  // quickly.
  static bool build_caches() {
    static const bool built = build_caches_once();
    return built;
  }
  static bool build_caches_once() {
    copy_tree(suite / "raw", suite / "built");
    fs::create_directories(suite / "home");
    XServer x;
    if (!x.start(suite / "xvfb.log")) return false;
    const pid_t pid = spawn({ORMIK_BIN, "build-data"}, suite / "built",
                            {"DISPLAY=" + x.display, "HOME=" + (suite / "home").string(),
                             "SDL_AUDIODRIVER=dummy"},
                            suite / "build.log");
    return wait_for(pid, std::chrono::seconds(300)) == 0 &&
           read_file(suite / "build.log").find("Data built.") != std::string::npos;
  }

  void SetUp() override {
    root = suite / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(root / "home");
    ASSERT_TRUE(x.start(root / "xvfb.log")) << "Xvfb did not start";
  }
  void TearDown() override { stop(game); }

  // Runs the program on data (built or raw) in this case's folder.
  // False when the caches could not be built.
  bool launch(const std::string& mode, bool use_built = true, bool ignore_int = false) {
    if (use_built && !build_caches()) return false;
    copy_tree(suite / (use_built ? "built" : "raw"), root / "game");
    std::vector<std::string> argv{ORMIK_BIN};
    if (!mode.empty()) argv.push_back(mode);
    std::vector<std::string> env{"DISPLAY=" + x.display, "HOME=" + (root / "home").string(),
                                 "SDL_AUDIODRIVER=dummy", "ORMIK_TRACE=" + trace().string()};
    game = spawn(argv, root / "game", env, root / "game.log", -1, ignore_int);
    return true;
  }

  // Sends sig, then runs after_signal, and expects the orderly end of a
  // quit: status 0, no screen started after the end was taken, the
  // configuration saved after a clean start.
  void expect_orderly_end(int sig, const std::function<void()>& after_signal = nullptr) {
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
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << out;
    EXPECT_FALSE(has_sanitizer_report(out)) << out;
    const std::string config = read_file(root / "home" / ".ormik" / "ormik.conf");
    EXPECT_NE(config.find("debug.startup-paranoia false\n"), std::string::npos) << config;
  }

  std::string log() { return read_file(root / "game.log"); }
  fs::path trace() const { return root / "trace.txt"; }

  static inline fs::path suite;
  fs::path root;
  XServer x;
  pid_t game = -1;
};

// The screens that used to take the signal for a window close that ends
// only themselves, or not at all.
TEST_F(ProcessEndTest, SignalEndsTheWaitingFadeOfTheIntroMode) {
  ASSERT_TRUE(launch("intro")) << read_file(suite / "build.log");
  ASSERT_TRUE(wait_until([&] { return x.mostly_white(); }, ShowLimit)) << log();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  expect_orderly_end(SIGTERM);
}

TEST_F(ProcessEndTest, SignalEndsTheMakersIntro) {
  ASSERT_TRUE(launch("")) << read_file(suite / "build.log");
  ASSERT_TRUE(wait_until([&] { return x.mostly_white(); }, ShowLimit)) << log();
  expect_orderly_end(SIGINT);
}

TEST_F(ProcessEndTest, SignalEndsTheMenuOfTeams) {
  ASSERT_TRUE(launch("")) << read_file(suite / "build.log");
  ASSERT_TRUE(wait_until([&] { return x.mostly_white(); }, ShowLimit)) << log();
  // Each intro ends on a key; the menu follows once phase 4 is loaded.
  x.tap(XK_space);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  x.tap(XK_space);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  expect_orderly_end(SIGTERM);
}

TEST_F(ProcessEndTest, SignalEndsTheEditor) {
  ASSERT_TRUE(launch("edit")) << read_file(suite / "build.log");
  ASSERT_TRUE(wait_until([&] { return x.compass(); }, ShowLimit)) << log();
  expect_orderly_end(SIGTERM);
}

// A SIGINT ends the data build even when the caller started it ignoring
// SIGINT (a background job of a script), and the build reports nothing.
TEST_F(ProcessEndTest, SignalEndsBuildData) {
  ASSERT_TRUE(launch("build-data", false, true)) << read_file(suite / "build.log");
  ASSERT_TRUE(wait_until([&] { return log().find("OpenGL info:") != std::string::npos; },
                         ShowLimit))
      << log();
  // Graphics are up and the build has not begun: on an idle machine the
  // small data builds in about a second, so the signal goes at once.
  ASSERT_EQ(log().find("Data built."), std::string::npos) << "the build ended before the signal";
  expect_orderly_end(SIGINT);
  EXPECT_EQ(log().find("Data built."), std::string::npos) << log();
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

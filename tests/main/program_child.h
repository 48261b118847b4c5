#pragma once
// The real program as a child process, on an X server of the test's own
// (so that the server can be ended and no other test's window takes its
// keys), from a HOME and a copy of the smallest game data of each case's own.
// A case may hold the program in a save (see HeldSave) to act while a save
// is under way. The program reports where it waits (report_waits.c), so that
// a case acts once it does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_data.h"

// After gtest: Xlib defines macros (None, Bool, Status) that gtest uses as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace program_child {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ScreenW = 1280, ScreenH = 720;

// Time for the program to show what a case waits for; it only catches a
// program that never shows it (a loaded machine under the thread sanitizer
// takes minutes).
constexpr std::chrono::seconds ShowLimit(300);

struct Child {
  std::vector<std::string> argv;
  fs::path dir;                  // working directory (the game folder); empty: this one
  std::vector<std::string> env;  // added to this process's environment
  fs::path log;                  // standard output and error
  int out_fd = -1;               // when set, standard output and error go here, not to log
  int keep_fd = -1;              // a descriptor the child keeps
  std::vector<int> ignored;      // signals the child starts with ignored
  // When set, the program's first save is held there (see HeldSave).
  fs::path hold_first_save_in;
  // When set, the program reports where it waits to this path with "." and
  // its process id added (see reports_of).
  fs::path report;
};

// Each reporting program's report file, by process id.
inline std::map<pid_t, fs::path>& report_files() {
  static std::map<pid_t, fs::path> files;
  return files;
}

// The name the program's first save (its settings) writes before it
// renames: hidden, with the process id and the process's save count.
inline fs::path first_save_temp(const fs::path& user_dir, pid_t pid) {
  return user_dir / (".ormik.conf." + std::to_string(pid) + "-0.tmp");
}

// Starts the child in a process group of its own. INT, HUP, TERM and PIPE
// start as the case says, whatever this process inherited.
inline pid_t spawn(const Child& c) {
  const auto report_file = [&](pid_t pid) { return c.report.string() + "." + std::to_string(pid); };
  const pid_t pid = fork();
  if (pid > 0 && !c.report.empty()) report_files()[pid] = report_file(pid);
  if (pid != 0) return pid;
  setpgid(0, 0);
  for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGPIPE}) signal(sig, SIG_DFL);
  for (int sig : c.ignored) signal(sig, SIG_IGN);
  if (!c.dir.empty() && chdir(c.dir.c_str()) != 0) _exit(127);
  const int out = c.out_fd >= 0 ? c.out_fd : open(c.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != c.keep_fd) close(fd);
  for (const std::string& e : c.env) putenv(const_cast<char*>(e.c_str()));
  if (!c.report.empty()) {
    const char* before = getenv("LD_PRELOAD");
    const std::string preload =
        std::string(REPORT_WAITS) + (before && *before ? std::string(":") + before : "");
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("ORMIK_TEST_REPORT", report_file(getpid()).c_str(), 1);
  }
  // The program keeps this process's id through its own restart.
  if (!c.hold_first_save_in.empty())
    setenv("ORMIK_TEST_HOLD_SAVE",
           first_save_temp(c.hold_first_save_in, getpid()).filename().c_str(), 1);
  std::vector<char*> args;
  for (const std::string& a : c.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Waits up to `limit` for pid to end: its status as waitpid gives it, or -1
// when it is still running.
inline int wait_for(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

inline void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the program pid has reported so far, a line each.
inline std::vector<std::string> reports_of(pid_t pid) {
  std::vector<std::string> lines;
  const auto f = report_files().find(pid);
  if (f == report_files().end()) return lines;
  std::istringstream in(read_file(f->second));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The times on pid's own monotonic clock, in nanoseconds, at which it found
// a lock busy.
inline std::vector<long long> busy_times(pid_t pid) {
  std::vector<long long> times;
  for (const std::string& line : reports_of(pid))
    if (line.rfind("busy ", 0) == 0) times.push_back(std::stoll(line.substr(5)));
  return times;
}

// Whether pid has ended (it is not reaped).
inline bool has_ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

// Polls until cond holds or the time is up.
inline bool wait_until(const std::function<bool()>& cond, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// How many of pid's opens of FIFOs (fifo's file name only, when given)
// have started, and how many have returned.
inline std::pair<int, int> fifo_opens(pid_t pid, const fs::path& fifo = {}) {
  std::pair<int, int> n{0, 0};
  for (const std::string& line : reports_of(pid)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string what = line.substr(0, space);
    if (!fifo.empty() && fs::path(line.substr(space + 1)).filename() != fifo.filename()) continue;
    if (what == "open") ++n.first;
    if (what == "opened") ++n.second;
  }
  return n;
}

// Whether pid waits in the open of a FIFO that has no other end, or is
// about to: an open has started and not returned, and the same open is
// still unreturned a while later. One look alone may land between the start
// and the return of an open that does not wait (a non-blocking one).
inline bool waits_in_fifo(pid_t pid) {
  const auto first = fifo_opens(pid);
  if (first.first <= first.second) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return fifo_opens(pid) == first;
}

// After sending sig to a program held in a FIFO's open: until it has taken
// the signal (which ends the wait in the open for the handler; the open
// then starts again) and still waits there, or has ended.
inline void wait_took(pid_t pid, int sig) {
  const std::string status_file = "/proc/" + std::to_string(pid) + "/status";
  wait_until(
      [&] {
        const std::string status = read_file(status_file);
        if (status.empty() || status.find("\nState:\tZ") != std::string::npos) return true;
        const size_t at = status.find("\nShdPnd:\t");
        if (at == std::string::npos) return true;
        const unsigned long long pending = std::stoull(status.substr(at + 9), nullptr, 16);
        return (pending >> (sig - 1) & 1) == 0 && waits_in_fifo(pid);
      },
      ShowLimit);
}

// The program's first save (its settings, early in its start-up) held
// open: report_waits.c makes its temporary file a FIFO as the program
// creates it, so the program waits in the save's open until the test reads
// it, and then finishes the save (report_waits.c removes the FIFO in place
// of renaming it over the settings, which the program's next save then
// replaces).
struct HeldSave {
  fs::path fifo;
  pid_t pid = -1;

  // Until the program waits in the save.
  bool wait_in(pid_t program) const {
    return wait_until([&] { return waits_in_fifo(program); }, ShowLimit);
  }
  // Lets the save go on and returns what it wrote, whole once the program
  // closed it; empty when the program ended without opening it.
  std::string release() const {
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return "";
    std::string got;
    char buf[4096];
    const auto end = Clock::now() + ShowLimit;
    while (Clock::now() < end) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN) break;
      // No writer yet, or gone once the program's open has returned.
      if (n == 0 && (fifo_opens(pid, fifo).second > 0 || has_ended(pid))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(fd);
    return got;
  }
};

// An X server of our own; it names its display on the pipe when ready.
struct XServer {
  pid_t pid = -1;
  std::string display;
  Display* dpy = nullptr;

  bool start(const fs::path& log) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    Child server;
    server.argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(ScreenW) + "x" + std::to_string(ScreenH) + "x24",
                   "-nolisten", "tcp", "-nolisten", "unix"};
    server.log = log;
    server.keep_fd = fds[1];
    pid = spawn(server);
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
  // Asks every top-level window that takes it to close, as a window
  // manager's close button (or its Alt+F4) does; false when none takes it.
  bool close_windows() {
    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n)) return false;
    bool sent = false;
    for (unsigned i = 0; i < n; ++i) {
      Atom* list = nullptr;
      int count = 0;
      if (!XGetWMProtocols(dpy, kids[i], &list, &count)) continue;
      for (int j = 0; j < count; ++j) {
        if (list[j] != del) continue;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = kids[i];
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(del);
        e.xclient.data.l[1] = CurrentTime;
        sent = XSendEvent(dpy, kids[i], False, NoEventMask, &e) != 0 || sent;
      }
      XFree(list);
    }
    if (kids) XFree(kids);
    XSync(dpy, False);
    return sent;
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

// Copies a tree keeping each file's modification time, so that caches stay
// newer than what they were built from.
inline void copy_tree(const fs::path& from, const fs::path& to) {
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

inline bool has_sanitizer_report(const std::string& out) {
  for (const char* mark : {"AddressSanitizer", "ThreadSanitizer", "LeakSanitizer", "runtime error:"})
    if (out.find(mark) != std::string::npos) return true;
  return false;
}

// Each case in a folder of its own under the suite's, with an X server of
// its own. The smallest game data the program starts with (the mesh fonts,
// the gem looks and the textures) is copied once per suite, raw and with its
// caches built.
class ProgramTest : public ::testing::Test {
 protected:
  // The suite's folder, made anew for this process and suite; returns the
  // shipped data's folder to copy from.
  static fs::path start_suite() {
    suite = fs::temp_directory_path() / ("ormik-child-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_suite()->name());
    fs::remove_all(suite);
    caches = Caches::NotTried;
    return fs::path(ORMIK_TEST_DATA) / ".." / ".." / "data";
  }
  static void SetUpTestSuite() {
    const fs::path data = start_suite();
    for (const char* item : {"e_fonts", "gems", "textures"})
      copy_tree(data / item, suite / "raw" / item);
  }
  static void TearDownTestSuite() { fs::remove_all(suite); }

  // The caches built once, so that the screens come quickly.
  static bool build_caches() {
    if (caches == Caches::NotTried) caches = build_caches_once() ? Caches::Built : Caches::Failed;
    return caches == Caches::Built;
  }
  static bool build_caches_once() {
    copy_tree(suite / "raw", suite / "built");
    fs::create_directories(suite / "home");
    XServer x;
    if (!x.start(suite / "xvfb.log")) return false;
    Child build;
    build.argv = {ORMIK_BIN, "build-data"};
    build.dir = suite / "built";
    build.env = {"DISPLAY=" + x.display, "HOME=" + (suite / "home").string(),
                 "SDL_AUDIODRIVER=dummy"};
    build.log = suite / "build.log";
    const pid_t pid = spawn(build);
    return wait_for(pid, std::chrono::seconds(300)) == 0 &&
           read_file(suite / "build.log").find("Data built.") != std::string::npos;
  }

  void SetUp() override {
    root = suite / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(root);
    ASSERT_TRUE(x.start(root / "xvfb.log")) << "Xvfb did not start";
  }

  // A program in folder `at` of this case: its HOME is at/home, its game
  // folder at/game (a copy of the built or raw data, made unless there), its
  // output at/game.log and its trace at/trace.txt.
  Child child(const fs::path& at, const std::string& mode, bool use_built = true) {
    if (!fs::exists(at / "game")) copy_tree(suite / (use_built ? "built" : "raw"), at / "game");
    fs::create_directories(at / "home" / ".ormik");
    Child c;
    c.argv = {ORMIK_BIN};
    if (!mode.empty()) c.argv.push_back(mode);
    c.dir = at / "game";
    c.env = {"DISPLAY=" + x.display, "HOME=" + (at / "home").string(), "SDL_AUDIODRIVER=dummy",
             "ORMIK_TRACE=" + (at / "trace.txt").string()};
    c.log = at / "game.log";
    c.report = at / "waits";
    return c;
  }

  // Presses through the two intros (each ends on a key) to the menu of
  // teams, as the program's trace shows them; the menu follows once the
  // levels are loaded. Stops early once the program ended (ended and status
  // say so) or `stuck` holds. True once the menu was drawn.
  bool press_to_the_menu(pid_t game, const fs::path& trace, bool& ended, int& status,
                         const std::function<bool()>& stuck = [] { return false; }) {
    const auto reached = [&](const char* what) {
      wait_until(
          [&] {
            if (!ended) ended = waitpid(game, &status, WNOHANG) == game;
            return ended || stuck() || read_file(trace).find(what) != std::string::npos;
          },
          ShowLimit);
      return read_file(trace).find(what) != std::string::npos;
    };
    for (const char* intro : {" main first frame Intro\n", " main first frame IntroOrmik\n"})
      if (reached(intro)) x.tap(XK_space);
    return reached(" main first frame TeamMenu\n");
  }

  // Starts c, made by child(at, ...), held in its first save, and waits
  // until it is.
  pid_t spawn_held(const fs::path& at, Child c, HeldSave& held) {
    c.hold_first_save_in = at / "home" / ".ormik";
    const pid_t pid = spawn(c);
    held.fifo = first_save_temp(c.hold_first_save_in, pid);
    held.pid = pid;
    EXPECT_TRUE(held.wait_in(pid)) << "not held in its first save\n" << read_file(c.log);
    return pid;
  }

  enum class Caches { NotTried, Built, Failed };
  static inline Caches caches = Caches::NotTried;
  static inline fs::path suite;
  fs::path root;
  XServer x;
};

}  // namespace program_child

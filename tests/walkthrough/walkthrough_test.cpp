// Plays the first hour of the game as a new player would: the real program
// on its own X server, from a fresh HOME and a copy of the shipped data,
// driven by synthetic key presses. At every stage the screen is read back
// from the X server and checked the way a player looks at it: the texts it
// means to show are read by OCR (tesseract) and must match up to small slips,
// and the panels named must not be a single flat colour. The level caches
// are built once beforehand (WalkthroughData.Build, a ctest fixture) into a
// copy of the shipped data that each run copies again, so the first start
// does not spend minutes regenerating them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "helpers/ocr.h"
#include "util/Graphics/image/png.h"

// After gtest: Xlib defines macros (None, Bool, Status) that gtest uses as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ScreenW = 1280, ScreenH = 720;

// A rectangle of the screen in fractions of its width and height.
struct Area {
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  int scale = 1;  // OCR reads the area enlarged this many times
  // The colour of the text read: Dark and Light keep only pixels of that
  // kind (as black on white) so that text on a coloured ground reads alike;
  // Coloured keeps strongly coloured pixels (names in dialogue).
  enum Ink { Any, Dark, Light, Coloured } ink = Any;
  int pad = 0;  // white margin around the area as OCR reads it, in pixels
  bool bold = false;  // thickens the ink by a pixel (thin strokes of large type)
};

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // top-down rows, 0xAABBGGRR
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

using ocr::capture_output;
using ocr::reads_as;

pid_t spawn(const std::vector<std::string>& argv, const fs::path& dir,
            const std::vector<std::string>& env, const fs::path& log, int keep_fd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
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

void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// Copies a tree keeping each file's modification time, so that caches built
// in the source stay newer than what they were built from.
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

// An X server of our own, so that no other test's window takes the keys or
// covers the screen. It names its display on the pipe when it is ready.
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
  ~XServer() {
    if (dpy) XCloseDisplay(dpy);
    stop(pid);
  }
};

class Walkthrough;

// One stage of the walkthrough: what the player does, then what the screen
// must show once the game has reacted (polled until it does, or the time is
// up). `after` runs when the stage has passed (letting go of held keys).
struct Stage {
  const char* name;
  std::function<void(Walkthrough&)> act;
  std::vector<std::string> texts;  // read by OCR, each within the slips allowed
  std::vector<Area> panels;        // each must hold more than one colour
  std::vector<Area> ocr{};         // where the texts are read
  std::function<bool(Walkthrough&, std::string&)> check = nullptr;  // further condition
  std::function<void(Walkthrough&)> after = nullptr;
  // A sign drawn without text that the screen has come (seconds allowed for
  // it: loading and the first build of the data take long); the checks above
  // then have `settle` seconds to hold.
  std::function<bool(Walkthrough&, std::string&)> ready = nullptr;
  double timeout = 60;
  double settle = 30;
};

class Walkthrough : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("ormik-walkthrough-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home");
    fs::create_directories(root / "shots");
    // The shipped data with its caches built by the fixture.
    ASSERT_TRUE(fs::exists(fs::path(ORMIK_WALK_DATA) / "levels"))
        << "no built data in " << ORMIK_WALK_DATA << ": run WalkthroughData.Build first";
    copy_tree(ORMIK_WALK_DATA, root / "game");
    ASSERT_TRUE(server.start(root / "xvfb.log")) << "Xvfb did not start";
    display = server.display;
    dpy = server.dpy;
    int ev, err, major, minor;
    ASSERT_TRUE(XTestQueryExtension(dpy, &ev, &err, &major, &minor));
  }

  void TearDown() override {
    stop(game);
    if (!HasFailure() && !std::getenv("ORMIK_WALK_KEEP")) fs::remove_all(root);
  }

 public:
  void launch(const std::string& mode = "") {
    std::vector<std::string> argv{ORMIK_BIN};
    if (!mode.empty()) argv.push_back(mode);
    game = spawn(argv, root / "game",
                 {"DISPLAY=" + display, "HOME=" + (root / "home").string(),
                  "SDL_AUDIODRIVER=dummy"},
                 root / "game.log");
  }

  bool game_running() {
    if (game <= 0) return false;
    if (waitpid(game, nullptr, WNOHANG) == game) {
      game = -1;
      return false;
    }
    return true;
  }

  KeyCode code(const std::string& key) {
    const KeySym sym = XStringToKeysym(key.c_str());
    return XKeysymToKeycode(dpy, sym);
  }
  void down(const std::string& key) {
    XTestFakeKeyEvent(dpy, code(key), True, CurrentTime);
    XSync(dpy, False);
  }
  void up(const std::string& key) {
    XTestFakeKeyEvent(dpy, code(key), False, CurrentTime);
    XSync(dpy, False);
  }
  // A press the game sees as its own frame's event: held for a few frames.
  void tap(const std::string& key) {
    down(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    up(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
  }
  // Presses a key and waits until the area of the screen changes: the game
  // has taken the key before anything else is pressed.
  void tap_and_wait(const std::string& key, const Area& a) {
    image = grab();
    const Image before = image;
    tap(key);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      image = grab();
      if (differs(before, image, a)) return;
    }
  }
  // Holds the keys until the area of the screen changes (the game has acted
  // on them), then lets go: time runs only while a time key is held, so the
  // keys are held no longer than it takes to see them act.
  void hold_until_changes(const std::vector<std::string>& keys, const Area& a) {
    image = grab();
    const Image before = image;
    for (const std::string& k : keys) down(k);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
      image = grab();
      if (differs(before, image, a)) break;
    }
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) up(*k);
  }
  // Whether the area differs between two screenshots; for an area of light
  // ink only its light pixels count (a clock over a moving picture).
  static bool differs(const Image& x, const Image& y, const Area& a) {
    const int x0 = int(a.x0 * x.w), x1 = int(a.x1 * x.w);
    const int y0 = int(a.y0 * x.h), y1 = int(a.y1 * x.h);
    auto light = [](uint32_t p) {
      return std::min({p & 255, (p >> 8) & 255, (p >> 16) & 255}) > 235;
    };
    for (int yy = y0; yy < y1; ++yy)
      for (int xx = x0; xx < x1; ++xx) {
        const uint32_t p = x.at(xx, yy), q = y.at(xx, yy);
        if (a.ink == Area::Light ? light(p) != light(q) : p != q) return true;
      }
    return false;
  }
  void type(const std::string& text) {
    for (char ch : text) {
      const bool upper = std::isupper(static_cast<unsigned char>(ch));
      if (upper) down("Shift_L");
      tap(std::string(1, char(std::tolower(static_cast<unsigned char>(ch)))));
      if (upper) up("Shift_L");
    }
  }

  Image grab() {
    Image img;
    XImage* x = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, ScreenW, ScreenH, AllPlanes, ZPixmap);
    if (!x) return img;
    img.w = ScreenW;
    img.h = ScreenH;
    img.px.resize(size_t(ScreenW) * ScreenH);
    for (int y = 0; y < ScreenH; ++y)
      for (int x0 = 0; x0 < ScreenW; ++x0) {
        const unsigned long p = XGetPixel(x, x0, y);
        const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        img.px[size_t(y) * ScreenW + x0] = 0xff000000u | (b << 16) | (g << 8) | r;
      }
    XDestroyImage(x);
    return img;
  }

  // Saves the area of the image as a PNG, scaled up by `scale`.
  void save(const Image& img, const Area& a, const fs::path& file, int scale = 1) {
    const int x0 = int(a.x0 * img.w), x1 = int(a.x1 * img.w);
    const int y0 = int(a.y0 * img.h), y1 = int(a.y1 * img.h);
    const int iw = (x1 - x0) * scale, ih = (y1 - y0) * scale;
    const int w = iw + 2 * a.pad, h = ih + 2 * a.pad;
    std::vector<uint32_t> out(size_t(w) * h, 0xffffffffu);
    for (int y = 0; y < ih; ++y)
      for (int x = 0; x < iw; ++x) {
        uint32_t p = img.at(x0 + x / scale, y0 + y / scale);
        const int r = p & 255, g = (p >> 8) & 255, b = (p >> 16) & 255;
        const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
        if (a.ink == Area::Dark) p = hi < 80 ? 0xff000000u : 0xffffffffu;
        if (a.ink == Area::Light) p = lo > 235 ? 0xff000000u : 0xffffffffu;
        if (a.ink == Area::Coloured) p = hi - lo > 80 && lo < 200 ? 0xff000000u : 0xffffffffu;
        out[size_t(h - 1 - a.pad - y) * w + a.pad + x] = p;
      }
    if (a.bold) {
      const std::vector<uint32_t> ink = out;
      for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x)
          if (ink[size_t(y) * w + x] == 0xff000000u)
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) out[size_t(y + dy) * w + x + dx] = 0xff000000u;
    }
    save_png(file.string(), w, h, out.data());
  }

  // Ways tesseract reads an area: as a block of text, as columns, as
  // sparse text.
  static constexpr const char* Readings[] = {"6", "4", "11"};

  // What tesseract reads in the area the given way (all of them when none
  // is given).
  std::string read_text(const Image& img, const Area& a, const char* psm = nullptr) {
    const fs::path file = root / "ocr.png";
    save(img, a, file, a.scale);
    std::string text;
    for (const char* p : Readings)
      if (!psm || std::string(psm) == p)
        text += capture_output("OMP_THREAD_LIMIT=1 tesseract '" + file.string() + "' stdout --psm " +
                               p + " -l eng 2>/dev/null") +
                "\n";
    return text;
  }

  // At least `count` pixels in the area darker than `level` in every channel.
  bool shows(const Area& a, uint32_t level, size_t count, std::string& why) {
    const size_t n = count_pixels(a, [&](uint32_t p) {
      return (p & 255) < (level & 255) && ((p >> 8) & 255) < (level & 255) &&
             ((p >> 16) & 255) < (level & 255);
    });
    why = std::to_string(n) + " dark pixels, " + std::to_string(count) + " wanted";
    return n >= count;
  }
  // At least `count` strongly coloured pixels in the area in tones below
  // full brightness, and almost no black. (The maker's beams are pure hues
  // blended with white: one channel always at full.)
  bool saturated(const Area& a, size_t count, std::string& why) {
    const size_t n = count_pixels(a, [](uint32_t p) {
      const int r = p & 255, g = (p >> 8) & 255, b = (p >> 16) & 255;
      const int hi = std::max({r, g, b});
      return hi < 245 && hi - std::min({r, g, b}) > 80;
    });
    std::string dark;
    const bool black = shows(a, 0x202020, 200, dark);
    why = std::to_string(n) + " coloured pixels, " + std::to_string(count) + " wanted; " + dark;
    return n >= count && !black;
  }
  // The first area is clearly lighter on average than the second.
  bool brighter(const Area& a, const Area& b, std::string& why) {
    auto mean = [&](const Area& r) {
      double sum = 0;
      size_t n = 0;
      count_pixels(r, [&](uint32_t p) {
        sum += (p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255);
        ++n;
        return false;
      });
      return n ? sum / (3.0 * double(n)) : 0.0;
    };
    const double la = mean(a), lb = mean(b);
    why = "brightness " + std::to_string(int(la)) + " against " + std::to_string(int(lb));
    return la > lb + 20;
  }
  // Most of the screen is white, as in the intros.
  bool on_white(std::string& why) {
    const size_t n = count_pixels(Area{}, [](uint32_t p) { return (p & 0xf0f0f0u) == 0xf0f0f0u; });
    why = std::to_string(n) + " white pixels";
    return n > size_t(image.w) * image.h / 2;
  }
  // More than half of the area's pixels near white.
  bool mostly_white(const Area& a) {
    size_t all = 0;
    const size_t n = count_pixels(a, [&all](uint32_t p) {
      ++all;
      return (p & 255) > 245 && ((p >> 8) & 255) > 245 && ((p >> 16) & 255) > 245;
    });
    return 2 * n > all;
  }
  template <class F>
  size_t count_pixels(const Area& a, F f) {
    const int x0 = int(a.x0 * image.w), x1 = int(a.x1 * image.w);
    const int y0 = int(a.y0 * image.h), y1 = int(a.y1 * image.h);
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += f(image.at(x, y)) ? 1 : 0;
    return n;
  }

  // Ends the running program the way the window manager would and starts it
  // again in another mode.
  void relaunch(const std::string& mode) {
    stop(game);
    launch(mode);
  }

  // More than one colour in the area, counted coarsely so that dithering or
  // a gradient of one tone does not pass for content.
  static size_t colours(const Image& img, const Area& a) {
    std::set<uint32_t> seen;
    const int x0 = int(a.x0 * img.w), x1 = int(a.x1 * img.w);
    const int y0 = int(a.y0 * img.h), y1 = int(a.y1 * img.h);
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2) seen.insert(img.at(x, y) & 0x00e0e0e0u);
    return seen.size();
  }

  // Runs the stage: its action, then screenshots until its checks hold.
  void run(const Stage& s, size_t index) {
    SCOPED_TRACE(s.name);
    if (s.act) s.act(*this);
    auto deadline = Clock::now() + std::chrono::milliseconds(long(s.timeout * 1000));
    std::string report, text;
    Image& img = image;
    bool ok = false;
    while (s.ready && !ok && game_running()) {
      img = grab();
      ok = s.ready(*this, report);
      if (!ok && Clock::now() > deadline) break;
    }
    char num[8];
    std::snprintf(num, sizeof num, "%02zu-", index);
    const fs::path shot = root / "shots" / (std::string(num) + s.name + ".png");
    if (s.ready && !ok) {
      if (!img.px.empty()) save(img, Area{}, shot);
      failure = "never ready: " + report + "\nscreens and log kept in " + root.string();
      passed = false;
      return;
    }
    if (s.ready) deadline = Clock::now() + std::chrono::milliseconds(long(s.settle * 1000));
    ok = false;
    while (!ok) {
      if (!game_running()) {
        report = "the program has ended";
        break;
      }
      img = grab();
      ok = true;
      report.clear();
      for (size_t i = 0; i < s.panels.size(); ++i)
        if (colours(img, s.panels[i]) < 2) {
          ok = false;
          report += "panel " + std::to_string(i) + " is one flat colour\n";
        }
      if (ok && !s.texts.empty()) {
        // Each further way of reading is tried only while a text is missing.
        text.clear();
        std::string missing;
        for (const char* psm : Readings) {
          for (const Area& a : s.ocr.empty() ? std::vector<Area>{Area{}} : s.ocr)
            text += read_text(img, a, psm);
          missing.clear();
          for (const std::string& want : s.texts) {
            std::string why;
            if (!reads_as(want, text, &why)) missing += "not read: " + why + "\n";
          }
          if (missing.empty()) break;
        }
        if (!missing.empty()) {
          ok = false;
          report += missing;
        }
      }
      if (ok && s.check) {
        std::string why;
        if (!s.check(*this, why)) {
          ok = false;
          report += why + "\n";
        }
      }
      if (Clock::now() > deadline) break;
    }
    if (!img.px.empty()) save(img, Area{}, shot);
    last_text = text;
    if (ok && s.after) s.after(*this);
    passed = ok;
    failure = ok ? "" : report + "OCR read:\n" + text + "\nscreens and log kept in " + root.string();
  }

  fs::path root;
  XServer server;
  std::string display;
  Display* dpy = nullptr;
  pid_t game = -1;
  Image image;  // the last screenshot
  std::string last_text, failure;
  bool passed = false;
  long shown_ticks = 0;  // the run time read at the end of the last driving stage
  long held_ticks = -1;  // the run time read while the last time keys were held
};

// Regions of the 1280 x 720 window, in fractions.
using Ink = Area::Ink;
const Area Whole{};
// Balloons: black on white (the names in them are coloured: read as they are).
const Area Scene{0, 0, 1, 1, 1, Ink::Dark};
const Area HintLine{0.25, 0.9, 0.8, 1, 2, Ink::Dark};       // the team menu's key hints
const Area NamePanels{0.23, 0.25, 0.52, 0.62, 1, Ink::Dark, 16, true};  // the four name panels
const Area HelpPanel{0.54, 0.26, 0.77, 0.61, 2, Ink::Dark};   // the help panel
// Whom each name panel names, beside it.
const Area PanelLabels{0.03, 0.25, 0.225, 0.62, 1, Ink::Dark, 16};
// Inside the help panel's frame.
const Area HelpText{0.546, 0.27, 0.764, 0.6, 1, Ink::Dark, 16};
const Area KeyHelp{0, 0.55, 0.72, 1, 1, Ink::Light, 16, true};  // the play screen's key list
const Area Bottom{0, 0.75, 1, 1, 1, Ink::Light};            // key help along the bottom
const Area LabKeys{0, 0.75, 1, 1, 1, Ink::Light, 16, true};  // the lab's, thin white strokes
const Area RunTime{0, 0.043, 0.14, 0.085, 1, Ink::Light, 16};  // "+00:01.23", journey time
// Prompts mid-screen: thin white strokes on a dark band over the picture.
const Area Prompt{0, 0.25, 1, 0.85, 1, Ink::Light, 16, true};
const Area EditBar{0, 0.85, 1, 1, 2, Ink::Any};             // editor prompt and options
const Area Balloon{0, 0.05, 1, 0.2, 1};                     // a cut scene's first line
const Area Caption{0.05, 0.16, 0.95, 0.19};  // a scene's white caption band over play
// The inside of name panel k (0 at the top), where its text and cursor go.
Area Panel(int k) { return Area{0.25, 0.266 + 0.09 * k, 0.5, 0.334 + 0.09 * k}; }

// The run time shown at the top left, in hundredths, or -1 when unread.
long run_ticks(const std::string& text) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("(\\d\\d):(\\d\\d)\\.(\\d\\d)"))) return -1;
  return (std::stol(m[1]) * 60 + std::stol(m[2])) * 100 + std::stol(m[3]);
}

// Nudges time with the keys: holds them until the clock changes, as briefly
// as that, until the run time read back has moved the given way since the
// last stage (bounded), and keeps that reading. On a busy machine a frame
// drawn after the last stage let go of its keys can still move the clock, so
// a change alone does not show that these keys acted.
void nudge_time(Walkthrough& w, const std::vector<std::string>& keys, int sign) {
  w.held_ticks = -1;
  for (int i = 0; i < 20; ++i) {
    w.hold_until_changes(keys, RunTime);
    const long t = run_ticks(w.read_text(w.image, RunTime));
    if (t >= 0 && (sign > 0 ? t > w.shown_ticks : t < w.shown_ticks)) {
      w.held_ticks = t;
      return;
    }
  }
}

// Whether the run time read while the keys were held moved the given way.
bool time_moved(Walkthrough& w, std::string& why, int sign) {
  const long now = w.held_ticks;
  why = "run time " + std::to_string(now) + " after " + std::to_string(w.shown_ticks) +
        (sign > 0 ? ", expected later" : ", expected earlier");
  if (now < 0 || (sign > 0 ? now <= w.shown_ticks : now >= w.shown_ticks)) return false;
  w.shown_ticks = now;
  return true;
}

bool file_in(const fs::path& dir, std::string& why) {
  why = "nothing in " + dir.string();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) return true;
  return false;
}

// Every stage of the walkthrough, in playing order. Four names go in: the
// professor, the second kid, the first kid and the vehicle.
std::vector<Stage> first_hour() {
  auto key = [](const char* k) { return [k](Walkthrough& w) { w.tap(k); }; };
  return {
      // The loading screen, then the maker's beams of cells on white.
      {"maker-intro", [](Walkthrough& w) { w.launch(); }, {}, {}, {},
       [](Walkthrough& w, std::string& why) {
         return w.on_white(why) && w.shows(Area{0.2, 0.1, 0.8, 0.6}, 0x202020, 500, why);
       },
       nullptr, nullptr, 300},
      // A key skips to the product name, coloured letters on white.
      {"product-intro", key("space"), {}, {}, {},
       [](Walkthrough& w, std::string& why) {
         return w.on_white(why) && w.saturated(Area{0.2, 0.1, 0.8, 0.7}, 8000, why);
       }},
      // The rest of the loading ends before the menu shows.
      {"team-menu", key("space"), {"create team", "quit"}, {}, {HintLine}, nullptr, nullptr,
       [](Walkthrough& w, std::string& why) { return w.shows(HintLine, 0x303030, 300, why); }, 300},
      {"name-entry", [](Walkthrough& w) { w.tap_and_wait("Return", Panel(0)); w.type("Ada"); },
       {"type name", "next", "back", "Ada"}, {HelpPanel}, {HintLine, NamePanels}},
      {"help-panel", nullptr, {"Names have power."}, {}, {HelpText}},
      {"names-complete",
       [](Walkthrough& w) {
         // Each Return moves the cursor to the next panel (and off the last).
         w.tap_and_wait("Return", Panel(1));
         w.type("Bo");
         w.tap_and_wait("Return", Panel(2));
         w.type("Cy");
         w.tap_and_wait("Return", Panel(3));
         w.type("Dot");
         w.tap_and_wait("Return", Panel(3));
       },
       {"play", "back", "Ada", "Bo", "Cy", "Dot", "Names have power.", "This team talks about",
        "The Professor", "Kid Two", "Kid One", "The ormik"},
       {HelpPanel},
       {HintLine, NamePanels, HelpText, PanelLabels}},
      // The team's own opening scene, with the names put into its lines.
      {"team-scene", key("Return"), {"A quiet morning. Nothing has gone wrong yet."}, {}, {Scene},
       nullptr, nullptr, [](Walkthrough& w, std::string& why) { return w.shows(Balloon, 0x303030, 300, why); },
       300},
      {"team-scene-names", key("Return"),
       {"have you seen where I left the keys", "You were using them as a bookmark.", "Dot"}, {},
       {Scene, Area{0, 0.04, 1, 0.2, 1, Ink::Coloured, 16}}},
      {"team-scene-book", key("Return"), {"The book is about time travel,"}, {}, {Scene}},
      {"team-scene-end", key("Return"), {"It is about being on time."}, {}, {Scene}},
      {"tutorial-offer", key("Return"),
       {"Would you like to view a tutorial about the basic Ormik controls?",
        "to view the tutorial now.", "Press any other key to cancel."},
       {}, {Prompt}},
      // The key legends stand at the bottom corners and centre: OCR reads
      // them with a white margin around the screen's edge.
      {"tutorial", key("Return"),
       {"you control a vehicle equipped to journey through time and space.", "leave", "next"}, {},
       {Area{0, 0.7, 1, 1, 1, Ink::Light, 16, true}}},
      // The lab's key list: OCR misreads "activate" in the mesh font, and the
      // left list's "hide keys" is drawn over the centred line's "select".
      {"lab", [](Walkthrough& w) { w.tap_and_wait("Escape", Whole); w.tap("F2"); },
       {"tutorial", "to team select"}, {}, {LabKeys}},
      // Challenge Files: the drawers open on a column that has files, the
      // first of them highlighted, with their names readable.
      {"challenge-files", [](Walkthrough& w) { w.tap("Left"); w.tap("Return"); },
       {"crossings", "leap", "hill", "narrow-cave"}, {},
       {Area{0.21, 0.15, 0.385, 0.41, 2, Ink::Any, 16}, Area{0.418, 0.13, 0.594, 0.41, 2, Ink::Any, 16}},
       [](Walkthrough& w, std::string& why) {
         // The highlight lightens the drawer's edge beside the first file.
         return w.brighter(Area{0.205, 0.17, 0.207, 0.25}, Area{0.205, 0.28, 0.207, 0.34}, why);
       }},
      // A level starts with its key list folded away to the hint.
      {"challenge-level", key("Return"), {"show keys"}, {},
       {Area{0, 0.9, 0.3, 1, 1, Ink::Light, 16, true}}},
      {"back-in-lab", [](Walkthrough& w) { w.tap_and_wait("Escape", Whole); w.tap("Escape"); },
       {"tutorial", "to team select"}, {}, {LabKeys}},
      {"path-computer", [](Walkthrough& w) { w.tap("Down"); w.tap("Right"); w.tap("Return"); },
       {"The paths computer can make the world significantly easier to navigate."}, {}, {Prompt}},
      {"path-computer-on", key("Return"), {"tutorial", "to team select"}, {}, {LabKeys}},
      // Control: straight into the team's world, at the start of its first zone.
      {"travel", [](Walkthrough& w) { w.tap("Up"); w.tap("Return"); w.shown_ticks = 0; },
       {"through portal", "existing paths"}, {}, {KeyHelp}},
      // Time runs only while a time key is held: forward with thrust. Each
      // key is let go as soon as the clock shows it has acted, well before
      // the vehicle reaches the portal.
      {"drive", [](Walkthrough& w) { nudge_time(w, {"d", "Up"}, 1); }, {"rewind path"},
       {}, {KeyHelp}, [](Walkthrough& w, std::string& why) { return time_moved(w, why, 1); }},
      {"time-backward", [](Walkthrough& w) { nudge_time(w, {"a"}, -1); }, {}, {}, {},
       [](Walkthrough& w, std::string& why) { return time_moved(w, why, -1); }},
      {"time-forward", [](Walkthrough& w) { nudge_time(w, {"d"}, 1); }, {}, {}, {},
       [](Walkthrough& w, std::string& why) { return time_moved(w, why, 1); }},
      // Back against the portal the car came out of, forward in time at
      // double speed: thrust keeps the car there, the zone is won and its
      // path kept (written a little later on a slow machine), and then the
      // keys are let go. Return is pressed meanwhile only for a gem scene
      // that the car met on the way: at the portal it would travel on and
      // end the journey.
      {"zone-won", [](Walkthrough& w) { w.down("d"); w.down("Shift_L"); w.down("Left"); },
       {"travel through portal"}, {}, {KeyHelp}, nullptr, nullptr,
       [](Walkthrough& w, std::string& why) {
         if (!file_in(w.root / "home/.ormik/teams/Ada-Cy-Bo-Dot/paths", why)) {
           if (w.mostly_white(Caption)) w.tap("Return");
           return false;
         }
         w.up("Left");
         w.up("Shift_L");
         w.up("d");
         return true;
       },
       180},
      // Path select keeps the keys shown: its list is at the top right
      // ("leave" is drawn into the key caps of the line above it).
      {"path-select", key("Tab"), {"select", "jump time to start, gem, or end"}, {},
       {Area{0.375, 0, 1, 0.25, 1, Ink::Light, 16, true}}},
      // The settings overlay: its title is read apart from the list, whose
      // labels that wrap into the next row are not read ("Music Volume",
      // "Key Bindings").
      {"settings", [](Walkthrough& w) { w.tap_and_wait("Tab", Whole); w.tap("F10"); },
       {"Configure", "Resolution", "AA Samples"}, {},
       {Area{0.03, 0.44, 0.3, 0.53, 1, Ink::Light, 16}, Area{0.3, 0, 1, 1, 1, Ink::Light, 16}}},
      // The level editor, started anew: a typed prompt, a save, a load.
      // A new level is empty and black: the compass at the bottom right
      // shows that the editor draws.
      {"editor", [](Walkthrough& w) { w.relaunch("edit"); }, {}, {Area{0.92, 0.86, 1, 0.98}}, {},
       nullptr, nullptr, nullptr, 300},
      {"editor-prompt", [](Walkthrough& w) { w.tap("space"); w.type("gem"); },
       {">gem", "(create)"}, {}, {EditBar}},
      // The title at the end of the bar ("(save)") is grey on the red band:
      // the name typed is what is read.
      {"editor-save", [](Walkthrough& w) { w.tap("Return"); w.tap("F1"); w.type("mine"); },
       {">mine"}, {}, {EditBar}},
      {"editor-saved", key("Return"), {}, {}, {},
       [](Walkthrough& w, std::string& why) { return file_in(w.root / "home/.ormik/e_levels", why); }},
      // Started on the saved level, the editor has it open under its name.
      {"editor-reopen", [](Walkthrough& w) { w.relaunch("mine"); }, {}, {Area{0.92, 0.86, 1, 0.98}}, {},
       nullptr, nullptr, nullptr, 300},
      {"editor-loaded", key("F1"), {">mine"}, {}, {EditBar}},
  };
}

// Stages that fail today for a defect of the shipped game, with the defect.
// A stage listed here that passes fails the test, so the list is kept true.
const std::map<std::string, std::string> known_defects = {};

TEST_F(Walkthrough, FirstHour) {
  const std::vector<Stage> stages = first_hour();
  for (size_t i = 0; i < stages.size(); ++i) {
    const auto known = known_defects.find(stages[i].name);
    const auto start = Clock::now();
    run(stages[i], i);
    std::cout << "stage " << stages[i].name << ": " << (passed ? "shown" : "not shown") << " after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() /
                     1000.0
              << " s" << std::endl;
    if (known == known_defects.end()) {
      ASSERT_TRUE(passed) << "stage " << stages[i].name << ": " << failure;
    } else {
      EXPECT_FALSE(passed) << "stage " << stages[i].name
                           << " passes now: take it off the list of known defects";
      if (!passed)
        std::cout << "Stage " << stages[i].name << " fails as expected (" << known->second
                  << "):\n" << failure << "\n";
    }
  }
}

// Copies the shipped data to the directory the walkthrough starts from and
// has the program build every cache there, as a first start would.
TEST(WalkthroughData, Build) {
  const fs::path data = ORMIK_WALK_DATA;
  const fs::path work = data.string() + ".work";
  fs::remove_all(data);
  fs::remove_all(work);
  fs::create_directories(work / "home");
  copy_tree(ORMIK_DATA, data);
  XServer x;
  ASSERT_TRUE(x.start(work / "xvfb.log")) << "Xvfb did not start";
  const fs::path log = work / "build-data.log";
  pid_t pid = spawn({ORMIK_BIN, "build-data"}, data,
                    {"DISPLAY=" + x.display, "HOME=" + (work / "home").string(),
                     "SDL_AUDIODRIVER=dummy"},
                    log);
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_NE(text.find("Data built."), std::string::npos) << text;
  EXPECT_FALSE(fs::is_empty(data / "levels")) << text;
  fs::remove_all(work);
}

}  // namespace

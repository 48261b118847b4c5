// Start-up as a player meets it: the real program started from exec, with
// its start-up trace on (core/trace.h), until the menu of teams has
// settled. Each iteration is one start; it is timed from just before the
// fork to the menu's settling, and the program is then killed.
//
// BM_StartWarm: every cache built by a first start before the timing, the
// same HOME each time. BM_StartCold: a first start each time, in a fresh
// copy of the data without its caches (levels, fonts and sprites are built)
// and a fresh HOME.
//
// Needs a display (Xvfb will do). ORMIK_BENCH_EXE names the program (this
// build's by default), ORMIK_BENCH_AA sets window.aa-samples (4 by
// default), ORMIK_BENCH_SHADERS_COLD=1 empties the driver's shader cache
// for each start (MESA_SHADER_CACHE_DISABLE), ORMIK_BENCH_KEEP=folder keeps
// each start's trace there as start-N.txt.
//
// Counters, ms from exec: shown_ms the first frame shown (the start of the
// black frames), picture_ms the first picture that is not black,
// maker_ms and product_ms the first frames of the two intros, menu_ms the
// first frame of the menu, settled_ms the menu settled; levels_ms how long
// the loader spent on the levels (reading, and building those whose cache
// is missing); worst_ms the longest time between two frames shown, over100
// the frames over 100 ms (the black frames and the first screen's first
// frame counted too, where the trace marks the black frames); peak_mib the
// largest resident size of the process.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double now_ms() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// A data copy and a home of their own, removed at the end.
struct Place {
  fs::path root, data, home;
  explicit Place(const std::string& tag) {
    root = fs::temp_directory_path() / ("ormik_start_" + tag + "_" + std::to_string(getpid()));
    fs::remove_all(root);
    data = root / "game";
    home = root / "home";
    fs::create_directories(home);
    fs::copy(fs::path(ORMIK_DATA), data, fs::copy_options::recursive);
    // Built caches in the source folder are not the shipped data.
    for (const char* cache : {"levels", "fonts", "sprites"}) fs::remove_all(data / cache);
  }
  ~Place() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

struct Start {
  bool ok = false;
  double shown = -1, picture = -1, maker = -1, product = -1, menu = -1, settled = -1;
  double levels = -1;
  double worst = 0;
  int over100 = 0;
  double peak_mib = 0;
};

// The configuration a first start writes, with antialiasing as asked.
void set_samples(const Place& place) {
  const fs::path conf = place.home / ".ormik" / "ormik.conf";
  fs::create_directories(conf.parent_path());
  std::string text;
  {
    std::ifstream in(conf);
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  std::istringstream lines(text);
  std::ostringstream out;
  std::string line;
  bool set = false;
  const std::string key = "window.aa-samples ";
  const std::string value = key + env_or("ORMIK_BENCH_AA", "4");
  while (std::getline(lines, line)) {
    if (line.rfind(key, 0) == 0) {
      line = value;
      set = true;
    }
    out << line << "\n";
  }
  if (!set) out << value << "\n";
  std::ofstream(conf) << out.str();
}

Start run_start(const Place& place) {
  set_samples(place);
  const fs::path trace = place.root / "trace.txt";
  fs::remove(trace);
  const std::string exe = env_or("ORMIK_BENCH_EXE", ORMIK_EXE);
  Start s;
  const double t0 = now_ms();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(place.data.c_str()) != 0) _exit(127);
    setenv("HOME", place.home.c_str(), 1);
    setenv("ORMIK_TRACE", trace.c_str(), 1);
    if (env_or("ORMIK_BENCH_SHADERS_COLD", "0") != "0") setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return s;
  std::vector<std::string> lines;
  const auto settled = [&] {
    std::ifstream in(trace);
    lines.clear();
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
      found = found || line.find(" team menu settled") != std::string::npos;
      lines.push_back(line);
    }
    return found;
  };
  bool done = false;
  int status = 0;
  for (int i = 0; i < 6000 && !done; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = settled();
    if (waitpid(pid, &status, WNOHANG) == pid) break;
  }
  kill(pid, SIGKILL);
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  settled();
  const std::string keep = env_or("ORMIK_BENCH_KEEP", "");
  if (!keep.empty()) {
    static int kept = 0;
    std::error_code ignored;
    fs::create_directories(keep, ignored);
    fs::copy_file(trace, fs::path(keep) / ("start-" + std::to_string(++kept) + ".txt"),
                  fs::copy_options::overwrite_existing, ignored);
  }
  s.peak_mib = double(usage.ru_maxrss) / 1024.0;
  double last_black = -1;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    double t = 0;
    std::string thread;
    in >> t >> thread;
    std::string what;
    std::getline(in, what);
    t -= t0;
    const auto is = [&](const char* text) { return what == std::string(" ") + text; };
    if (what.rfind(" black frames +", 0) == 0) s.shown = t;
    if (is("first picture")) s.picture = t;
    if (is("first frame Intro")) s.maker = t;
    if (is("first frame IntroOrmik")) s.product = t;
    if (is("first frame TeamMenu")) s.menu = t;
    if (is("team menu settled")) s.settled = t;
    if (what.rfind(" load ManifestZones +", 0) == 0) s.levels = std::atof(what.c_str() + what.rfind('+') + 1);
    double gap = -1;
    if (what.rfind(" long frame ", 0) == 0) {
      const size_t ms = what.rfind(' ', what.size() - 4);
      gap = std::atof(what.c_str() + ms + 1);
    }
    // The black frames, and the first screen's first frame after them.
    const bool black = is("black frame");
    const bool first_frame = what.rfind(" first frame ", 0) == 0;
    if ((black || first_frame) && last_black >= 0) gap = t - last_black;
    if (black) last_black = t;
    if (first_frame) last_black = -1;
    if (gap >= 0) {
      s.worst = std::max(s.worst, gap);
      if (gap > 100.0) ++s.over100;
    }
  }
  s.ok = done && s.settled > 0;
  if (!s.ok) std::cerr << "the start did not reach a settled menu (" << exe << ")\n";
  return s;
}

void report(benchmark::State& state, const std::vector<Start>& starts) {
  const auto mean = [&](double Start::*field) {
    double sum = 0;
    for (const Start& s : starts) sum += s.*field;
    return starts.empty() ? 0.0 : sum / double(starts.size());
  };
  state.counters["shown_ms"] = mean(&Start::shown);
  state.counters["picture_ms"] = mean(&Start::picture);
  state.counters["maker_ms"] = mean(&Start::maker);
  state.counters["product_ms"] = mean(&Start::product);
  state.counters["menu_ms"] = mean(&Start::menu);
  state.counters["settled_ms"] = mean(&Start::settled);
  state.counters["levels_ms"] = mean(&Start::levels);
  double worst = 0, peak = 0, over = 0;
  for (const Start& s : starts) {
    worst = std::max(worst, s.worst);
    peak = std::max(peak, s.peak_mib);
    over += s.over100;
  }
  state.counters["worst_ms"] = worst;
  state.counters["over100"] = starts.empty() ? 0.0 : over / double(starts.size());
  state.counters["peak_mib"] = peak;
}

void BM_StartWarm(benchmark::State& state) {
  Place place("warm");
  if (!run_start(place).ok) {
    state.SkipWithError("the first start failed");
    return;
  }
  std::vector<Start> starts;
  for (auto _ : state) {
    starts.push_back(run_start(place));
    if (!starts.back().ok) {
      state.SkipWithError("a start failed");
      return;
    }
    state.SetIterationTime(starts.back().settled / 1000.0);
  }
  report(state, starts);
}
BENCHMARK(BM_StartWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartCold(benchmark::State& state) {
  std::vector<Start> starts;
  for (auto _ : state) {
    state.PauseTiming();
    Place place("cold");
    state.ResumeTiming();
    starts.push_back(run_start(place));
    if (!starts.back().ok) {
      state.SkipWithError("a start failed");
      return;
    }
    state.SetIterationTime(starts.back().settled / 1000.0);
  }
  report(state, starts);
}
BENCHMARK(BM_StartCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

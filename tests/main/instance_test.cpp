// One writer per folder: while a program holds a player's folder (here, by
// waiting in its first save), a second one on the same HOME is refused
// before it reads or writes anything, and so is a second data tool on the
// same game folder; a data build runs beside a game and leaves its settings
// alone; a first program that died holds nothing.
#include <map>
#include <tuple>

#include "core/folder_lock.h"
#include "main/program_child.h"

namespace main_instance_test {

namespace {

using namespace program_child;

// Every entry under the folders, with its kind, size and time.
using Listing = std::map<std::string, std::tuple<int, uintmax_t, long long>>;

Listing list(const std::vector<fs::path>& folders) {
  Listing out;
  for (const fs::path& folder : folders) {
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      const fs::file_type type = e.symlink_status().type();
      const uintmax_t size = type == fs::file_type::regular ? e.file_size() : 0;
      out[e.path().string()] = {static_cast<int>(type), size,
                                e.last_write_time().time_since_epoch().count()};
    }
  }
  return out;
}

void set_env(Child& c, const std::string& name, const std::string& value) {
  for (std::string& e : c.env)
    if (e.rfind(name + "=", 0) == 0) e = name + "=" + value;
}

// Catches only a second program that does not end: a refused one ends at
// once, one let through builds or fails on the small data in seconds.
constexpr std::chrono::seconds RunLimit(120);

class SecondInstanceTest : public ProgramTest {};

TEST_F(SecondInstanceTest, EachFolderHasOneWriter) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  const std::string kPlayer = "ormik is already running for this user.\n";
  const std::string kGame = "ormik is already writing the game data in this folder.\n";
  const struct {
    const char* name;
    const char* first;
    const char* second;
    bool same_home, same_game;
    bool first_killed;   // the first dies before the second starts
    std::string says;    // the second's whole output when refused, else a line of it
    int status;
  } cases[] = {
      {"game_beside_game", "", "", true, false, false, kPlayer, 1},
      {"editor_beside_intro", "intro", "edit", true, false, false, kPlayer, 1},
      // These rewrite a player's own files: paths that no longer run, claims.
      {"trim_paths_beside_game", "", "trim-paths", true, false, false, kPlayer, 1},
      {"update_user_claims_beside_game", "", "update-user-claims", true, false, false, kPlayer, 1},
      {"build_data_beside_build_data", "build-data", "build-data", false, true, false, kGame, 1},
      {"build_data_beside_game", "", "build-data", true, true, false, "Data built.\n", 0},
      {"check_claims_beside_game", "", "check-claims", true, true, false, "Updating claims...\n", 0},
      {"update_claims_beside_game", "", "update-claims", true, true, false, "Updating claims...\n", 0},
      {"game_after_killed_game", "", "nosuchname", true, false, true,
       "File 'nosuchname' isn't dialog, level, or 'edit'\n", 1},
      {"build_data_after_killed_build_data", "build-data", "build-data", false, true, true,
       "Data built.\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path at1 = root / c.name / "first", at2 = root / c.name / "second";
    HeldSave held;
    pid_t first = spawn_held(at1, child(at1, c.first), held);
    if (c.first_killed) stop(first);

    Child second = child(at2, c.second);
    if (c.same_home) set_env(second, "HOME", (at1 / "home").string());
    if (c.same_game) second.dir = at1 / "game";
    const fs::path home = c.same_home ? at1 / "home" : at2 / "home";
    const Listing before = list({home, second.dir});
    pid_t pid = spawn(second);
    const int status = wait_for(pid, RunLimit);
    const std::string out = read_file(second.log);
    if (status == -1) stop(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status)
        << "status " << status << "\n" << out;
    const bool refused = c.says == kPlayer || c.says == kGame;
    if (refused) {
      EXPECT_EQ(out, c.says);
      EXPECT_EQ(list({home, second.dir}), before);
    } else {
      EXPECT_NE(out.find(c.says), std::string::npos) << out;
      EXPECT_EQ(out.find("ormik is already"), std::string::npos) << out;
      // A tool beside a game leaves the game's settings to it.
      const std::string conf = (home / ".ormik" / "ormik.conf").string();
      if (c.same_home && !c.first_killed) {
        const Listing after = list({home});
        EXPECT_EQ(after.count(conf), before.count(conf));
        if (after.count(conf) && before.count(conf)) {
          EXPECT_EQ(after.at(conf), before.at(conf));
        }
      }
    }
    stop(first);
  }
}

// A process that holds the folder's lock until stopped; -1 when it could
// not take it.
pid_t hold_lock(const fs::path& dir) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t holder = fork();
  if (holder == 0) {
    if (lock_folder(dir.string()) != FolderLock::Taken) _exit(1);
    if (write(ready[1], "y", 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char got = 0;
  const bool held = holder > 0 && read(ready[0], &got, 1) == 1 && got == 'y';
  close(ready[0]);
  if (!held) stop(holder);
  return holder;
}

// A data tool's look at the player's folder holds its lock for an instant:
// a game that starts then waits it out instead of refusing, for a second at
// most. Another process holds the lock and lets go when the game's reports
// say: at its first busy try, or, held on, once the game has ended or its
// own clock shows it waited three times its patience.
TEST_F(SecondInstanceTest, GameWaitsOutOnlyAMomentaryLock) {
  constexpr std::chrono::nanoseconds Patience = std::chrono::seconds(1);
  // A game refused after its whole patience found the lock busy first and
  // last a little less than that apart.
  constexpr std::chrono::nanoseconds PatienceSeen = std::chrono::milliseconds(900);
  const struct {
    const char* name;
    bool momentary;
  } cases[] = {{"momentary", true}, {"held_on", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A machine that stalls past the patience between the game's first busy
    // try and the let-go, by the game's own clock, shows no fault: the case
    // runs again.
    for (int attempt = 0;; ++attempt) {
      const fs::path at = root / (c.name + std::to_string(attempt));
      Child game = child(at, "nosuchname", false);
      pid_t holding = hold_lock(at / "home" / ".ormik");
      ASSERT_GT(holding, 0) << "the holding process did not take the lock";
      pid_t pid = spawn(game);
      int status = -1;
      bool ended = false;
      const bool seen = wait_until(
          [&] {
            ended = ended || waitpid(pid, &status, WNOHANG) == pid;
            const std::vector<long long> busy = busy_times(pid);
            if (ended || (c.momentary && !busy.empty())) return true;
            return busy.size() > 1 && busy.back() - busy.front() >= 3 * Patience.count();
          },
          RunLimit);
      stop(holding);
      if (!ended) status = wait_for(pid, RunLimit);
      const std::string out = read_file(game.log);
      if (status == -1) stop(pid);
      const std::vector<long long> busy = busy_times(pid);
      const std::chrono::nanoseconds waited(busy.empty() ? 0 : busy.back() - busy.front());
      const bool refused = out == "ormik is already running for this user.\n";
      if (c.momentary && refused && waited >= PatienceSeen && attempt < 4) continue;
      ASSERT_TRUE(seen) << "still running\n" << out;
      ASSERT_FALSE(busy.empty()) << "never found the lock busy\n" << out;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << out;
      if (c.momentary) {
        EXPECT_EQ(out.find("ormik is already running"), std::string::npos) << out;
        EXPECT_NE(out.find("File 'nosuchname' isn't dialog, level, or 'edit'\n"), std::string::npos)
            << out;
      } else {
        EXPECT_TRUE(refused) << out;
      }
      if (refused) {
        EXPECT_GE(waited.count(), PatienceSeen.count()) << "refused before its patience";
      }
      break;
    }
  }
}

}  // namespace

}  // namespace main_instance_test

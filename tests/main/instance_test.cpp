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
      // It rewrites a player's paths that no longer run.
      {"trim_paths_beside_game", "", "trim-paths", true, false, false, kPlayer, 1},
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

// A data tool's look at the player's folder holds its lock for an instant:
// a game that starts then waits it out instead of refusing. Here another
// process holds the lock until the game has found it busy and waits to try
// again.
TEST_F(SecondInstanceTest, GameWaitsOutAMomentaryLock) {
  const fs::path at = root / "game";
  Child game = child(at, "nosuchname", false);
  const std::string user = (at / "home" / ".ormik").string();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    if (lock_folder(user) != FolderLock::Taken) _exit(1);
    if (write(ready[1], "y", 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char got = 0;
  const bool held = holder > 0 && read(ready[0], &got, 1) == 1 && got == 'y';
  close(ready[0]);
  pid_t holding = holder;
  if (!held) stop(holding);
  ASSERT_TRUE(held) << "the holding process did not take the lock";

  pid_t pid = spawn(game);
  const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
  int status = -1;
  bool ended = false;
  const bool waits = wait_until(
                         [&] {
                           ended = waitpid(pid, &status, WNOHANG) == pid;
                           return ended || read_file(wchan).find("nanosleep") != std::string::npos;
                         },
                         RunLimit) &&
                     !ended;
  stop(holding);
  if (!ended) status = wait_for(pid, RunLimit);
  const std::string out = read_file(game.log);
  if (status == -1) stop(pid);
  EXPECT_TRUE(waits) << "never waited to try again\n" << out;
  EXPECT_EQ(out.find("ormik is already running"), std::string::npos) << out;
  EXPECT_NE(out.find("File 'nosuchname' isn't dialog, level, or 'edit'\n"), std::string::npos) << out;
}

}  // namespace

}  // namespace main_instance_test

// The data tools run as the program: one that could not read, write or
// remove its files fails with status 1, and its last line counts what it did
// not do; a tool ended while a level builds says only that it was ended.
#include "core/file_modes.h"
#include "main/held_read.h"
#include "main/program_child.h"

namespace main_data_tool_test {

namespace {

using namespace program_child;

// Starts c bound by file modes also when the tests run as root: from a
// process without the capabilities that override them, whose status is the
// program's. `ready` is checked there first; when it does not hold, that
// process ends with file_modes::kStillReadable and the program never runs.
pid_t spawn_bound_by_modes(const Child& c, const std::function<bool()>& ready) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (!file_modes::drop_capabilities() || !ready()) _exit(file_modes::kStillReadable);
  const pid_t program = spawn(c);
  int status = 0;
  if (program < 0 || waitpid(program, &status, 0) != program) _exit(126);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Whether a new file cannot be made in dir.
bool cannot_create(const fs::path& dir) {
  const fs::path probe = dir / "probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return errno == EACCES;
  close(fd);
  unlink(probe.c_str());
  return false;
}

std::string last_line(const std::string& text) {
  std::istringstream in(text);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

fs::path shipped() { return fs::path(ORMIK_TEST_DATA) / ".." / ".." / "data"; }

constexpr const char* kLevel = "x-a-hump";
constexpr const char* kPath = "x-a-hump-00-start-near-top-far-start-601";

class DataToolTest : public ProgramTest {
 protected:
  void TearDown() override { stop(game); }
  pid_t game = -1;
};

TEST_F(DataToolTest, AToolThatCouldNotDoItsWorkFails) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  const struct {
    const char* name;
    const char* mode;
    const char* locked;  // under the case's folder
    fs::perms perms;
    int status;
    const char* last;  // the start of the last line
  } cases[] = {
      {"update_claims", "update-claims", "game/e_levels", fs::perms(0555), 1,
       "Claims not updated: 1 file could not be written."},
      {"update_user_claims", "update-user-claims", "home/.ormik/e_levels", fs::perms(0555), 1,
       "User claims not updated: 1 file could not be written."},
      {"trim_paths", "trim-paths", "game/paths", fs::perms(0555), 1,
       "Paths not trimmed: 1 file could not be removed."},
      {"check_claims", "check-claims", "game/e_levels/x-a-hump", fs::perms::none, 1,
       "Claims not checked: 1 file could not be read."},
      // It writes nothing: a folder it cannot write is no failure.
      {"check_claims_read_only", "check-claims", "game/e_levels", fs::perms(0555), 0,
       "Total same: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path at = root / c.name;
    const Child program = child(at, c.mode);
    const fs::path text = shipped() / "e_levels" / kLevel;
    fs::create_directories(at / "game" / "e_levels");
    fs::copy_file(text, at / "game" / "e_levels" / kLevel);
    fs::create_directories(at / "home" / ".ormik" / "e_levels");
    fs::copy_file(text, at / "home" / ".ormik" / "e_levels" / "mine");
    // Two copies of one path: one of them is redundant.
    fs::create_directories(at / "game" / "paths");
    fs::copy_file(shipped() / "paths" / kPath, at / "game" / "paths" / kPath);
    fs::copy_file(shipped() / "paths" / kPath, at / "game" / "paths" / (std::string(kPath) + "-1"));

    const fs::path locked = at / c.locked;
    fs::permissions(locked, c.perms);
    const bool is_dir = fs::is_directory(locked);
    game = spawn_bound_by_modes(program, [&] {
      return is_dir ? cannot_create(locked) : file_modes::unreadable(locked.string());
    });
    const int status = wait_for(game, ShowLimit);
    game = -1;
    fs::permissions(locked, fs::perms(is_dir ? 0755 : 0644));
    const std::string out = read_file(at / "game.log");
    ASSERT_NE(status, -1) << "still running\n" << out;
    ASSERT_NE(WEXITSTATUS(status), file_modes::kStillReadable) << "the mode did not bind";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "status " << status << "\n" << out;
    EXPECT_EQ(last_line(out).rfind(c.last, 0), 0u) << out;
    if (c.mode == std::string("trim-paths")) {
      // Only what was removed counts as deleted; both copies are still there.
      EXPECT_NE(out.find("\nDeleted: 0\n"), std::string::npos) << out;
      EXPECT_TRUE(fs::exists(at / "game" / "paths" / kPath));
      EXPECT_TRUE(fs::exists(at / "game" / "paths" / (std::string(kPath) + "-1")));
    }
  }
}

// A data tool ended while a level's art is computed says it was ended, and
// nothing more of the level. The art is held in the open of its rock
// texture (see HeldRead) until the end was said; the texture then reads
// empty.
TEST_F(DataToolTest, AnEndDuringALevelBuildSaysOnlyTheEnd) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  const fs::path at = root;
  Child program = child(at, "update-claims");
  program.env.push_back("ORMIK_TEST_BLOCKING_OPEN=./e_textures/rock.png");
  fs::create_directories(at / "game" / "e_levels");
  fs::copy_file(shipped() / "e_levels" / "p-bowl", at / "game" / "e_levels" / "p-bowl");
  copy_tree(shipped() / "e_textures", at / "game" / "e_textures");
  HeldRead texture;
  ASSERT_TRUE(texture.take(at / "game" / "e_textures" / "rock.png"));

  game = spawn(program);
  auto log = [&] { return read_file(at / "game.log"); };
  ASSERT_TRUE(wait_until(
      [&] {
        return texture.waited_on() &&
               log().find("Regenerating level %GAME%/levels/p-bowl.") != std::string::npos;
      },
      ShowLimit))
      << log();
  kill(game, SIGTERM);
  const std::string said = "Claims not updated: interrupted.\n";
  const bool ended_said = wait_until([&] { return log().find(said) != std::string::npos; }, ShowLimit);
  texture.let_go();
  const int status = wait_for(game, ShowLimit);
  const std::string out = log();
  ASSERT_NE(status, -1) << "still running\n" << out;
  game = -1;
  ASSERT_TRUE(ended_said) << out;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << out;
  const std::string after = out.substr(out.find(said) + said.size());
  for (const char* level_line : {"p-bowl", "zone creation failed"})
    EXPECT_EQ(after.find(level_line), std::string::npos) << level_line << " after the end:\n" << out;
  EXPECT_FALSE(has_sanitizer_report(out)) << out;
}

}  // namespace

}  // namespace main_data_tool_test

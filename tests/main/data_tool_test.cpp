// The data tools run as the program: one that could not list, read, load,
// write or remove its files fails with status 1, and its last line says what
// it did and counts what it did not do; what is no file is skipped and fails
// nothing; a tool ended while a level builds says only that it was ended.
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

// What a case lays out beside the level texts and path files every case has.
enum Extra {
  Plain,
  LinkToFile,      // the game's level text a link to ../hidden/<level>
  LinkIntoFolder,  // the same, the link's folder the one locked
  LinkLoop,        // two level texts that link to each other
  BrokenPath,      // the first game path's ticks one short: it needs a rewrite
  OddGameTexts,    // a folder and a FIFO, listed first, among the game's texts and paths
  OddUserTexts,    // the same among the player's texts and the game's paths
  DanglingPaths,   // the game's paths a link to a folder that is not there
  DanglingTexts,   // the game's level texts the same
  BadText,         // a game level text that does not load
  ThirdCopy,       // a third copy of the path, kPath-2
  LevelsFolder,    // the game's compiled levels folder, empty
  GameLevelsOnly,  // the same, and no level text of the player's
  StaleTextFont,   // no level text; one font's cache older than its source
};

void lay_out(const fs::path& at, Extra extra) {
  const fs::path texts = at / "game" / "e_levels";
  const fs::path paths = at / "game" / "paths";
  auto add_odd = [](const fs::path& dir) {
    fs::create_directories(dir / "a-dir");
    ASSERT_EQ(mkfifo((dir / "a-fifo").c_str(), 0644), 0);
  };
  switch (extra) {
    case Plain:
      break;
    case LinkToFile:
    case LinkIntoFolder:
      fs::create_directories(at / "game" / "hidden");
      fs::rename(texts / kLevel, at / "game" / "hidden" / kLevel);
      fs::create_symlink(fs::path("..") / "hidden" / kLevel, texts / kLevel);
      break;
    case LinkLoop:
      fs::create_symlink("loop-b", texts / "loop-a");
      fs::create_symlink("loop-a", texts / "loop-b");
      break;
    case BrokenPath: {
      // The path's tick count, 601, is stored once before its controls.
      std::string bytes = read_file(paths / kPath);
      const size_t at_ticks = bytes.find(std::string("\x59\x02\0\0", 4));
      ASSERT_NE(at_ticks, std::string::npos);
      bytes[at_ticks] = '\x58';
      std::ofstream(paths / kPath, std::ios::binary | std::ios::trunc) << bytes;
      break;
    }
    case OddGameTexts:
      add_odd(texts);
      add_odd(paths);
      break;
    case OddUserTexts:
      add_odd(at / "home" / ".ormik" / "e_levels");
      add_odd(paths);
      break;
    case DanglingPaths:
    case DanglingTexts: {
      const fs::path dir = extra == DanglingPaths ? paths : texts;
      fs::remove_all(dir);
      fs::create_symlink(at / "unmounted" / dir.filename(), dir);
      break;
    }
    case BadText:
      std::ofstream(texts / "bad") << "p nonsense\n";
      break;
    case ThirdCopy:
      fs::copy_file(paths / kPath, paths / (std::string(kPath) + "-2"));
      break;
    case LevelsFolder:
    case GameLevelsOnly:
      fs::create_directories(at / "game" / "levels");
      if (extra == GameLevelsOnly) fs::remove(at / "home" / ".ormik" / "e_levels" / "mine");
      break;
    case StaleTextFont:
      fs::remove(texts / kLevel);
      fs::remove(at / "home" / ".ormik" / "e_levels" / "mine");
      fs::last_write_time(at / "game" / "fonts" / "blank_check",
                          fs::last_write_time(at / "game" / "e_fonts" / "blank_check.svg") -
                              std::chrono::hours(1));
      break;
  }
}

TEST_F(DataToolTest, AToolThatCouldNotDoItsWorkFails) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  const std::string path = std::string("game/paths/") + kPath;
  const std::string hidden = std::string("game/hidden/") + kLevel;
  const std::string odd_game =
      "  ...for a-dir\nError reading file '%GAME%/e_levels/a-dir': Is a directory.\n"
      "  ...for a-fifo\nError reading file '%GAME%/e_levels/a-fifo': Not a regular file.\n";
  const std::string odd_user =
      "  ...for a-dir\nError reading file '%USER%/e_levels/a-dir': Is a directory.\n"
      "  ...for a-fifo\nError reading file '%USER%/e_levels/a-fifo': Not a regular file.\n";
  const std::string odd_paths =
      "Error reading file '%GAME%/paths/a-dir': Is a directory.\n"
      "Error reading file '%GAME%/paths/a-fifo': Not a regular file.\n";
  const struct {
    const char* name;
    const char* mode;
    Extra extra;
    std::string locked;  // under the case's folder; empty: none
    fs::perms perms;
    int status;
    const char* last;  // the start of the last line
    std::vector<std::string> said;
  } cases[] = {
      {"update_claims", "update-claims", Plain, "game/e_levels", fs::perms(0555), 1,
       "Claims not updated: 1 file could not be written.", {}},
      {"update_user_claims", "update-user-claims", Plain, "home/.ormik/e_levels", fs::perms(0555), 1,
       "User claims not updated: 1 file could not be written.", {}},
      {"trim_paths", "trim-paths", Plain, "game/paths", fs::perms(0555), 1,
       "Paths not trimmed: 1 file could not be removed.", {}},
      {"check_claims", "check-claims", Plain, "game/e_levels/x-a-hump", fs::perms::none, 1,
       "Claims not checked: 1 file could not be read.", {}},
      // It writes nothing: a folder it cannot write is no failure.
      {"check_claims_read_only", "check-claims", Plain, "game/e_levels", fs::perms(0555), 0,
       "Total same: ", {}},
      // A game path that cannot be read; the level texts are still done.
      {"update_claims_unread_path", "update-claims", Plain, path, fs::perms::none, 1,
       "Claims updated, but 1 file could not be read.", {}},
      {"check_claims_unread_path", "check-claims", Plain, path, fs::perms::none, 1,
       "Claims checked, but 1 file could not be read.", {}},
      // The other copy is left, valid and alone: nothing to trim.
      {"trim_paths_unread_path", "trim-paths", Plain, path, fs::perms::none, 1,
       "Paths not trimmed: 1 file could not be read.", {}},
      {"trim_paths_unwritten_rewrite", "trim-paths", BrokenPath, "game/paths", fs::perms(0555), 1,
       "Paths not trimmed: 1 file could not be written.", {}},
      {"update_claims_link_to_unread_text", "update-claims", LinkToFile, hidden, fs::perms::none, 1,
       "Claims not updated: 1 file could not be read.", {}},
      {"update_claims_link_into_locked_folder", "update-claims", LinkIntoFolder, "game/hidden",
       fs::perms::none, 1, "Claims not updated: 1 file could not be read.", {}},
      {"update_claims_loop_of_links", "update-claims", LinkLoop, "", fs::perms::none, 1,
       "Claims updated, but 2 files could not be read.", {}},
      // A folder there that cannot be listed is no empty folder.
      {"trim_paths_unlisted", "trim-paths", Plain, "game/paths", fs::perms::none, 1,
       "Paths not trimmed: 1 file could not be read.",
       {"Error listing folder '%GAME%/paths': Permission denied.\n"}},
      {"update_user_claims_unlisted", "update-user-claims", Plain, "home/.ormik/e_levels",
       fs::perms::none, 1, "User claims not updated: 1 file could not be read.",
       {"Updating claims...\nError listing folder '%USER%/e_levels': Permission denied.\n"}},
      // The player's level is built; the game's are not.
      {"build_data_unlisted", "build-data", Plain, "game/e_levels", fs::perms::none, 1,
       "Data built, but 1 file could not be read.",
       {"Error listing folder '%GAME%/e_levels': Permission denied.\n"}},
      // Something that cannot be listed where a folder is read from: nothing
      // is built without it.
      {"update_claims_dangling_paths", "update-claims", DanglingPaths, "", fs::perms::none, 1,
       "Claims not updated: 1 file could not be read.",
       {"Error listing folder '%GAME%/paths': No such file or directory.\n"}},
      {"check_claims_dangling_texts", "check-claims", DanglingTexts, "", fs::perms::none, 1,
       "Claims not checked: 1 file could not be read.",
       {"Error listing folder '%GAME%/e_levels': No such file or directory.\n"}},
      // Each failure of a run is counted, after what was done.
      {"update_claims_unloaded_text", "update-claims", BadText, "", fs::perms::none, 1,
       "Claims updated, but 1 file could not be loaded.", {}},
      {"trim_paths_partly", "trim-paths", ThirdCopy, path + "-2", fs::perms::none, 1,
       "Paths trimmed, but 1 file could not be read.", {}},
      // The folder, and the level in it the build looked for; the level is
      // built, and cannot be written there.
      {"build_data_unlisted_levels", "build-data", LevelsFolder, "game/levels", fs::perms::none, 1,
       "Data built, but 2 files could not be read and 1 file could not be written.",
       {"Error listing folder '%GAME%/levels': Permission denied.\n"}},
      // A cache written or found up to date is work done; a level built
      // only in memory is not.
      {"build_data_levels_read_only", "build-data", GameLevelsOnly, "game/levels", fs::perms(0555), 1,
       "Data not built: 1 file could not be written.", {}},
      {"build_data_font_unread", "build-data", StaleTextFont, "game/e_fonts/control.svg",
       fs::perms::none, 1, "Data built, but 1 file could not be read.", {}},
      // What is no file is named and skipped, and fails nothing.
      {"update_claims_odd", "update-claims", OddGameTexts, "", fs::perms::none, 0,
       "    Mixed in ", {odd_game, odd_paths}},
      {"check_claims_odd", "check-claims", OddGameTexts, "", fs::perms::none, 0, "Total same: ",
       {odd_game, odd_paths}},
      {"update_user_claims_odd", "update-user-claims", OddUserTexts, "", fs::perms::none, 0,
       "    Mixed in ", {odd_user, odd_paths}},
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
    ASSERT_NO_FATAL_FAILURE(lay_out(at, c.extra));

    // The level texts a tool that did nothing leaves as they were.
    const fs::path texts[] = {at / "game" / "e_levels" / kLevel, at / "home" / ".ormik" / "e_levels" / "mine"};
    std::vector<fs::file_time_type> times;
    for (const fs::path& t : texts) times.push_back(fs::exists(t) ? fs::last_write_time(t) : fs::file_time_type());
    const fs::path locked = at / c.locked;
    const bool is_dir = !c.locked.empty() && fs::is_directory(locked);
    if (!c.locked.empty()) fs::permissions(locked, c.perms);
    game = spawn_bound_by_modes(program, [&] {
      if (c.locked.empty()) return true;
      return is_dir ? cannot_create(locked) : file_modes::unreadable(locked.string());
    });
    const int status = wait_for(game, ShowLimit);
    game = -1;
    if (!c.locked.empty()) fs::permissions(locked, fs::perms(is_dir ? 0755 : 0644));
    const std::string out = read_file(at / "game.log");
    ASSERT_NE(status, -1) << "still running\n" << out;
    ASSERT_NE(WEXITSTATUS(status), file_modes::kStillReadable) << "the mode did not bind";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "status " << status << "\n" << out;
    EXPECT_EQ(last_line(out).rfind(c.last, 0), 0u) << out;
    for (const std::string& line : c.said) EXPECT_NE(out.find(line), std::string::npos) << line << out;
    if (std::string(c.last).find(" not updated") != std::string::npos) {
      for (size_t i = 0; i < 2; ++i) {
        if (!fs::exists(texts[i])) continue;
        EXPECT_EQ(fs::last_write_time(texts[i]), times[i]) << texts[i];
        EXPECT_EQ(read_file(texts[i]), read_file(shipped() / "e_levels" / kLevel)) << texts[i];
      }
    }
    if (c.extra == ThirdCopy) {
      EXPECT_NE(out.find("\nDeleted: 1\n"), std::string::npos) << out;
    } else if (c.mode == std::string("trim-paths")) {
      // Only what was removed counts as deleted; both copies are still there.
      EXPECT_NE(out.find("\nDeleted: 0\n"), std::string::npos) << out;
      EXPECT_TRUE(fs::exists(at / "game" / "paths" / kPath));
      EXPECT_TRUE(fs::exists(at / "game" / "paths" / (std::string(kPath) + "-1")));
    }
    if (c.mode == std::string("build-data")) {
      EXPECT_FALSE(fs::exists(at / "game" / "levels" / kLevel)) << out;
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

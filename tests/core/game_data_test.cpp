#include "core/game_data.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/file_modes.h"
#include "core/log.h"
#include "core/open_watch.h"
#include "core/user_dir_fixture.h"
#include "make_socket.h"
#include "save_leftovers.h"

namespace core_game_data_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

TEST(GamePathEscape, UnsafeBytesBecomeHex) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a/b", "a%2fb"},
      {"100%", "100%25"},
      {"\\:*?\"<>|", "%5c%3a%2a%3f%22%3c%3e%7c"},
      {std::string("x\x01\x1fy", 4), "x%01%1fy"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // bytes 128 and above stay
      {"a.b.", "a.b."},
      // A leading "." would hide the file; "." and ".." would leave the folder.
      {".", "%2e"},
      {"..", "%2e."},
      {".hidden", "%2ehidden"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unsafe_to_safe(c.in), c.out) << c.in;
    EXPECT_EQ(safe_to_unsafe(c.out), c.in) << c.out;
  }
}

TEST(GamePathEscape, UndoingKeepsStrayPercents) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"x%zz", "x%zz"}, {"%2F", "%2F"}, {"ab%2", "ab%2"}, {"%", "%"},
      {"%%41", "%A"},   {"%%2f", "%/"}, {"%2f%", "/%"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_to_unsafe(c.in), c.out) << c.in;
}

TEST(GamePathBuild, StopsAtFirstEmptyString) {
  EXPECT_EQ(GamePath(P_USER, "a", "", "b").path, (std::vector<std::string>{"%USER%", "a"}));
  EXPECT_TRUE(GamePath("").path.empty());
  EXPECT_EQ(GamePath(P_GAME, "1", "2", "3", "4", "5", "6", "7").path.size(), 8u);
  EXPECT_EQ(GamePath(P_USER, "teams", "a/b").to_string(), "%USER%/teams/a/b");
}

TEST(GamePathBuild, UnknownRootIsAnAssertion) {
  EXPECT_DEATH(GamePath("/etc", "passwd").to_fs_path(), "Path doesn't start with P_USER or P_GAME");
}

using GamePathFs = UserDirTest;

namespace {
long entries(const std::string& dir) {
  return std::distance(std::filesystem::directory_iterator(dir),
                       std::filesystem::directory_iterator());
}
}  // namespace

TEST_F(GamePathFs, RootsMapToHomeAndCurrentDirectory) {
  EXPECT_EQ(GamePath(P_GAME, "levels", "a:b").to_fs_path(), "./levels/a%3ab");
  EXPECT_EQ(GamePath(P_USER, "x").to_fs_path(), root + "/.ormik/x");
  EXPECT_TRUE(std::filesystem::is_directory(user()));  // made on first use
  setenv("HOME", (root + "/").c_str(), 1);
  EXPECT_EQ(GamePath(P_USER, "x").to_fs_path(), root + "/.ormik/x");

  // A changed HOME gets its own user directory.
  std::filesystem::create_directory(root + "/other");
  setenv("HOME", (root + "/other").c_str(), 1);
  EXPECT_EQ(GamePath(P_USER).to_fs_path(), root + "/other/.ormik");
  EXPECT_TRUE(std::filesystem::is_directory(root + "/other/.ormik"));
}

TEST_F(GamePathFs, UnsetHomeWarnsAtEveryUse) {
  unsetenv("HOME");
  CaptureStderr();
  EXPECT_EQ(GamePath(P_USER, "a").to_fs_path(), "./.ormik/a");
  EXPECT_EQ(GamePath(P_USER, "b").to_fs_path(), "./.ormik/b");
  const std::string warning =
      "Environment variable 'HOME' is not set; using current directory as data directory\n";
  EXPECT_EQ(GetCapturedStderr(), warning + warning);
  EXPECT_TRUE(std::filesystem::is_directory(root + "/.ormik"));
}

TEST_F(GamePathFs, DotComponentsStayInsideTheirFolder) {
  auto out = GameData::write(GamePath(P_USER, "..", "..", "escape"));
  ASSERT_TRUE(out);
  *out << "x";
  out.reset();
  EXPECT_FALSE(std::filesystem::exists(root + "/escape"));
  EXPECT_EQ(slurp(user() + "/%2e./%2e./escape"), "x");
  EXPECT_EQ(GameData::list(GamePath(P_USER)), (std::vector<std::string>{".."}));
}

TEST_F(GamePathFs, FreshAppendsTheFirstFreeNumber) {
  GamePath x(P_USER, "teams", "x");
  EXPECT_EQ(x.fresh().path, x.path);
  put(user() + "/teams/x", "");
  put(user() + "/teams/x-1", "");
  EXPECT_EQ(x.fresh().to_string(), "%USER%/teams/x-2");
}

TEST_F(GamePathFs, WriteMakesMissingFolders) {
  auto out = GameData::write(GamePath(P_USER, "a", "b", "c", "file"));
  ASSERT_TRUE(out);
  *out << "hello";
  out.reset();
  EXPECT_EQ(slurp(user() + "/a/b/c/file"), "hello");
}

TEST_F(GamePathFs, WriteReportsFoldersThatCannotBeMade) {
  put(user() + "/a", "a file where a folder should be");
  CaptureStderr();
  EXPECT_FALSE(GameData::write(GamePath(P_USER, "a", "b", "c", "file")));
  EXPECT_EQ(GetCapturedStderr(),
            "Can't make directory :Not a directory\n"
            "Could not create directories for: %USER%/a/b/c/file\n");
}

TEST_F(GamePathFs, MakeDirsOfMissingRootFails) {
  setenv("HOME", (root + "/missing").c_str(), 1);
  CaptureStderr();
  EXPECT_FALSE(GamePath(P_USER).make_dirs());
  EXPECT_EQ(GetCapturedStderr(), "Base path (" + root + "/missing/.ormik) doesn't exist.\n");
}

TEST_F(GamePathFs, ReadGivesWholeFileSizeAndTime) {
  put(user() + "/levels/l", std::string("a\0b", 3));
  size_t size = 99;
  uint64_t mtime = 0;
  auto blob = GameData::read_as_blob(GamePath(P_USER, "levels", "l"), &size, &mtime);
  ASSERT_TRUE(blob);
  EXPECT_EQ(std::string(blob.get(), size), std::string("a\0b", 3));
  struct stat st;
  ASSERT_EQ(stat((user() + "/levels/l").c_str(), &st), 0);
  EXPECT_EQ(mtime, static_cast<uint64_t>(st.st_mtime));

  auto in = GameData::read(GamePath(P_USER, "levels", "l"));
  ASSERT_TRUE(in);
  std::string text((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, std::string("a\0b", 3));
}

TEST_F(GamePathFs, ReadOfMissingFileIsSilentAndOfFolderLogs) {
  size_t size = 5;
  uint64_t mtime = 5;
  CaptureStderr();
  EXPECT_FALSE(GameData::read_as_blob(GamePath(P_USER, "nope"), &size, &mtime));
  EXPECT_FALSE(GameData::read(GamePath(P_GAME, "nope")));
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(mtime, 0u);

  std::filesystem::create_directories(user() + "/d");
  CaptureStderr();
  EXPECT_FALSE(GameData::read(GamePath(P_USER, "d")));
  EXPECT_EQ(GetCapturedStderr(), "Error reading file '%USER%/d': Is a directory.\n");
}

// A file that is there but cannot be read is named, counted, and never
// written over in that run, by a save, a write or a move; one that is
// missing, whose folder is a file, or that is a folder, is neither. A FIFO,
// a socket, a device or a link to one is logged with one line and never
// opened, counted or saved over. Once a file reads again, or has been
// removed (in the game or outside it), it may be saved.
TEST_F(GamePathFs, UnreadableFilesAreNamedAndLeftAlone) {
  put(user() + "/locked", "the player's");
  put(user() + "/other", "other");
  put(user() + "/plain", "plain");
  std::filesystem::create_directories(user() + "/folder");
  ASSERT_EQ(mkfifo((user() + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("fifo", (user() + "/fifo-link").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (user() + "/device-link").c_str()), 0);
  ASSERT_TRUE(make_socket(".ormik/socket"));
  OpenWatch fifo_opens(user() + "/fifo");
  ASSERT_TRUE(fifo_opens.watching());
  const std::string odd = "it is not a regular file";
  const struct {
    GamePath path;
    std::string message;  // logged by the read
    bool counted;
    std::string refused;  // why a save is refused at once
  } kinds[] = {
      {GamePath(P_USER, "missing"), "", false, ""},
      {GamePath(P_USER, "plain", "inside"),
       "Error open()-ing file '%USER%/plain/inside' in GameData::read: Not a directory.\n", false,
       "Not a directory"},
      {GamePath(P_USER, "folder"), "Error reading file '%USER%/folder': Is a directory.\n", false,
       ""},
      {GamePath(P_USER, std::string(5000, 'n')),
       "Error open()-ing file '%USER%/" + std::string(93, 'n') +
           "...' in GameData::read: File name too long.\n",
       false, ""},
      {GamePath(P_USER, "fifo"), "Error reading file '%USER%/fifo': Not a regular file.\n", false,
       odd},
      {GamePath(P_USER, "fifo-link"),
       "Error reading file '%USER%/fifo-link': Not a regular file.\n", false, odd},
      {GamePath(P_USER, "socket"), "Error reading file '%USER%/socket': Not a regular file.\n",
       false, odd},
      {GamePath(P_USER, "device-link"),
       "Error reading file '%USER%/device-link': Not a regular file.\n", false, odd},
  };
  // A read that waited on a FIFO would never return: the alarm ends it.
  alarm(60);
  for (const auto& k : kinds) {
    const GamePath& path = k.path;
    const std::string name = path.to_string();
    const unsigned reads = GameData::failed_reads();
    CaptureStderr();
    EXPECT_FALSE(GameData::read(path)) << name;
    EXPECT_EQ(GetCapturedStderr(), k.message);
    EXPECT_EQ(GameData::failed_reads() - reads, k.counted ? 1u : 0u) << name;
    // Looked at, never opened.
    EXPECT_EQ(fifo_opens.opens(), 0) << name;
    CaptureStderr();
    GameData::SaveFile file(path);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(file.reason(), k.refused) << name << ": " << err;
  }
  CaptureStderr();
  auto write = GameData::write(GamePath(P_USER, "fifo-link"));
  GameData::move(GamePath(P_USER, "other"), GamePath(P_USER, "socket"));
  EXPECT_EQ(GetCapturedStderr(),
            "Not writing %USER%/fifo-link: " + odd + ", so it is left as it is.\n"
            "Error moving %USER%/other to %USER%/socket: %USER%/socket is not a regular file, so "
            "it is left as it is.\n");
  alarm(0);
  EXPECT_TRUE(write && write->fail());
  EXPECT_TRUE(std::filesystem::is_fifo(user() + "/fifo"));
  EXPECT_TRUE(std::filesystem::is_symlink(user() + "/fifo-link"));
  EXPECT_TRUE(std::filesystem::is_socket(user() + "/socket"));
  EXPECT_EQ(slurp(user() + "/other"), "other");

  // Once the folder is gone its name is saved to like any other.
  GameData::remove_dir(GamePath(P_USER, "folder"));
  EXPECT_TRUE(GameData::save(GamePath(P_USER, "folder"), "a file now"));
  EXPECT_EQ(slurp(user() + "/folder"), "a file now");

  // In a child without the capabilities that read any file; it ends with
  // the number of the first step that went wrong, 0 when none did.
  const std::string locked = user() + "/locked";
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  const file_modes::Result r =
      file_modes::run_without_capabilities(locked, root + "/child-err.txt", [&] {
        const GamePath path(P_USER, "locked");
        const unsigned reads = GameData::failed_reads(), saves = GameData::failed_saves();
        if (GameData::read(path)) return 1;
        if (GameData::failed_reads() - reads != 1) return 2;
        if (GameData::save(path, "defaults")) return 3;
        auto out = GameData::write(path);
        if (!out || !out->fail()) return 4;
        GameData::move(GamePath(P_USER, "other"), path);
        if (GameData::failed_saves() - saves != 1) return 5;
        // Readable again and read: saves go through.
        chmod(locked.c_str(), 0600);
        if (!GameData::read(path) || !GameData::save(path, "new")) return 6;
        // Unreadable again, then removed: a save makes it anew.
        chmod(locked.c_str(), 0);
        if (GameData::read(path)) return 7;
        GameData::remove(path);
        if (!GameData::save(path, "made anew")) return 8;
        // Unreadable again, then removed by the player outside the game:
        // saved, saved again, and moved onto as a deleted team's folder is.
        chmod(locked.c_str(), 0);
        if (GameData::read(path)) return 9;
        unlink(locked.c_str());
        if (!GameData::save(path, "made outside")) return 10;
        if (!GameData::save(path, "saved again")) return 11;
        chmod(locked.c_str(), 0);
        if (GameData::read(path)) return 12;
        unlink(locked.c_str());
        GameData::move(GamePath(P_USER, "other"), path);
        return 0;
      });
  ASSERT_NE(r.status, file_modes::kStillReadable) << "a mode-000 file could still be read";
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string denied =
      "Error open()-ing file '%USER%/locked' in GameData::read: Permission denied.\n";
  const std::string note = "could not be read in this run, so it is left as it is.\n";
  EXPECT_EQ(r.err, denied + "Error saving %USER%/locked: it " + note +
                       "Not writing %USER%/locked: it " + note +
                       "Error moving %USER%/other to %USER%/locked: %USER%/locked " + note +
                       denied + denied + denied);
  EXPECT_EQ(slurp(locked), "other");
  EXPECT_FALSE(std::filesystem::exists(user() + "/other"));
}

// A file whose folder could not be searched was not read because its state
// could not be seen: it stays refused when the folder can be searched again,
// until it is read.
TEST_F(GamePathFs, UnreadableBehindAClosedFolderStaysRefused) {
  const std::string dir = user() + "/teams", info = dir + "/info";
  put(info, "the player's");
  std::filesystem::permissions(dir, std::filesystem::perms::owner_read);
  const file_modes::Result r =
      file_modes::run_without_capabilities(info, root + "/child-err.txt", [&] {
        const GamePath path(P_USER, "teams", "info");
        if (GameData::read(path)) return 1;
        if (GameData::save(path, "defaults")) return 2;
        chmod(dir.c_str(), 0700);
        if (GameData::save(path, "defaults")) return 3;
        if (!GameData::read(path) || !GameData::save(path, "new")) return 4;
        return 0;
      });
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  ASSERT_NE(r.status, file_modes::kStillReadable) << "a file in a closed folder could be read";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(info), "new");
}

TEST_F(GamePathFs, ListDecodesSortsAndHidesDotNames) {
  for (const char* name : {"b", "a%2fb", "x%zz", "%2F", ".hidden", "%2evisible", "B"}) {
    put(user() + "/teams/" + name, "");
  }
  EXPECT_EQ(GameData::list(GamePath(P_USER, "teams")),
            (std::vector<std::string>{"%2F", ".visible", "B", "a/b", "b", "x%zz"}));
  EXPECT_TRUE(GameData::list(GamePath(P_USER, "missing")).empty());
}

// Files the player named by hand, whose names are not the escaped form of
// any text, are listed under a name that opens them, and a save replaces
// the very file that was opened.
TEST_F(GamePathFs, HandNamedFilesOpenByTheNameTheyHave) {
  const struct {
    std::string on_disk, listed;
  } cases[] = {
      {"a:b", "a:b"},
      {"100%", "100%"},
      {"x%zz", "x%zz"},
      {"q\"*<>?\\|", "q\"*<>?\\|"},
      {"a%3Ab", "a%3Ab"},  // upper-case hex is no escape
      {"x%41", "x%41"},    // decodes to "xA", which is stored as "xA"
      {"c%3ad", "c:d"},    // the escaped form itself
  };
  for (const auto& c : cases) put(user() + "/e_levels/" + c.on_disk, "text of " + c.on_disk);
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.push_back(c.listed);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(GameData::list(GamePath(P_USER, "e_levels")), expected);
  for (const auto& c : cases) {
    const GamePath path(P_USER, "e_levels", c.listed);
    EXPECT_TRUE(path.exists()) << c.on_disk;
    auto in = GameData::read(path);
    ASSERT_TRUE(in) << c.on_disk;
    std::string text((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "text of " + c.on_disk);
    EXPECT_TRUE(GameData::save(path, "saved " + c.on_disk)) << c.on_disk;
    EXPECT_EQ(slurp(user() + "/e_levels/" + c.on_disk), "saved " + c.on_disk);
  }
  EXPECT_EQ(entries(user() + "/e_levels"), long(std::size(cases)));

  // A name with both files is listed once and opens the escaped one; a new
  // file is made under the escaped name.
  put(user() + "/e_levels/a%3ab", "escaped");
  const std::vector<std::string> names = GameData::list(GamePath(P_USER, "e_levels"));
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string("a:b")), 1);
  EXPECT_EQ(GamePath(P_USER, "e_levels", "a:b").to_fs_path(), user() + "/e_levels/a%3ab");
  EXPECT_TRUE(GameData::save(GamePath(P_USER, "e_levels", "e:f"), "new"));
  EXPECT_EQ(slurp(user() + "/e_levels/e%3af"), "new");
  // Names that could leave the folder or hide are never taken as they stand.
  put(user() + "/e_levels/.h:", "hidden");
  EXPECT_EQ(GamePath(P_USER, "e_levels", ".h:").to_fs_path(), user() + "/e_levels/%2eh%3a");
}

TEST_F(GamePathFs, RemoveAndMove) {
  put(user() + "/p/a", "A");
  GameData::move(GamePath(P_USER, "p", "a"), GamePath(P_USER, "q", "r", "a"));
  EXPECT_EQ(slurp(user() + "/q/r/a"), "A");
  GameData::remove(GamePath(P_USER, "q", "r", "a"));
  GameData::remove_dir(GamePath(P_USER, "q", "r"));
  EXPECT_FALSE(std::filesystem::exists(user() + "/q/r"));

  CaptureStderr();
  GameData::remove(GamePath(P_USER, "gone"));
  GameData::move(GamePath(P_USER, "gone"), GamePath(P_USER, "there"));
  EXPECT_EQ(GetCapturedStderr(),
            "Error removing " + user() +
                "/gone: No such file or directory.\n"
                "Error moving %USER%/gone to %USER%/there: No such file or directory.\n");
}

TEST_F(GamePathFs, ListFilesWithSuffix) {
  put(root + "/s/a.svg", "");
  put(root + "/s/b.png", "");
  put(root + "/s/.svg", "");
  std::vector<std::string> found;
  EXPECT_TRUE(list_files_with_suffix(root + "/s", found, ".svg"));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{".svg", "a.svg"}));
  found.clear();
  EXPECT_TRUE(list_files_with_suffix(root + "/s", found, ""));
  EXPECT_EQ(found.size(), 5u);  // "." and ".." included
  EXPECT_FALSE(list_files_with_suffix(root + "/none", found, ""));
  EXPECT_TRUE(file_exists(root + "/s/a.svg"));
  EXPECT_FALSE(file_exists(root + "/s/c.svg"));
}

// Saving through a temporary file: the target changes only when the whole
// new content was written.
using SaveFileTest = UserDirTest;

TEST_F(SaveFileTest, ReplacesTheTargetAndLeavesNoTemporary) {
  put(user() + "/teams/t/info", "old");
  EXPECT_TRUE(GameData::save(GamePath(P_USER, "teams", "t", "info"), "new"));
  EXPECT_EQ(slurp(user() + "/teams/t/info"), "new");
  EXPECT_EQ(entries(user() + "/teams/t"), 1);

  EXPECT_TRUE(GameData::save(GamePath(P_USER, "made", "on", "demand"), "x"));
  EXPECT_EQ(slurp(user() + "/made/on/demand"), "x");
}

TEST_F(SaveFileTest, FailedStreamKeepsTheOldFile) {
  put(user() + "/info", "old");
  CaptureStderr();
  {
    GameData::SaveFile file(GamePath(P_USER, "info"));
    ASSERT_TRUE(file.is_open());
    file.stream() << "partial";
    file.stream().setstate(std::ios::badbit);
    EXPECT_FALSE(file.commit());
  }
  EXPECT_NE(GetCapturedStderr().find("Error saving %USER%/info"), std::string::npos);
  EXPECT_EQ(slurp(user() + "/info"), "old");
  EXPECT_EQ(entries(user()), 1);
}

TEST_F(SaveFileTest, AbandonedSaveRemovesItsTemporary) {
  {
    GameData::SaveFile file(GamePath(P_USER, "info"));
    file.stream() << "never committed";
  }
  EXPECT_EQ(entries(user()), 0);
}

TEST_F(SaveFileTest, FailedRenameIsReportedAndCleanedUp) {
  std::filesystem::create_directories(user() + "/info/inside");
  CaptureStderr();
  EXPECT_FALSE(GameData::save(GamePath(P_USER, "info"), "x"));
  std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("Error saving %USER%/info: cannot replace"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::is_directory(user() + "/info/inside"));
  EXPECT_EQ(entries(user()), 1);
}

TEST_F(SaveFileTest, MissingFolderIsReported) {
  put(user() + "/a", "file");
  CaptureStderr();
  GameData::SaveFile file(GamePath(P_USER, "a", "b", "c"));
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(file.commit());
  EXPECT_NE(GetCapturedStderr().find("Could not create directories for: %USER%/a/b/c"),
            std::string::npos);
}

TEST_F(SaveFileTest, LongestNamesCanBeSaved) {
  std::string name(250, 'n');
  EXPECT_TRUE(GameData::save(GamePath(P_USER, name), "x"));
  EXPECT_EQ(slurp(user() + "/" + name), "x");
  EXPECT_EQ(entries(user()), 1);
}

// Every failed save is counted and says why in the system's words.
TEST_F(SaveFileTest, FailuresAreCountedWithTheirReasons) {
  put(user() + "/a", "file");
  std::filesystem::create_directories(user() + "/folder/inside");
  const unsigned before = GameData::failed_saves();
  CaptureStderr();
  {
    GameData::SaveFile file(GamePath(P_USER, "a", "b", "c"));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.reason(), "cannot make its folder");
  }
  {
    GameData::SaveFile file(GamePath(P_USER, "a", "b"));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.reason(), "Not a directory");
  }
  {
    GameData::SaveFile file(GamePath(P_USER, "folder"));
    file.stream() << "x";
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.reason(), "Is a directory");
  }
  {
    GameData::SaveFile file(GamePath(P_USER, "fine"));
    file.stream() << "x";
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(file.reason(), "");
  }
  GetCapturedStderr();
  EXPECT_EQ(GameData::failed_saves() - before, 3u);
}

// A write that fails (here past a file-size limit, in a child) fails the
// save: counted, with the system's reason, the old file kept and no
// temporary left. Short content fails at the flush in commit, long content
// while it is being written. The reason is the first write's error, not
// what errno holds by the commit or after its message (here a log that
// cannot be written, on a full device).
TEST_F(SaveFileTest, FailedWritesAreCountedWithTheirReasons) {
  const struct {
    const char* name;
    size_t bytes;
    const char* log;  // where the error stream goes
  } cases[] = {
      {"flushed at commit", 100, "/dev/null"},
      {"written in passing", 1 << 20, "/dev/null"},
      {"flushed at commit, the log full", 100, "/dev/full"},
      {"written in passing, the log full", 1 << 20, "/dev/full"},
  };
  for (const auto& c : cases) {
    put(user() + "/info", "old");
    fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{16, 16};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
      const int log_fd = open(c.log, O_WRONLY);
      if (log_fd < 0 || dup2(log_fd, 2) < 0) _exit(100);
      const unsigned before = GameData::failed_saves();
      GameData::SaveFile file(GamePath(P_USER, "info"));
      if (!file.is_open()) _exit(101);
      file.stream() << std::string(c.bytes, 'x');
      log_error() << "written" << std::endl;
      if (file.commit()) _exit(102);
      if (file.reason() != "File too large") _exit(103);
      _exit(GameData::failed_saves() - before == 1 ? 0 : 104);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << c.name << ": 102 saved, 103 another reason, 104 not counted";
    EXPECT_EQ(slurp(user() + "/info"), "old") << c.name;
    EXPECT_EQ(entries(user()), 1) << c.name;
  }
}

namespace {
// The temporary files of saves in a folder.
long temps_in(const std::string& dir) {
  long n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.' && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) ++n;
  }
  return n;
}

// Links from user()/PREFIX-0 to PREFIX-1 and on, `count` of them, the last
// naming `target`.
std::vector<std::pair<std::string, std::string>> chain(const std::string& prefix, int count,
                                                       const std::string& target) {
  std::vector<std::pair<std::string, std::string>> links;
  for (int i = 0; i < count; ++i)
    links.emplace_back(prefix + "-" + std::to_string(i),
                       i + 1 < count ? prefix + "-" + std::to_string(i + 1) : target);
  return links;
}
}  // namespace

// A save to a symbolic link replaces the file it names, beside that file
// (while it is open, its temporary file stands there, not beside the link),
// and the link stays; a link that names nothing gets its file made. Links
// that loop fail the save, as more than 40 in a row do for the system.
TEST_F(SaveFileTest, SavesGoThroughSymbolicLinks) {
  const std::string dots = root + "/dots";
  put(dots + "/abs", "old");
  put(dots + "/rel", "old");
  put(dots + "/chain", "old");
  put(dots + "/deep", "old");
  std::filesystem::create_directories(user() + "/sub");
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, its target
    std::string file;                                        // "" when the save fails
  } cases[] = {
      {"abs", {{"abs", dots + "/abs"}}, dots + "/abs"},
      {"rel", {{"rel", "../dots/rel"}}, dots + "/rel"},
      {"chain", {{"chain", user() + "/sub/mid"}, {"sub/mid", "../../dots/chain"}}, dots + "/chain"},
      {"dangling", {{"dangling", "../dots/made"}}, dots + "/made"},
      {"loop", {{"loop", "sub/loop"}, {"sub/loop", "../loop"}}, ""},
      {"c40-0", chain("c40", 40, dots + "/deep"), dots + "/deep"},
      {"c41-0", chain("c41", 41, dots + "/deep"), ""},
  };
  for (const auto& c : cases)
    for (const auto& [link, target] : c.links)
      ASSERT_EQ(symlink(target.c_str(), (user() + "/" + link).c_str()), 0) << link;
  for (const auto& c : cases) {
    CaptureStderr();
    {
      GameData::SaveFile file(GamePath(P_USER, c.name));
      file.stream() << "new " << c.name;
      if (!c.file.empty()) {
        EXPECT_EQ(temps_in(dots), 1) << c.name;
        EXPECT_EQ(temps_in(user()) + temps_in(user() + "/sub"), 0) << c.name;
      }
      EXPECT_EQ(file.commit(), !c.file.empty()) << c.name;
    }
    const std::string err = GetCapturedStderr();
    if (c.file.empty()) {
      EXPECT_EQ(err, std::string("Error saving %USER%/") + c.name +
                         ": Too many levels of symbolic links.\n");
    } else {
      EXPECT_EQ(err, "") << c.name;
      EXPECT_EQ(slurp(c.file), std::string("new ") + c.name);
    }
    for (const auto& [link, target] : c.links)
      EXPECT_EQ(std::filesystem::read_symlink(user() + "/" + link), target) << c.name;
  }
  // No temporary file is left on either side.
  EXPECT_EQ(entries(dots), 5);
  EXPECT_EQ(temps_in(dots) + temps_in(user()) + temps_in(user() + "/sub"), 0);
}

// The link may stand in a folder the player cannot write: the save is made
// beside the file it names.
TEST_F(SaveFileTest, ALinkInAReadOnlyFolderSavesBesideItsFile) {
  const std::string file = root + "/shared/settings", folder = user() + "/ro";
  put(file, "old");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(symlink("../../shared/settings", (folder + "/settings").c_str()), 0);
  put(root + "/probe", "");
  std::filesystem::permissions(root + "/probe", std::filesystem::perms::none);
  chmod(folder.c_str(), 0555);
  const file_modes::Result r =
      file_modes::run_without_capabilities(root + "/probe", root + "/child-err.txt", [&] {
        if (access(folder.c_str(), W_OK) == 0) return 3;
        return GameData::save(GamePath(P_USER, "ro", "settings"), "new") ? 0 : 1;
      });
  chmod(folder.c_str(), 0755);
  ASSERT_NE(r.status, file_modes::kStillReadable) << "a mode-000 file could still be read";
  EXPECT_EQ(r.status, 0) << "1 failed, 3 the folder was writable\n" << r.err;
  EXPECT_EQ(slurp(file), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(folder + "/settings"));
}

// A save keeps the mode of the file it replaces, plain or through a link,
// set-id and sticky bits included; while it is written, its temporary file
// is the saver's alone. A new file gets 0666 less the umask.
TEST_F(SaveFileTest, SavesKeepTheModeAndOwnerOfTheFileTheyReplace) {
  const mode_t mask = umask(0);
  umask(mask);
  const struct {
    const char* name;
    const char* link;  // to the file in root/dots, or null
    mode_t mode;       // 0 for no file before the save
  } cases[] = {
      {"p600", nullptr, 0600},
      {"p444", nullptr, 0444},
      {"l600", "../dots/l600", 0600},
      {"l444", "../dots/l444", 0444},
      {"new", nullptr, 0},
      {"setgid", nullptr, 02664},
      {"setuid", nullptr, 04744},
      {"sticky", "../dots/sticky", 01644},
  };
  for (const auto& c : cases) {
    const std::string file = c.link ? root + "/dots/" + c.name : user() + "/" + c.name;
    if (c.link) {
      ASSERT_EQ(symlink(c.link, (user() + "/" + c.name).c_str()), 0);
    }
    if (c.mode) {
      put(file, "old");
      ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    }
    GameData::SaveFile save(GamePath(P_USER, c.name));
    save.stream() << "new";
    const std::string folder = c.link ? root + "/dots" : user();
    int temps = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name[0] != '.') continue;
      ++temps;
      struct stat st {};
      ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
      EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name << " while written";
    }
    EXPECT_EQ(temps, 1) << c.name;
    EXPECT_TRUE(save.commit()) << c.name;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.mode ? c.mode : 0666 & ~mask) << c.name;
    EXPECT_EQ(st.st_uid, geteuid()) << c.name;
    EXPECT_EQ(st.st_gid, getegid()) << c.name;
    EXPECT_EQ(slurp(file), "new") << c.name;
  }
}

// A file of another user and group, which only root can make: a save gives
// the new file its owner and group with root's capabilities; without the
// capability to give files away, its group alone when the saver is in that
// group, else neither (the file is then the saver's own), and the save
// still goes through.
using SaveFileOwnerTest = SaveFileTest;

TEST_F(SaveFileOwnerTest, SavesKeepTheOwnerAndGroupWhereTheProcessMay) {
  if (geteuid() != 0)
    GTEST_SKIP() << "not run by root: only root can make the file of another user and group "
                    "that these saves replace";
  constexpr uid_t kTheirUser = 4321;
  constexpr gid_t kTheirGroup = 4322;
  const struct {
    const char* name;
    bool may_chown;       // runs with root's capabilities
    bool in_their_group;  // the saver is a member of the file's group
    uid_t uid;
    gid_t gid;
  } cases[] = {
      {"root", true, false, kTheirUser, kTheirGroup},
      {"group-only", false, true, 0, kTheirGroup},
      {"neither", false, false, 0, getegid()},
  };
  put(root + "/probe", "");
  std::filesystem::create_directories(user());
  for (const auto& c : cases) {
    const std::string file = root + "/dots/" + c.name, link = user() + "/" + c.name;
    put(file, "old");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(chown(file.c_str(), kTheirUser, kTheirGroup), 0);
    ASSERT_EQ(symlink(("../dots/" + std::string(c.name)).c_str(), link.c_str()), 0);
    const auto saves = [&] { return GameData::save(GamePath(P_USER, c.name), "new"); };
    if (c.may_chown) {
      EXPECT_TRUE(saves()) << c.name;
    } else {
      fflush(stderr);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        const gid_t groups[] = {kTheirGroup};
        if (setgroups(c.in_their_group ? 1 : 0, groups) != 0) _exit(100);
        if (!file_modes::drop_capabilities()) _exit(101);
        // The capability is gone: the probe cannot be given away.
        if (chown((root + "/probe").c_str(), kTheirUser, static_cast<gid_t>(-1)) == 0 ||
            errno != EPERM)
          _exit(102);
        _exit(saves() ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status)) << c.name;
      EXPECT_EQ(WEXITSTATUS(status), 0)
          << c.name << ": 1 the save failed, 100-102 the child could not drop its capabilities";
    }
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.name;
    EXPECT_EQ(st.st_uid, c.uid) << c.name;
    EXPECT_EQ(st.st_gid, c.gid) << c.name;
    EXPECT_EQ(slurp(file), "new") << c.name;
  }
}

// Whatever stands at the temporary file's next names (its process id and
// count can be foretold) is passed over: a link planted there is neither
// written through nor renamed over the target.
TEST_F(SaveFileTest, LinksPlantedAtTheTemporaryNameAreLeftAlone) {
  const std::string info = user() + "/info", victim = root + "/victim";
  put(info, "old");
  put(victim, "the victim's");
  // The count of the next save: one more than this abandoned one's.
  long next = -1;
  {
    GameData::SaveFile probe(GamePath(P_USER, "info"));
    const std::string stem = ".info." + std::to_string(getpid()) + "-";
    for (const auto& e : std::filesystem::directory_iterator(user())) {
      const std::string name = e.path().filename().string();
      if (name.rfind(stem, 0) == 0) next = std::stol(name.substr(stem.size())) + 1;
    }
  }
  ASSERT_GE(next, 1);
  std::vector<std::pair<std::string, std::string>> planted;  // link, its target
  for (long n = next; n < next + 6; ++n)
    planted.emplace_back(
        user() + "/.info." + std::to_string(getpid()) + "-" + std::to_string(n) + ".tmp",
        n % 2 ? victim : root + "/made-" + std::to_string(n));
  for (const auto& [link, target] : planted)
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
  EXPECT_TRUE(GameData::save(GamePath(P_USER, "info"), "new"));
  EXPECT_EQ(slurp(victim), "the victim's");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(info)));
  EXPECT_EQ(slurp(info), "new");
  for (const auto& [link, target] : planted) {
    EXPECT_EQ(std::filesystem::read_symlink(link), target);
    if (target != victim) {
      EXPECT_FALSE(std::filesystem::exists(target)) << target;
    }
  }
  EXPECT_EQ(entries(user()), 1 + long(planted.size()));
}

// A link and its file are one file to the refusal of saves over what could
// not be read.
TEST_F(SaveFileTest, UnreadableThroughALinkIsOneFile) {
  const std::string locked = user() + "/locked";
  put(locked, "the player's");
  ASSERT_EQ(symlink("locked", (user() + "/alias").c_str()), 0);
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  const file_modes::Result r =
      file_modes::run_without_capabilities(locked, root + "/child-err.txt", [&] {
        if (GameData::read(GamePath(P_USER, "alias"))) return 1;
        if (GameData::save(GamePath(P_USER, "alias"), "defaults")) return 2;
        if (GameData::save(GamePath(P_USER, "locked"), "defaults")) return 3;
        return 0;
      });
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
  ASSERT_NE(r.status, file_modes::kStillReadable) << "a mode-000 file could still be read";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(locked), "the player's");
  EXPECT_TRUE(std::filesystem::is_symlink(user() + "/alias"));
}

// What a killed save leaves is removed only when it is of a name saved in
// its folder, its process does not run here and it was last written over an
// hour ago (a folder may be shared with processes that do not run here);
// the files of a running process, fresh ones and names of other forms stay.
// Beside a file that a link at a saved name leads to, only that file's own
// leftovers go, by the same rule.
TEST_F(SaveFileTest, StaleTemporaryFilesOfDeadProcessesAreRemoved) {
  ASSERT_GT(unused_pid(), 1);
  const std::string d = std::to_string(unused_pid()), me = std::to_string(getpid());
  constexpr time_t kFresh = 0, kMinutes = 600, kHours = 3700;
  const std::string long_link = "long-" + std::string(120, 'l');
  const std::string long_file = std::string(130, 'f');
  // The program saves to these names in the folder.
  const auto saved_here = [&](const std::string& name) {
    return name == "ormik.conf" || name == "linked" || name == "e_levels" || name == "same" ||
           name == long_link;
  };
  struct Leftover {
    std::string path;  // below root
    time_t age;
    bool removed;
  };
  const auto plant = [&](const std::vector<Leftover>& files) {
    for (const Leftover& f : files) {
      put(root + "/" + f.path, "x");
      ASSERT_TRUE(make_older(root + "/" + f.path, f.age)) << f.path;
    }
  };
  const auto check = [&](const std::vector<Leftover>& files) {
    for (const Leftover& f : files)
      EXPECT_EQ(std::filesystem::exists(root + "/" + f.path), !f.removed) << f.path;
  };
  const std::string u = ".ormik/";
  const std::vector<Leftover> leftovers = {
      {u + ".ormik.conf." + d + "-0.tmp", kHours, true},
      {u + ".ormik.conf." + d + "-1.tmp", kFresh, false},    // a save elsewhere, under way
      {u + ".ormik.conf." + d + "-2.tmp", kMinutes, false},  // the same
      {u + ".notes." + d + "-0.tmp", kHours, false},         // no save here
      {u + ".p-ledge." + d + "-12.tmp", kHours, false},
      {u + ".ormik.conf." + me + "-2.tmp", kHours, false},  // its process runs
      {u + "ormik.conf." + d + "-2.tmp", kHours, false},    // not hidden
      {u + ".ormik.conf." + d + "-2.tmp.bak", kHours, false},
      {u + ".ormik.conf." + d + ".tmp", kHours, false},
      {u + ".ormik.conf." + d + "-x.tmp", kHours, false},
      {u + "." + d + "-2.tmp", kHours, false},
      {u + ".ormik.conf.1-2.tmp", kHours, false},  // no save runs as process 1
      {u + ".ormik.conf.0-2.tmp", kHours, false},
      {u + "info", kHours, false},
      {u + ".same.real." + d + "-1.tmp", kHours, true},  // beside a link's file here
      // Beside the files that links lead to.
      {"shared/.ormik.conf." + d + "-4.tmp", kHours, true},
      {"shared/.ormik.conf." + d + "-5.tmp", kFresh, false},
      {"shared/.ormik.conf." + d + "-8.tmp", kMinutes, false},
      {"shared/.ormik.conf." + me + "-6.tmp", kHours, false},
      {"shared/.ormik.confx." + d + "-3.tmp", kHours, false},
      {"shared/.ormik.conf.x." + d + "-3.tmp", kHours, false},
      {"shared/.other." + d + "-3.tmp", kHours, false},
      {"dots/.linked." + d + "-3.tmp", kHours, true},
      // A long name is cut at 100 bytes in its temporary name.
      {"long/." + long_file.substr(0, 100) + "." + d + "-1.tmp", kHours, true},
      {"long/." + long_file + "." + d + "-1.tmp", kHours, false},
      {"dot/.mylevels." + d + "-0.tmp", kHours, false},
      {"other/.notes.txt." + d + "-7.tmp", kHours, false},
  };
  plant(leftovers);
  std::filesystem::create_directories(user() + "/.ormik.conf." + d + "-9.tmp");
  ASSERT_TRUE(make_older(user() + "/.ormik.conf." + d + "-9.tmp", kHours));
  // Links in the folder; the program saves to all but the last name there.
  put(root + "/shared/ormik.conf", "x");
  put(root + "/dots/linked", "x");
  put(user() + "/same.real", "x");
  put(root + "/long/" + long_file, "x");
  std::filesystem::create_directories(root + "/dot/mylevels");
  put(root + "/other/notes.txt", "x");
  for (const auto& [link, target] :
       {std::pair<std::string, std::string>{"ormik.conf", "../shared/ormik.conf"},
        {"linked", "../dots/linked"},
        {"same", "same.real"},
        {long_link, "../long/" + long_file},
        {"e_levels", "../dot/mylevels"},       // a folder
        {"notes.txt", "../other/notes.txt"}})  // not saved here
    ASSERT_EQ(symlink(target.c_str(), (user() + "/" + link).c_str()), 0) << link;
  EXPECT_EQ(GameData::remove_stale_saves(GamePath(P_USER), saved_here), 5u);
  check(leftovers);
  EXPECT_TRUE(std::filesystem::is_directory(user() + "/.ormik.conf." + d + "-9.tmp"));
  const auto visible = [](const std::string& name) { return !name.empty() && name[0] != '.'; };
  EXPECT_EQ(GameData::remove_stale_saves(GamePath(P_USER, "missing"), visible), 0u);
  // A linked folder is cleaned as itself; a visible name cut at 100 bytes
  // is still visible.
  const std::vector<Leftover> in_folder = {
      {"dot/mylevels/.level." + d + "-1.tmp", kHours, true},
      {"dot/mylevels/." + std::string(100, 'n') + "." + d + "-3.tmp", kHours, true},
      {"dot/mylevels/.level." + d + "-2.tmp", kFresh, false},
      {"dot/mylevels/..hidden." + d + "-1.tmp", kHours, false},
  };
  plant(in_folder);
  EXPECT_EQ(GameData::remove_stale_saves(GamePath(P_USER, "e_levels"), visible), 2u);
  check(in_folder);
}

}  // namespace core_game_data_test

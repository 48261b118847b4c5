#include "core/folder_lock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "core/file_modes.h"

namespace core_folder_lock_test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Exit status of a child that could still write the read-only lock file.
constexpr int kStillWritable = 78;

// Bounds a child that waits for ever (an open that waits for a FIFO's
// writer, a retry that never gives up); a child that works ends at once.
constexpr std::chrono::seconds kChildLimit(60);

// Waits up to kChildLimit for pid: its exit status, or -1 when it died or
// hung (and was killed).
int wait_child(pid_t pid) {
  const auto end = Clock::now() + kChildLimit;
  int raw = 0;
  while (Clock::now() < end) {
    const pid_t got = waitpid(pid, &raw, WNOHANG);
    if (got == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (got < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Runs body in a child with its standard error in err_path; its exit
// status as wait_child gives it.
int run_child(const std::string& err_path, const std::function<int()>& body) {
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    FILE* f = fopen(err_path.c_str(), "w");
    if (!f) _exit(126);
    dup2(fileno(f), 2);
    fclose(f);
    const int status = body();
    fflush(stderr);
    _exit(status);
  }
  return pid < 0 ? -1 : wait_child(pid);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A process that holds a folder's lock, or looks at it, until it is ended.
class Holder {
 public:
  // True once the child runs and holds the lock. A looker holds a look's
  // shared lock on the lock file, as if in the middle of folder_in_use.
  bool start(const std::string& dir, bool looker = false) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (looker) {
        const int fd = open((dir + "/" + kFolderLockName).c_str(), O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_SH | LOCK_NB) != 0) _exit(1);
      } else if (lock_folder(dir) != FolderLock::Taken) {
        _exit(1);
      }
      const char yes = 'y';
      if (write(ready[1], &yes, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char got = 0;
    pollfd p{ready[0], POLLIN, 0};
    const bool held = pid_ > 0 && poll(&p, 1, int(kChildLimit.count() * 1000)) == 1 &&
                      read(ready[0], &got, 1) == 1 && got == 'y';
    close(ready[0]);
    return held;
  }
  // Ends the child, which lets the lock go.
  void release() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  ~Holder() { release(); }

 private:
  pid_t pid_ = -1;
};

class FolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path().string() + "/ormik-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

// What stands where the lock file goes, who holds it (a writer, or another
// look for as long as it looks), and what a look and a lock then find. Each
// look and lock runs in a child of its own, which holds what it took only
// for its life; after a lock is taken, a second look from the same child
// must find the folder in use.
TEST_F(FolderLockTest, LookAndLockOverWhatTheFolderHolds) {
  enum Kind { NoFile, File, ReadOnlyFile, Fifo, Directory, NoFolder };
  enum Hold { Nobody, Writer, Looker };
  const struct {
    const char* name;
    Kind kind;
    Hold held;             // a child holds the lock
    bool no_capabilities;  // the child cannot write a read-only file
    int patience_ms;
    bool in_use;           // what folder_in_use finds first
    FolderLock got;        // then lock_folder
  } cases[] = {
      {"no_file", NoFile, Nobody, false, 0, false, FolderLock::Taken},
      // The look takes nothing for longer than it looks.
      {"file_nobody_holds", File, Nobody, false, 0, false, FolderLock::Taken},
      {"held_by_child", File, Writer, false, 0, true, FolderLock::Busy},
      {"held_beyond_patience", File, Writer, false, 50, true, FolderLock::Busy},
      // Another look is no writer; a lock waits it out (here, no patience).
      {"looked_at", File, Looker, false, 0, false, FolderLock::Busy},
      {"read_only_file", ReadOnlyFile, Nobody, true, 0, false, FolderLock::Taken},
      // Cannot be locked, and never waited on.
      {"fifo", Fifo, Nobody, false, 0, false, FolderLock::NotTaken},
      {"directory", Directory, Nobody, false, 0, false, FolderLock::NotTaken},
      {"no_folder", NoFolder, Nobody, false, 0, false, FolderLock::NotTaken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root / c.name;
    const fs::path file = dir / kFolderLockName;
    if (c.kind != NoFolder) fs::create_directories(dir);
    if (c.kind == File || c.kind == ReadOnlyFile) std::ofstream(file).put('\n');
    if (c.kind == ReadOnlyFile) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read |
                                                          fs::perms::others_read);
    if (c.kind == Fifo) {
      ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    }
    if (c.kind == Directory) fs::create_directories(file);
    Holder holder;
    if (c.held != Nobody) {
      ASSERT_TRUE(holder.start(dir, c.held == Looker)) << "the holding child did not take the lock";
    }

    const std::string err_path = (root / (std::string(c.name) + "-err.txt")).string();
    const int status = run_child(err_path, [&] {
      if (c.no_capabilities) {
        if (!file_modes::drop_capabilities()) return kStillWritable;
        const int fd = open(file.c_str(), O_WRONLY);
        if (fd >= 0 || errno != EACCES) return kStillWritable;
      }
      const bool in_use = folder_in_use(dir);
      const FolderLock got = lock_folder(dir, std::chrono::milliseconds(c.patience_ms));
      const bool held_after = got == FolderLock::Taken && folder_in_use(dir);
      return (in_use ? 1 : 0) | static_cast<int>(got) << 1 | (held_after ? 8 : 0);
    });
    ASSERT_NE(status, kStillWritable) << "a mode-0444 file could still be written";
    ASSERT_NE(status, -1) << "the child died or hung";
    EXPECT_EQ((status & 1) != 0, c.in_use);
    EXPECT_EQ((status >> 1) & 3, static_cast<int>(c.got)) << "0 taken, 1 busy, 2 not taken";
    EXPECT_EQ((status & 8) != 0, c.got == FolderLock::Taken) << "taken, but not held";
    const std::string err = slurp(err_path);
    if (c.got == FolderLock::NotTaken) {
      EXPECT_EQ(err.rfind("Cannot lock " + file.string() + ": ", 0), 0u) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    // Only a lock makes the file.
    EXPECT_EQ(fs::exists(fs::symlink_status(file)), c.kind != NoFolder);
  }
}

// Where the child that waits for a lock reports each busy try.
int busy_fd = -1;

// A lock held for a moment (a data tool's look) is waited out: the lock is
// tried again until the holder lets go, which it does once a try found it
// busy.
TEST_F(FolderLockTest, BusyLockIsTriedAgainUntilLetGo) {
  Holder holder;
  ASSERT_TRUE(holder.start(root.string())) << "the holding child did not take the lock";
  int busy[2];
  ASSERT_EQ(pipe(busy), 0);
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(busy[0]);
    busy_fd = busy[1];
    on_folder_lock_busy = [] {
      const char b = 'b';
      if (write(busy_fd, &b, 1) != 1) _exit(2);
    };
    const FolderLock got = lock_folder(root.string(), std::chrono::seconds(60));
    _exit(got == FolderLock::Taken ? 0 : 1);
  }
  close(busy[1]);
  ASSERT_GT(pid, 0);
  char got = 0;
  pollfd p{busy[0], POLLIN, 0};
  const bool busy_seen =
      poll(&p, 1, int(kChildLimit.count() * 1000)) == 1 && read(busy[0], &got, 1) == 1;
  if (!busy_seen) kill(pid, SIGKILL);
  holder.release();
  const int status = wait_child(pid);
  close(busy[0]);
  ASSERT_TRUE(busy_seen) << "never found the lock busy";
  EXPECT_EQ(status, 0) << "not taken once let go";
}

}  // namespace

}  // namespace core_folder_lock_test

#include "core/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "core/open_watch.h"
#include "core/user_dir_fixture.h"
#include "fifo_watchdog.h"
#include "late_fifo_writer.h"
#include "make_socket.h"

namespace core_regular_file_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

using RegularFile = UserDirTest;

// Anything but a regular file is refused at once, never opened or waited
// on, with the line a read of the file layer logs; a missing file is left
// to the caller's own message.
TEST_F(RegularFile, RefusesWhatIsNoFileWithoutWaiting) {
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  ASSERT_EQ(symlink("fifo", "fifo-link"), 0);
  ASSERT_EQ(symlink("/dev/null", "device-link"), 0);
  OpenWatch fifo_opens("fifo");
  ASSERT_TRUE(fifo_opens.watching());
  ASSERT_TRUE(make_socket("socket"));
  std::filesystem::create_directory("folder");
  const struct {
    const char* path;
    int error;
    std::string line;
  } cases[] = {
      {"missing", ENOENT, ""},
      {"folder", EISDIR, "Error reading file 'folder': Is a directory.\n"},
      {"fifo", ENXIO, "Error reading file 'fifo': Not a regular file.\n"},
      {"fifo-link", ENXIO, "Error reading file 'fifo-link': Not a regular file.\n"},
      {"socket", ENXIO, "Error reading file 'socket': Not a regular file.\n"},
      {"device-link", ENXIO, "Error reading file 'device-link': Not a regular file.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CaptureStderr();
    int fd = 0, error = 0;
    EXPECT_TRUE(returns_without_a_writer("fifo", [&] {
      fd = open_regular_file(c.path);
      error = errno;
    }));
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(error, c.error);
    std::FILE* file = nullptr;
    EXPECT_TRUE(returns_without_a_writer("fifo", [&] { file = fopen_regular_file(c.path); }));
    EXPECT_EQ(file, nullptr);
    if (file) fclose(file);
    bool stream_failed = false;
    EXPECT_TRUE(returns_without_a_writer("fifo", [&] {
      RegularFileIn in(c.path);
      stream_failed = !in && !in.is_open() && in.get() == EOF;
    }));
    EXPECT_TRUE(stream_failed);
    EXPECT_EQ(GetCapturedStderr(), c.line + c.line + c.line);
    EXPECT_EQ(fifo_opens.opens(), 0);
  }
}

// A read error part way through leaves the stream bad, not merely at its
// end: the memory file reads as a regular file and fails on its first read.
TEST_F(RegularFile, AFailedReadLeavesTheStreamBad) {
  RegularFileIn in("/proc/self/mem");
  ASSERT_TRUE(in.is_open());
  EXPECT_EQ(in.get(), EOF);
  EXPECT_TRUE(in.bad());
}

// A regular file reads whole as through a plain open, by each way in, and
// its descriptor reads without the open's not-waiting flag.
TEST_F(RegularFile, ReadsARegularFileWhole) {
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 251);
  put(root + "/file", bytes);

  const int fd = open_regular_file("file");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  close(fd);

  std::FILE* file = fopen_regular_file("file");
  ASSERT_NE(file, nullptr);
  std::string from_file(bytes.size() + 1, '\0');
  EXPECT_EQ(fread(from_file.data(), 1, from_file.size(), file), bytes.size());
  fclose(file);
  from_file.resize(bytes.size());
  EXPECT_EQ(from_file, bytes);

  RegularFileIn in("file");
  ASSERT_TRUE(in.is_open());
  const std::string from_stream((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  EXPECT_EQ(from_stream, bytes);
}

// Bytes this process has read through the system so far.
size_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  size_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// A file a person names is read whatever it is, and only a bounded amount
// of what has no end of its own, or of anything when the reader gives a
// bound; what cannot be read says why, as the file layer's readers do.
TEST_F(RegularFile, ReadsANamedFileWhateverItIs) {
  constexpr size_t kKiB16 = size_t(16) << 10;
  put(root + "/file", "one\ntwo");
  std::filesystem::create_directory("folder");
  ASSERT_TRUE(make_socket("socket"));
  for (const auto& [name, size] : {std::pair<const char*, size_t>{"full", kNamedFileMaxBytes},
                                   {"over", kNamedFileMaxBytes + 1},
                                   {"kib", kKiB16},
                                   {"kib-over", kKiB16 + 1}}) {
    put(root + "/" + name, "");
    ASSERT_EQ(truncate(name, off_t(size)), 0);
  }
  // Pipes, each holding its bytes and its end.
  const auto piped = [](size_t size) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], std::string(size, 'p').data(), size), ssize_t(size));
    close(fds[1]);
    return fds[0];
  };
  const int pipes[] = {piped(6), piped(kKiB16), piped(kKiB16 + 1)};
  const auto pipe_path = [&](int i) { return "/dev/fd/" + std::to_string(pipes[i]); };
  const std::string too_large = "': File too large (over 16 MiB).\n";
  const std::string kib_too_large = "': File too large (over 16 KiB).\n";
  const std::optional<size_t> whole, kib = kKiB16;
  const struct {
    std::string path;
    std::optional<size_t> max;
    NamedRead result;
    size_t size;  // of what was read
    std::string line;
  } cases[] = {
      {"file", whole, NamedRead::Read, 7, ""},
      {pipe_path(0), whole, NamedRead::Read, 6, ""},
      {"/dev/null", whole, NamedRead::Read, 0, ""},
      {"full", whole, NamedRead::Read, kNamedFileMaxBytes, ""},
      // A regular file has an end of its own.
      {"over", whole, NamedRead::Read, kNamedFileMaxBytes + 1, ""},
      {"missing", whole, NamedRead::Unopened, 0, ""},
      {"folder", whole, NamedRead::Failed, 0, "Error reading file 'folder': Is a directory.\n"},
      {"socket", whole, NamedRead::Failed, 0, "Error reading file 'socket': Not a regular file.\n"},
      {"/dev/zero", whole, NamedRead::Failed, 0, "Error reading file '/dev/zero" + too_large},
      {"kib", kib, NamedRead::Read, kKiB16, ""},
      {pipe_path(1), kib, NamedRead::Read, kKiB16, ""},
      {"kib-over", kib, NamedRead::Failed, 0, "Error reading file 'kib-over" + kib_too_large},
      {pipe_path(2), kib, NamedRead::Failed, 0, "Error reading file '" + pipe_path(2) + kib_too_large},
      {"/dev/zero", kib, NamedRead::Failed, 0, "Error reading file '/dev/zero" + kib_too_large},
      {"over", kib, NamedRead::Failed, 0, "Error reading file 'over" + kib_too_large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.max ? " bounded" : ""));
    std::string bytes = "left over";
    CaptureStderr();
    EXPECT_EQ(read_named_file(c.path, {}, &bytes, c.max), c.result);
    EXPECT_EQ(GetCapturedStderr(), c.line);
    EXPECT_EQ(bytes.size(), c.size);
  }
  for (int fd : pipes) close(fd);
  std::string bytes;
  read_named_file("file", {}, &bytes);
  EXPECT_EQ(bytes, "one\ntwo");

  // A regular file over the bound is refused by its size, unread.
  const size_t before = bytes_read_so_far();
  ASSERT_GT(before, 0u);
  CaptureStderr();
  EXPECT_EQ(read_named_file("over", {}, &bytes, kib), NamedRead::Failed);
  GetCapturedStderr();
  EXPECT_LT(bytes_read_so_far() - before, 4096u);
}

// A FIFO's writer is waited for, in steps that ask whether to stop: a
// writer that comes late (after the second step) is read, and a wait
// without one ends when asked.
TEST_F(RegularFile, ANamedFifoWaitsForItsWriterUntilStopped) {
  ASSERT_EQ(mkfifo("late", 0644), 0);
  std::string bytes;
  std::atomic<int> asked = 0;
  {
    LateFifoWriter writer("late", "late\n", [&] { return asked >= 2; });
    EXPECT_EQ(read_named_file("late", [&] { return ++asked > 1000; }, &bytes), NamedRead::Read);
  }
  EXPECT_EQ(bytes, "late\n");
  EXPECT_GT(asked, 1);

  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  int steps = 0;
  NamedRead result = NamedRead::Read;
  bytes = "left over";
  EXPECT_TRUE(returns_without_a_writer(
      "fifo", [&] { result = read_named_file("fifo", [&] { return ++steps == 3; }, &bytes); }));
  EXPECT_EQ(result, NamedRead::Stopped);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(bytes, "");
}

// A terminal named is read as any device is, and never becomes the
// controlling terminal of a process that has none (a session leader's
// first open of a terminal would take it).
TEST_F(RegularFile, ANamedTerminalDoesNotBecomeTheControllingTerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  // A line, then the end-of-file character at a line's start.
  ASSERT_EQ(write(master, "typed\n\x04", 7), 7);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setsid() < 0) _exit(10);
    std::string bytes;
    if (read_named_file(slave, {}, &bytes) != NamedRead::Read || bytes != "typed\n") _exit(11);
    // Without a controlling terminal there is no /dev/tty to open.
    const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    _exit(tty < 0 && errno == ENXIO ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no session, 11: not read, 12: took the terminal";
}

}  // namespace core_regular_file_test

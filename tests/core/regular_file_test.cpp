#include "core/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iterator>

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

// A file a person names is read whatever it is, and only a bounded amount
// of it; what cannot be read says why, as the file layer's readers do.
TEST_F(RegularFile, ReadsANamedFileWhateverItIs) {
  put(root + "/file", "one\ntwo");
  std::filesystem::create_directory("folder");
  ASSERT_TRUE(make_socket("socket"));
  put(root + "/full", "");
  put(root + "/over", "");
  ASSERT_EQ(truncate("full", kNamedFileMaxBytes), 0);
  ASSERT_EQ(truncate("over", kNamedFileMaxBytes + 1), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(write(pipe_fds[1], "piped\n", 6), 6);
  close(pipe_fds[1]);
  const std::string too_large = "': File too large (over 16 MiB).\n";
  const struct {
    std::string path;
    NamedRead result;
    size_t size;  // of what was read
    std::string line;
  } cases[] = {
      {"file", NamedRead::Read, 7, ""},
      {"/dev/fd/" + std::to_string(pipe_fds[0]), NamedRead::Read, 6, ""},
      {"/dev/null", NamedRead::Read, 0, ""},
      {"full", NamedRead::Read, kNamedFileMaxBytes, ""},
      {"missing", NamedRead::Failed, 0, ""},
      {"folder", NamedRead::Failed, 0, "Error reading file 'folder': Is a directory.\n"},
      {"socket", NamedRead::Failed, 0, "Error reading file 'socket': Not a regular file.\n"},
      {"over", NamedRead::Failed, 0, "Error reading file 'over" + too_large},
      {"/dev/zero", NamedRead::Failed, 0, "Error reading file '/dev/zero" + too_large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string bytes = "left over";
    CaptureStderr();
    EXPECT_EQ(read_named_file(c.path, {}, &bytes), c.result);
    EXPECT_EQ(GetCapturedStderr(), c.line);
    EXPECT_EQ(bytes.size(), c.size);
  }
  close(pipe_fds[0]);
  std::string bytes;
  read_named_file("file", {}, &bytes);
  EXPECT_EQ(bytes, "one\ntwo");
}

// A FIFO's writer is waited for, in steps that ask whether to stop: a
// writer that comes late is read, and a wait without one ends when asked.
TEST_F(RegularFile, ANamedFifoWaitsForItsWriterUntilStopped) {
  ASSERT_EQ(mkfifo("late", 0644), 0);
  std::string bytes;
  int asked = 0;
  {
    LateFifoWriter writer("late", "late\n", std::chrono::milliseconds(300));
    EXPECT_EQ(read_named_file("late", [&] { return ++asked > 1000; }, &bytes), NamedRead::Read);
  }
  EXPECT_EQ(bytes, "late\n");
  EXPECT_GT(asked, 1);

  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  asked = 0;
  NamedRead result = NamedRead::Read;
  bytes = "left over";
  EXPECT_TRUE(returns_without_a_writer(
      "fifo", [&] { result = read_named_file("fifo", [&] { return ++asked == 3; }, &bytes); }));
  EXPECT_EQ(result, NamedRead::Stopped);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(bytes, "");
}

}  // namespace core_regular_file_test

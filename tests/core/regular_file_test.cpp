#include "core/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>

#include "core/user_dir_fixture.h"
#include "fifo_watchdog.h"

namespace core_regular_file_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

using RegularFile = UserDirTest;

// A socket at a path relative to the current folder, which keeps it short.
bool make_socket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  const bool made = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return made;
}

// Anything but a regular file is refused at once, never waited on, with
// the line a read of the file layer logs; a missing file is left to the
// caller's own message.
TEST_F(RegularFile, RefusesWhatIsNoFileWithoutWaiting) {
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  ASSERT_EQ(symlink("fifo", "fifo-link"), 0);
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
  }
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

}  // namespace core_regular_file_test

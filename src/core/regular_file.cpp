#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/log.h"

void log_not_a_regular_file(const std::string& name, bool is_dir) {
  log_error() << "Error reading file '" << name << "': "
              << (is_dir ? std::strerror(EISDIR) : "Not a regular file") << "." << std::endl;
}

namespace {

// The reason something other than a regular file at path is refused, logged.
int refuse(const std::string& path, const struct stat& st) {
  log_not_a_regular_file(path, S_ISDIR(st.st_mode));
  return S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
}

}  // namespace

int open_regular_file(const std::string& path) {
  struct stat st {};
  // Without waiting: a FIFO would hold the open until a writer came.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A socket cannot be opened at all; it is refused as the other entries.
    int e = errno;
    if (e == ENXIO && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) e = refuse(path, st);
    errno = e;
    return -1;
  }
  int e = 0;
  if (fstat(fd, &st) != 0) {
    e = errno;
  } else if (!S_ISREG(st.st_mode)) {
    e = refuse(path, st);
  } else {
    // A regular file is read as by a plain open.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) e = errno;
  }
  if (e == 0) return fd;
  close(fd);
  errno = e;
  return -1;
}

std::FILE* fopen_regular_file(const std::string& path) {
  const int fd = open_regular_file(path);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    const int e = errno;
    close(fd);
    errno = e;
  }
  return file;
}

namespace {
constexpr size_t kBufferBytes = size_t(1) << 16;
}  // namespace

RegularFileIn::Buffer::Buffer(const std::string& path) : fd_(open_regular_file(path)) {
  if (fd_ >= 0) bytes_ = std::make_unique<char[]>(kBufferBytes);
}

RegularFileIn::Buffer::~Buffer() {
  if (fd_ >= 0) close(fd_);
}

RegularFileIn::Buffer::int_type RegularFileIn::Buffer::underflow() {
  if (fd_ < 0) return traits_type::eof();
  ssize_t n;
  do n = ::read(fd_, bytes_.get(), kBufferBytes);
  while (n < 0 && errno == EINTR);
  // The stream catches this and turns bad, as over a file buffer.
  if (n < 0) throw std::ios_base::failure(std::strerror(errno));
  if (n == 0) return traits_type::eof();
  setg(bytes_.get(), bytes_.get(), bytes_.get() + n);
  return traits_type::to_int_type(bytes_[0]);
}

// The stream keeps only the buffer's address until it is made.
RegularFileIn::RegularFileIn(const std::string& path) : std::istream(&buffer_), buffer_(path) {
  if (!buffer_.is_open()) setstate(std::ios::failbit);
}

#include "core/regular_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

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

int open_when_regular(const std::string& path, struct stat* st, bool* no_file) {
  *no_file = false;
  if (stat(path.c_str(), st) != 0) return -1;
  if (!S_ISREG(st->st_mode)) {
    *no_file = true;
    errno = S_ISDIR(st->st_mode) ? EISDIR : ENXIO;
    return -1;
  }
  // Without waiting: a FIFO swapped in since the look would hold the open
  // until a writer came.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENXIO) {
    // A socket swapped in cannot be opened at all.
    struct stat now {};
    if (stat(path.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
      *st = now;
      *no_file = true;
    }
    errno = ENXIO;
  }
  return fd;
}

int open_regular_file(const std::string& path) {
  struct stat st {};
  bool no_file = false;
  const int fd = open_when_regular(path, &st, &no_file);
  if (fd < 0) {
    const int e = no_file ? refuse(path, st) : errno;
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

namespace {

// How long one step of the wait for a named file's bytes lasts before stop
// is asked again.
constexpr int kNamedWaitStepMs = 100;

// "File too large (over 16 MiB)." for a named file over max bytes.
void log_too_large(const std::string& path, size_t max) {
  const bool whole_mib = max % (size_t(1) << 20) == 0;
  log_error() << "Error reading file '" << path << "': " << std::strerror(EFBIG) << " (over "
              << (whole_mib ? max >> 20 : max >> 10) << (whole_mib ? " MiB" : " KiB") << ")."
              << std::endl;
}

}  // namespace

NamedRead read_named_file(const std::string& path, const std::function<bool()>& stop,
                          std::string* bytes, std::optional<size_t> max_bytes) {
  bytes->clear();
  // Without waiting in the open: a FIFO's writer is waited for below, where
  // stop is heard.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int e = errno;
    // A socket cannot be opened at all, and is no file to read.
    struct stat st {};
    if (e == ENXIO && stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      log_not_a_regular_file(path, false);
      return NamedRead::Failed;
    }
    errno = e;
    return NamedRead::Unopened;
  }
  // A regular file has an end of its own: it is read whole unless bounded,
  // and one over the bound is refused by its size.
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const size_t max = max_bytes ? *max_bytes : regular ? SIZE_MAX : kNamedFileMaxBytes;
  if (regular && static_cast<uint64_t>(st.st_size) > max) {
    close(fd);
    log_too_large(path, max);
    return NamedRead::Failed;
  }
  if (regular) bytes->reserve(static_cast<size_t>(st.st_size));
  const auto buffer = std::make_unique<char[]>(kBufferBytes);
  NamedRead result = NamedRead::Read;
  for (;;) {
    if (stop && stop()) {
      result = NamedRead::Stopped;
      break;
    }
    // A FIFO is ready once its writer has written or gone, a pipe or a
    // terminal once it holds something; a file or a folder at once (a
    // folder's read then says "Is a directory").
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, kNamedWaitStepMs);
    if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
    // One byte past the bound is enough to know the file is over it.
    const size_t left = max - bytes->size();
    const size_t want = left < kBufferBytes ? left + 1 : kBufferBytes;
    const ssize_t n = polled < 0 ? -1 : ::read(fd, buffer.get(), want);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) {
      log_error() << "Error reading file '" << path << "': " << std::strerror(errno) << "."
                  << std::endl;
      result = NamedRead::Failed;
      break;
    }
    if (n == 0) break;
    if (static_cast<size_t>(n) > left) {
      log_too_large(path, max);
      result = NamedRead::Failed;
      break;
    }
    bytes->append(buffer.get(), static_cast<size_t>(n));
  }
  close(fd);
  if (result != NamedRead::Read) std::string().swap(*bytes);
  return result;
}

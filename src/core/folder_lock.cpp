#include "core/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/log.h"

namespace {

// Opens the folder's lock file without waiting (a FIFO's open would wait
// for a writer); -1 when it cannot be opened or is not a regular file, with
// the reason in why.
int open_lock_file(const std::string& path, int flags, std::string& why) {
  // Read-only is enough for flock, and opens a lock file this user cannot
  // write. Close-on-exec: a program started from here holds nothing.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    close(fd);
    return -1;
  }
  return fd;
}

FolderLock try_lock(const std::string& path) {
  std::string why;
  const int fd = open_lock_file(path, O_CREAT, why);
  if (fd >= 0) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return FolderLock::Taken;  // fd kept open for ever
    const int e = errno;
    close(fd);
    if (e == EWOULDBLOCK) return FolderLock::Busy;
    why = std::strerror(e);
  }
  log_warning() << "Cannot lock " << path << ": " << why
                << "; another ormik could write there at the same time." << std::endl;
  return FolderLock::NotTaken;
}

}  // namespace

FolderLock lock_folder(const std::string& dir, std::chrono::milliseconds patience) {
  const std::string path = dir + "/" + kFolderLockName;
  const auto give_up = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const FolderLock got = try_lock(path);
    if (got == FolderLock::Busy && on_folder_lock_busy) on_folder_lock_busy();
    if (got != FolderLock::Busy || std::chrono::steady_clock::now() >= give_up) return got;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool folder_in_use(const std::string& dir) {
  std::string why;
  const int fd = open_lock_file(dir + "/" + kFolderLockName, 0, why);
  if (fd < 0) return false;  // never locked, or cannot be
  const bool busy = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // drops the shared lock if it was taken
  return busy;
}

#include "core/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/log.h"

FolderLock lock_folder(const std::string& dir) {
  const std::string path = dir + "/" + kFolderLockName;
  // Read-only is enough for flock, and opens a lock file this user cannot
  // write. Close-on-exec: a program started from here holds nothing.
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  int e = errno;
  if (fd >= 0) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return FolderLock::Taken;  // fd kept open for ever
    e = errno;
    close(fd);
    if (e == EWOULDBLOCK) return FolderLock::Busy;
  }
  log_warning() << "Cannot lock " << path << ": " << std::strerror(e)
                << "; another ormik could write there at the same time." << std::endl;
  return FolderLock::NotTaken;
}

bool folder_in_use(const std::string& dir) {
  const std::string path = dir + "/" + kFolderLockName;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // never locked
  const bool busy = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // drops the shared lock if it was taken
  return busy;
}

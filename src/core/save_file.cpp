#include "core/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "core/assert.h"
#include "core/game_data_internal.h"
#include "core/log.h"

namespace GameData {

namespace {

// The umask the process started with, taken before main, so before any
// thread runs: reading it means setting it, which would race other threads'
// file creation.
const mode_t kStartUmask = [] {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}();

std::atomic<unsigned> temp_counter{0};
std::atomic<unsigned> failed_save_count{0};
std::atomic<unsigned> done_save_count{0};

// Names taken in a row before a save gives up on making its temporary file.
constexpr int kTempTries = 100;

// The bytes of the saved file's name kept in its temporary file's name, so
// that the suffix never makes the name too long.
constexpr size_t kTempNameKept = 100;

std::string folder_of(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

std::string base_name_of(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

// An output buffer over a file descriptor that keeps the first write error.
class SaveFile::FdBuf : public std::streambuf {
 public:
  explicit FdBuf(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
  ~FdBuf() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  // The errno of the first write that failed; 0 when none did.
  int error() const { return error_; }
  // False, with errno set, when the close failed.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 protected:
  int overflow(int c) override {
    if (!drain()) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    if (error_) return false;
    for (const char* p = pbase(); p < pptr();) {
      const ssize_t n = ::write(fd_, p, static_cast<size_t>(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        return false;
      }
      p += n;
    }
    setp(buf_, buf_ + sizeof buf_);
    return true;
  }
  int fd_;
  int error_ = 0;
  char buf_[1 << 16];
};

SaveFile::SaveFile(const GamePath& target) : target_(target) {
  ASSERT(target.path.size() >= 2);
  GamePath dir = target.parent();
  if (!dir.exists() && !dir.make_dirs()) {
    log_error() << "Could not create directories for: " << target.to_string() << std::endl;
    reason_ = "cannot make its folder";
    ++failed_save_count;
    return;
  }
  // Through a symbolic link to the file it names: the link stays, and the
  // temporary file is made beside the file it replaces.
  if (!follow_links(target.to_fs_path(), &target_fs_)) {
    const int e = ELOOP;
    log_error() << "Error saving " << target.to_string() << ": " << errno_text(e) << "."
                << std::endl;
    reason_ = errno_text(e);
    ++failed_save_count;
    return;
  }
  if (const char* why = why_left_alone(target_fs_)) {
    reason_ = why == kUnreadInThisRun ? "it could not be read" : std::string("it ") + why;
    log_error() << "Error saving " << target.to_string() << ": it " << why
                << ", so it is left as it is." << std::endl;
    left_alone_ = true;
    ++failed_save_count;
    return;
  }
  // Hidden, and unique per process and save, so listings never show it and
  // two saves never share it. Made afresh: whatever already stands at a
  // name (a link planted there, say) is passed over for the next.
  const std::string stem = folder_of(target_fs_) + "/." +
                           base_name_of(target_fs_).substr(0, kTempNameKept) + "." +
                           std::to_string(getpid()) + "-";
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < kTempTries; ++tries) {
    temp_fs_ = stem + std::to_string(temp_counter++) + ".tmp";
    fd = open(temp_fs_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    int e = errno;
    log_error() << "Error saving " << target.to_string() << ": cannot create " << temp_fs_ << ": "
                << errno_text(e) << "." << std::endl;
    reason_ = errno_text(e);
    ++failed_save_count;
    return;
  }
  buf_ = std::make_unique<FdBuf>(fd);
  out_.rdbuf(buf_.get());
  open_ = true;
}

SaveFile::~SaveFile() {
  if (open_ && !done_) {
    out_.rdbuf(nullptr);
    buf_.reset();
    unlink(temp_fs_.c_str());
  }
}

bool SaveFile::commit() {
  if (!open_ || done_) return false;
  bool ok = !out_.fail();
  out_.flush();
  ok = ok && !out_.fail();
  int e = buf_->error();
  if (ok) {
    // The file it replaces keeps its mode, owner and group; a new file gets
    // what a plain create would give it.
    struct stat st {};
    mode_t mode = 0666 & ~kStartUmask;
    if (lstat(target_fs_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      mode = st.st_mode & 07777;
      // Owner first: a change of owner may clear the set-id bits. Where the
      // owner cannot be given, the group may still be.
      if (fchown(buf_->fd(), st.st_uid, st.st_gid) != 0) {
        if (fchown(buf_->fd(), static_cast<uid_t>(-1), st.st_gid) != 0) {
          // Neither may be given: the file becomes the saver's own.
        }
      }
    }
    if (fchmod(buf_->fd(), mode) != 0) {
      // A file system without modes: the content matters more than its mode.
    }
  }
  out_.rdbuf(nullptr);
  if (!buf_->close() && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    log_error() << "Error saving " << target_.to_string() << ": writing failed: " << errno_text(e)
                << "." << std::endl;
    reason_ = errno_text(e);
    unlink(temp_fs_.c_str());
    done_ = true;
    ++failed_save_count;
    return false;
  }
  if (rename(temp_fs_.c_str(), target_fs_.c_str()) != 0) {
    e = errno;
    log_error() << "Error saving " << target_.to_string() << ": cannot replace " << target_fs_
                << ": " << errno_text(e) << "." << std::endl;
    reason_ = errno_text(e);
    unlink(temp_fs_.c_str());
    done_ = true;
    ++failed_save_count;
    return false;
  }
  done_ = true;
  ++done_save_count;
  return true;
}

unsigned failed_saves() { return failed_save_count; }

unsigned done_saves() { return done_save_count; }

bool save(const GamePath& path, const std::string& bytes) {
  SaveFile file(path);
  if (!file.is_open()) return false;
  file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.commit();
}

namespace {

// A SaveFile's temporary name, ".NAME.PID-N.tmp", read back.
struct SaveTemp {
  std::string name;  // NAME, as far as the temporary name keeps it
  pid_t pid = 0;     // 0 when the name is no temporary name
};

SaveTemp read_save_temp(const std::string& file_name) {
  const std::string suffix = ".tmp";
  if (file_name.size() < 2 + suffix.size() || file_name[0] != '.' ||
      file_name.compare(file_name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return {};
  const std::string stem = file_name.substr(0, file_name.size() - suffix.size());
  const size_t dot = stem.rfind('.');
  if (dot == std::string::npos || dot < 2) return {};
  const std::string ids = stem.substr(dot + 1);
  const size_t dash = ids.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == ids.size() || dash > 9) return {};
  for (size_t i = 0; i < ids.size(); ++i)
    if (i != dash && (ids[i] < '0' || ids[i] > '9')) return {};
  const long pid = std::stol(ids.substr(0, dash));
  // No save runs as process 1.
  if (pid <= 1) return {};
  return {stem.substr(1, dot - 1), static_cast<pid_t>(pid)};
}

bool process_runs(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// How long a temporary file stays, whatever its pid: a save of another
// machine or container sharing the folder, whose process does not run here,
// may be under way.
constexpr time_t kSharedTempAge = 3600;

// Removes, in the folder fs, the temporary files of the saves of the names
// that `ours` holds for (as the temporary names keep them) whose process
// does not run here, last written more than kSharedTempAge seconds ago.
unsigned remove_stale_in(const std::string& fs,
                         const std::function<bool(const std::string& name)>& ours) {
  DIR* d = opendir(fs.c_str());
  if (!d) return 0;
  std::vector<std::string> stale;
  while (dirent* ent = readdir(d)) {
    const std::string name = ent->d_name;
    const SaveTemp temp = read_save_temp(name);
    if (temp.pid != 0 && ours(temp.name) && !process_runs(temp.pid)) stale.push_back(name);
  }
  closedir(d);
  const time_t now = time(nullptr);
  unsigned removed = 0;
  for (const std::string& name : stale) {
    const std::string path = fs + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime <= kSharedTempAge) continue;
    if (unlink(path.c_str()) == 0) {
      ++removed;
    } else {
      int e = errno;
      log_warning() << "Error removing " << path << ": " << errno_text(e) << "." << std::endl;
    }
  }
  return removed;
}

// The regular files that the symbolic links in the folder fs name, of the
// links whose names saved_here holds.
std::vector<std::string> linked_files_in(
    const std::string& fs, const std::function<bool(const std::string&)>& saved_here) {
  std::vector<std::string> files;
  DIR* d = opendir(fs.c_str());
  if (!d) return files;
  while (dirent* ent = readdir(d)) {
    const std::string name = ent->d_name;
    if (ent->d_type != DT_LNK && ent->d_type != DT_UNKNOWN) continue;
    if (name == "." || name == ".." || !saved_here(name)) continue;
    const std::string path = fs + "/" + name;
    struct stat st {};
    std::string file;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !follow_links(path, &file))
      continue;
    if (lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(file);
  }
  closedir(d);
  return files;
}

}  // namespace

unsigned remove_stale_saves(const GamePath& dir,
                            const std::function<bool(const std::string& name)>& saved_here) {
  const std::string fs = dir.to_fs_path();
  unsigned removed = remove_stale_in(fs, saved_here);
  // A save through a link leaves its temporary file beside the linked file.
  for (const std::string& file : linked_files_in(fs, saved_here)) {
    const std::string kept = base_name_of(file).substr(0, kTempNameKept);
    removed += remove_stale_in(folder_of(file), [&kept](const std::string& name) {
      return name == kept;
    });
  }
  return removed;
}

}  // namespace GameData

#include "core/game_data.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <sstream>

#include "core/assert.h"
#include "core/log.h"
#include "core/regular_file.h"

namespace {

const char* HEX = "0123456789abcdef";

bool must_escape(unsigned char c) {
  if (c < 32) return true;
  switch (c) {
    case '%':
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::mutex& user_dir_mutex() {
  static std::mutex m;
  return m;
}

// The user directory that was last found or made. Remembering the directory
// itself (not just that one was made) keeps a changed HOME correct.
std::string& ensured_user_dir() {
  static std::string d;
  return d;
}

std::string user_dir() {
  const char* home = getenv("HOME");
  std::string dir;
  if (!home) {
    log_warning() << "Environment variable 'HOME' is not set; using current directory as data "
                     "directory"
                  << std::endl;
    dir = ".";
  } else {
    dir = home;
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  dir += ".ormik";
  std::lock_guard<std::mutex> lock(user_dir_mutex());
  if (ensured_user_dir() != dir) {
    if (!file_exists(dir)) mkdir(dir.c_str(), 0755);
    ensured_user_dir() = dir;
  }
  return dir;
}

std::string errno_text(int e) { return e ? strerror(e) : "unknown error"; }

std::atomic<unsigned> temp_counter{0};
std::atomic<unsigned> failed_save_count{0};
std::atomic<unsigned> failed_read_count{0};

// Files that exist but could not be read in this run. What the program holds
// in their place are defaults, so saving would replace the player's data
// with them: they are never written over until they read again.
std::mutex& unreadable_mutex() {
  static std::mutex m;
  return m;
}
std::set<std::string>& unreadable_files() {
  static std::set<std::string> files;
  return files;
}
std::atomic<bool> any_unreadable{false};

void mark_unreadable(const std::string& fs) {
  std::lock_guard<std::mutex> lock(unreadable_mutex());
  unreadable_files().insert(fs);
  any_unreadable = true;
}

void clear_unreadable(const std::string& fs) {
  if (!any_unreadable) return;
  std::lock_guard<std::mutex> lock(unreadable_mutex());
  unreadable_files().erase(fs);
}

bool is_unreadable(const std::string& fs) {
  if (!any_unreadable) return false;
  std::lock_guard<std::mutex> lock(unreadable_mutex());
  return unreadable_files().count(fs) != 0;
}

// Whether a file that could not be read must be left alone: while it is
// there; once it is gone (removed outside the game too) nothing is lost by
// saving to it. A file whose state cannot be seen (its folder not
// searchable) is taken as still there.
bool must_be_left_alone(const std::string& file) {
  if (!is_unreadable(file)) return false;
  struct stat st {};
  if (lstat(file.c_str(), &st) != 0 && errno == ENOENT) {
    clear_unreadable(file);
    return false;
  }
  return true;
}

// Whether something other than a file or a folder stands at the path (a
// FIFO, a socket, a device, or a link to one): it is never read, waited on
// or replaced.
bool is_odd_entry(const std::string& fs) {
  struct stat st {};
  return stat(fs.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// More links in a row than this are taken as a loop, as the system does.
constexpr int kMaxLinks = 40;

// The file a path names once symbolic links are followed, relative targets
// from the folder of their link; the path itself when it is no link. A link
// that names nothing (dangling) gives the file it names, so that a save
// makes that file. False when the links loop.
bool follow_links(const std::string& fs, std::string* file) {
  std::string path = fs;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *file = path;
      return true;
    }
    char buf[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) {
      *file = path;
      return true;
    }
    std::string target(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (target[0] != '/' && slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    path = target;
  }
  return false;
}

// The file a path's reads and saves are kept under: the linked file, or
// the path itself for a loop of links.
std::string file_key(const std::string& fs) {
  std::string file;
  return follow_links(fs, &file) ? file : fs;
}

// Why a save, write or move must leave the target at fs as it is ("it " or
// the target's name goes before it), or null: a file that could not be read
// in this run and is still there, or no file nor folder.
constexpr const char* kUnreadInThisRun = "could not be read in this run";
constexpr const char* kNotARegularFile = "is not a regular file";
const char* why_left_alone(const std::string& fs) {
  if (must_be_left_alone(file_key(fs))) return kUnreadInThisRun;
  if (is_odd_entry(fs)) return kNotARegularFile;
  return nullptr;
}

std::string folder_of(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

std::string base_name_of(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// A read that failed on a file that is there (not one that is missing, whose
// folder is a file, or that is a folder) is counted and keeps the file from
// being saved over.
void read_failed(const std::string& fs) {
  ++failed_read_count;
  mark_unreadable(file_key(fs));
}

// Whether a component can name a file as it stands: a file the player named
// by hand ("a:b", "100%") is found under that name.
bool usable_as_is(const std::string& c) {
  return !c.empty() && c[0] != '.' && c.find('/') == std::string::npos &&
         c.find('\0') == std::string::npos;
}

// The file-system path of one component inside dir: its escaped form, or,
// when no file has that name, a file named by the component itself.
std::string child_fs_path(const std::string& dir, const std::string& component) {
  const std::string safe_name = unsafe_to_safe(component);
  std::string fs = dir + "/" + safe_name;
  if (safe_name == component || !usable_as_is(component) || file_exists(fs)) return fs;
  std::string as_is = dir + "/" + component;
  return file_exists(as_is) ? as_is : fs;
}

}  // namespace

std::string unsafe_to_safe(const std::string& component) {
  std::string out;
  out.reserve(component.size());
  for (size_t i = 0; i < component.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(component[i]);
    // A leading "." would hide the file, or with "." and ".." leave the folder.
    if (must_escape(c) || (i == 0 && c == '.')) {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string safe_to_unsafe(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size()) {
      int hi = hex_value(name[i + 1]);
      int lo = hex_value(name[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

GamePath::GamePath(const std::string& root, const std::string& c1, const std::string& c2,
                   const std::string& c3, const std::string& c4, const std::string& c5,
                   const std::string& c6, const std::string& c7) {
  for (const std::string* s : {&root, &c1, &c2, &c3, &c4, &c5, &c6, &c7}) {
    if (s->empty()) break;
    path.push_back(*s);
  }
}

std::string GamePath::to_fs_path() const {
  ASSERT(!path.empty());
  std::string fs;
  if (path[0] == P_USER) {
    fs = user_dir();
  } else if (path[0] == P_GAME) {
    fs = ".";
  } else {
    ASSERT(0 && "Path doesn't start with P_USER or P_GAME");
  }
  for (size_t i = 1; i < path.size(); ++i) fs = child_fs_path(fs, path[i]);
  return fs;
}

std::string GamePath::to_string() const {
  std::string s;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) s += '/';
    s += path[i];
  }
  return s;
}

GamePath GamePath::parent() const {
  GamePath p = *this;
  if (!p.path.empty()) p.path.pop_back();
  return p;
}

bool GamePath::exists() const { return file_exists(to_fs_path()); }

GamePath GamePath::fresh() const {
  ASSERT(!path.empty());
  GamePath candidate = *this;
  for (unsigned n = 1; candidate.exists(); ++n) {
    candidate.path.back() = path.back() + "-" + std::to_string(n);
  }
  return candidate;
}

bool GamePath::make_dirs() const {
  std::string fs = to_fs_path();
  if (file_exists(fs)) return true;
  if (path.size() < 2) {
    log_error() << "Base path (" << fs << ") doesn't exist." << std::endl;
    return false;
  }
  if (!parent().make_dirs()) return false;
  if (mkdir(fs.c_str(), 0755) != 0) {
    int e = errno;
    // Another thread may have made it meanwhile.
    struct stat st;
    if (e == EEXIST && stat(fs.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    log_error() << "Can't make directory :" << errno_text(e) << std::endl;
    return false;
  }
  return true;
}

namespace GameData {

std::unique_ptr<std::ostream> write(const GamePath& path) {
  ASSERT(path.path.size() >= 2);
  GamePath dir = path.parent();
  if (!dir.exists() && !dir.make_dirs()) {
    log_error() << "Could not create directories for: " << path.to_string() << std::endl;
    return nullptr;
  }
  const std::string fs = path.to_fs_path();
  if (const char* why = why_left_alone(fs)) {
    log_error() << "Not writing " << path.to_string() << ": it " << why
                << ", so it is left as it is." << std::endl;
    auto refused = std::make_unique<std::ofstream>();
    refused->setstate(std::ios::failbit);
    return refused;
  }
  return std::make_unique<std::ofstream>(fs, std::ios::binary | std::ios::out | std::ios::trunc);
}

std::unique_ptr<char[]> read_as_blob(const GamePath& path, size_t* size, uint64_t* mtime) {
  ASSERT(size);
  *size = 0;
  if (mtime) *mtime = 0;
  std::string fs = path.to_fs_path();
  // Looked at before it is opened: only a regular file is.
  struct stat st {};
  bool no_file = false;
  int fd = open_when_regular(fs, &st, &no_file);
  if (fd < 0) {
    int e = errno;
    if (no_file) {
      // A folder, FIFO, socket or device where a file is looked for is not
      // a file that cannot be read: it is neither counted nor kept from
      // being saved over (saves refuse the odd entries themselves).
      log_not_a_regular_file(path.to_string(), S_ISDIR(st.st_mode));
    } else if (e != ENOENT) {
      // A name too long for the file system names no file; it may be any
      // length, so it is cut.
      log_error() << "Error open()-ing file '"
                  << (e == ENAMETOOLONG ? shown_text(path.to_string()) : path.to_string())
                  << "' in GameData::read: " << errno_text(e) << "." << std::endl;
      if (!names_nothing(e)) read_failed(fs);
    }
    return nullptr;
  }
  if (fstat(fd, &st) != 0) {
    int e = errno;
    log_error() << "Cannot stat file '" << path.to_string() << "' in GameData::read: "
                << errno_text(e) << std::endl;
    read_failed(fs);
    close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    // Swapped in since the look.
    log_not_a_regular_file(path.to_string(), S_ISDIR(st.st_mode));
    close(fd);
    return nullptr;
  }
  size_t total = static_cast<size_t>(st.st_size);
  // Zero-filled, so a file that shrank while being read leaves no stale bytes.
  std::unique_ptr<char[]> data(new char[total]());
  size_t got = 0;
  while (got < total) {
    ssize_t n = ::read(fd, data.get() + got, total - got);
    if (n < 0) {
      int e = errno;
      if (e == EINTR) continue;
      log_error() << "Error reading file '" << path.to_string() << "': " << errno_text(e) << "."
                  << std::endl;
      read_failed(fs);
      close(fd);
      return nullptr;
    }
    if (n == 0) {
      log_warning() << "File is shorter than expected." << std::endl;
      break;
    }
    got += static_cast<size_t>(n);
  }
  close(fd);
  clear_unreadable(file_key(fs));
  if (mtime) *mtime = static_cast<uint64_t>(st.st_mtime);
  *size = total;
  return data;
}

std::unique_ptr<std::istream> read(const GamePath& path, uint64_t* mtime) {
  size_t size = 0;
  std::unique_ptr<char[]> data = read_as_blob(path, &size, mtime);
  if (!data) return nullptr;
  return std::make_unique<std::istringstream>(std::string(data.get(), size),
                                              std::ios::in | std::ios::binary);
}

bool remove(const GamePath& path) {
  std::string fs = path.to_fs_path();
  if (unlink(fs.c_str()) != 0) {
    int e = errno;
    log_warning() << "Error removing " << fs << ": " << errno_text(e) << "." << std::endl;
    return false;
  }
  // A removed link leaves its file as it was.
  clear_unreadable(fs);
  return true;
}

void remove_dir(const GamePath& path) {
  std::string fs = path.to_fs_path();
  if (rmdir(fs.c_str()) != 0) {
    int e = errno;
    log_warning() << "Error removing " << fs << ": " << errno_text(e) << "." << std::endl;
  }
}

void move(const GamePath& from, const GamePath& to) {
  to.parent().make_dirs();
  const std::string to_fs = to.to_fs_path();
  if (const char* why = why_left_alone(to_fs)) {
    log_warning() << "Error moving " << from.to_string() << " to " << to.to_string() << ": "
                  << to.to_string() << " " << why << ", so it is left as it is." << std::endl;
    return;
  }
  if (rename(from.to_fs_path().c_str(), to_fs.c_str()) != 0) {
    int e = errno;
    log_warning() << "Error moving " << from.to_string() << " to " << to.to_string() << ": "
                  << errno_text(e) << "." << std::endl;
  }
}

namespace {

// The names of an open directory, as list gives them; closes it.
std::vector<std::string> names_in(DIR* d) {
  std::vector<std::string> names;
  while (dirent* ent = readdir(d)) {
    std::string raw = ent->d_name;
    // Filtered before decoding: a stored "%2e..." is a real name, while
    // names that start with "." on disk are hidden ones (temporary saves).
    if (raw.empty() || raw[0] == '.') continue;
    std::string name = safe_to_unsafe(raw);
    // A name that is not the escaped form of what it decodes to was given
    // by hand; it is listed so that opening it finds this very file: as it
    // stands when decoding would lead to another name ("x%41" is not "xA").
    if (unsafe_to_safe(name) != raw && name != raw) name = raw;
    names.push_back(std::move(name));
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  // "a:b" and "a%3ab" are one name; the escaped file is the one opened.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

std::vector<std::string> list(const GamePath& dir) {
  DIR* d = opendir(dir.to_fs_path().c_str());
  if (!d) return {};
  return names_in(d);
}

bool list_or_report(const GamePath& dir, std::vector<std::string>& names) {
  names.clear();
  if (DIR* d = opendir(dir.to_fs_path().c_str())) {
    names = names_in(d);
    return true;
  }
  const int e = errno;
  // Nothing at all at the path: nothing to list. Anything there (a dangling
  // link, a loop, a file in the folder's place) is a folder not listed.
  struct stat st {};
  if (lstat(dir.to_fs_path().c_str(), &st) != 0 && names_nothing(errno)) return true;
  log_error() << "Error listing folder '" << dir.to_string() << "': " << errno_text(e) << "."
              << std::endl;
  ++failed_read_count;
  return false;
}

namespace {

// The process's umask, read once without changing it (changing it, even
// for an instant, would race other threads' file creation).
mode_t process_umask() {
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.compare(0, 6, "Umask:") == 0)
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    // Kernels without the line: the usual default.
    return static_cast<mode_t>(022);
  }();
  return mask;
}

// Names taken in a row before a save gives up on making its temporary file.
constexpr int kTempTries = 100;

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
  // The name is cut short so that the suffix never makes it too long.
  const std::string stem = folder_of(target_fs_) + "/." + base_name_of(target_fs_).substr(0, 100) +
                           "." + std::to_string(getpid()) + "-";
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
    mode_t mode = 0666 & ~process_umask();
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
  return true;
}

unsigned failed_saves() { return failed_save_count; }

unsigned failed_reads() { return failed_read_count; }

bool names_nothing(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

namespace {

// The process id in a SaveFile's temporary name, or 0 when the name is not
// one.
pid_t save_temp_pid(const std::string& name) {
  const std::string suffix = ".tmp";
  if (name.size() < 2 + suffix.size() || name[0] != '.' ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const std::string stem = name.substr(0, name.size() - suffix.size());
  const size_t dot = stem.rfind('.');
  if (dot == std::string::npos || dot < 2) return 0;
  const std::string ids = stem.substr(dot + 1);
  const size_t dash = ids.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == ids.size() || dash > 9) return 0;
  for (size_t i = 0; i < ids.size(); ++i)
    if (i != dash && (ids[i] < '0' || ids[i] > '9')) return 0;
  const long pid = std::stol(ids.substr(0, dash));
  return pid > 1 ? static_cast<pid_t>(pid) : 0;
}

bool process_runs(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

namespace {

// How long a temporary file beside a linked file stays, whatever its pid:
// a save of another machine or container sharing the folder may be under way.
constexpr time_t kSharedTempAge = 3600;

// Removes, in the folder fs, the temporary files of saves whose process does
// not run here: of every file, or only of the file named `only` when it is
// given, and then only those last written more than min_age seconds ago.
unsigned remove_stale_in(const std::string& fs, const std::string& only, time_t min_age) {
  DIR* d = opendir(fs.c_str());
  if (!d) return 0;
  const std::string prefix = only.empty() ? "" : "." + only.substr(0, 100) + ".";
  std::vector<std::string> stale;
  while (dirent* ent = readdir(d)) {
    const std::string name = ent->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // Of that file alone: its name, then the pid and count, nothing between.
    if (!only.empty() && name.find('.', prefix.size()) != name.size() - 4) continue;
    const pid_t pid = save_temp_pid(name);
    if (pid != 0 && !process_runs(pid)) stale.push_back(name);
  }
  closedir(d);
  const time_t now = time(nullptr);
  unsigned removed = 0;
  for (const std::string& name : stale) {
    const std::string path = fs + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (min_age > 0 && now - st.st_mtime <= min_age) continue;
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
  unsigned removed = remove_stale_in(fs, "", 0);
  // A save through a link leaves its temporary file beside the linked file.
  for (const std::string& file : linked_files_in(fs, saved_here)) {
    if (folder_of(file) == fs) continue;
    removed += remove_stale_in(folder_of(file), base_name_of(file), kSharedTempAge);
  }
  return removed;
}

bool save(const GamePath& path, const std::string& bytes) {
  SaveFile file(path);
  if (!file.is_open()) return false;
  file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.commit();
}

}  // namespace GameData

bool file_exists(const std::string& fs_path) {
  struct stat st;
  return stat(fs_path.c_str(), &st) == 0;
}

bool list_files_with_suffix(const std::string& dir, std::vector<std::string>& out,
                            const std::string& suffix) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  while (dirent* ent = readdir(d)) {
    std::string name = ent->d_name;
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      out.push_back(name);
    }
  }
  closedir(d);
  return true;
}

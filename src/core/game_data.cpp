#include "core/game_data.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>

#include "core/assert.h"
#include "core/game_data_internal.h"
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

}  // namespace

std::string GameData::errno_text(int e) { return e ? strerror(e) : "unknown error"; }

bool GameData::follow_links(const std::string& fs, std::string* file) {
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

namespace {

// The file a path's reads and saves are kept under: the linked file, or
// the path itself for a loop of links.
std::string file_key(const std::string& fs) {
  std::string file;
  return GameData::follow_links(fs, &file) ? file : fs;
}

constexpr const char* kNotARegularFile = "is not a regular file";

}  // namespace

const char* GameData::why_left_alone(const std::string& fs) {
  if (must_be_left_alone(file_key(fs))) return kUnreadInThisRun;
  if (is_odd_entry(fs)) return kNotARegularFile;
  return nullptr;
}

namespace {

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
    log_error() << "Can't make directory :" << GameData::errno_text(e) << std::endl;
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
  const std::string fs = dir.to_fs_path();
  if (DIR* d = opendir(fs.c_str())) {
    names = names_in(d);
    return true;
  }
  const int e = errno;
  // Nothing at all at the path: nothing to list. Anything there (a dangling
  // link, a loop, a file in the folder's place) is a folder not listed.
  struct stat st {};
  if (lstat(fs.c_str(), &st) != 0 && names_nothing(errno)) return true;
  log_error() << "Error listing folder '" << dir.to_string() << "': " << errno_text(e) << "."
              << std::endl;
  ++failed_read_count;
  return false;
}

unsigned failed_reads() { return failed_read_count; }

bool names_nothing(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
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

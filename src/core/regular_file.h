#pragma once
// Opening a file the program finds by itself, by its file-system path, for
// reading, never waiting. What stands at the path is looked at first:
// anything that is not a regular file (a FIFO, a socket, a device, a folder,
// or a link to one) is never opened (a FIFO's open would wait for a writer,
// a device's may act) and is refused at once with a line on the error
// stream ("Error reading file 'PATH': Not a regular file."); the caller then
// goes on as for a file it could not open. Readers that take a path, not a
// `GamePath`, open through here.
//
// A file a person names (on the command line) is read whatever it is: see
// read_named_file.
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>

// Opens path without waiting, closed on exec and never as a controlling
// terminal, only when a look at it finds a regular file, so that nothing
// else is ever opened (a device's open may act). -1 with errno set where
// the look or the open failed; where something else stands (a folder, a
// FIFO, a socket, a device, or a link to one), -1 with *no_file set and st
// its status. The caller checks the kind again on the descriptor: an entry
// swapped in between is opened without waiting, never read.
int open_when_regular(const std::string& path, struct stat* st, bool* no_file);

// A descriptor for blocking reads of the regular file at path, closed on
// exec; -1 with errno set when the open failed (ENOENT for a missing file,
// nothing logged) or something else stands there (logged; EISDIR for a
// folder, else ENXIO).
int open_regular_file(const std::string& path);

// The same as a stdio stream for binary reading; null where
// open_regular_file gives -1.
std::FILE* fopen_regular_file(const std::string& path);

// Logs that what stands at a path (name, as the reader shows it) is no file
// to read: "Error reading file 'NAME': Is a directory." for a folder, else
// "...: Not a regular file.".
void log_not_a_regular_file(const std::string& name, bool is_dir);

// An input stream over the regular file at path, read forward only; in a
// failed state (it reads nothing) where open_regular_file gives -1. A read
// error of the system leaves it bad.
class RegularFileIn : public std::istream {
 public:
  explicit RegularFileIn(const std::string& path);
  RegularFileIn(const RegularFileIn&) = delete;
  RegularFileIn& operator=(const RegularFileIn&) = delete;

  bool is_open() const { return buffer_.is_open(); }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(const std::string& path);
    ~Buffer() override;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    bool is_open() const { return fd_ >= 0; }

   protected:
    int_type underflow() override;

   private:
    int fd_;
    std::unique_ptr<char[]> bytes_;
  };
  Buffer buffer_;
};

// How a read of a named file ended: Unopened when the open failed (nothing
// is logged; errno says why).
enum class NamedRead { Read, Failed, Unopened, Stopped };

// At most this much of a named file that has no end of its own (a pipe, a
// FIFO, a device) is read: /dev/zero would otherwise fill the memory.
constexpr size_t kNamedFileMaxBytes = size_t(16) << 20;

// Reads the file a person named into bytes: a regular file, a pipe, a FIFO
// (waiting for its writer, as any reader does) or a device, opened never as
// a controlling terminal. The wait goes in short steps, and ends with
// Stopped once stop (when given) says so. A regular file is read whole
// unless max_bytes is given; anything else up to max_bytes, else up to
// kNamedFileMaxBytes. A folder or a socket is logged as by
// log_not_a_regular_file, a read error ("Error reading file 'PATH':
// REASON.") and a file over the bound ("...: File too large (over 16
// MiB).") are logged too; a regular file over max_bytes is refused by its
// size, unread.
NamedRead read_named_file(const std::string& path, const std::function<bool()>& stop,
                          std::string* bytes, std::optional<size_t> max_bytes = std::nullopt);

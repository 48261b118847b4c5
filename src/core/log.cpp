#include "core/log.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <mutex>
#include <new>
#include <streambuf>
#include <string>

namespace {

// Never destroyed: lines may come during static destruction.
std::mutex& write_mutex() {
  static std::mutex* const m = new std::mutex;
  return *m;
}

// Writes one whole line under the lock. A write that fails is dropped and
// never reported to the stream, so the next line still goes out once the
// output works again.
void write_line(FILE* out, const char* text, size_t size) {
  if (size == 0) return;
  std::lock_guard<std::mutex> lock(write_mutex());
  fwrite(text, 1, size, out);
  fflush(out);
}

// Collects one thread's line and hands it to the file whole on flush.
class LineBuf : public std::streambuf {
 public:
  explicit LineBuf(FILE* out) : out_(out) {}
  ~LineBuf() override { sync(); }

 protected:
  int_type overflow(int_type ch) override {
    if (ch != traits_type::eof()) line_.push_back(static_cast<char>(ch));
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    line_.append(s, static_cast<size_t>(n));
    return n;
  }
  int sync() override {
    write_line(out_, line_.data(), line_.size());
    line_.clear();
    return 0;
  }

 private:
  FILE* out_;
  std::string line_;
};

// The same for a line written after the thread's streams are gone: it is
// collected in a fixed array, moved to the heap when it grows past that, and
// handed to the file whole on flush. Only a line whose heap copy cannot be
// had goes out in pieces.
class LateLineBuf : public std::streambuf {
 public:
  explicit LateLineBuf(FILE* out) : out_(out) { setp(line_, line_ + sizeof line_); }

 protected:
  int_type overflow(int_type ch) override {
    if (ch == traits_type::eof()) return traits_type::not_eof(ch);
    if (!grow()) sync();
    *pptr() = static_cast<char>(ch);
    pbump(1);
    return ch;
  }
  int sync() override {
    write_line(out_, pbase(), static_cast<size_t>(pptr() - pbase()));
    if (pbase() != line_) std::free(pbase());
    setp(line_, line_ + sizeof line_);
    return 0;
  }

 private:
  // Doubles the room for the line, keeping what it holds.
  bool grow() {
    const size_t used = static_cast<size_t>(pptr() - pbase());
    const size_t room = static_cast<size_t>(epptr() - pbase()) * 2;
    if (room > size_t(INT_MAX)) return false;
    const bool on_heap = pbase() != line_;
    char* bigger = static_cast<char*>(on_heap ? std::realloc(pbase(), room) : std::malloc(room));
    if (!bigger) return false;
    if (!on_heap) std::memcpy(bigger, line_, used);
    setp(bigger, bigger + room);
    pbump(static_cast<int>(used));
    return true;
  }
  FILE* out_;
  char line_[4096];
};

struct LateStreams {
  LateLineBuf err_buf{stderr};
  LateLineBuf out_buf{stdout};
  std::ostream err{&err_buf};
  std::ostream out{&out_buf};
};

// A thread's late streams, made at its first late line in storage that needs
// no destruction and so stays usable until the thread ends. They are never
// destroyed, and hold heap memory only while a long line is written.
LateStreams& late_streams() {
  alignas(LateStreams) thread_local unsigned char storage[sizeof(LateStreams)];
  thread_local LateStreams* streams = nullptr;
  if (!streams) streams = new (storage) LateStreams;
  return *streams;
}

// Set once this thread's streams are destroyed (thread exit, or static
// destructors on the main thread); a plain bool needs no destruction itself.
thread_local bool streams_gone = false;

struct ThreadStreams {
  LineBuf err_buf{stderr};
  LineBuf out_buf{stdout};
  std::ostream err{&err_buf};
  std::ostream out{&out_buf};
  ~ThreadStreams() { streams_gone = true; }
};

ThreadStreams& streams() {
  thread_local ThreadStreams s;
  return s;
}

}  // namespace

// Messages written after the thread's streams are gone go to its late ones.
std::ostream& log_error() { return streams_gone ? late_streams().err : streams().err; }
std::ostream& log_warning() { return streams_gone ? late_streams().err : streams().err; }
std::ostream& log_info() { return streams_gone ? late_streams().out : streams().out; }

std::string shown_text(const std::string& text) {
  if (text.size() <= kShownBytes) return text;
  size_t n = kShownBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n) + "...";
}

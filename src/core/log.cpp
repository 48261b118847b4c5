#include "core/log.h"

#include <cstdio>
#include <ostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace {

// Never destroyed: lines may come during static destruction.
std::mutex& write_mutex() {
  static std::mutex* const m = new std::mutex;
  return *m;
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
    if (line_.empty()) return 0;
    std::lock_guard<std::mutex> lock(write_mutex());
    fwrite(line_.data(), 1, line_.size(), out_);
    fflush(out_);
    line_.clear();
    return 0;
  }

 private:
  FILE* out_;
  std::string line_;
};

// Hands each piece to the file at once. A write that fails is dropped and
// never reported to the stream, so the next line still goes out once the
// output works again.
class DirectBuf : public std::streambuf {
 public:
  explicit DirectBuf(FILE* out) : out_(out) {}

 protected:
  int_type overflow(int_type ch) override {
    if (ch == traits_type::eof()) return traits_type::not_eof(ch);
    std::lock_guard<std::mutex> lock(write_mutex());
    fputc(ch, out_);
    return ch;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard<std::mutex> lock(write_mutex());
    fwrite(s, 1, static_cast<size_t>(n), out_);
    return n;
  }
  int sync() override {
    std::lock_guard<std::mutex> lock(write_mutex());
    fflush(out_);
    return 0;
  }

 private:
  FILE* out_;
};

// The streams of a thread whose own are gone; never destroyed.
std::ostream& late_err() {
  static std::ostream* const s = new std::ostream(new DirectBuf(stderr));
  return *s;
}
std::ostream& late_out() {
  static std::ostream* const s = new std::ostream(new DirectBuf(stdout));
  return *s;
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

// Messages written after the thread's streams are gone go straight to the
// standard files.
std::ostream& log_error() { return streams_gone ? late_err() : streams().err; }
std::ostream& log_warning() { return streams_gone ? late_err() : streams().err; }
std::ostream& log_info() { return streams_gone ? late_out() : streams().out; }

std::string shown_text(const std::string& text) {
  if (text.size() <= kShownBytes) return text;
  size_t n = kShownBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n) + "...";
}

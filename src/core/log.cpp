#include "core/log.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace {

std::mutex& write_mutex() {
  static std::mutex m;
  return m;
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

// Messages written after the thread's streams are gone fall back to the
// standard streams, which outlive everything.
std::ostream& log_error() { return streams_gone ? std::cerr : streams().err; }
std::ostream& log_warning() { return streams_gone ? std::cerr : streams().err; }
std::ostream& log_info() { return streams_gone ? std::cout : streams().out; }

std::string shown_text(const std::string& text) {
  if (text.size() <= kShownBytes) return text;
  size_t n = kShownBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n) + "...";
}

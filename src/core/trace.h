#pragma once
// A timeline of start-up work for measuring it: when the environment
// variable ORMIK_TRACE names a file, events and spans go there, one a line,
// each with its time on the monotonic clock (ms, the clock the start-up
// benchmark reads too) and its thread. Unset, every call is a test of one
// flag. Lines are written whole and flushed, so a reader may follow the
// file while the program runs.
//
//   <ms> <thread> <what>            an event
//   <ms> <thread> <what> +<ms>      a span: its start and how long it took
#include <chrono>
#include <string>

namespace trace {

// Whether tracing is on (decided once, at the first call).
bool on();

// Names the calling thread in later lines ("main", "load", ...).
void name_thread(const char* name);

void event(const std::string& what);

// Times its own life; written when it ends.
class Span {
 public:
  explicit Span(const char* what) : Span(on() ? std::string(what) : std::string()) {}
  explicit Span(std::string what);
  ~Span();
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

 private:
  std::string what_;
  std::chrono::steady_clock::time_point start_;
};

// The demangled name of a type, for lines about objects.
std::string type_name(const char* mangled);

}  // namespace trace

/*
 * Writes timestamped trace lines to a file whose name comes from an environment variable. The file
 * is opened on the first query and kept open for the rest of the run. Each line names its thread,
 * either by the label given to name_thread or by a number handed out on that thread's first write.
 * The sink's mutex keeps lines from different threads whole.
 */
#include "core/trace.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace trace {
namespace {

struct Sink {
  std::FILE* file = nullptr;
  std::mutex lock;
};

Sink* open_sink() {
  const char* name = std::getenv("ORMIK_TRACE");
  if (!name || !*name) return nullptr;
  std::FILE* f = std::fopen(name, "a");
  if (!f) return nullptr;
  // Opened for append, so traces from several runs pile up in one file.
  auto* sink = new Sink();  // kept to the end: threads may trace during exit
  sink->file = f;
  return sink;
}

Sink* sink() {
  static Sink* s = open_sink();
  return s;
}

thread_local const char* thread_label = nullptr;
std::atomic<unsigned> next_thread{1};
thread_local unsigned thread_number = 0;

double now_ms(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

void write(std::chrono::steady_clock::time_point t, const std::string& what, double span_ms) {
  Sink* s = sink();
  if (!s) return;
  // Numbers start at 1, so 0 means "none yet"; a thread that has a label never takes a number.
  if (!thread_label && !thread_number) thread_number = next_thread++;
  // Labels longer than 23 characters are cut short by snprintf.
  char who[24];
  if (thread_label) {
    std::snprintf(who, sizeof who, "%s", thread_label);
  } else {
    std::snprintf(who, sizeof who, "t%u", thread_number);
  }
  std::lock_guard<std::mutex> hold(s->lock);
  // Events pass -1, which leaves out the "+duration" column.
  if (span_ms >= 0.0) {
    std::fprintf(s->file, "%.3f %s %s +%.3f\n", now_ms(t), who, what.c_str(), span_ms);
  } else {
    std::fprintf(s->file, "%.3f %s %s\n", now_ms(t), who, what.c_str());
  }
  std::fflush(s->file);
}

}  // namespace

bool on() { return sink() != nullptr; }

void name_thread(const char* name) { thread_label = name; }

void event(const std::string& what) {
  if (on()) write(std::chrono::steady_clock::now(), what, -1.0);
}

Span::Span(std::string what) : what_(std::move(what)) {
  // With tracing off, start_ stays default and is never read, since on() gives the same answer for
  // the whole run.
  if (on()) start_ = std::chrono::steady_clock::now();
}

Span::~Span() {
  if (!on()) return;
  const auto end = std::chrono::steady_clock::now();
  write(start_, what_, std::chrono::duration<double, std::milli>(end - start_).count());
}

std::string type_name(const char* mangled) {
  int status = 0;
  // __cxa_demangle allocates with malloc, hence std::free. On any failure the mangled name is
  // returned as it came.
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                               std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

}  // namespace trace

#include "core/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/stderr_capture.h"

namespace core_log_test {

constexpr int kThreads = 8, kLines = 400;

// Writes thread t's lines, each in many small insertions so that an
// unguarded stream would interleave them, each ending in `tail` bytes.
void write_lines(int t, int lines = kLines, size_t tail = 0) {
  const std::string end(tail, char('a' + t));
  for (int i = 0; i < lines; ++i) {
    std::ostream& out = (i % 2) ? log_error() : log_warning();
    out << "thread " << t << " line " << i;
    for (int k = 0; k < 10; ++k) out << " " << char('a' + t) << k;
    out << end << std::endl;
  }
}

// Every line of every thread whole, each thread's in its order.
void expect_whole_lines(const std::string& log, int threads = kThreads, int lines = kLines,
                        size_t tail = 0) {
  std::istringstream text(log);
  std::map<int, int> next_line;
  std::string line;
  int total = 0;
  while (std::getline(text, line)) {
    std::istringstream in(line);
    std::string word;
    int t = -1, i = -1;
    in >> word >> t;
    ASSERT_EQ(word, "thread") << line;
    in >> word >> i;
    ASSERT_EQ(word, "line") << line;
    ASSERT_TRUE(t >= 0 && t < threads) << line.substr(0, 100);
    std::ostringstream expect;
    expect << "thread " << t << " line " << i;
    for (int k = 0; k < 10; ++k) expect << " " << char('a' + t) << k;
    expect << std::string(tail, char('a' + t));
    ASSERT_TRUE(line == expect.str()) << line.substr(0, 100) << "... (" << line.size() << " bytes)";
    // Each thread's own lines keep their order.
    EXPECT_EQ(i, next_line[t]++);
    ++total;
  }
  EXPECT_EQ(total, threads * lines);
}

TEST(Log, LinesFromManyThreadsNeverMix) {
  StderrCapture capture;
  {
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) workers.emplace_back([t] { write_lines(t); });
    for (auto& w : workers) w.join();
  }
  expect_whole_lines(capture.text());
}

// Outside text is shown whole up to 100 bytes; longer text is cut after
// byte 100, or before the UTF-8 character that lies across that cut, and
// marked with "...".
TEST(ShownText, CutsAfter100BytesBetweenCharacters) {
  const std::string euro = "\xe2\x82\xac";       // 3 bytes
  const std::string smile = "\xf0\x9f\x98\x80";  // 4 bytes
  const std::string a99(99, 'a');
  const struct {
    const char* what;
    std::string text, shown;
  } cases[] = {
      {"empty", "", ""},
      {"exactly 100 bytes", std::string(100, 'a'), std::string(100, 'a')},
      {"100 bytes, the last character 4 bytes", std::string(96, 'a') + smile,
       std::string(96, 'a') + smile},
      {"101 bytes", std::string(101, 'a'), std::string(100, 'a') + "..."},
      {"a character ending at byte 100, then more", std::string(97, 'a') + euro + "b",
       std::string(97, 'a') + euro + "..."},
      {"3-byte character, 2 bytes before the cut", std::string(98, 'a') + euro,
       std::string(98, 'a') + "..."},
      {"3-byte character, 1 byte before the cut", a99 + euro, a99 + "..."},
      {"4-byte character, 3 bytes before the cut", std::string(97, 'a') + smile,
       std::string(97, 'a') + "..."},
      {"4-byte character, 2 bytes before the cut", std::string(98, 'a') + smile,
       std::string(98, 'a') + "..."},
      {"4-byte character, 1 byte before the cut", a99 + smile, a99 + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_text(c.text), c.shown) << c.what;
}

TEST(Log, ErrorAndWarningShareStandardError) {
  StderrCapture capture;
  log_error() << "first" << std::endl;
  log_warning() << "second " << 2 << std::endl;
  EXPECT_EQ(capture.text(), "first\nsecond 2\n");
}

// Points a descriptor at a file while alive.
class FdOn {
 public:
  FdOn(int fd, const std::string& path) : fd_(fd) {
    fflush(nullptr);
    saved_ = dup(fd);
    const int f = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(f, 0) << path;
    dup2(f, fd);
    close(f);
  }
  ~FdOn() {
    fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
  }
  FdOn(const FdOn&) = delete;
  FdOn& operator=(const FdOn&) = delete;

 private:
  int fd_, saved_;
};

// Logs one line with fd on a full device, then one with fd on `path`;
// returns what the file holds right after, before any flush of ours.
std::string log_lost_then_kept(std::ostream& (*log)(), int fd, const std::string& path) {
  {
    FdOn full(fd, "/dev/full");
    log() << "lost " << 1 << std::endl;
  }
  FdOn file(fd, path);
  log() << "kept " << 2 << std::endl;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs at the end of a thread, after the thread's log streams are gone.
struct AtThreadExit {
  std::ostream& (*log)() = nullptr;
  int fd = -1;
  std::string path;
  std::string* got = nullptr;
  ~AtThreadExit() {
    if (log) *got = log_lost_then_kept(log, fd, path);
  }
};

// A line that cannot be written is dropped; the next one reaches its file
// whole at once, also from a thread that is ending.
TEST(Log, ALineThatCannotBeWrittenStopsNoLaterLine) {
  const struct {
    const char* what;
    std::ostream& (*log)();
    int fd;
    bool at_thread_exit;
  } cases[] = {
      {"error", log_error, 2, false},
      {"warning", log_warning, 2, false},
      {"info", log_info, 1, false},
      {"error at thread exit", log_error, 2, true},
      {"warning at thread exit", log_warning, 2, true},
      {"info at thread exit", log_info, 1, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        ::testing::TempDir() + "ormik_log_" + std::to_string(getpid()) + "_" + std::to_string(n++);
    std::string got;
    if (c.at_thread_exit) {
      std::thread([&] {
        // Made before the thread's log streams, so destroyed after them.
        thread_local AtThreadExit late;
        // Set in place: a temporary's destructor would write now.
        late.fd = c.fd;
        late.path = path;
        late.got = &got;
        late.log = c.log;
        c.log() << std::flush;
      }).join();
    } else {
      got = log_lost_then_kept(c.log, c.fd, path);
    }
    EXPECT_EQ(got, "kept 2\n");
    std::remove(path.c_str());
  }
}

// Writes its thread's lines once the thread's log streams are gone, when
// every such thread has come that far.
struct LinesAtThreadExit {
  int thread = -1, threads = 0, lines = 0;
  size_t tail = 0;
  std::atomic<int>* ending = nullptr;
  ~LinesAtThreadExit() {
    if (!ending) return;
    ++*ending;
    while (*ending < threads) std::this_thread::yield();
    write_lines(thread, lines, tail);
  }
};

// Lines written as threads end, after their log streams are gone, never mix
// either: short ones, and ones longer than a late line's first room, which
// go out whole all the same.
TEST(Log, LateLinesFromManyThreadsNeverMix) {
  const struct {
    const char* what;
    int threads, lines;
    size_t tail;
  } cases[] = {
      {"short lines", kThreads, kLines, 0},
      {"lines of 6,000 bytes", 4, 200, 5950},
      {"lines of 100,000 bytes", 4, 20, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StderrCapture capture;
    {
      std::atomic<int> ending{0};
      std::vector<std::thread> workers;
      for (int t = 0; t < c.threads; ++t) {
        workers.emplace_back([t, &c, &ending] {
          // Made before the thread's log streams, so destroyed after them.
          thread_local LinesAtThreadExit late;
          // Set in place: a temporary's destructor would write now.
          late.thread = t;
          late.threads = c.threads;
          late.lines = c.lines;
          late.tail = c.tail;
          late.ending = &ending;
          log_error() << std::flush;
        });
      }
      for (auto& w : workers) w.join();
    }
    expect_whole_lines(capture.text(), c.threads, c.lines, c.tail);
  }
}

}  // namespace core_log_test

#include "core/log.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/stderr_capture.h"

namespace core_log_test {

TEST(Log, LinesFromManyThreadsNeverMix) {
  const int threads = 8, lines = 400;
  StderrCapture capture;
  {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([t] {
        for (int i = 0; i < lines; ++i) {
          // Many small insertions per line, so an unguarded stream would
          // interleave them.
          std::ostream& out = (i % 2) ? log_error() : log_warning();
          out << "thread " << t << " line " << i;
          for (int k = 0; k < 10; ++k) out << " " << char('a' + t) << k;
          out << std::endl;
        }
      });
    }
    for (auto& w : workers) w.join();
  }
  std::istringstream text(capture.text());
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
    ASSERT_TRUE(t >= 0 && t < threads) << line;
    std::ostringstream expect;
    expect << "thread " << t << " line " << i;
    for (int k = 0; k < 10; ++k) expect << " " << char('a' + t) << k;
    ASSERT_EQ(line, expect.str());
    // Each thread's own lines keep their order.
    EXPECT_EQ(i, next_line[t]++);
    ++total;
  }
  EXPECT_EQ(total, threads * lines);
}

TEST(Log, ErrorAndWarningShareStandardError) {
  StderrCapture capture;
  log_error() << "first" << std::endl;
  log_warning() << "second " << 2 << std::endl;
  EXPECT_EQ(capture.text(), "first\nsecond 2\n");
}

}  // namespace core_log_test

#pragma once
// Plays a FIFO's writer that comes only once a reader holds the FIFO open:
// once ready says so (or, should it never, after a guard time), it writes
// the bytes and closes, which gives the reader its end. Stopped and joined
// when destroyed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

class LateFifoWriter {
 public:
  LateFifoWriter(const std::string& fifo, const std::string& bytes,
                 std::function<bool()> ready = [] { return true; })
      : thread_([this, fifo, bytes, ready = std::move(ready)] {
          while (!done_) {
            // Its open succeeds only while a reader holds the FIFO.
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
              continue;
            }
            const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done_ && !ready() && std::chrono::steady_clock::now() < guard)
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
            close(fd);
            return;
          }
        }) {}
  ~LateFifoWriter() {
    done_ = true;
    thread_.join();
  }
  LateFifoWriter(const LateFifoWriter&) = delete;
  LateFifoWriter& operator=(const LateFifoWriter&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

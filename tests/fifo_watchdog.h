#pragma once
// Runs a read of a FIFO that must not wait for a writer. Should it wait (in
// the FIFO's open or in a read), a watchdog plays the writer after a long
// guard time, opening and closing the FIFO until the read returns, so that
// a fault fails its test instead of hanging it.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// True when read returned without the watchdog's help.
inline bool returns_without_a_writer(const std::string& fifo, const std::function<void()>& read) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool released = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
    released = true;
    while (!done) {
      // Succeeds while a reader waits in its open; the close gives it an end.
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
      cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; });
    }
  });
  read();
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_one();
  watchdog.join();
  return !released;
}

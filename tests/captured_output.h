#pragma once
// Standard output or standard error captured through GoogleTest for as long
// as the object lives. GoogleTest allows one capturer of each at a time, so
// a capture left open by an ASSERT that returned early would abort the next
// test that captures; this one ends on every way out of its scope.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

class CapturedOutput {
 public:
  enum Stream { Stdout, Stderr };
  explicit CapturedOutput(Stream stream) : stream_(stream) {
    if (stream_ == Stdout)
      testing::internal::CaptureStdout();
    else
      testing::internal::CaptureStderr();
  }
  // A failure reported while capturing was written into the capture: show
  // what was captured, or the failure's message is lost.
  ~CapturedOutput() {
    const std::string rest = text();
    if (testing::Test::HasFailure()) std::fputs(rest.c_str(), stderr);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Everything written since the start; ends the capture (later calls give
  // an empty text).
  std::string text() {
    if (done_) return {};
    done_ = true;
    return stream_ == Stdout ? testing::internal::GetCapturedStdout()
                             : testing::internal::GetCapturedStderr();
  }

 private:
  Stream stream_;
  bool done_ = false;
};

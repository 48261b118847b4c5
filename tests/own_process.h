#pragma once
// For a test of what a process makes only once (a GL buffer, the manifest's
// resources): unless it is the only test the process runs, the test runs
// again in a process of its own (the test binary, with only this test) and
// passes when it passed there. The child's own verdict is checked, not only
// its exit status: a filter that runs nothing also exits with 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// True when the test ran in a child and is checked (the caller returns);
// false when the caller goes on with its body in this process.
inline bool ran_in_own_process() {
  if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) return false;
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(t->test_suite_name()) + "." + t->name();
  const std::string cmd =
      "/proc/" + std::to_string(getpid()) + "/exe --gtest_filter=" + name + " 2>&1";
  std::string out;
  FILE* child = popen(cmd.c_str(), "r");
  EXPECT_NE(child, nullptr);
  if (!child) return true;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, child)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(child), 0) << out;
  EXPECT_NE(out.find("[       OK ] " + name + " ("), std::string::npos) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
  return true;
}

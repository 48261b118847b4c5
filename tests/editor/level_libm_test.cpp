// Level builds must not depend on which code path the system maths library
// takes: glibc picks FMA or plain SSE2 variants of sin and cos at start-up,
// and they differ in the last bit for some arguments. Runs level_bytes twice,
// once with the FMA variants switched off, and compares what the shipped
// levels and a sweep of placed dynamic outlines give the simulation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "test_data.h"

namespace {

namespace fs = std::filesystem;

const char* const NoFma = "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX512F,-AVX";

std::string run(const std::string& env, const std::string& args, const fs::path& out) {
  const std::string cmd = "env " + env + " '" LEVEL_BYTES_BIN "' " + args + " >'" + out.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(LevelBuild, SameSimulationBytesOnEitherMathsLibraryPath) {
#if defined(__x86_64__) && defined(__GLIBC__)
  if (!__builtin_cpu_supports("fma") || !__builtin_cpu_supports("avx2"))
    GTEST_SKIP() << "this processor has no FMA variants to switch off";
  const fs::path dir = fs::temp_directory_path() / ("ormik-level-libm-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string levels;
  for (const auto& e : fs::directory_iterator(fs::path(ORMIK_TEST_DATA) / ".." / ".." / "data" / "e_levels"))
    levels += " '" + e.path().string() + "'";
  const std::string args = "texts" + levels;

  // The switch works: the library's own results differ between the runs.
  EXPECT_NE(run("", "libm", dir / "a"), run(NoFma, "libm", dir / "b"));

  const std::string placed = run("", "placement", dir / "c");
  EXPECT_EQ(placed, run(NoFma, "placement", dir / "d"));
  const std::string shipped = run("", args, dir / "e");
  EXPECT_NE(shipped.find("x-b-seesaw "), std::string::npos) << shipped;
  EXPECT_EQ(shipped, run(NoFma, args, dir / "f"));
  fs::remove_all(dir);
#else
  GTEST_SKIP() << "glibc's FMA variants exist on x86-64 only";
#endif
}

}  // namespace

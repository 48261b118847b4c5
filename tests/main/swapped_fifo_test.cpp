// A file the program finds by itself is looked at before it is opened; a
// FIFO swapped in between the look and the open (report_waits.c makes one)
// is opened without waiting, found on its descriptor, refused with its line
// and never read: a writer holds it that never writes, so a read would wait
// for ever.
#include "main/program_child.h"

namespace main_swapped_fifo_test {

namespace {

using namespace program_child;

// Catches only a program that waits: it ends by itself in seconds.
constexpr std::chrono::seconds EndLimit(60);

class FifoSwappedInAfterTheLook : public ProgramTest {
 protected:
  void TearDown() override { stop(game); }
  pid_t game = -1;
};

// The settings, read through the file layer at start; message mode on no
// message then ends by itself.
TEST_F(FifoSwappedInAfterTheLook, IsNeverWaitedOn) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  Child program = child(root, "message");
  program.argv.push_back((root / "missing").string());
  const fs::path settings = root / "home" / ".ormik" / "ormik.conf";
  std::ofstream(settings) << "sound.enabled false\n";
  program.env.push_back("ORMIK_TEST_FIFO_AFTER_LOOK=" + settings.string());
  game = spawn(program);
  const pid_t pid = game;
  const int status = wait_for(game, EndLimit);
  const std::string out = read_file(root / "game.log");
  ASSERT_NE(status, -1) << "still running\n" << out;
  game = -1;
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_NE(out.find("Error reading file '%USER%/ormik.conf': Not a regular file.\n"),
            std::string::npos)
      << out;
  // The FIFO came after the look, and its open returned at once.
  const auto opens = fifo_opens(pid, settings);
  EXPECT_GT(opens.first, 0);
  EXPECT_EQ(opens.first, opens.second);
  EXPECT_FALSE(has_sanitizer_report(out)) << out;
}

}  // namespace

}  // namespace main_swapped_fifo_test

// Message mode shows the text of the file named after it, whatever the file
// is: its standard input from a pipe, or a FIFO whose writer comes later.
// While it waits for a FIFO's writer, one SIGTERM ends it as a quit does.
#include "main/program_child.h"

namespace main_message_mode_test {

namespace {

using namespace program_child;

// Catches only a program that does not end: a card ends on a key, a wait on
// a signal, in about a second.
constexpr std::chrono::seconds EndLimit(30);

class MessageModeStart : public ProgramTest {
 protected:
  void TearDown() override { stop(game); }

  // The program in message mode on the file named, from a shell when one
  // is given (its script then execs the program).
  Child message_mode(const std::string& named, const std::string& script = "") {
    Child c = child(root, "message");
    c.argv.push_back(named);
    if (!script.empty()) c.argv.insert(c.argv.begin(), {"/bin/sh", "-c", script});
    return c;
  }
  std::string log() const { return read_file(root / "game.log"); }

  // Until the light card stands drawn with dark text on it, or the program
  // ended.
  bool shows_a_card() {
    const auto dark = [](unsigned r, unsigned g, unsigned b) { return r < 60 && g < 60 && b < 60; };
    const auto shown = [&] {
      return read_file(root / "trace.txt").find(" main first frame TitleCard\n") !=
                 std::string::npos &&
             x.mostly_white() && x.share(dark) > 0.0005;
    };
    return wait_until([&] { return has_ended(game) || shown(); }, ShowLimit) && shown();
  }

  // The program in message mode on a new FIFO, a second after it began to
  // open it (or ended); the FIFO's path.
  fs::path spawn_on_a_fifo() {
    const fs::path fifo = root / "msg.fifo";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    game = spawn(message_mode(fifo.string()));
    wait_until([&] { return has_ended(game) || fifo_opens(game, fifo).first > 0; }, ShowLimit);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return fifo;
  }

  // The end of a quit: status 0, no complaint of a missing message, the
  // settings saved after a clean start.
  void expect_quit_end() {
    const int status = wait_for(game, EndLimit);
    const std::string out = log();
    ASSERT_NE(status, -1) << "still running\n" << out;
    game = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "\n" << out;
    EXPECT_EQ(out.find("Pass a message to message mode."), std::string::npos) << out;
    EXPECT_FALSE(has_sanitizer_report(out)) << out;
    const std::string settings = read_file(root / "home" / ".ormik" / "ormik.conf");
    EXPECT_NE(settings.find("debug.startup-paranoia false\n"), std::string::npos) << settings;
  }

  pid_t game = -1;
};

// `echo hello | ormik message /dev/stdin`
TEST_F(MessageModeStart, ShowsTheTextOfAPipe) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "hello\n", 6), 6);
  close(fds[1]);
  Child program =
      message_mode("/dev/stdin", "exec \"$0\" \"$@\" </dev/fd/" + std::to_string(fds[0]));
  program.keep_fd = fds[0];
  game = spawn(program);
  close(fds[0]);
  ASSERT_TRUE(shows_a_card()) << log();
  x.tap(XK_x);
  expect_quit_end();
}

// The writer comes a second after the program began to wait on the FIFO.
TEST_F(MessageModeStart, ShowsTheTextOfAFifoWhoseWriterComesLater) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  const fs::path fifo = spawn_on_a_fifo();
  // Opens only while the program holds the FIFO open for reading.
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0) << "the program does not wait on the FIFO\n" << log();
  EXPECT_EQ(write(writer, "hello\n", 6), 6);
  close(writer);
  ASSERT_TRUE(shows_a_card()) << log();
  x.tap(XK_x);
  expect_quit_end();
}

// No writer ever comes: one SIGTERM ends the wait and the program.
TEST_F(MessageModeStart, OneSignalEndsTheWaitForAFifosWriter) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  spawn_on_a_fifo();
  ASSERT_FALSE(has_ended(game)) << "did not wait for a writer\n" << log();
  kill(game, SIGTERM);
  expect_quit_end();
  EXPECT_EQ(read_file(root / "trace.txt").find(" main first frame TitleCard\n"), std::string::npos);
}

}  // namespace

}  // namespace main_message_mode_test

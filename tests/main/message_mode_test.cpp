// Message mode shows the text of the file named after it, whatever the file
// is: its standard input from a pipe, or a FIFO whose writer comes later;
// no more than a card shows. While it (or the SVG viewer) waits for a
// FIFO's writer, one SIGTERM or a window close ends it as a quit does.
#include "main/program_child.h"

namespace main_message_mode_test {

namespace {

using namespace program_child;

// Catches only a program that does not end: a card ends on a key, a wait on
// a signal, in about a second.
constexpr std::chrono::seconds EndLimit(30);

// The most of a message that is read.
constexpr size_t kMessageMaxBytes = size_t(16) << 10;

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

  // The program started by c on the FIFO it names, a second after it began
  // to open it (or ended).
  void spawn_on_a_fifo(const Child& c, const fs::path& fifo) {
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    game = spawn(c);
    wait_until([&] { return has_ended(game) || fifo_opens(game, fifo).first > 0; }, ShowLimit);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  // The same in message mode on a new FIFO; the FIFO's path.
  fs::path spawn_on_a_fifo() {
    const fs::path fifo = root / "msg.fifo";
    spawn_on_a_fifo(message_mode(fifo.string()), fifo);
    return fifo;
  }

  // The end of a quit: status 0, no complaint of a missing message, the
  // settings saved after a clean start.
  void expect_quit_end(const fs::path& at) {
    const int status = wait_for(game, EndLimit);
    const std::string out = read_file(at / "game.log");
    ASSERT_NE(status, -1) << "still running\n" << out;
    game = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "\n" << out;
    EXPECT_EQ(out.find("Pass a message to message mode."), std::string::npos) << out;
    EXPECT_FALSE(has_sanitizer_report(out)) << out;
    const std::string settings = read_file(at / "home" / ".ormik" / "ormik.conf");
    EXPECT_NE(settings.find("debug.startup-paranoia false\n"), std::string::npos) << settings;
  }
  void expect_quit_end() { expect_quit_end(root); }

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

// No writer ever comes: one SIGTERM, or a window close (the window manager's
// close button, or its Alt+F4), ends the wait and the program, in message
// mode and in the SVG viewer. Nothing is shown, and nothing said of a
// message or a sprite.
TEST_F(MessageModeStart, OneSignalOrACloseEndsTheWaitForAFifosWriter) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  for (const char* mode : {"message", "svg"}) {
    for (const bool close : {false, true}) {
      const std::string name = std::string(mode) + (close ? "-close" : "-signal");
      SCOPED_TRACE(name);
      const fs::path at = root / name;
      const bool svg = std::string(mode) == "svg";
      const fs::path fifo = at / (svg ? "art.svg" : "msg.fifo");
      fs::create_directories(at);
      Child c = child(at, svg ? fifo.string() : "message");
      if (!svg) c.argv.push_back(fifo.string());
      spawn_on_a_fifo(c, fifo);
      ASSERT_FALSE(has_ended(game)) << "did not wait for a writer\n" << read_file(at / "game.log");
      if (close)
        ASSERT_TRUE(x.close_windows());
      else
        kill(game, SIGTERM);
      expect_quit_end(at);
      const std::string trace = read_file(at / "trace.txt");
      EXPECT_EQ(trace.find(" main first frame TitleCard\n"), std::string::npos) << trace;
      EXPECT_EQ(trace.find(" main first frame SVGTest\n"), std::string::npos) << trace;
      EXPECT_EQ(read_file(at / "game.log").find("Failed to load sprite"), std::string::npos);
      stop(game);
    }
  }
}

// More than a card shows, from a file, a pipe or a device, is refused with
// its line, then the mode's own, and the program ends as usual.
TEST_F(MessageModeStart, RefusesMoreTextThanACardShows) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  const std::string over(kMessageMaxBytes + 1, 'x');
  fs::create_directories(root / "file");
  std::ofstream(root / "file" / "long.txt") << over;
  const struct {
    const char* name;
    std::string named;  // as the program shows it
    bool piped;
  } cases[] = {
      {"file", (root / "file" / "long.txt").string(), false},
      {"pipe", "/dev/stdin", true},
      {"device", "/dev/zero", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path at = root / c.name;
    Child program = child(at, "message");
    program.argv.push_back(c.named);
    int fds[2] = {-1, -1};
    if (c.piped) {
      ASSERT_EQ(pipe(fds), 0);
      ASSERT_EQ(write(fds[1], over.data(), over.size()), ssize_t(over.size()));
      close(fds[1]);
      program.argv.insert(program.argv.begin(),
                          {"/bin/sh", "-c", "exec \"$0\" \"$@\" </dev/fd/" + std::to_string(fds[0])});
      program.keep_fd = fds[0];
    }
    game = spawn(program);
    if (c.piped) close(fds[0]);
    const int status = wait_for(game, EndLimit);
    const std::string out = read_file(at / "game.log");
    ASSERT_NE(status, -1) << "still running\n" << out;
    game = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << out;
    EXPECT_NE(out.find("Error reading file '" + c.named +
                       "': File too large (over 16 KiB).\nPass a message to message mode.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(read_file(at / "trace.txt").find(" main first frame TitleCard\n"), std::string::npos);
  }
}

// A message of ordinary lines, as long as is read, is typeset (shrunk many
// times over to fit); one SIGTERM while it is ends the program before the
// card is shown.
TEST_F(MessageModeStart, OneSignalDuringTheTypesettingEndsTheMode) {
  ASSERT_TRUE(build_caches()) << read_file(suite / "build.log");
  std::string text;
  while (text.size() + 45 <= kMessageMaxBytes)
    text += "A message line of ordinary words, 45 bytes..\n";
  text += std::string(kMessageMaxBytes - text.size() - 1, '.') + "\n";
  std::ofstream(root / "long.txt") << text;
  game = spawn(message_mode((root / "long.txt").string()));
  ASSERT_TRUE(wait_until(
      [&] { return has_ended(game) || log().find("Need to shrink to fit.\n") != std::string::npos; },
      ShowLimit))
      << log();
  kill(game, SIGTERM);
  expect_quit_end();
  EXPECT_EQ(read_file(root / "trace.txt").find(" main first frame TitleCard\n"), std::string::npos);
}

}  // namespace

}  // namespace main_message_mode_test

/*
 * Tests the startup runners (message mode, the start intros, intro mode and tutorial mode) on the
 * process window with the fixture's fonts. Each test queues SDL events before calling a runner,
 * and the screens take those events in queue order. A WaitForPhase callback is called at each
 * loading phase: the recorder notes the phase and the screen beneath and never quits, while a
 * callback returning true quits everything. Most tests end by checking that no Basis layer is left
 * behind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Scene/scene_fixture.h"
#include "story/startup.h"
#include "story_fixture.h"
#include "util/Basis/Basis.h"

namespace story_gl_startup_test {

namespace {

class StoryStartupTest : public StoryTest {
 protected:
  // Returns false on every call, so loading never quits; phases and unders grow together, one
  // entry per call, so their indices line up.
  WaitForPhase recorder() {
    return [this](unsigned phase, Basis::Screen* under) {
      phases.push_back(phase);
      unders.push_back(under);
      return false;
    };
  }
  static void push_key(SDL_Keycode sym, SDL_Scancode code) {
    SDL_Event e = key(sym, code);
    SDL_PushEvent(&e);
  }
  static void push_quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
  std::vector<unsigned> phases;
  std::vector<Basis::Screen*> unders;
};

TEST_F(StoryStartupTest, MessageModeShowsTheCardUntilAKey) {
  const std::string path = testing::TempDir() + std::to_string(getpid()) + "-card";
  std::ofstream(path) << "Hello\nthere";
  push_key(SDLK_F9, SDL_SCANCODE_F9);  // ignored by the card
  push_key(SDLK_x, SDL_SCANCODE_X);
  // The card shows the file's two lines; F9 is passed over and x closes the card, and the run
  // waits on one loading phase, phase 0.
  EXPECT_TRUE(run_message_mode(path, false, recorder()));
  EXPECT_EQ(phases, std::vector<unsigned>{0});
  EXPECT_TRUE(Basis::layers.empty());
  std::remove(path.c_str());
}

TEST_F(StoryStartupTest, MessageModeWithoutTextSaysSo) {
  // No readable file means no text, so the runner returns false with this message and never
  // reaches a loading phase.
  Logs logs = capture([&] { EXPECT_FALSE(run_message_mode("/nonexistent/msg", false, recorder())); });
  EXPECT_EQ(logs.err, "Pass a message to message mode.\n");
  EXPECT_TRUE(phases.empty());
}

TEST_F(StoryStartupTest, QuittingEverythingDuringLoadingEndsTheSequence) {
  int calls = 0;
  const WaitForPhase quit = [&](unsigned, Basis::Screen*) {
    ++calls;
    return true;
  };
  // Each runner stops at the first true from its callback: three runners make three calls, and the
  // intros hand back no product intro.
  EXPECT_EQ(run_start_intros(false, quit), nullptr);
  run_intro_mode(quit);
  run_tutorial_mode(quit);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(Basis::layers.empty());
}

// Only the loading screens report a quit-all; a close anywhere else ends
// the screen it hits and the sequence goes on.
TEST_F(StoryStartupTest, AWindowCloseDuringAnIntroEndsOnlyThatIntro) {
  push_quit();                        // ends the maker intro
  push_key(SDLK_b, SDL_SCANCODE_B);  // ends the product intro
  std::unique_ptr<IntroOrmik> product;
  capture([&] { product = run_start_intros(false, recorder()); });
  ASSERT_TRUE(product);
  EXPECT_EQ(phases, (std::vector<unsigned>{2, 4}));
}

TEST_F(StoryStartupTest, PauseShowsItsWhiteEvenAfterAQuitAllInLoading) {
  const WaitForPhase quit = [&](unsigned phase, Basis::Screen*) {
    phases.push_back(phase);
    return true;
  };
  // The same quit is queued in both rounds; only with pause is there a fade to take it, which the
  // queue check below tells apart.
  for (bool pause : {false, true}) {
    SCOPED_TRACE(pause);
    phases.clear();
    push_quit();  // taken by the waiting fade, which only pause shows
    EXPECT_EQ(run_start_intros(pause, quit), nullptr);
    EXPECT_EQ(phases, std::vector<unsigned>{2});
    SDL_PumpEvents();
    // Peeking only SDL_QUIT counts queued quits without removing them: none with pause, one
    // without; the flush then keeps a leftover quit from the next round.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), pause ? 0 : 1);
    SDL_FlushEvent(SDL_QUIT);
  }
  EXPECT_TRUE(Basis::layers.empty());
}

TEST_F(StoryStartupTest, StartIntrosEndOnKeysAndHandOverTheHeldProductIntro) {
  push_key(SDLK_a, SDL_SCANCODE_A);  // ends the maker intro
  push_key(SDLK_b, SDL_SCANCODE_B);  // ends the product intro
  Logs logs;
  std::unique_ptr<IntroOrmik> product;
  logs = capture([&] { product = run_start_intros(false, recorder()); });
  ASSERT_TRUE(product);
  EXPECT_TRUE(product->hold);
  EXPECT_EQ(phases, (std::vector<unsigned>{2, 4}));
  EXPECT_EQ(unders[1], product.get());  // phase 4 loads over the product intro
  for (const Letter& l : product->letters) EXPECT_EQ(l.sound, nullptr);
}

}  // namespace

}  // namespace story_gl_startup_test

#pragma once
// The play screen's tests: the process window, a fresh player folder in HOME,
// the path fixture zones published, the main-thread queue, and typesetting
// replaced by plain white sprites so that no font is needed.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Scene/font_load.h"
#include "Sound/engine.h"
#include "audio/background_music.h"
#include "core/work_queue.h"
#include "play/overlay.h"
#include "play/play.h"
#include "sim/paths_fixture.h"
#include "sprites/sprite.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/window_fixture.h"
#include "world/world.h"
#include "test_data.h"

// The shipped text and key-cap fonts in the typesetter's hands while this
// lives. The typesetter takes the first font registered under a name, so the
// two that hold them are registered once for the process, and emptied after.
struct ShippedFonts {
  static LoadableFont& text() {
    static LoadableFont f(0, "blank_check", true);
    return f;
  }
  static LoadableFont& keys() {
    static LoadableFont f(0, "control", true);
    return f;
  }
  ::testing::AssertionResult load() {
    const std::filesystem::path dir =
        std::filesystem::path(ORMIK_TEST_DATA) / ".." / ".." / "data" / "e_fonts";
    for (LoadableFont* f : {&text(), &keys()}) {
      std::ifstream in(dir / (f->name + ".svg"), std::ios::binary);
      f->font = Scene::load_svg_font(in);
      if (!f->font) return ::testing::AssertionFailure() << "no font " << f->name;
    }
    return ::testing::AssertionSuccess();
  }
  ~ShippedFonts() {
    text().font.reset();
    keys().font.reset();
  }
};

class PlayTest : public ProcessWindowTest {
 public:
  static SDL_Event key_event(SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    return e;
  }
  // Every text becomes a white box over the lower left corner of the view.
  static SpriteRef white_text(const std::string&, const TypesetParams&) {
    return SpriteRef(new BlankSprite(Box2d(Vector2d(-1.4, -1.0), Vector2d(-1.0, -0.8)), Vector4f(1, 1, 1, 1)));
  }

 protected:
  ZonesFixture zones;
  Zone* floor = zones.add(make_floor_zone());
  Zone* single = zones.add(make_floor_zone("u-floor"));
  std::string home;

  void SetUp() override {
    ProcessWindowTest::SetUp();
    if (HasFatalFailure()) return;
    home = ::testing::TempDir() + "play_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    main_thread_id = SDL_ThreadID();
    main_queue = std::make_unique<MainThreadQueue>();
    // The engine's output, silent, as the program has it: music asked for by
    // one test keeps its frame hook for the process, and the hook needs it.
    ASSERT_TRUE(Sound::init(false));
    PromptOverlay::typeset = white_text;
    Play::typeset = white_text;
  }
  void TearDown() override {
    PromptOverlay::typeset = typeset_sprite;
    Play::typeset = typeset_sprite;
    // The music loader posts to the main queue: it stops before the queue
    // goes (for good: later tests of the process load no music).
    BackgroundMusic::stop();
    main_queue.reset();
    std::filesystem::remove_all(home);
  }

  static SDL_Event key(SDL_Scancode code, bool down = true, uint16_t mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.keysym.mod = mod;
    return e;
  }

  // The world "two": the start leads into floor's first portal, floor's
  // second portal and box's first lead into each other.
  static std::unique_ptr<World> floor_and_box(Zone* floor, Zone* box) {
    auto w = std::make_unique<World>();
    w->name = "two";
    w->zones = {floor, box};
    w->connections[&w->start_side] = PortalConnection{floor, &floor->portals[0], false};
    w->connections[&floor->portals[0]] = PortalConnection{nullptr, &w->start_side, false};
    w->connections[&floor->portals[1]] = PortalConnection{box, &box->portals[0], false};
    w->connections[&box->portals[0]] = PortalConnection{floor, &floor->portals[1], false};
    w->init();
    return w;
  }

  // A run that leaves "floor" through "out".
  std::shared_ptr<Path> winning() { return record_run(start_of(floor), {{thrust(0, 1), 3000}}); }

  // Frames of 66 ms until the replay queue is empty (or a limit).
  static void run_queue(Play& play) {
    for (int i = 0; i < 2000 && !play.control_queue.empty(); ++i) play.update(0.066f);
  }
};

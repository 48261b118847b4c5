// Every story scene the game ships, found in data/dialog by the real loader
// and played through the cut-scene player to its end in the real rooms and
// the game's text font: nothing is reported on the way, and every direction's
// lines fit their balloons and the space above the room of a 1280 x 720
// window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Scene/font_load.h"
#include "Scene/scene_fixture.h"
#include "core/work_queue.h"
#include "render/gem_style_table.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "story/cut_scene.h"
#include "story/script.h"
#include "teams/genderer.h"
#include "teams/team.h"
#include "util/Graphics/Graphics.h"
#include "cut_scene_fixture.h"
#include "story_fixture.h"
#include "test_data.h"

namespace story_gl_shipped_scenes_test {

namespace {

const std::filesystem::path kData = std::filesystem::path(ORMIK_TEST_DATA) / ".." / ".." / "data";

// Runs f with the shipped data folder as the game folder.
template <typename F>
void in_data(F&& f) {
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(kData);
  f();
  std::filesystem::current_path(old);
}

// The game's own text and key-cap fonts in the typesetter's hands (through
// the story fixture's fonts, which any earlier test of the process has
// registered first).
class ShippedScenesTest : public StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    if (HasFatalFailure()) return;
    fonts = std::make_unique<ShippedFonts>();
    ASSERT_TRUE(fonts->load());
    ASSERT_EQ(blank_check_font(), text_loadable().font.get());
    for (const char* room : {"forest", "pasture", "temple", "pad"}) {
      std::ifstream in(kData / "e_sprites" / "room.svg");
      ASSERT_TRUE(in);
      SpriteRef s(LoadableSprite::load_svg_mesh_sprite(in, {room}));
      ASSERT_TRUE(s.ref) << room;
      rooms.push_back(std::make_unique<RegisteredSprite>(std::string("room-") + room, s));
    }
    // The pronouns of the name table, as in the game.
    static LoadTable names(0);
    if (!genderer) {
      bool again = false;
      in_data([] { names.do_threaded_loading(); });
      names.do_mainthread_cleanup(again);
    }
    ASSERT_TRUE(genderer);
  }

  void TearDown() override {
    fonts.reset();
    rooms.clear();
  }

  std::unique_ptr<ShippedFonts> fonts;
  std::vector<std::unique_ptr<RegisteredSprite>> rooms;
};

// One variant's scene of a tag, loaded and registered the way the game
// does at start-up; null when it did not register.
const CutScript* load_scene(const std::string& name, std::string& err) {
  static std::deque<std::unique_ptr<LoadableCutScript>> resources;
  resources.push_back(std::make_unique<LoadableCutScript>(4, name));
  LoadableCutScript& r = *resources.back();
  err = capture([&] {
          in_data([&] { r.do_threaded_loading(); });
          bool again = true;
          r.do_mainthread_cleanup(again);
        }).err;
  auto f = cut_scripts().find(name);
  return f == cut_scripts().end() ? nullptr : f->second;
}

TEST_F(ShippedScenesTest, EveryScenePlaysToItsEndAndItsLinesFit) {
  // Names as long as players type them; no world, as in the viewer.
  Team team("Bartholomew", "Wilhelmina", "Maximilian", "Rattletrap");
  // Scenes are laid out for the window size (the game's own 1280 x 720, and
  // a squarer one); the drawing stays in ours.
  struct Restore {
    int x = Graphics::screen_x, y = Graphics::screen_y;
    ~Restore() { Graphics::screen_x = x, Graphics::screen_y = y; }
  } restore;
  std::vector<std::string> tags;
  for_each_cutscene_tag([&](std::string t) { tags.push_back(t); });
  ASSERT_EQ(tags.size(), 22u);
  for (const char* variant : {"oracle", "sheriff"}) {
    for (const std::string& tag : tags) {
      const std::string name = std::string(variant) + "-" + tag;
      SCOPED_TRACE(name);
      std::string err;
      const CutScript* script = load_scene(name, err);
      EXPECT_EQ(err, "");
      ASSERT_TRUE(script);
      ASSERT_FALSE(script->empty());
      EXPECT_EQ(script->front().settings.count("Room"), 1u) << "the first direction sets the room";

      // A gem's scene names its gem, as the team hands it over.
      DialogVariables extra;
      if (tag.rfind("gem-", 0) == 0) {
        for (const GemStyleRow& row : gem_style_table)
          if (tag == row.id) extra.emplace("Gem", row.name);
        ASSERT_EQ(extra.size(), 1u) << "no gem style for the tag";
      }

      for (auto [w, h] : {std::pair{1280, 720}, {1024, 768}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Graphics::screen_x = w;
        Graphics::screen_y = h;
        // Played with the advance key pressed whenever a direction waits. The
        // log is captured, so what is found is checked afterwards.
        std::vector<std::string> problems;
        size_t seen = 0, lines = 0;
        bool done = false;
        err = capture([&] {
                CutScene scene(*script, &team, extra);
                for (int frame = 0; frame < 20000 && !done; ++frame) {
                  scene.update(0.02f, done);
                  if (done || scene.idle <= 0.0 || scene.current >= scene.script.size()) continue;
                  const CutDirection& d = scene.script[scene.current];
                  if (scene.balloons.size() != lines + d.lines.size()) {
                    problems.push_back("balloons missing");
                    return;
                  }
                  // Where the layer comes to rest over the room.
                  const double lift = scene.scroll_target + scene.floor_to;
                  for (size_t i = lines; i < scene.balloons.size(); ++i) {
                    const CutBalloon& b = scene.balloons[i];
                    const std::string& said = d.lines[i - lines].text;
                    auto* text = dynamic_cast<const MeshSprite*>(b.text.ref);
                    if (!text || text->mesh.triangles.empty()) {
                      problems.push_back("empty balloon: " + said);
                      continue;
                    }
                    const Box2f& t = text->mesh.bounds;
                    if (t.min.x < b.box.min.x || t.max.x > b.box.max.x)
                      problems.push_back("wider than its balloon: " + said);
                    if (b.box.max.y + lift > 1.0 - 0.042 + 1e-6)
                      problems.push_back("above the screen: " + said);
                    if (b.box.min.y + lift < scene.floor_to - 1e-6)
                      problems.push_back("over the room: " + said);
                  }
                  scene.draw();
                  lines = scene.balloons.size();
                  ++seen;
                  SDL_Event e{};
                  e.type = SDL_KEYDOWN;
                  e.key.keysym.scancode = key_onward;
                  scene.handle_event(e, done);
                }
              }).err;
        EXPECT_EQ(err, "");
        EXPECT_EQ(problems, std::vector<std::string>());
        EXPECT_TRUE(done) << "never ended";
        EXPECT_EQ(seen, script->size());
        size_t all_lines = 0;
        for (const CutDirection& d : *script) all_lines += d.lines.size();
        EXPECT_EQ(lines, all_lines);
      }
    }
  }
}

}  // namespace

namespace {

// Every place of every shipped room, framed by the room's camera, keeps the
// one standing there clear of the window's lower edge and of the prompt
// drawn along it (up to y = -0.9), at the game's window shape and a wider one.
TEST_F(ShippedScenesTest, PlacesInEveryRoomStandAboveThePrompt) {
  struct Restore {
    int x = Graphics::screen_x, y = Graphics::screen_y;
    ~Restore() { Graphics::screen_x = x, Graphics::screen_y = y; }
  } restore;
  for (auto [w, h] : {std::pair{1280, 720}, {1024, 600}, {1024, 768}}) {
    Graphics::screen_x = w;
    Graphics::screen_y = h;
    CutScene scene(parse("<Room:pasture>\n[#] A.\n\n<Room:forest>\n[#] B.\n\n<Room:temple>\n[#] C.\n\n"
                         "<Room:pad>\n[#] D.\n"),
                   nullptr, {});
    ASSERT_EQ(scene.rooms.size(), 5u);
    for (size_t r = 1; r < scene.rooms.size(); ++r) {
      const CutRoom& room = scene.rooms[r];
      SCOPED_TRACE(room.name + " at " + std::to_string(w) + " x " + std::to_string(h));
      const Transform2d x = scene.camera_xform(room);
      int places = 0;
      for (const auto& [name, box] : room.sprite.ref->boxes) {
        if (name.rfind("Prof", 0) != 0 && name.rfind("Kid", 0) != 0) continue;
        ++places;
        const Vector2d feet = x * (box.pos - box.up);
        EXPECT_GT(feet.y, -0.9) << name;
        EXPECT_GT(feet.x, -scene.aspect) << name;
        EXPECT_LT(feet.x, scene.aspect) << name;
      }
      EXPECT_EQ(places, 24);
    }
  }
}

}  // namespace

}  // namespace story_gl_shipped_scenes_test

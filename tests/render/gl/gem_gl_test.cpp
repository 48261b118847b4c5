// Gem styles, their engines and gem drawing, on a game data folder of
// stand-in meshes (a flat square facing the viewer) and plain textures.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "budget_clock.h"
#include "core/frame_budget.h"
#include "render/draw_info.h"
#include "render/gem_style.h"
#include "render/gl/png_fixture.h"
#include "render/gl/render_fixture.h"
#include "sim/draw_state.h"
#include "sim/paths_fixture.h"
#include "util/Graphics/Cache.h"
#include "world/world.h"
#include "world/zone.h"

namespace render_gl_gem_gl_test {

namespace {

void write_square_mesh(const std::string& path) {
  std::string bytes;
  auto put = [&](float f) {
    char b[4];
    std::memcpy(b, &f, 4);
    bytes.append(b, 4);
  };
  const float s = 0.3f;
  const float pts[6][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, -s}, {s, s}, {-s, s}};
  for (const auto& p : pts)
    for (float f : {0.0f, 0.0f, 1.0f, p[0], p[1], 0.0f}) put(f);
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every file the fourteen styles, Goal and Generic read.
class GemTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    game_ = std::make_unique<GameDir>("ormik-gems");
    for (const char* key :
         {"opal", "opal-back", "ruby", "ruby-back", "chrysotile", "azurite", "emerald",
          "emerald-back", "galena", "graphite", "hematite", "quartz", "diamond", "diamond-back",
          "obsidian", "calcite", "scheelite", "tourmaline", "goal", "generic", "generic-back"})
      write_square_mesh(std::string("gems/") + key + ".blob");
    const uint32_t grey = 0xff808080u;
    for (const char* tex :
         {"gems/opal-light.png", "textures/gem-light.png", "gems/chrysotile-dust.png",
          "gems/azurite-dust.png", "gems/hematite-dust.png", "gems/quartz-inside.png",
          "gems/quartz-dust.png", "gems/calcite-inside.png", "gems/calcite-dust.png",
          "gems/scheelite-inside.png", "gems/scheelite-dust.png", "gems/tourmaline.png",
          "textures/burst-seeds.png"})
      write_rgba_png(tex, 4, 4, grey);
    write_rgba_png("textures/burst-grad.png", 4, 4, 0xff0080ffu);  // orange
    glScalef(10.0f, 10.0f, 1.0f);  // a gem 6 units across
  }
  void TearDown() override {
    Graphics::cache().garbage_collect();
    game_.reset();
  }
  std::unique_ptr<GameDir> game_;
};

TEST_F(GemTest, FourteenStylesInTheirStoredOrderEachWithAGhost) {
  const std::vector<GemStyle>& styles = GemStyle::get_styles();
  ASSERT_EQ(styles.size(), 14u);
  EXPECT_EQ(styles[0].name, "Tolerance Opal");
  EXPECT_STREQ(styles[9].id, "gem-faith");
  EXPECT_EQ(styles[9].name, "Faith Diamond");
  EXPECT_EQ(styles[13].name, "Creativity Tourmaline");
  EXPECT_NE(dynamic_cast<OpalEngine*>(styles[0].engine.get()), nullptr);
  EXPECT_NE(dynamic_cast<RefractEngine*>(styles[11].engine.get()), nullptr);
  EXPECT_EQ(dynamic_cast<ClearEngine*>(styles[1].engine.get())->key, "ruby");
  const GemStyle& ghost = styles[1].ghost();
  EXPECT_EQ(ghost.name, "Ghost of Wrath Ruby");
  EXPECT_STREQ(ghost.id, "shadow");
  EXPECT_NE(dynamic_cast<DiffuseEngine*>(ghost.engine.get()), nullptr);
  EXPECT_EQ(&GemStyle::get_styles(), &styles);

  // World files resolve style indices through the hook.
  ASSERT_TRUE(World::style_list);
  const std::vector<const GemStyle*> list = World::style_list();
  ASSERT_EQ(list.size(), 14u);
  EXPECT_EQ(list[4], &styles[4]);

  EXPECT_EQ(GemStyle::get_goal()->name, "Goal");
  EXPECT_STREQ(GemStyle::get_goal()->id, "");
  EXPECT_EQ(GemStyle::get_goal()->ghost().name, "Ghost of Goal");
  EXPECT_EQ(GemStyle::get_goal(), GemStyle::get_goal());
  EXPECT_EQ(GemStyle::get_generic()->name, "Generic");
  EXPECT_EQ(GemStyle::file_key("Creativity Tourmaline"), "tourmaline");

  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ghost.ghost(), "ERROR: No ghost version for gem Ghost of Wrath Ruby / shadow\\.");
}

TEST_F(GemTest, StylesAreNotBuiltOffTheMainThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        main_thread_id = 0;
        std::exit(GemStyle::get_styles().empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "Can't init styles not the main thread.");
}

TEST_F(GemTest, LoaderInitialisesEveryListedEngineAndEveryStyleDraws) {
  LoadGems loader(2);
  // At least one engine a call, until every one is initialised.
  bool again = true;
  size_t calls = 0;
  while (again && calls < 100) {
    again = false;
    loader.do_mainthread_cleanup(again);
    ++calls;
  }
  EXPECT_GE(calls, 1u);
  EXPECT_LE(calls, GemStyle::get_styles().size());
  for (const GemStyle& s : GemStyle::get_styles()) EXPECT_TRUE(s.engine->initialised()) << s.name;
  EXPECT_FALSE(GemStyle::get_styles()[0].ghost().engine->initialised());
  // Calling init again is harmless.
  GemStyle::get_styles()[2].engine->init();

  auto drawn = [&](const GemStyle* style) {
    clear(0, 0, 0);
    Gem::draw_body(Vector2f(0.0f, 0.0f), 0.0f, style);
    return pixel(32, 24);
  };
  for (const GemStyle& s : GemStyle::get_styles()) {
    EXPECT_TRUE(lit(drawn(&s))) << s.name;
    EXPECT_TRUE(lit(drawn(&s.ghost()))) << s.ghost().name;
  }
  // Goal, metallic: 0.727 of its colour plus a little shine, facing the viewer.
  EXPECT_RGB(drawn(GemStyle::get_goal()), 154, 111, 63, 4);
  // A ghost: grey 0.5 at alpha 0.5.
  EXPECT_RGB(drawn(&GemStyle::get_goal()->ghost()), 64, 64, 64, 2);
  // No style: Generic, a faint clear purple.
  const auto generic = drawn(nullptr);
  EXPECT_TRUE(lit(generic));
  EXPECT_GT(generic[0], generic[1]);
  EXPECT_EQ(drawn(nullptr), drawn(GemStyle::get_generic()));
}

// The loader initialises engines while they take less than the frame
// budget: quick ones all in one call, ones slower than the budget one a
// call, each call after the first in a later frame.
TEST_F(GemTest, EnginesSlowerThanTheFrameBudgetSpreadOverFrames) {
  const size_t styles = GemStyle::get_styles().size();
  struct Case {
    double ms_per_engine;
    size_t calls;
  };
  for (const Case& c : {Case{0, 1}, Case{kFrameBudgetMs + 1, styles}}) {
    SCOPED_TRACE(c.ms_per_engine);
    const BudgetClock clock(c.ms_per_engine);  // read at the start and after each engine
    LoadGems loader(2);
    size_t calls = 0;
    for (bool again = true; again && calls < 100; ++calls) {
      again = false;
      loader.do_mainthread_cleanup(again);
    }
    EXPECT_EQ(calls, c.calls);
  }
  for (const GemStyle& s : GemStyle::get_styles()) EXPECT_TRUE(s.engine->initialised()) << s.name;
}

TEST_F(GemTest, PassesDrawMarkersBodiesAndBursts) {
  // Markers: white rings 0.28 to 0.35 from the centre (2.8 to 3.5 here).
  Gem::draw("a", Gem::COLLIDE, Gem::COLLECT, Vector2f(0.0f, 0.0f), 0.0f, 0, 0.0f, 0, nullptr,
            true, false);
  EXPECT_RGB(at(3.1, 0.1), 255, 255, 255, 0);
  EXPECT_RGB(at(0.1, 0.1), 0, 0, 0, 0);
  clear(0, 0, 0);
  Gem::draw("a", Gem::COLLECT, Gem::COLLECT, Vector2f(0.0f, 0.0f), 0.0f, 0, 0.0f, 0, nullptr,
            true, false);
  EXPECT_FALSE(lit(at(3.1, 0.1)));
  Gem::draw("burst", Gem::BURST, Gem::COLLIDE, Vector2f(0.0f, 0.0f), 0.0f, 0, 0.0f, 0, nullptr,
            false, true);
  EXPECT_RGB(at(3.1, 0.1), 255, 255, 255, 0);

  // A burst disc wins over the body and is coloured by the gradient.
  clear(0, 0, 0);
  Gem::draw("burst", Gem::BURST, Gem::COLLECT, Vector2f(0.0f, 0.0f), 0.0f, 40, -0.005f, 1,
            nullptr, false, false);
  EXPECT_RGB(at(0.1, 0.1), 255, 128, 0, 1);
  EXPECT_FALSE(lit(at(4.0, 0.1)));

  testing::internal::CaptureStderr();
  Gem::draw("x", Gem::COLLIDE, Gem::COLLIDE, Vector2f(0.0f, 0.0f), 0.0f, 0, 0.0f, 0, nullptr,
            false, false);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unknown gem."), std::string::npos);
}

TEST_F(GemTest, ZoneDrawsPresentGemsInTheirStyleWithSidesSwappedWhenMirrored) {
  // Eight times the usual scale: the markers are 0.07 units wide.
  Zone z;
  z.border = Box2d(Vector2d(-20, -20), Vector2d(20, 20));
  z.gems = {make_gem("a", Gem::COLLECT, Gem::COLLIDE, -0.5, 0),
            make_gem("b", Gem::COLLECT, Gem::COLLECT, 0.5, 0)};
  DrawInfo info;
  info.gem_styles[&z.gems[0]] = &GemStyle::get_goal()->ghost();
  info.draw_car = false;
  DrawState s;
  s.gems.resize(2);
  s.gems[0].body.pos = Vector3f(-0.5f, 0.0f, 0.0f);
  s.gems[1].body.pos = Vector3f(0.5f, 0.0f, 0.0f);
  s.gems[1].activated_tick = 10;
  s.current_tick = 10;
  s.back_wheel.body.pos = Vector3f(-30.0f, 0.0f, 0.0f);
  s.front_wheel.body.pos = Vector3f(-30.0f, 1.0f, 0.0f);
  world_camera();
  glScalef(8.0f, 8.0f, 1.0f);
  z.draw(info, &s);
  EXPECT_RGB(at(-3.99, 0.01), 64, 64, 64, 2);  // the ghost body
  EXPECT_FALSE(lit(at(4.01, 0.01)));            // taken at this tick: gone
  // Solid at the back: its gem marker comes in the back pass, dimmed to 0.4.
  EXPECT_RGB(at(-3.99, 2.56), 102, 102, 102, 3);
  // Mirrored, the sides swap: the marker comes in the front pass at 0.9.
  info.mirrored = true;
  clear(0, 0, 0);
  z.draw(info, &s);
  EXPECT_RGB(at(-3.99, 2.56), 230, 230, 230, 3);
}

}  // namespace

}  // namespace render_gl_gem_gl_test

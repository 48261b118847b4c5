// The manifest loading for real: phase by phase in this process, and the
// shipped game data built by the program in build-data mode. Both work on a
// copy of the game data in a fresh folder, with a fresh home.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/loader.h"
#include "core/work_queue.h"
#include "own_process.h"
#include "play/overlay.h"
#include "resources/load_screen.h"
#include "resources/manifest.h"
#include "sim/path_store.h"
#include "styles/style_gl.h"
#include "teams/team.h"
#include "teams/team_object.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"
#include "world/zone.h"

namespace resources_loading_loading_test {

namespace {

namespace fs = std::filesystem;

// The names of the shipped editor levels, in byte order: the order the
// levels loader reads them in.
std::vector<std::string> shipped_levels() {
  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(fs::path(ORMIK_DATA) / "e_levels")) {
    const std::string name = f.path().filename().string();
    if (name[0] != '.' && name.rfind("test-", 0) != 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh game folder holding a copy of the shipped sources, and a home.
struct GameCopy {
  GameCopy() {
    root = fs::temp_directory_path() / ("ormik-loading-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home");
    fs::create_directories(root / "game");
    const fs::path data(ORMIK_DATA);
    for (const char* item : {"e_fonts", "e_levels", "e_textures", "name.tables", "dialog", "gems",
                             "textures", "samples", "music"})
      if (fs::exists(data / item))
        fs::copy(data / item, root / "game" / item, fs::copy_options::recursive);
    // Caches count as fresh only when strictly newer, in whole seconds, than
    // their sources: sources as old as a checkout's.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& f : fs::recursive_directory_iterator(root / "game"))
      fs::last_write_time(f.path(), old);
  }
  ~GameCopy() { fs::remove_all(root); }
  fs::path game() const { return root / "game"; }
  fs::path root;
};

// Runs a loading screen for the phase; false when it did not finish.
bool load(unsigned phase) {
  LoadScreen screen(phase, nullptr);
  bool quit_all = false;
  Basis::run(&screen, &quit_all);
  return !quit_all && Loadable::phase_done(phase);
}

// The program's start-up and shutdown around the loader, in the copy.
class ManifestLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    // One sample missing.
    fs::remove(copy.game() / "samples" / "intro-plenk-p.ogg");
    // Art for the team platform that places the vehicle but no member.
    fs::create_directories(copy.game() / "e_sprites");
    std::ofstream(copy.game() / "e_sprites" / "team-platform.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:inkscape=\"i\" width=\"100\" "
           "height=\"100\"><rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" "
           "inkscape:label=\"unit:\" style=\"fill:#000000\"/><rect x=\"0\" y=\"40\" "
           "width=\"100\" height=\"20\" style=\"fill:#ff0080\"/><rect x=\"20\" y=\"10\" "
           "width=\"60\" height=\"30\" inkscape:label=\"box:car\" style=\"fill:#000000\"/></svg>";
    before = fs::current_path();
    fs::current_path(copy.game());
    setenv("HOME", (copy.root / "home").c_str(), 1);
    Graphics::screen_x = 64;
    Graphics::screen_y = 48;
    ASSERT_TRUE(Graphics::init(Graphics::GRAPHICS_STENCIL));
    ASSERT_TRUE(Framebuffer::init());
    install_style_gl();
    Basis::min_frame_ms = 0;
    main_thread_id = SDL_ThreadID();
    main_queue = std::make_unique<MainThreadQueue>();
    Loadable::init();
  }
  void TearDown() override {
    PathsDB::shutdown();
    Loadable::deinit();
    main_queue.reset();
    Framebuffer::deinit();
    Graphics::deinit();
    fs::current_path(before);
  }
  GameCopy copy;
  fs::path before;
};

TEST_F(ManifestLoading, PhasesLoadOneAfterAnotherAsTheyAreAllowed) {
  if (ran_in_own_process()) return;  // the manifest loads once a process
  // Nothing raised the allowed phase: only the fonts load.
  ASSERT_TRUE(load(0));
  EXPECT_NE(font_blank_check.font, nullptr);
  EXPECT_NE(font_control.font, nullptr);
  EXPECT_FALSE(Loadable::phase_done(2));
  EXPECT_EQ(sprite_intro_ormik.sprite.ref, nullptr);

  ASSERT_TRUE(load(2));
  // No art: the template stands in, registered by name.
  ASSERT_NE(sprite_intro_ormik.sprite.ref, nullptr);
  EXPECT_EQ(sprite_intro_ormik.sprite.ref, &sprite_intro_ormik.placeholder);
  EXPECT_EQ(loaded_sprites().count("intro-ormik"), 1u);
  EXPECT_EQ(sample_intro_plenk_p.sample, nullptr);  // missing: silent
  EXPECT_NE(sample_intro_plenk_l.sample, nullptr);
  EXPECT_EQ(sample_omk_up.sample, nullptr);  // phase 5
  EXPECT_NE(load_table.table, nullptr);
  EXPECT_EQ(GemStyle::get_styles().size(), 14u);
  for (const GemStyle& style : GemStyle::get_styles()) EXPECT_TRUE(style.engine->initialised());
  EXPECT_FALSE(Loadable::phase_done(3));
  EXPECT_EQ(sprite_team_prof_2.sprite.ref, nullptr);

  ASSERT_TRUE(load(4));
  // Phase 4 ends with the teams, which the levels loader triggered.
  EXPECT_TRUE(load_teams.triggered);
  EXPECT_FALSE(Loadable::phase_done(5));
  std::vector<std::string> zones;
  for (const Zone* z : Zone::all_zones) zones.push_back(z->name);
  EXPECT_EQ(zones, shipped_levels());
  EXPECT_GE(zones.size(), 3u);
  // A missing team-member sprite is its template with both boxes.
  ASSERT_EQ(loaded_sprites().count("team-prof-2"), 1u);
  const Sprite* prof = loaded_sprites().at("team-prof-2").ref;
  EXPECT_EQ(prof->get_box("head").right, Vector2d(1.0, 0.0));
  EXPECT_EQ(prof->get_box("body").pos, Vector2d(0.0, 1.0));
  EXPECT_EQ(prof->get_box("body").right, Vector2d(0.5, 0.0));
  // Art without member boxes gets the template's, and keeps its own car box.
  const Sprite* platform = sprite_team_platform.sprite.ref;
  ASSERT_NE(platform, nullptr);
  EXPECT_NE(platform, &sprite_team_platform.placeholder);
  const SpriteBox prof_box = platform->get_box("prof");
  EXPECT_EQ(prof_box.pos, Vector2d(-0.8, 0.0));
  EXPECT_EQ(prof_box.right, Vector2d(0.2, 0.0));
  EXPECT_NEAR(prof_box.up.x, 0.0, 1e-12);
  EXPECT_NEAR(prof_box.up.y, 0.4, 1e-12);
  EXPECT_NE(platform->get_box("car").pos, Vector2d(0.0, 0.1));
  // The hooks the lower layers call up into are in place.
  ASSERT_TRUE(TeamObject::platform);
  EXPECT_EQ(TeamObject::platform().ref, sprite_team_platform.sprite.ref);
  ASSERT_NE(Team::scripts, nullptr);
  // Every story moment has its scene in both variants.
  EXPECT_EQ(cut_scripts().size(), 44u);
  for_each_cutscene_tag([](std::string tag) {
    EXPECT_TRUE(Team::scripts->has("sheriff-" + tag)) << tag;
    EXPECT_TRUE(Team::scripts->has("oracle-" + tag)) << tag;
  });
  ASSERT_TRUE(Team::looks.car);
  EXPECT_EQ(Team::looks.car("").ref, sprite_team_car_none.sprite.ref);
  const SpriteRef rocket = Team::looks.car("Rocket");
  ASSERT_TRUE(dynamic_cast<const MultiSprite*>(rocket.ref));
  EXPECT_EQ(static_cast<const MultiSprite*>(rocket.ref)->children.size(), 6u);
  EXPECT_EQ(sprite_room_pad.sprite.ref, nullptr);
  // The play screen finds the manifest's sprites, registered or not.
  ASSERT_EQ(PlayHooks::game_sprite, &manifest_sprite);
  EXPECT_NE(PlayHooks::cutscene_overlay, nullptr);
  EXPECT_EQ(play_sprite("team-platform").ref, sprite_team_platform.sprite.ref);
  EXPECT_EQ(play_sprite("no-such-sprite").ref, nullptr);

  ASSERT_TRUE(load(5));
  EXPECT_NE(sprite_room_pad.sprite.ref, nullptr);
  EXPECT_NE(sample_omk_up.sample, nullptr);
  EXPECT_EQ(play_sprite("lab").ref, &sprite_lab.placeholder);  // no art: the template
  EXPECT_EQ(loaded_sprites().count("room-pad"), 1u);

  // A second trigger is reported and changes nothing.
  testing::internal::CaptureStderr();
  load_teams.trigger();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Loadable being double-triggered\n");
  EXPECT_TRUE(Loadable::phase_done(5));
}

TEST_F(ManifestLoading, EveryPhaseAllowedAtOnceStillLoadsInOrder) {
  if (ran_in_own_process()) return;  // the manifest loads once a process
  // Checked every frame, on what the main-thread steps publish: a phase's
  // results show only once every lower phase is done, and the teams are
  // triggered before phase 5 starts.
  int frames = 0;
  LoadScreen screen(
      [&] {
        ++frames;
        const auto& registered = loaded_sprites();
        if (registered.count("team-prof-1")) {
          EXPECT_TRUE(Loadable::phase_done(2));
        }
        if (!Zone::all_zones.empty()) {
          EXPECT_TRUE(Loadable::phase_done(3));
        }
        if (registered.count("room-pad")) {
          EXPECT_TRUE(load_teams.triggered);
          EXPECT_TRUE(Loadable::phase_done(4));
        }
        return Loadable::phase_done(5);
      },
      nullptr);
  Loadable::allow_phase(4294967294u);
  bool quit_all = false;
  Basis::run(&screen, &quit_all);
  EXPECT_FALSE(quit_all);
  EXPECT_GT(frames, 1);
  EXPECT_NE(sprite_room_pad.sprite.ref, nullptr);
  EXPECT_EQ(Zone::all_zones.size(), shipped_levels().size());
}

// A program that leaves through exit() while the loader thread runs ends
// with its own status, not in the loader's check that it was stopped.
TEST(ManifestExit, ExitWhileTheLoaderRunsKeepsItsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Loadable::init();
        std::exit(3);
      },
      testing::ExitedWithCode(3), "^$");
}

struct RunResult {
  int status = -1;
  std::vector<std::string> lines;  // standard output and error
};

RunResult build_data(const GameCopy& copy) {
  const fs::path log = copy.root / "log.txt";
  const std::string cmd =
      "cd '" + copy.game().string() + "' && env HOME='" + (copy.root / "home").string() +
      "' SDL_AUDIODRIVER=dummy '" ORMIK_BIN "' build-data >'" + log.string() + "' 2>&1";
  RunResult r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  return r;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// What building the shipped data may say: missing art, sounds, scenes and
// music, and what the program says on every start.
bool expected_line(const std::string& line) {
  // The PNG reader writes a message and its newline apart, so a message from
  // another thread may come between them.
  if (line.empty()) return true;
  for (const char* prefix :
       {"Missing sprite '", "Missing sample '", "Error opening sample file '",
        "Trying to bake a sprite with no meshiness", "WARNING: Script '", "Section '",
        "Error loading '", "Regenerating", "Couldn't open stroke texture", "  cannot open file",
        "Zone ", "*** Level '", "OpenGL info:", "  Vendor: ", "  Renderer: ", "  Version: ",
        "  Shading Language Version: ", "Using ", "Error setting up VSYNC", "Data built."})
    if (starts_with(line, prefix)) return true;
  return false;
}

TEST(ShippedData, BuildDataRegeneratesAndLoadsTheShippedLevels) {
  GameCopy copy;
  RunResult first = build_data(copy);
  std::string all;
  for (const std::string& l : first.lines) all += l + "\n";
  EXPECT_EQ(first.status, 0) << all;
  ASSERT_FALSE(first.lines.empty());
  EXPECT_EQ(first.lines.back(), "Data built.") << all;
  for (const std::string& l : first.lines) EXPECT_TRUE(expected_line(l)) << l;
  for (const std::string& level : shipped_levels()) {
    EXPECT_TRUE(fs::exists(copy.game() / "levels" / level)) << level;
    EXPECT_NE(all.find("Regenerating: " + level), std::string::npos) << level;
  }
  EXPECT_TRUE(fs::exists(copy.game() / "fonts" / "blank_check"));

  // The caches are fresh now: nothing is built again.
  RunResult second = build_data(copy);
  EXPECT_EQ(second.status, 0);
  for (const std::string& l : second.lines) EXPECT_FALSE(starts_with(l, "Regenerating")) << l;
  ASSERT_FALSE(second.lines.empty());
  EXPECT_EQ(second.lines.back(), "Data built.");
}

}  // namespace

}  // namespace resources_loading_loading_test

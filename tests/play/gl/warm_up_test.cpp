#include "play/play_warm_up.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "budget_clock.h"
#include "captured_output.h"
#include "audio/background_music.h"
#include "core/frame_budget.h"
#include "core/frame_hooks.h"
#include "play/gl/play_fixture.h"
#include "play/lab.h"
#include "sim/path_store.h"
#include "teams/team.h"
#include "world/world.h"

namespace play_gl_warm_up_test {

namespace {

// Every file under a folder and its bytes.
std::map<std::string, std::string> files_under(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out[e.path().string()] = bytes.str();
  }
  return out;
}

// Scripts that name every script and play none, noting what was asked for.
class NoteScripts : public CutsceneScripts {
 public:
  mutable std::vector<std::string> played;
  std::vector<std::string> names() const override { return {}; }
  bool has(const std::string&) const override { return true; }
  CutScenePtr play(const std::string& name, Team&, const DialogVariables&) const override {
    played.push_back(name);
    return nullptr;
  }
};

// A world whose start leads into "floor", whose other portal leads on into
// "box". No gems: the generic gem style reads the game's data.
class WarmUpTest : public PlayTest {
 protected:
  Zone* box = zones.add(make_box_zone());
  Team team{"Ann", "Bo", "Cy", "Dot"};
  NoteScripts scripts;
  const CutsceneScripts* scripts_before = Team::scripts;

  void SetUp() override {
    PlayTest::SetUp();
    if (HasFatalFailure()) return;
    floor->gems.clear();
    floor->music = "floor-tune";
    box->music = "box-tune";
    team.world = floor_and_box(floor, box);
    team.cutscenes.insert("flag-did-basic-tutorial");
    team.filename = "Ann-Cy-Bo-Dot";
    Team::current = &team;
    Team::scripts = &scripts;
    PathsDB::start_loading_for(paths_name(nullptr));
    PathsDB::start_loading_for(paths_name(&team));
  }
  // The lab, with no scene queued, once the team's paths have loaded.
  void open_lab(Play& lab) {
    lab.launch_lab();
    lab.cutscene_queue.clear();
    for (int i = 0; i < 6000 && !PathsDB::is_loaded(paths_name(&team)); ++i) {
      run_frame_hooks();
      SDL_Delay(5);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 6000 && !(PathsDB::is_loaded(paths_name(nullptr)) && PathsDB::is_loaded(paths_name(&team)));
         ++i) {
      run_frame_hooks();
      SDL_Delay(5);
    }
    Team::current = nullptr;
    Team::scripts = scripts_before;
    PlayTest::TearDown();
  }
};

}  // namespace

// The warm-up, thrust and travel included, draws no pixel the player sees
// and keeps what the player keeps: the team, the scenes it has seen (the
// intro scene is asked of the scripts, not triggered), its paths and files,
// and the music asked for before it.
TEST_F(WarmUpTest, DrawsUnseenAndKeepsThePlayersState) {
  Play lab;
  open_lab(lab);
  ASSERT_TRUE(PathsDB::is_loaded(paths_name(&team)));
  const std::string music = BackgroundMusic::current;
  ASSERT_NE(music, floor->music);
  const size_t paths = PathsDB::get_team_paths(paths_name(&team)).size();
  const auto files = files_under(home);
  const auto seen = team.cutscenes;

  GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  size_t pieces = 0;
  std::string err;
  {
    CapturedOutput captured(CapturedOutput::Stderr);
    PlayWarmUp warm(lab);
    while (warm.step()) ASSERT_LT(++pieces, 1000u) << "the warm-up should end";
    EXPECT_FALSE(warm.step()) << "an ended warm-up stays ended";
    err = captured.text();
  }
  EXPECT_GT(pieces, 0u);
  EXPECT_EQ(err.find("OpenGL error"), std::string::npos) << err;
  glFinish();
  for (int y = 0; y < 48; y += 6)
    for (int x = 0; x < 64; x += 8) EXPECT_EQ(pixel(x, y), (std::array<int, 3>{0, 255, 0})) << x << ", " << y;

  EXPECT_EQ(Team::current, &team);
  EXPECT_EQ(scripts.played, std::vector<std::string>{team.script_name("intro")});
  EXPECT_EQ(team.cutscenes, seen);
  EXPECT_EQ(BackgroundMusic::current, music);
  EXPECT_EQ(PathsDB::get_team_paths(paths_name(&team)).size(), paths);
  EXPECT_EQ(files_under(home), files);
  EXPECT_TRUE(team.journey.empty());
  // The lab it borrowed is still the lab, and draws.
  EXPECT_TRUE(lab.in_lab());
  lab.draw();
}

// Pieces that take less than the frame budget share a frame; pieces that
// take longer are drawn one a frame.
TEST_F(WarmUpTest, QuickPiecesShareAFrameAndSlowOnesTakeOneEach) {
  Play lab;
  open_lab(lab);
  ASSERT_TRUE(PathsDB::is_loaded(paths_name(&team)));
  std::vector<size_t> steps;
  for (double ms_per_piece : {0.0, kFrameBudgetMs + 1}) {
    const BudgetClock clock(ms_per_piece);  // read at the start and after each piece
    const CapturedOutput captured(CapturedOutput::Stderr);
    PlayWarmUp warm(lab);
    size_t n = 0;
    while (warm.step()) ASSERT_LT(++n, 1000u) << "the warm-up should end";
    steps.push_back(n);
  }
  EXPECT_EQ(steps[0], 1u);
  EXPECT_GT(steps[1], 10u);
}

}  // namespace play_gl_warm_up_test

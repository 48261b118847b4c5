#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/frame_hooks.h"
#include "play/gl/play_fixture.h"
#include "render/gem_style.h"
#include "sim/path_store.h"
#include "teams/team.h"
#include "world/world.h"

namespace play_gl_travel_test {

namespace {

// A gem style that draws nothing; play reads only its story tag.
struct NoEngine : DrawEngine {
  void draw() override {}
  std::unique_ptr<DrawEngine> clone() const override { return std::make_unique<NoEngine>(); }
  void init() override {}
};
const GemStyle* wrath_style() {
  static const GemStyle style("Wrath Ruby", "gem-wrath", std::make_unique<NoEngine>());
  return &style;
}

// Keys held down while this lives, in the window's own keyboard state that
// play polls (nothing pumps events meanwhile to change it).
struct HeldKeys {
  std::vector<SDL_Scancode> codes;
  explicit HeldKeys(std::vector<SDL_Scancode> c) : codes(std::move(c)) {
    for (SDL_Scancode k : codes) state()[k] = 1;
  }
  ~HeldKeys() {
    for (SDL_Scancode k : codes) state()[k] = 0;
  }
  static Uint8* state() { return const_cast<Uint8*>(SDL_GetKeyboardState(nullptr)); }
};

// A world of two zones: its start leads into "floor" at "in"; "floor"'s "out"
// leads into "box" at "in"; "floor"'s "in" leads back to the start.
class TravelTest : public PlayTest {
 protected:
  Zone* box = zones.add(make_box_zone());
  Team team{"Ann", "Bo", "Cy", "Dot"};

  std::vector<const GemStyle*> (*styles)() = World::style_list;

  void SetUp() override {
    PlayTest::SetUp();
    // Team files name the world's gem styles; this world has none.
    World::style_list = [] { return std::vector<const GemStyle*>(); };
    floor->gems.clear();
    team.world = floor_and_box(floor, box);
    team.cutscenes.insert("flag-did-basic-tutorial");  // no tutorial offer
    Team::current = &team;
    PathsDB::start_loading_for(paths_name(nullptr));
  }
  void TearDown() override {
    // The shared paths' reading posts to the main queue: let it finish first.
    for (int i = 0; i < 6000 && !PathsDB::is_loaded(paths_name(nullptr)); ++i) {
      run_frame_hooks();
      SDL_Delay(5);
    }
    Team::current = nullptr;
    World::style_list = styles;
    PlayTest::TearDown();
  }

  // Frames until the travel has ended (or a limit).
  static void travel(Play& play) {
    // A prepared run computes on its own thread while the fade waits for it.
    for (int i = 0; i < 30000 && play.mode != MODE_DIRECT; ++i) {
      play.update(0.05f);
      SDL_Delay(1);
    }
  }
  static Start start(const Zone* z, uint32_t portal = 0) {
    Start s;
    s.zone = z;
    s.portal = portal;
    return s;
  }
};

}  // namespace

TEST_F(TravelTest, OnwardCarriesTheRunIntoTheJourneyAndTheNextZone) {
  auto won = winning();
  Play play;
  play.launch(*won);
  run_queue(play);
  ASSERT_EQ(play.at->get_status(), STATUS_WON);
  play.handle_event(key(key_onward));
  EXPECT_EQ(play.mode, MODE_TRAVEL_OUT);
  EXPECT_EQ(play.travel_portal, &floor->portals[1]);
  ASSERT_EQ(team.journey.size(), 1u);
  EXPECT_EQ(team.journey[0]->ticks, won->ticks);
  EXPECT_TRUE(std::filesystem::exists(home + "/.ormik/teams/" + team.filename + "/info"));
  travel(play);
  EXPECT_EQ(&play.at->get_zone(), box);
  EXPECT_EQ(play.travel_portal, nullptr);
  EXPECT_EQ(play.travel_fade, 0.0);
  EXPECT_EQ(play.journey_ticks, won->ticks);
}

TEST_F(TravelTest, BackwardAtTheStartResumesThePreviousZonesRun) {
  auto won = winning();
  team.journey.push_back(won);
  Play play;
  play.launch(start(box));
  play.handle_event(key(key_backward));
  EXPECT_EQ(play.mode, MODE_TRAVEL_OUT);
  EXPECT_TRUE(team.journey.empty());
  EXPECT_TRUE(play.has_journey());  // being resumed
  travel(play);
  EXPECT_EQ(&play.at->get_zone(), floor);
  EXPECT_EQ(play.at->get_tick(), won->ticks);
  EXPECT_EQ(play.at->get_status(), STATUS_WON);
}

TEST_F(TravelTest, BackwardFromTheFirstZoneReturnsToTheLab) {
  Play play;
  play.launch(start(floor));
  play.handle_event(key(key_backward));
  EXPECT_EQ(play.mode, MODE_TRAVEL_OUT);
  EXPECT_EQ(play.travel_portal, &floor->portals[0]);
  travel(play);
  EXPECT_TRUE(play.in_lab());
}

TEST_F(TravelTest, QuitPutsTheRunIntoTheJourneyAndFadesToTheLab) {
  auto won = winning();
  Play play;
  play.launch(*won);
  play.update(0.066f);
  const uint32_t t = play.at->get_tick();
  play.lab_choice = Vector2ui(0u, 0u);
  play.handle_event(key(key_quit));
  EXPECT_EQ(play.mode, MODE_TRAVEL_OUT);
  EXPECT_EQ(play.travel_portal, nullptr);
  ASSERT_EQ(team.journey.size(), 1u);
  EXPECT_EQ(team.journey[0]->ticks, 0xFFFFFFFFu);  // an unfinished run
  EXPECT_EQ(play.lab_choice, Vector2ui(1u, 1u));
  play.handle_event(key(key_quit));  // ignored while travelling
  travel(play);
  EXPECT_TRUE(play.in_lab());
  EXPECT_TRUE(play.has_journey());
  EXPECT_EQ(play.journey_ticks, t);
}

TEST_F(TravelTest, ControlInTheLabResumesTheJourney) {
  auto won = winning();
  std::vector<ControlRun> half = {{thrust(0, 1), 30}};
  auto part = record_run(start_of(floor), half);
  team.journey.push_back(part);
  team.set_flag("flag-did-challenge");
  Play play;
  play.launch(start(lab_zone()));
  play.handle_event(key(key_select));
  EXPECT_EQ(play.mode, MODE_TRAVEL_OUT);
  EXPECT_EQ(play.travel_portal, nullptr);
  travel(play);
  EXPECT_EQ(&play.at->get_zone(), floor);
  EXPECT_EQ(play.at->get_tick(), 30u);
}

TEST_F(TravelTest, LeavingThroughTheStartSideEndsTheJourneyWithItsScene) {
  // "out" now leads back to the world's start, upright; nothing else is joined.
  World& w = *team.world;
  w.connections.clear();
  w.connections[&w.start_side] = PortalConnection{floor, &floor->portals[1], true};
  w.connections[&floor->portals[1]] = PortalConnection{nullptr, &w.start_side, true};
  auto won = winning();
  Play play;
  play.launch(*won);
  run_queue(play);
  play.handle_event(key(key_onward));
  EXPECT_EQ(play.mode, MODE_DIRECT);
  EXPECT_TRUE(team.cutscenes.count("end-none"));
  // The saved team keeps the finished journey; play goes on without it.
  EXPECT_TRUE(team.journey.empty());
  auto saved = Team::load(team.filename);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->journey.size(), 1u);
}

TEST_F(TravelTest, ALostRunQueuesItsSceneOnce) {
  Zone* fall = zones.add(make_void_zone());
  Play play;
  play.launch(fall, 0);
  play.control_queue.assign(3000, Control::from_packed(4));
  for (int i = 0; i < 2000 && play.at->get_status() == STATUS_PLAYING; ++i) play.update(0.066f);
  ASSERT_EQ(play.at->get_status(), STATUS_LOST);
  EXPECT_EQ(play.cutscene_queue.size(), 1u);
  play.update(0.066f);
  EXPECT_TRUE(team.cutscenes.count("lost"));
  EXPECT_TRUE(play.cutscene_queue.empty());
  play.update(0.066f);
  EXPECT_TRUE(play.cutscene_queue.empty());
}

TEST_F(TravelTest, DrawingThroughPortalsReportsOnlyTheDisconnectedOne) {
  Play play;
  play.launch(start(floor));
  play.update(0.05f);
  testing::internal::CaptureStderr();
  play.draw();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("OpenGL error"), std::string::npos) << err;
  // "far" leads nowhere: one warning in each of the two passes.
  size_t count = 0;
  for (size_t at = err.find("Disconnected portal"); at != std::string::npos;
       at = err.find("Disconnected portal", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << err;
}

TEST_F(TravelTest, AMissingConnectionSendsTheTeamBackToTheLab) {
  team.world->connections.erase(&team.world->start_side);
  team.world->connections.erase(&floor->portals[0]);
  team.set_flag("flag-did-challenge");
  Play play;
  play.launch(start(lab_zone()));
  play.handle_event(key(key_select));
  ASSERT_EQ(play.mode, MODE_TRAVEL_OUT);
  testing::internal::CaptureStderr();
  travel(play);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(play.mode, MODE_DIRECT);
  EXPECT_TRUE(play.in_lab());
  EXPECT_EQ(err.find("World has no connection for portal."), err.rfind("World has no connection for portal."));
  EXPECT_NE(err.find("World has no connection for portal."), std::string::npos);
}

TEST_F(TravelTest, TheSavedJourneyIsNeverCutShort) {
  team.journey.push_back(winning());
  ASSERT_TRUE(team.save());
  const auto saved_journey = [&] {
    auto t = Team::load(team.filename);
    return t ? t->journey.size() : size_t(99);
  };
  {
    // Travelling back into the previous zone saves nothing yet.
    Play play;
    play.launch(start(box));
    play.handle_event(key(key_backward));
    EXPECT_TRUE(team.journey.empty());
    EXPECT_EQ(saved_journey(), 1u);
    travel(play);
  }
  {
    // A whole-journey replay stopped part way is not saved over the journey.
    team.journey = {winning()};
    Play play;
    play.launch(start(box));
    play.handle_event(key(key_video, true, KMOD_LSHIFT));
    EXPECT_TRUE(team.journey.empty());
    play.handle_event(key(key_video));  // stop
    play.handle_event(key(key_quit));   // the run so far goes into the journey
    EXPECT_EQ(team.journey.size(), 1u);
    EXPECT_EQ(saved_journey(), 1u);
  }
  {
    // Play left part way through a whole-journey replay while the team's
    // save fails (a folder stands where its file goes): the team keeps its
    // whole journey, and the save tried again later writes it.
    team.journey = {winning(), winning()};
    ASSERT_TRUE(team.save());
    const std::filesystem::path info =
        GamePath(P_USER, "teams", team.filename, "info").to_fs_path();
    std::filesystem::remove(info);
    std::filesystem::create_directories(info / "kept");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(team.save());
    {
      Play play;
      play.launch(start(box));
      play.handle_event(key(key_video, true, KMOD_LSHIFT));
      play.handle_event(key(key_video));  // stop
      play.handle_event(key(key_quit));   // one run goes into the journey
      play.restore_journey_and_retry_saves();
    }
    testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(info);
    EXPECT_TRUE(retry_failed_saves());  // as at quit
    EXPECT_EQ(team.journey.size(), 2u);
    EXPECT_EQ(saved_journey(), 2u);
  }
}

TEST_F(TravelTest, RecallSavesTheEmptiedJourney) {
  team.journey.push_back(winning());
  ASSERT_TRUE(team.save());
  Play play;
  play.launch(start(lab_zone()));
  play.lab_choice = Vector2ui(2u, 0u);
  play.handle_event(key(key_select));
  ASSERT_TRUE(play.overlay);
  play.handle_event(key(key_select));
  EXPECT_TRUE(team.journey.empty());
  EXPECT_TRUE(Team::load(team.filename)->journey.empty());
}

TEST_F(TravelTest, TheTutorialIsOfferedOncePerTeam) {
  team.cutscenes.erase("flag-did-basic-tutorial");
  Play play;
  play.launch(start(floor));
  play.update(0.02f);
  ASSERT_TRUE(play.overlay);
  EXPECT_TRUE(team.has_flag("flag-did-basic-tutorial"));  // stored before it shows
  play.handle_event(key(SDL_SCANCODE_Z, false));  // key-up keeps it
  EXPECT_TRUE(play.overlay);
  play.handle_event(key(SDL_SCANCODE_Z));
  EXPECT_FALSE(play.overlay);
  play.update(0.02f);
  EXPECT_FALSE(play.overlay);
}

TEST_F(TravelTest, AGemTakenEarlierInTheJourneyPlaysShadowOnce) {
  Zone* gems = zones.add(make_floor_zone("gems"));
  auto won = record_run(start_of(gems), {{thrust(0, 1), 3000}});
  ASSERT_FALSE(won->gems.empty());
  team.journey.push_back(won);  // the gem is the journey's already
  Play play;
  play.launch(*won);
  // Tags are taken off the queue as they come, so no scene is triggered.
  std::vector<std::string> tags;
  const auto run = [&] {
    for (int i = 0; i < 2000 && !play.control_queue.empty(); ++i) {
      play.update(0.066f);
      for (const char* t : play.cutscene_queue) tags.push_back(t);
      play.cutscene_queue.clear();
    }
  };
  run();
  EXPECT_EQ(tags, std::vector<std::string>{"shadow"});
  // Rewound and taken again: nothing new.
  play.handle_event(key(key_backward));
  play.handle_event(key(key_backward));
  ASSERT_EQ(play.at->get_tick(), 0u);
  for (const DeadPathSeg& s : won->segs)
    play.control_queue.insert(play.control_queue.end(), s.ticks, s.control);
  run();
  EXPECT_EQ(tags, std::vector<std::string>{"shadow"});
}

TEST_F(TravelTest, AGemNewToTheJourneyQueuesItsStylesScene) {
  Zone* gems = zones.add(make_floor_zone("gems"));
  auto won = record_run(start_of(gems), {{thrust(0, 1), 3000}});
  ASSERT_FALSE(won->gems.empty());
  for (const Gem& g : gems->gems) team.world->gem_styles[&g] = wrath_style();
  Play play;
  play.launch(*won);
  // Tags are taken off the queue as they come, so no scene is triggered.
  std::vector<std::string> tags;
  for (int i = 0; i < 2000 && !play.control_queue.empty(); ++i) {
    play.update(0.066f);
    for (const char* t : play.cutscene_queue) tags.push_back(t);
    play.cutscene_queue.clear();
  }
  EXPECT_EQ(tags, std::vector<std::string>(won->gems.size(), "gem-wrath"));
}

TEST_F(TravelTest, TheJourneysEndSceneFollowsTheGemsAndTheWorldStateBroughtHome) {
  // The run takes gem "g"; "h" lies out of reach, unless it is no gem to take.
  Zone* gems = zones.add(make_floor_zone("gems"));
  auto won = record_run(start_of(gems), {{thrust(0, 1), 3000}});
  ASSERT_EQ(won->gems.size(), 1u);
  const struct {
    bool flip, h_to_take;
    const char* scene;
  } cases[] = {
      {true, true, "end-some"},
      {true, false, "end-full"},
      {false, true, "end-badmirror"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    gems->gems[1].front_type = gems->gems[1].back_type = c.h_to_take ? Gem::COLLECT : Gem::COLLIDE;
    World& w = *team.world;
    w.zones = {gems};
    w.connections.clear();
    w.connections[&w.start_side] = PortalConnection{gems, &gems->portals[1], c.flip};
    w.connections[&gems->portals[1]] = PortalConnection{nullptr, &w.start_side, c.flip};
    w.init();
    // The team is saved with its world, which names each gem's style.
    World::style_list = [] { return std::vector<const GemStyle*>{wrath_style()}; };
    w.gem_styles.clear();
    for (const Gem& g : gems->gems)
      if (g.collectable()) w.gem_styles[&g] = wrath_style();
    team.cutscenes = {"flag-did-basic-tutorial"};
    Play play;
    play.launch(*won);
    run_queue(play);
    ASSERT_EQ(play.at->get_status(), STATUS_WON);
    play.handle_event(key(key_onward));
    std::vector<std::string> ends;
    for (const std::string& t : team.cutscenes)
      if (t.rfind("end-", 0) == 0) ends.push_back(t);
    EXPECT_EQ(ends, std::vector<std::string>{c.scene});
  }
}

// A run the player wins whose file cannot be written (a file stands where
// the team's paths folder goes) is told on the screen and written at the
// next save point, whichever it is; the team's own failed save is written
// when play is left.
TEST_F(TravelTest, ASaveThatFailedIsWrittenAtTheNextSavePoint) {
  struct Case {
    const char* name;
    std::function<void(Play&)> save_point;
  };
  const Case cases[] = {
      {"onward", [](Play& p) { p.handle_event(key(key_onward)); }},
      {"quit to the lab", [](Play& p) { p.handle_event(key(key_quit)); }},
      {"recall in the lab",
       [this](Play&) {
         Play lab;
         lab.launch(start(lab_zone()));
         team.journey.push_back(winning());
         lab.lab_choice = Vector2ui(2u, 0u);
         lab.handle_event(key(key_select));
         lab.handle_event(key(key_select));
       }},
      {"leaving play", [](Play& p) { p.restore_journey_and_retry_saves(); }},
      // The team itself is not saved while a replay has re-recorded less
      // than its journey; the other saves are tried all the same.
      {"a zone left during a whole-journey replay",
       [this](Play& p) {
         team.journey = {winning(), winning()};
         p.handle_event(key(key_video, true, KMOD_LSHIFT));
         for (int i = 0; i < 3000 && team.journey.empty(); ++i) p.update(0.066f);
         EXPECT_EQ(team.journey.size(), 1u);
         EXPECT_EQ(p.mode, MODE_TRAVEL_OUT);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A team of its own for each case: a run another team stored does not
    // make this one's redundant.
    team.filename = "team-" + std::to_string(n++);
    team.journey.clear();
    ASSERT_TRUE(team.save());
    const std::filesystem::path blocker = GamePath(P_USER, "teams", team.filename, "paths").to_fs_path();
    { std::ofstream(blocker) << "not a folder"; }
    // Driven by hand, time and thrust keys held, so the win is recorded.
    Play play;
    play.launch(start(floor));
    testing::internal::CaptureStderr();
    {
      HeldKeys held({key_future, key_fore});
      for (int i = 0; i < 3000 && play.at->get_status() != STATUS_WON; ++i) play.update(0.066f);
    }
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(play.at->get_status(), STATUS_WON);
    EXPECT_TRUE(GameData::list(PathStore::folder_for(team.filename)).empty());
    play.update(0.066f);
    EXPECT_NE(play.save_notice_text.find("A run could not be saved:{col} Not a directory."),
              std::string::npos)
        << play.save_notice_text;
    EXPECT_TRUE(play.save_notice.ref);

    std::filesystem::remove(blocker);
    testing::internal::CaptureStdout();
    c.save_point(play);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(GameData::list(PathStore::folder_for(team.filename)).size(), 1u);
    play.update(0.066f);
    EXPECT_EQ(play.save_notice_text, "");
  }

  // The team's own save fails at a save point (a folder stands where its
  // file goes) and is written when play is left.
  team.journey.clear();
  ASSERT_TRUE(team.save());
  const std::filesystem::path info = GamePath(P_USER, "teams", team.filename, "info").to_fs_path();
  std::filesystem::remove(info);
  std::filesystem::create_directories(info / "kept");
  Play play;
  play.launch(start(floor));
  testing::internal::CaptureStderr();
  play.handle_event(key(key_quit));  // the run so far goes into the journey
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(team.journey.size(), 1u);
  play.update(0.066f);
  EXPECT_NE(play.save_notice_text.find("The team could not be saved:{col} Is a directory."), std::string::npos)
      << play.save_notice_text;
  std::filesystem::remove_all(info);
  play.restore_journey_and_retry_saves();
  auto saved = Team::load(team.filename);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->journey.size(), 1u);
  EXPECT_EQ(team.save_error, "");
}

}  // namespace play_gl_travel_test

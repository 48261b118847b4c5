#include <gtest/gtest.h>

#include "play/gl/play_fixture.h"
#include "play/lab.h"
#include "teams/team.h"

namespace {

class LabTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    saved_tiers[0] = Zone::c_zones;
    saved_tiers[1] = Zone::b_zones;
    saved_tiers[2] = Zone::a_zones;
  }
  void TearDown() override {
    Team::current = nullptr;
    Zone::c_zones = saved_tiers[0];
    Zone::b_zones = saved_tiers[1];
    Zone::a_zones = saved_tiers[2];
    PlayTest::TearDown();
  }
  void press(Play& play, SDL_Scancode k) { play.handle_event(key(k)); }
  std::vector<Zone*> saved_tiers[3];
};

}  // namespace

TEST_F(LabTest, ComputersWithoutAJourneyStopAtControl) {
  Play play;
  play.launch(lab_zone(), 0);
  EXPECT_EQ(play.lab_choice, Vector2ui(1u, 1u));
  press(play, key_menu_right);
  EXPECT_EQ(play.lab_choice, Vector2ui(1u, 1u));
  press(play, key_menu_down);
  press(play, key_menu_left);
  press(play, key_menu_left);
  EXPECT_EQ(play.lab_choice, Vector2ui(0u, 0u));
  // Nothing happens in the lab's time.
  play.update(0.1f);
  EXPECT_EQ(play.at->get_tick(), 0u);
}

TEST_F(LabTest, RecallIsReachedWithAJourneyAndOnlySelectConfirmsIt) {
  Team team("Ann", "Bo", "Cy", "Dot");
  team.journey.push_back(winning());
  Team::current = &team;
  Play play;
  play.launch(lab_zone(), 0);
  press(play, key_menu_right);
  EXPECT_EQ(play.lab_choice, Vector2ui(2u, 1u));
  press(play, key_menu_down);
  EXPECT_EQ(play.lab_choice, Vector2ui(1u, 0u));
  press(play, key_menu_right);
  press(play, key_select);
  ASSERT_TRUE(play.overlay);
  press(play, SDL_SCANCODE_Z);
  EXPECT_FALSE(play.overlay);
  EXPECT_EQ(team.journey.size(), 1u);
  press(play, key_select);
  press(play, key_select);
  EXPECT_FALSE(play.overlay);
  EXPECT_TRUE(team.journey.empty());
  EXPECT_EQ(play.lab_choice, Vector2ui(1u, 1u));
}

TEST_F(LabTest, QuitClosesAnOpenComputerFirst) {
  Play play;
  play.launch(lab_zone(), 0);
  play.lab_choice = Vector2ui(0u, 0u);
  press(play, key_select);
  EXPECT_TRUE(play.computer_open);
  press(play, key_quit);
  EXPECT_FALSE(play.computer_open);
}

TEST_F(LabTest, ChallengeFilesMoveBetweenColumnsOfDifferentLengths) {
  std::vector<std::unique_ptr<Zone>> owned;
  const auto tier = [&](int n) {
    std::vector<Zone*> out;
    for (int i = 0; i < n; ++i) {
      owned.push_back(make_floor_zone("x-c-" + std::to_string(i)));
      out.push_back(owned.back().get());
    }
    return out;
  };
  Zone::c_zones = tier(5);
  Zone::b_zones = tier(3);
  Zone::a_zones = tier(1);
  Play play;
  play.launch(lab_zone(), 0);
  play.lab_choice = Vector2ui(0u, 1u);
  press(play, key_select);
  ASSERT_TRUE(play.computer_open);
  for (int i = 0; i < 6; ++i) press(play, key_menu_down);
  EXPECT_EQ(play.challenge_choice, Vector2ui(0u, 4u));
  press(play, key_menu_right);  // to a shorter column: its second-to-last file
  EXPECT_EQ(play.challenge_choice, Vector2ui(1u, 1u));
  press(play, key_menu_right);  // a column of one file: that file
  EXPECT_EQ(play.challenge_choice, Vector2ui(2u, 0u));
  press(play, key_menu_left);
  press(play, key_menu_down);
  press(play, key_menu_down);
  press(play, key_menu_down);
  EXPECT_EQ(play.challenge_choice, Vector2ui(1u, 2u));
  press(play, key_menu_left);
  EXPECT_EQ(play.challenge_choice, Vector2ui(0u, 2u));
}

TEST_F(LabTest, FileLabelsShowTheLevelsShortName) {
  const std::pair<const char*, const char*> cases[] = {
      {"x-a-01-jump", "jump"}, {"u-b-03-loop", "loop"}, {"u-12-abc", "abc"}, {"u-b-3-x", "3-x"},
      {"x-c-12-", "12-"},     {"plain", "plain"},
  };
  for (auto [name, label] : cases) EXPECT_EQ(file_label_name(name), label) << name;
}

TEST_F(LabTest, ParIsTheLastClaimTakingEveryGemFromTheFirstPortal) {
  Zone z = *floor;  // two collectable gems
  const auto claim = [](uint16_t state, uint8_t from, uint8_t gems, uint32_t ticks) {
    Claim c;
    c.state = WorldState::from_value(state);
    c.from = from;
    c.gems = gems;
    c.ticks = ticks;
    return c;
  };
  z.claims = {claim(0, 0, 3, 500), claim(0, 0, 1, 100), claim(1, 0, 3, 50), claim(0, 1, 3, 60),
              claim(0, 0, 3, 700)};
  EXPECT_EQ(file_par(z), 700u);
  z.claims.pop_back();
  EXPECT_EQ(file_par(z), 500u);
  z.claims = {claim(0, 0, 1, 100)};
  EXPECT_EQ(file_par(z), 0xFFFFFFFFu);
}

TEST_F(LabTest, LabScreenStacksFilesByScrollWithUserFronts) {
  static SpriteRef art, filefront, userfront;
  const auto blank = [] {
    return new BlankSprite(Box2d(Vector2d(-1, -1), Vector2d(1, 1)), Vector4f(1, 1, 1, 1));
  };
  BlankSprite* a = blank();
  for (int c = 0; c < 3; ++c)
    a->boxes["challenge-file-" + std::to_string(c)] = SpriteBox(Vector2d(c * 3.0, 0), Vector2d(1, 0), Vector2d(0, 1));
  art = SpriteRef(a);
  BlankSprite* f = blank();
  f->boxes["box"] = SpriteBox(Vector2d(0, 0), Vector2d(1, 0), Vector2d(0, 0.5));
  filefront = SpriteRef(f);
  BlankSprite* u = blank();
  u->boxes["user-mark"] = SpriteBox();
  userfront = SpriteRef(u);
  PlayHooks::game_sprite = [](const std::string& name) {
    return name == "lab" ? art : name == "lab-filefront" ? filefront : name == "lab-userfront" ? userfront : SpriteRef();
  };
  std::vector<std::unique_ptr<Zone>> owned;
  const auto tier = [&](const char* prefix) {
    std::vector<Zone*> out;
    for (int i = 0; i < 5; ++i) {
      owned.push_back(make_floor_zone(prefix + std::to_string(i)));
      out.push_back(owned.back().get());
    }
    return out;
  };
  Zone::c_zones = tier("x-c-");
  Zone::b_zones = tier("u-b-");
  Zone::a_zones = tier("x-a-");
  update_file_labels();
  const SpriteRef s = make_overlay(Vector3d(2.5, 2.7, 0.9), ComputerLights{}, false);
  PlayHooks::game_sprite = nullptr;
  ASSERT_TRUE(s.ref);
  const auto& boxes = s.ref->boxes;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 5; ++r) {
      const bool shown = r < (c == 2 ? 1 : 3);
      const std::string prefix = "file-" + std::to_string(c) + "-" + std::to_string(r) + ".";
      EXPECT_EQ(boxes.count(prefix + "label.label"), shown ? 1u : 0u) << prefix;
      EXPECT_EQ(boxes.count(prefix + "user-mark"), shown && c == 1 ? 1u : 0u) << prefix;
    }
  // Each deeper row lies one file height (2 |up| of the front's box) further
  // along the column; the art is turned onto the lab's portal, so compare
  // distances.
  const Vector2d d = boxes.at("file-0-0.box").pos - boxes.at("file-0-1.box").pos;
  EXPECT_NEAR(length(d), 1.0, 1e-9);
  // Files are put behind the lab art.
  auto* m = dynamic_cast<MultiSprite*>(s.ref);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->children.back().first.ref, art.ref);
  art = filefront = userfront = SpriteRef();
}

TEST_F(LabTest, EmptyChallengeColumnsArePassedOver) {
  std::vector<std::unique_ptr<Zone>> owned;
  const auto tier = [&](int n) {
    std::vector<Zone*> out;
    for (int i = 0; i < n; ++i) {
      owned.push_back(make_floor_zone("x-c-" + std::to_string(i)));
      out.push_back(owned.back().get());
    }
    return out;
  };
  Zone::c_zones = tier(2);
  Zone::b_zones = tier(0);
  Zone::a_zones = tier(3);
  Play play;
  play.launch(lab_zone(), 0);
  play.lab_choice = Vector2ui(0u, 1u);
  press(play, key_select);
  press(play, key_menu_right);
  EXPECT_EQ(play.challenge_choice, Vector2ui(2u, 0u));
  press(play, key_menu_right);
  EXPECT_EQ(play.challenge_choice, Vector2ui(2u, 0u));
  press(play, key_menu_left);
  EXPECT_EQ(play.challenge_choice, Vector2ui(0u, 0u));
  Zone::c_zones.clear();
  press(play, key_menu_left);  // nothing to the left: the choice stays
  EXPECT_EQ(play.challenge_choice[0], 0u);
}

TEST_F(LabTest, ChallengeFilesOpenOnTheFirstColumnWithFiles) {
  std::vector<std::unique_ptr<Zone>> owned;
  for (int i = 0; i < 2; ++i) owned.push_back(make_floor_zone("x-b-" + std::to_string(i)));
  Zone::c_zones.clear();
  Zone::b_zones = {owned[0].get(), owned[1].get()};
  Zone::a_zones.clear();
  Play play;
  play.launch(lab_zone(), 0);
  play.lab_choice = Vector2ui(0u, 1u);
  press(play, key_select);
  ASSERT_TRUE(play.computer_open);
  EXPECT_EQ(play.challenge_choice, Vector2ui(1u, 0u));
  press(play, key_menu_down);
  EXPECT_EQ(play.challenge_choice, Vector2ui(1u, 1u));
}

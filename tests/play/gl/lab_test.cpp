#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Scene/font_load.h"
#include "helpers/ocr.h"
#include "core/config.h"
#include "play/gl/play_fixture.h"
#include "play/lab.h"
#include "sprites/loadable_sprite.h"
#include "teams/team.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/screen_target.h"
#include "test_data.h"

namespace play_gl_lab_test {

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

// The labels can be made a few a frame: one a call when the caller asks for
// no more, then nothing once all are made; a file label is made again only
// when what it shows or its size on screen changed.
TEST_F(LabTest, LabLabelsAreMadeALabelACallAndRemadeOnlyWhenTheyChange) {
  std::vector<std::unique_ptr<Zone>> owned;
  for (int i = 0; i < 3; ++i) owned.push_back(make_floor_zone("x-c-0" + std::to_string(i) + "-f"));
  Zone::c_zones = {owned[0].get(), owned[1].get()};
  Zone::b_zones = {owned[2].get()};
  Zone::a_zones.clear();
  computer_labels() = ComputerLabels();
  file_labels.clear();
  int calls = 1;
  while (!make_lab_labels([] { return false; }) && calls < 100) ++calls;
  EXPECT_EQ(calls, 12 + 3) << "twelve computer labels and three file labels";
  const ComputerLabels& L = computer_labels();
  for (const SpriteRef* s : {&L.recall_label, &L.start_label_lit, &L.challenge_label, &L.challenge_label_lit})
    EXPECT_TRUE(s->ref);
  const auto labels = [] {
    std::vector<Sprite*> out;
    for (const auto& column : file_labels)
      for (const SpriteRef& s : column) out.push_back(s.ref);
    return out;
  };
  const std::vector<Sprite*> made = labels();
  ASSERT_EQ(made.size(), 3u);
  for (Sprite* s : made) EXPECT_TRUE(s);
  const Sprite* recall = L.recall_label.ref;
  EXPECT_TRUE(make_lab_labels([] { return false; }));
  update_file_labels();
  EXPECT_EQ(labels(), made);
  EXPECT_EQ(L.recall_label.ref, recall);

  // A par for the second file of the first column.
  Claim all;
  all.gems = 3;
  all.ticks = 600;
  owned[1]->claims.push_back(all);
  ASSERT_NE(file_par(*owned[1]), 0xFFFFFFFFu);
  update_file_labels();
  std::vector<Sprite*> now = labels();
  EXPECT_EQ(now[0], made[0]);
  EXPECT_NE(now[1], made[1]);
  EXPECT_EQ(now[2], made[2]);

  // A new window size: every label is remade (its baked size follows the window).
  const int x = Graphics::screen_x;
  Graphics::screen_x = x + 100;
  update_file_labels();
  Graphics::screen_x = x;
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(labels()[i], now[i]) << i;
  computer_labels() = ComputerLabels();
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

  // Masks hold 8 gems: with all 8 a full mask counts, with more (32 and 33
  // included, where a shift would overflow) none can.
  const Gem sample = *std::find_if(z.gems.begin(), z.gems.end(), [](const Gem& g) { return g.collectable(); });
  z.claims = {claim(0, 0, 0xFF, 900)};
  for (size_t count : {8u, 9u, 32u, 33u}) {
    z.gems.clear();
    for (size_t i = 0; i < count; ++i) z.gems.push_back(sample);
    EXPECT_EQ(file_par(z), count == 8 ? 900u : 0xFFFFFFFFu) << count;
  }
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

// The two kids stand in the lab, each on its place in the art; the
// professor does not, though the art has a place and the team a look.
TEST_F(LabTest, LabScreenStandsTheKidsOnTheirPlaces) {
  static SpriteRef art;
  auto* a = new BlankSprite(Box2d(Vector2d(-1, -1), Vector2d(1, 1)), Vector4f(1, 1, 1, 1));
  const char* places[] = {"prof", "kid2", "kid1"};
  for (int i = 0; i < 3; ++i)
    a->boxes[places[i]] = SpriteBox(Vector2d(-3.0 + i, -1.0), Vector2d(0.25, 0), Vector2d(0, 0.5));
  art = SpriteRef(a);
  PlayHooks::game_sprite = [](const std::string& name) { return name == "lab" ? art : SpriteRef(); };
  const auto member = [] {
    auto* m = new BlankSprite(Box2d(Vector2d(-1, -1), Vector2d(1, 1)), Vector4f(0, 0, 0, 1));
    m->boxes["body"] = SpriteBox(Vector2d(0, 0), Vector2d(1, 0), Vector2d(0, 2));
    return SpriteRef(m);
  };
  Team team("Ann", "Bo", "Cy", "Dot");
  team.prof_sprite = member();
  team.kid1_sprite = member();
  team.kid2_sprite = member();
  Team::current = &team;
  const SpriteRef s = make_overlay(Vector3d(0, 0, 0), ComputerLights{}, false);
  Team::current = nullptr;
  PlayHooks::game_sprite = nullptr;
  ASSERT_TRUE(s.ref);
  const auto* m = dynamic_cast<const MultiSprite*>(s.ref);
  ASSERT_TRUE(m);
  for (const auto& child : m->children) EXPECT_NE(child.first.ref, team.prof_sprite.ref) << "the professor";
  // The art is turned onto the lab's portal: each kid's body stands on its
  // own place (the places are a unit apart), wherever that is.
  const auto& boxes = s.ref->boxes;
  EXPECT_EQ(boxes.count("prof.body"), 0u);
  for (const char* place : {"kid2", "kid1"}) {
    SCOPED_TRACE(place);
    ASSERT_EQ(boxes.count(std::string(place) + ".body"), 1u);
    const Vector2d body = boxes.at(std::string(place) + ".body").pos;
    for (const char* other : places) {
      if (std::string(other) != place) {
        EXPECT_LT(length(body - boxes.at(place).pos), length(body - boxes.at(other).pos)) << other;
      }
    }
    EXPECT_LT(length(body - boxes.at(place).pos), 0.5);
  }
  art = SpriteRef();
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

namespace {

// The lab as a player sees it: the shipped lab art and fonts, at the game's
// window size, drawn by the play screen's own lab drawing.
class LabPictureTest : public LabTest {
 protected:
  void SetUp() override {
    LabTest::SetUp();
    if (HasFatalFailure()) return;
    const std::filesystem::path data = std::filesystem::path(ORMIK_TEST_DATA) / ".." / ".." / "data";
    ASSERT_TRUE(fonts.load());
    const auto load = [&](const std::string& file, const std::string& name, const std::string& sel) {
      std::ifstream in(data / "e_sprites" / (file + ".svg"));
      SpriteRef s(LoadableSprite::load_svg_mesh_sprite(in, sel.empty() ? std::vector<std::string>{}
                                                                       : std::vector<std::string>{sel}));
      ASSERT_TRUE(s.ref) << name;
      loaded_sprites()[name] = s;
      registered.push_back(name);
    };
    for (const char* s : {"lab", "lab-filefront", "lab-userfront", "lab-computer"}) load(s, s, "");
    for (const char* s : {"on", "off"}) load("lab-computer-screen", std::string("lab-computer-screen-") + s, s);
    for (int n = 1; n <= 4; ++n) load("lab-computer-l", "lab-computer-l-" + std::to_string(n), std::to_string(n));
    for (const std::string& tag : memory_tags()) load("lab-memory", "lab-memory-" + tag, tag);
    Play::typeset = typeset_sprite;
    computer_labels() = ComputerLabels();
  }
  void TearDown() override {
    for (const std::string& n : registered) loaded_sprites().erase(n);
    computer_labels() = ComputerLabels();
    debug_all_memories = false;
    LabTest::TearDown();
  }

  // Draws the lab as the play screen does, through its camera: the lab
  // screen sprite, then the highlights and the computer labels.
  void draw_lab(const ScreenTarget& screen, Play& play) {
    screen.begin(0, 0, 0);
    const Vector2f c = play.view_centre();
    const double r = play.half_height();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(c[0] - screen.aspect() * r, c[0] + screen.aspect() * r, c[1] - r, c[1] + r, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    lab_screen_sprite(play, true, false).ref->draw();
    play.draw_lab_highlights();
  }

  ShippedFonts fonts;
  std::vector<std::string> registered;
};

}  // namespace

// Every computer's label, dim or lit, reads against what lies right behind
// it: light letters over a dark ground, with every memory on the board
// unlocked, and the Recall label shown by a journey.
TEST_F(LabPictureTest, ComputerLabelsStandOutFromTheArtBehindThem) {
  debug_all_memories = true;
  Team team("Ann", "Bo", "Cy", "Dot");
  team.journey.push_back(winning());
  Team::current = &team;
  ScreenTarget screen;
  Play play;
  play.launch(lab_zone(), 0);
  for (int i = 0; i < 60; ++i) play.update(0.066f);
  play.overlay.reset();  // the tutorial offer to a new team
  ASSERT_TRUE(play.has_journey());
  const char* boxes[] = {"memories", "challenge", "computer", "play", "recall"};
  for (const Vector2ui choice : {Vector2ui(1u, 1u), Vector2ui(0u, 0u)}) {
    play.lab_choice = choice;
    draw_lab(screen, play);
    screen.read();
    const Vector2f c = play.view_centre();
    const double r = play.half_height();
    const auto view_x = [&](double x) { return (x - c[0]) / r; };
    const auto view_y = [&](double y) { return (y - c[1]) / r; };
    for (const char* name : boxes) {
      const SpriteBox b = lab_screen_box(play, name);
      SCOPED_TRACE(std::string(name) + (choice == Vector2ui(1u, 1u) ? ", Control selected" : ", Memory Board selected"));
      // The label: title and subtitle centred across the box, from a little
      // above its middle down.
      const double x0 = view_x(b.pos[0] - 0.6), x1 = view_x(b.pos[0] + 0.6);
      const double y0 = view_y(b.pos[1] - 0.15), y1 = view_y(b.pos[1] + 0.1);
      std::array<int, 256> count{};
      for (int y = screen.py(y0); y <= screen.py(y1); ++y)
        for (int x = screen.px(x0); x <= screen.px(x1); ++x) ++count[size_t(screen.lum(x, y))];
      const int ground = int(std::max_element(count.begin(), count.end()) - count.begin());
      int letters = 0;
      for (int l = ground + 90; l < 256; ++l) letters += count[size_t(l)];
      EXPECT_LE(ground, 60) << "the ground behind the label";
      EXPECT_GE(letters, 300) << "pixels of the letters well above the ground";
    }
  }
}

// Every computer's subtitle, dim or lit, reads by OCR at the game's window
// size: what the computer does is legible, not only its name.
TEST_F(LabPictureTest, ComputerSubtitlesReadAtWindowSize) {
  Team team("Ann", "Bo", "Cy", "Dot");
  team.journey.push_back(winning());
  Team::current = &team;
  ScreenTarget screen;
  Play play;
  play.launch(lab_zone(), 0);
  for (int i = 0; i < 60; ++i) play.update(0.066f);
  play.overlay.reset();  // the tutorial offer to a new team
  ASSERT_TRUE(play.has_journey());
  const std::pair<const char*, const char*> subtitles[] = {
      {"memories", "(remember dialog)"},
      {"challenge", "(hone your skills)"},
      {"computer", "(provide in-world directions)"},
      {"play", "(continue current journey)"},
      {"recall", "(delete current journey)"}};
  for (const Vector2ui choice : {Vector2ui(1u, 1u), Vector2ui(0u, 0u)}) {
    play.lab_choice = choice;
    draw_lab(screen, play);
    screen.read();
    const Vector2f c = play.view_centre();
    const double r = play.half_height();
    for (const auto& [name, subtitle] : subtitles) {
      SCOPED_TRACE(std::string(name) + (choice == Vector2ui(1u, 1u) ? ", Control selected" : ", Memory Board selected"));
      const SpriteBox b = lab_screen_box(play, name);
      // Below the title: light letters as black on white, enlarged twice.
      const int x0 = screen.px((b.pos[0] - 1.5 - c[0]) / r), x1 = screen.px((b.pos[0] + 1.5 - c[0]) / r);
      const int y0 = screen.py((b.pos[1] - 0.4 - c[1]) / r), y1 = screen.py((b.pos[1] - 0.05 - c[1]) / r);
      const int w = (x1 - x0 + 1) * 2 + 20, h = (y1 - y0 + 1) * 2 + 20;
      std::vector<unsigned char> grey(size_t(w) * size_t(h), 255);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          if (screen.lum(x, y) > 90)
            for (int d = 0; d < 4; ++d)
              grey[size_t(10 + (y1 - y) * 2 + d / 2) * size_t(w) + size_t(10 + (x - x0) * 2 + d % 2)] = 0;
      const std::string file = ::testing::TempDir() + "lab_subtitle_" + std::to_string(getpid()) + ".pgm";
      const std::string read = ocr::read_grey(grey, w, h, file);
      std::remove(file.c_str());
      std::string why;
      EXPECT_TRUE(ocr::reads_as(subtitle, read, &why)) << why << "; read \"" << read << "\"";
    }
  }
}

// A prompt over the lab keeps its white letters apart from a light picture
// (a portal's glow) as well as from a dark one: the ground right beside each
// letter is dark.
TEST_F(LabPictureTest, PromptLettersHaveDarkGroundBesideThemOverALightPicture) {
  ScreenTarget screen;
  PromptOverlay::typeset = typeset_sprite;
  PromptOverlay prompt(
      "The paths computer can make the world significantly easier to navigate. Are you sure you want "
      "to deprive yourself of this challenge?\nPress {key:return} to activate; any other key will cancel.",
      [](const SDL_Event&, bool&) {});
  for (float picture : {1.0f, 0.0f}) {
    SCOPED_TRACE(picture > 0 ? "over white" : "over black");
    screen.begin(picture, picture, picture);
    prompt.draw();
    screen.read();
    const auto [letters, beside, sum] = screen.ground_beside_ink(4, 1275, screen.py(-0.2), screen.py(0.2), 235, 3);
    ASSERT_GT(letters, 2000);
    ASSERT_GT(beside, 1000);
    EXPECT_LE(sum / beside, 90) << "mean shade beside the letters: " << sum / beside;
    // No line reaches the window's edges: a margin of dark ground on each side.
    const int w = screen.px(screen.aspect()) + 1;
    int nearest = w;
    for (int y = screen.py(-0.2); y <= screen.py(0.2); ++y)
      for (int x = 0; x < w; ++x)
        if (screen.lum(x, y) >= 235) nearest = std::min({nearest, x, w - 1 - x});
    EXPECT_GE(nearest, 12) << "pixels between a letter and the window's edge";
  }
  // Over busy art (black and white stripes) the ground beside the letters
  // stays even and dark: nothing of the picture shows between them.
  screen.begin(0, 0, 0);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  for (double x = -screen.aspect(); x < screen.aspect(); x += 0.05) {
    glVertex2d(x, -1);
    glVertex2d(x + 0.025, -1);
    glVertex2d(x + 0.025, 1);
    glVertex2d(x, 1);
  }
  glEnd();
  prompt.draw();
  screen.read();
  int lightest = 0;
  for (int y = screen.py(-0.1); y <= screen.py(0.1); ++y)
    for (int x = 4; x < 1276; ++x)
      if (screen.lum(x, y) < 235 && screen.lum(x + 3, y) >= 235) lightest = std::max(lightest, screen.lum(x, y));
  EXPECT_LE(lightest, 60) << "the lightest ground left of a letter";
}

// A team that could not be saved is told so at the top of the screen, white
// letters on a dark panel over any picture, until a save succeeds.
TEST_F(LabPictureTest, AFailedTeamSaveIsShownUntilASaveSucceeds) {
  Team team("Ann", "Bo", "Cy", "Dot");
  team.save_error = "No space left on device";
  Team::current = &team;
  ScreenTarget screen;
  Play play;
  play.launch(lab_zone(), 0);
  play.update(0.066f);
  play.overlay.reset();  // the tutorial offer to a new team
  ASSERT_TRUE(play.save_notice.ref);
  std::vector<SpriteRef> shown = play.key_help_choice();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().ref, play.save_notice.ref);

  screen.begin(1, 1, 1);
  play.save_notice.ref->draw();
  screen.read();
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1, dark = 0;
  for (int y = screen.py(0.0); y <= screen.py(0.99); ++y)
    for (int x = screen.px(-screen.aspect()); x <= screen.px(screen.aspect()); ++x)
      if (screen.lum(x, y) < 40) {
        ++dark;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  ASSERT_GT(dark, 2000) << "the panel";
  EXPECT_GT(y0, screen.py(0.5)) << "near the top";
  int letters = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) letters += screen.lum(x, y) > 180;
  EXPECT_GT(letters, 500) << "light letters inside the panel";

  team.save_error.clear();
  play.update(0.066f);
  EXPECT_FALSE(play.save_notice.ref);
  for (const SpriteRef& s : play.key_help_choice()) EXPECT_TRUE(s.ref) << "no empty notice";
}

}  // namespace play_gl_lab_test

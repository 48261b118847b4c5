/*
 * Drives the team menu's model through key and text events without drawing anything. Menu replaces
 * the screen-facing hooks: text input switches and plays are recorded, the font shows any byte but
 * "~", and a text's width is its bytes times width_per_byte. Every field is 8 units wide. The
 * tests cover moving over teams and the create slot, and name entry in the order professor, second
 * kid, first kid, vehicle, then back out with quit. They also cover cursor editing over UTF-8,
 * width limits, random names, help text, confirming a team, and the timing and placement of the
 * animated parts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config.h"
#include "teams/team_menu_model.h"
#include "teams_fixture.h"

namespace teams_team_menu_model_test {

namespace {

// The model with text input recorded, a font of one unit per byte that
// knows no "~", and plays recorded.
class Menu : public TeamMenuModel {
 public:
  std::vector<bool> inputs;
  std::vector<std::pair<Team*, bool>> played;
  float width_per_byte = 1.0f;

 protected:
  void text_input(bool on) override { inputs.push_back(on); }
  // Any "~" makes the font refuse the whole text.
  bool font_shows(const std::string& text) override { return text.find('~') == std::string::npos; }
  float text_width(const std::string& text) override { return width_per_byte * float(text.size()); }
  void play_team(Team* team, bool shift) override { played.emplace_back(team, shift); }
};

class TeamMenuModelTest : public TeamsTest {
 protected:
  void SetUp() override {
    TeamsTest::SetUp();
    // At one unit per byte, names of up to 8 bytes fit.
    menu.prof_width = menu.kid1_width = menu.kid2_width = menu.car_width = 8.0f;
  }
  void key(SDL_Scancode code, SDL_Keycode k = SDLK_UNKNOWN, bool shift = false) {
    menu.name_entry_key(code, k, shift);
  }
  // Types a name into the field under edit and moves on.
  void name(const std::string& text) {
    menu.name_entry_text(text);
    // Select confirms the field and moves to the next one.
    key(key_select);
  }
  Menu menu;
};

TEST_F(TeamMenuModelTest, BrowsingMovesOverTeamsAndTheCreateSlot) {
  // No teams: only the create slot.
  EXPECT_EQ(menu.browse_key(key_menu_left), MenuAction::None);
  EXPECT_EQ(menu.browse_key(key_menu_right), MenuAction::None);
  EXPECT_EQ(menu.browse_key(key_menu_delete), MenuAction::None);
  EXPECT_EQ(menu.selected, 0u);
  EXPECT_EQ(menu.browse_key(key_select), MenuAction::CreateTeam);
  // Two teams: they take slots 0 and 1, and the create slot moves to 2.
  Team::all_teams = {new Team("a", "b", "c", "d"), new Team("e", "f", "g", "h")};
  EXPECT_EQ(menu.browse_key(key_menu_right), MenuAction::None);
  EXPECT_EQ(menu.selected, 1u);
  EXPECT_EQ(menu.browse_key(key_menu_right), MenuAction::None);
  // A second right at the create slot keeps it there.
  EXPECT_EQ(menu.browse_key(key_menu_right), MenuAction::None);
  EXPECT_EQ(menu.selected, 2u);
  EXPECT_EQ(menu.browse_key(key_menu_left), MenuAction::None);
  // Back on the second team, select plays it and delete disbands it.
  EXPECT_EQ(menu.browse_key(key_select), MenuAction::Play);
  EXPECT_EQ(menu.browse_key(key_menu_delete), MenuAction::Disband);
  EXPECT_EQ(menu.browse_key(key_quit), MenuAction::Quit);
}

TEST_F(TeamMenuModelTest, FieldsInOrderAndBackAgain) {
  menu.start_name_entry();
  ASSERT_TRUE(menu.candidate);
  // The professor is named first.
  EXPECT_EQ(menu.editing, &menu.candidate->prof_name);
  key(key_select);  // empty: nothing
  EXPECT_EQ(menu.editing, &menu.candidate->prof_name);
  name("Ada");
  // Then come the second kid, the first kid and the vehicle.
  EXPECT_EQ(menu.editing, &menu.candidate->kid2_name);
  name("Bo");
  EXPECT_EQ(menu.editing, &menu.candidate->kid1_name);
  name("Cy");
  EXPECT_EQ(menu.editing, &menu.candidate->car_name);
  name("Dee");
  EXPECT_TRUE(menu.ready);
  EXPECT_EQ(menu.editing, nullptr);
  // Text input is switched off once all four are named.
  EXPECT_FALSE(menu.inputs.back());
  // Back from ready into the vehicle, text input on, cursor at the end.
  key(key_quit);
  EXPECT_FALSE(menu.ready);
  EXPECT_EQ(menu.editing, &menu.candidate->car_name);
  EXPECT_EQ(menu.cursor, 3u);
  EXPECT_TRUE(menu.inputs.back());
  menu.name_entry_text("x");
  EXPECT_EQ(menu.candidate->car_name, "Deex");
  // Each quit moves back one field with the cursor at its end: from the vehicle to the first kid,
  // then to the second kid, where "Bo" puts the cursor at 2.
  key(key_quit);
  key(key_quit);
  EXPECT_EQ(menu.editing, &menu.candidate->kid2_name);
  EXPECT_EQ(menu.cursor, 2u);
  // From the second kid to the professor, then out of name entry; the candidate is dropped and no
  // team is made or played.
  key(key_quit);
  key(key_quit);  // out of name entry, nothing written
  EXPECT_FALSE(menu.creating);
  EXPECT_FALSE(menu.candidate);
  EXPECT_EQ(menu.editing, nullptr);
  EXPECT_FALSE(menu.inputs.back());
  EXPECT_TRUE(Team::all_teams.empty());
  EXPECT_TRUE(menu.played.empty());
}

TEST_F(TeamMenuModelTest, EditingKeys) {
  menu.start_name_entry();
  menu.name_entry_text("abc");
  EXPECT_EQ(menu.cursor, 3u);
  key(SDL_SCANCODE_UNKNOWN, SDLK_HOME);
  key(SDL_SCANCODE_UNKNOWN, SDLK_BACKSPACE);  // at the start: nothing
  EXPECT_EQ(menu.candidate->prof_name, "abc");
  // Right moves past "a", so delete takes "b".
  key(key_menu_right);
  key(SDL_SCANCODE_UNKNOWN, SDLK_DELETE);
  EXPECT_EQ(menu.candidate->prof_name, "ac");
  key(SDL_SCANCODE_UNKNOWN, SDLK_END);
  key(SDL_SCANCODE_UNKNOWN, SDLK_DELETE);  // at the end: nothing
  // Right at the end does not move.
  key(key_menu_right);
  EXPECT_EQ(menu.cursor, 2u);
  key(key_menu_left);
  // Backspace takes the "a" before the cursor, leaving the cursor at 0.
  key(SDL_SCANCODE_UNKNOWN, SDLK_BACKSPACE);
  EXPECT_EQ(menu.candidate->prof_name, "c");
  EXPECT_EQ(menu.cursor, 0u);
  // Left at 0 stays at 0.
  key(key_menu_left);
  EXPECT_EQ(menu.cursor, 0u);
}

TEST_F(TeamMenuModelTest, TextIsRefusedWholeWhenUnknownOrTooWide) {
  menu.start_name_entry();
  menu.name_entry_text("abcdef");
  menu.name_entry_text("gh~");  // an unknown character refuses all of it
  EXPECT_EQ(menu.candidate->prof_name, "abcdef");
  menu.name_entry_text("ghi");  // 9 units: wider than the panel
  EXPECT_EQ(menu.candidate->prof_name, "abcdef");
  EXPECT_EQ(menu.cursor, 6u);
  key(SDL_SCANCODE_UNKNOWN, SDLK_HOME);
  // At the start, "gh" makes 8 units, exactly the panel's width, and goes in before the cursor.
  menu.name_entry_text("gh");
  EXPECT_EQ(menu.candidate->prof_name, "ghabcdef");
  EXPECT_EQ(menu.cursor, 2u);
}

TEST_F(TeamMenuModelTest, MultiByteCharactersMoveAndDeleteWhole) {
  // A width of zero, so only character boundaries matter.
  menu.width_per_byte = 0.0f;
  menu.start_name_entry();
  menu.name_entry_text("a\xc3\xa9");  // a, e-acute
  EXPECT_EQ(menu.cursor, 3u);
  // Left steps over the two bytes of é at once.
  key(key_menu_left);
  EXPECT_EQ(menu.cursor, 1u);
  menu.name_entry_text("\xe2\x82\xac");  // euro sign
  EXPECT_EQ(menu.candidate->prof_name, "a\xe2\x82\xac\xc3\xa9");
  // The three-byte euro sign moves the cursor from 1 to 4.
  EXPECT_EQ(menu.cursor, 4u);
  // Delete removes both bytes of é.
  key(SDL_SCANCODE_UNKNOWN, SDLK_DELETE);
  EXPECT_EQ(menu.candidate->prof_name, "a\xe2\x82\xac");
  // Backspace removes all three bytes of the euro sign.
  key(SDL_SCANCODE_UNKNOWN, SDLK_BACKSPACE);
  EXPECT_EQ(menu.candidate->prof_name, "a");
  EXPECT_EQ(menu.cursor, 1u);
}

TEST_F(TeamMenuModelTest, RandomNameIgnoresTheWidth) {
  menu.start_name_entry();
  menu.name_entry_text("abc");
  // Reseeding makes the menu draw the same first value r that the test just read.
  std::srand(7);
  const int r = std::rand();
  std::srand(7);
  key(key_random_name);
  const std::string& n = menu.candidate->prof_name;
  ASSERT_EQ(n.size(), 10u);
  // Bit i of r picks "l" or "|"; the ten-unit name replaces "abc" even though it is wider than 8.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(n[i], (r >> i) & 1 ? 'l' : '|');
  EXPECT_EQ(menu.cursor, 10u);
}

TEST_F(TeamMenuModelTest, HelpFollowsTheFourNames) {
  std::string text;
  // help_text returns true only when it changes the text.
  EXPECT_FALSE(menu.help_text(text));  // no candidate: unchanged from empty
  menu.start_name_entry();
  name("Ada");
  name("Bo");
  name("Cy");
  EXPECT_FALSE(menu.help_text(text));
  menu.name_entry_text("D");
  ASSERT_TRUE(menu.help_text(text));
  EXPECT_EQ(text, "Names have power.\nThis team talks about greed while seeking 0 gems in Tiny.");
  EXPECT_FALSE(menu.help_text(text));
  // The names in professor, first kid, second kid, vehicle order with zero bytes between:
  // 3+1+2+1+2+1+1 = 11.
  EXPECT_EQ(menu.names_key, std::string("Ada\0Cy\0Bo\0D", 11));
  key(SDL_SCANCODE_UNKNOWN, SDLK_BACKSPACE);
  // Clearing the vehicle name brings back the short line.
  ASSERT_TRUE(menu.help_text(text));
  EXPECT_EQ(text, "Names have power.");
}

TEST_F(TeamMenuModelTest, ConfirmCreatesSavesAndPlays) {
  menu.start_name_entry();
  name("Ada");
  name("Bo");
  name("Cy");
  name("Dee");
  // Set so that the reset to 0 can be seen.
  menu.create_fade = 1.0f;
  // Shift is passed on to play_team.
  key(key_select, SDLK_UNKNOWN, true);
  ASSERT_EQ(Team::all_teams.size(), 1u);
  Team* t = Team::all_teams[0];
  EXPECT_EQ(t->prof_name, "Ada");
  EXPECT_EQ(t->kid2_name, "Bo");
  EXPECT_EQ(t->kid1_name, "Cy");
  EXPECT_EQ(t->car_name, "Dee");
  // Saved under professor, first kid, second kid, vehicle, because "Bo" was typed as the second
  // kid.
  EXPECT_TRUE(std::filesystem::exists(team_file("Ada-Cy-Bo-Dee")));
  ASSERT_EQ(menu.played.size(), 1u);
  EXPECT_EQ(menu.played[0], std::make_pair(t, true));
  EXPECT_FALSE(menu.creating);
  EXPECT_FALSE(menu.ready);
  EXPECT_FALSE(menu.candidate);
  EXPECT_EQ(menu.create_fade, 0.0f);
  // The new team is the only one, at slot 0.
  EXPECT_EQ(menu.selected, 0u);
}

TEST_F(TeamMenuModelTest, ConfirmWithoutWorldsStaysReady) {
  std::filesystem::remove_all(root + "/worlds");
  menu.start_name_entry();
  for (const char* n : {"Ada", "Bo", "Cy", "Dee"}) name(n);
  // With no worlds, make_world fails, so confirming leaves the menu as it was.
  key(key_select);
  EXPECT_TRUE(Team::all_teams.empty());
  EXPECT_TRUE(menu.ready);
  EXPECT_TRUE(menu.candidate);
  EXPECT_TRUE(menu.played.empty());
}

TEST_F(TeamMenuModelTest, TimingOfLettersScrollAndRamps) {
  std::vector<unsigned> steps;
  // The numbers fit steps of 0.01 s taken while the time is above zero: 0.016 gives two steps and
  // leaves −0.004, then 0.012 gives two and leaves −0.008, then 0.008 gives one and leaves −0.002.
  for (int i = 0; i < 3; ++i) steps.push_back(menu.step_letters(0.016f));
  EXPECT_EQ(steps, (std::vector<unsigned>{2, 2, 1}));
  EXPECT_NEAR(menu.letter_time, -0.002f, 1e-6f);
  // At −0.002 no step is due.
  EXPECT_EQ(menu.step_letters(0.0f), 0u);

  // The scroll reaches its target exactly and never passes it.
  for (float gap : {0.1f, 5.0f}) {
    // First from below the target, by a small gap and then by a large one.
    menu.selected = 5;
    menu.scroll = 5.0f - gap;
    float last = menu.scroll;
    for (int i = 0; i < 400; ++i) {
      menu.step_scroll(0.016f);
      EXPECT_LE(menu.scroll, 5.0f);
      EXPECT_GE(menu.scroll, last);
      last = menu.scroll;
    }
    EXPECT_EQ(menu.scroll, 5.0f);
    // Then from above, stopping at the same exact value.
    menu.scroll = 5.0f + gap;
    for (int i = 0; i < 400; ++i) menu.step_scroll(0.016f);
    EXPECT_EQ(menu.scroll, 5.0f);
  }

  // The three points fit a rise from 0 at 0.375 to 1 at 0.875: (0.5 − 0.375) / 0.5 = 0.25.
  EXPECT_EQ(TeamMenuModel::ramp(0.3f, 0.375f), 0.0f);
  EXPECT_FLOAT_EQ(TeamMenuModel::ramp(0.5f, 0.375f), 0.25f);
  EXPECT_EQ(TeamMenuModel::ramp(0.875f, 0.375f), 1.0f);
  // panel_y runs from 0.6 to −0.7 as its argument goes from 0 to 1.
  EXPECT_FLOAT_EQ(TeamMenuModel::panel_y(0.0f), 0.6f);
  EXPECT_FLOAT_EQ(TeamMenuModel::panel_y(1.0f), -0.7f);
}

TEST_F(TeamMenuModelTest, SlotPlaces) {
  menu.scroll = 1.0f;
  // With scroll 1, slot 1 is the centred one, at scale 0.5.
  MenuPlace p = menu.slot_place(1, 3);
  EXPECT_FLOAT_EQ(p.scale, 0.5f);
  EXPECT_FLOAT_EQ(p.y, -0.1f);
  p = menu.slot_place(3, 3);  // the create slot, two to the right
  EXPECT_FLOAT_EQ(p.x, 2.0f);
  // Two slots off centre, it has a quarter of the centred slot's scale.
  EXPECT_FLOAT_EQ(p.scale, 0.125f);
  menu.create_fade = 1.0f;  // in name entry: centred, low and full size
  p = menu.slot_place(3, 3);
  EXPECT_FLOAT_EQ(p.x, 0.0f);
  // This is −0.7, the same as panel_y(1).
  EXPECT_FLOAT_EQ(p.y, -0.7f);
  EXPECT_FLOAT_EQ(p.scale, 1.0f);
  // While the create slot is full size, slot 0 sits at y 1.4, above the centred slot's −0.1.
  EXPECT_FLOAT_EQ(menu.slot_place(0, 3).y, 1.4f);
}

}  // namespace

}  // namespace teams_team_menu_model_test

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "Scene/font.h"
#include "Scene/font_load.h"
#include "Sound/engine.h"
#include "audio/background_music.h"
#include "core/frame_hooks.h"
#include "sim/path_store.h"
#include "sprites/mesh_sprite.h"
#include "core/work_queue.h"
#include "play/lab.h"
#include "play/overlay.h"
#include "play/play.h"
#include "sprites/loadable_sprite.h"
#include "teams/team_menu.h"
#include "teams/team_object.h"
#include "util/Basis/Basis.h"
#include "teams/teams_fixture.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/screen_target.h"
#include "util/Graphics/window_fixture.h"
#include "test_data.h"

namespace teams_gl_team_menu_test {

namespace {

// A key press as the window system gives it.
SDL_Event key(SDL_Scancode code, uint16_t mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = mod;
  return e;
}

// The process window, the teams fixture's player and game data, the menu's
// sprites as coloured rectangles and every typeset text as a record and a
// black dot in the lower left corner.
class TeamMenuTest : public TeamsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(open_process_window());
    static bool sound = false;
    if (!sound) {
      ASSERT_TRUE(Sound::init(false));  // the menu's music, silent
      sound = true;
    }
    TeamsTest::SetUp();
    // Worlds load without gem styles, which need the gem data files.
    main_thread_id = 0;
    main_queue = std::make_unique<MainThreadQueue>();
    sprites["ui-name-prof"] = panel(Vector4f(1, 0, 0, 1));
    sprites["ui-name-kid1"] = panel(Vector4f(0, 1, 0, 1));
    sprites["ui-name-kid2"] = panel(Vector4f(0, 0, 1, 1));
    sprites["ui-name-car"] = panel(Vector4f(1, 1, 0, 1));
    sprites["ui-name-go-bubble"] = panel(Vector4f(1, 0, 1, 1));
    for (const char* name : {"ui-name-go-bot", "ui-name-go-mid", "ui-name-go-top"})
      sprites[name] = panel(Vector4f(0, 1, 1, 1));
    PlayHooks::game_sprite = [](const std::string& name) {
      auto f = sprites.find(name);
      return f == sprites.end() ? SpriteRef() : f->second;
    };
    TeamMenu::typeset = [](const std::string& text, const TypesetParams&) {
      texts.push_back(text);
      return SpriteRef(new BlankSprite(Box2d(Vector2d(-1.33, -1.0), Vector2d(-1.3, -0.97)), Vector4f(0, 0, 0, 1)));
    };
    TeamObject::typeset = [](const std::string&, const TypesetParams&) {
      return SpriteRef(new BlankSprite(Box2d(Vector2d(0, 0), Vector2d(0, 0)), Vector4f(0, 0, 0, 1)));
    };
    PromptOverlay::typeset = [](const std::string& text, const TypesetParams&) {
      texts.push_back(text);
      return SpriteRef(new BlankSprite(Box2d(Vector2d(-0.1, -0.1), Vector2d(0.1, 0.1)), Vector4f(0, 0, 0, 1)));
    };
  }
  void TearDown() override {
    PlayHooks::game_sprite = nullptr;
    PlayHooks::make_config_overlay = nullptr;
    TeamMenu::typeset = typeset_sprite;
    TeamObject::typeset = typeset_sprite;
    PromptOverlay::typeset = typeset_sprite;
    TeamMenuHooks::load_phase = nullptr;
    TeamMenuHooks::load_until = nullptr;
    TeamMenuHooks::level_menu = nullptr;
    sprites.clear();
    texts.clear();
    // The menu's music loader posts to the main queue: it stops first (for
    // good: later tests of the process load no music).
    BackgroundMusic::stop();
    main_queue.reset();
    TeamsTest::TearDown();
  }

  // A name panel: a band across the middle of the view, 0.2 high, with its
  // "name" box on the left half.
  static SpriteRef panel(const Vector4f& color) {
    auto* s = new BlankSprite(Box2d(Vector2d(-1.0, -0.1), Vector2d(1.0, 0.1)), color);
    s->boxes["name"] = SpriteBox(Vector2d(-0.5, 0.0), Vector2d(0.4, 0.0), Vector2d(0.0, 0.06));
    return SpriteRef(s);
  }

  static SDL_Event text(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    snprintf(e.text.text, sizeof e.text.text, "%s", t);
    return e;
  }

  // The window's pixel at view point (x, y) after drawing the menu.
  static std::array<int, 3> at(TeamMenu& menu, double x, double y) {
    menu.draw();
    const int px = int((x / (64.0 / 48.0) + 1.0) / 2.0 * 64.0);
    const int py = int((y + 1.0) / 2.0 * 48.0);
    return back_buffer_pixel(px, py);
  }

  static TeamMenu* make_menu() { return new TeamMenu(MenuLetters(), Vector3f(0.0f, 0.0f, 1.0f)); }

  static std::map<std::string, SpriteRef> sprites;
  static std::vector<std::string> texts;
};
std::map<std::string, SpriteRef> TeamMenuTest::sprites;
std::vector<std::string> TeamMenuTest::texts;

using Px = std::array<int, 3>;

TEST_F(TeamMenuTest, SlidesInAndPanelsMoveDownForNameEntry) {
  std::unique_ptr<TeamMenu> menu(make_menu());
  EXPECT_EQ(menu->prof_text->text, "The Professor");
  EXPECT_GT(menu->prof_width, 0.0f);
  // The first frame: everything is still beyond the right edge.
  menu->update(0.0f);
  EXPECT_EQ(at(*menu, 0.0, 0.6), (Px{255, 255, 255}));
  menu->update(1.0f);
  // The professor's panel is over the other panels at the top.
  EXPECT_EQ(at(*menu, 0.0, 0.6), (Px{255, 0, 0}));
  EXPECT_EQ(at(*menu, 0.0, -0.7), (Px{255, 255, 255}));

  menu->handle_event(key(key_select));  // the create slot
  ASSERT_TRUE(menu->creating);
  menu->update(0.3f);  // the vehicle's panel leaves first
  EXPECT_EQ(at(*menu, 0.0, 0.6), (Px{255, 0, 0}));
  EXPECT_LT(menu->car_item->transform.m[1][2], 0.6);
  EXPECT_NEAR(menu->prof_item->transform.m[1][2], 0.6, 1e-6);
  menu->update(0.7f);
  EXPECT_EQ(at(*menu, 0.0, -0.7), (Px{255, 0, 0}));
  EXPECT_EQ(at(*menu, 0.0, 0.6), (Px{255, 255, 255}));

  // Typing shows on the professor's panel with the cursor.
  menu->handle_event(text("Ada"));
  menu->draw();
  EXPECT_EQ(menu->prof_text->text, "Ada");
  EXPECT_EQ(menu->prof_text->cursor, 3);
  EXPECT_EQ(menu->kid2_text->cursor, -1);

  // Back out: the panels return over a second and keep the last names.
  menu->handle_event(key(key_quit));
  EXPECT_FALSE(menu->creating);
  menu->update(1.0f);
  EXPECT_EQ(at(*menu, 0.0, 0.6), (Px{255, 0, 0}));
  EXPECT_EQ(menu->prof_text->text, "Ada");
}

TEST_F(TeamMenuTest, ReadyShowsTheBubbleAndHelpNamesTheWorld) {
  std::unique_ptr<TeamMenu> menu(make_menu());
  menu->update(1.0f);
  menu->handle_event(key(key_select));
  for (const char* name : {"Ada", "Bo", "Cy", "Dee"}) {
    menu->handle_event(text(name));
    menu->update(0.01f);
    EXPECT_FALSE(menu->go_item->visible);
    menu->handle_event(key(key_select));
  }
  ASSERT_TRUE(menu->ready);
  menu->update(1.0f);
  EXPECT_TRUE(menu->go_item->visible);
  EXPECT_EQ(texts.back(), "Names have power.\nThis team talks about greed while seeking 0 gems in Tiny.");
  // The bubble is drawn over everything, shivering by no more than 0.005.
  EXPECT_EQ(at(*menu, 0.0, -0.7), (Px{0, 255, 255}));
  for (Scene::Object* child : menu->go_item->children) {
    EXPECT_LE(std::abs(child->transform.m[0][2]), 0.005);
    EXPECT_LE(std::abs(child->transform.m[1][2]), 0.005);
  }
  // The create slot follows the candidate and hides its lines.
  ASSERT_EQ(menu->team_objects.count(menu->candidate.get()), 1u);
  EXPECT_TRUE(menu->team_objects[menu->candidate.get()]->hide_info);
}

// The shipped text and key-cap fonts, there for the real typesetter while
// this lives.
struct ShippedFonts {
  LoadableFont text{0, "blank_check", true}, keys{0, "control", true};
  bool load() {
    for (LoadableFont* f : {&text, &keys}) {
      std::ifstream in(std::string(ORMIK_TEST_DATA) + "/../../data/e_fonts/" + f->name + ".svg");
      f->font = Scene::load_svg_font(in);
      if (!f->font) return false;
    }
    return true;
  }
};

TEST_F(TeamMenuTest, ConfirmWithShiftCreatesSavesAndOpensTheLevelMenu) {
  std::vector<unsigned> phases;
  bool level_menu = false;
  Team* current_in_menu = reinterpret_cast<Team*>(1);
  TeamMenuHooks::load_phase = [&](unsigned phase, Basis::Screen*) {
    phases.push_back(phase);
    return true;
  };
  // Frames run until the paths of the team and the shared ones are in.
  int waits = 0;
  TeamMenuHooks::load_until = [&](std::function<bool()> pred, Basis::Screen*) {
    ++waits;
    for (int i = 0; i < 30000 && !pred(); ++i) {
      run_frame_hooks();
      SDL_Delay(1);
    }
    return pred();
  };
  // The level menu's plays find the lab's labels made by the loading frames.
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  computer_labels() = ComputerLabels();
  bool labels_made = false;
  TeamMenuHooks::level_menu = [&] {
    level_menu = true;
    current_in_menu = Team::current;
    labels_made = make_lab_labels([] { return false; });
  };
  std::unique_ptr<TeamMenu> menu(make_menu());
  menu->update(1.0f);
  menu->handle_event(key(key_select));
  for (const char* name : {"Ada", "Bo", "Cy", "Dee"}) {
    menu->handle_event(text(name));
    menu->handle_event(key(key_select));
  }
  menu->handle_event(key(key_select, KMOD_LSHIFT));
  ASSERT_EQ(Team::all_teams.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(team_file("Ada-Cy-Bo-Dee")));
  EXPECT_EQ(phases, (std::vector<unsigned>{5}));
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(PathsDB::is_loaded("Ada-Cy-Bo-Dee"));
  EXPECT_TRUE(level_menu);
  EXPECT_TRUE(labels_made);
  computer_labels() = ComputerLabels();
  EXPECT_EQ(current_in_menu, nullptr);
  EXPECT_EQ(Team::current, nullptr);
  EXPECT_EQ(menu->selected, 0u);
  EXPECT_FALSE(menu->creating);
  EXPECT_EQ(menu->create_fade, 0.0f);
  // Back to browsing: the new team's slot in the middle.
  menu->update(0.01f);
  EXPECT_EQ(menu->team_objects.count(Team::all_teams[0]), 1u);
  EXPECT_EQ(menu->team_objects.count(nullptr), 1u);  // the create slot
}

TEST_F(TeamMenuTest, DisbandPromptClosesOnAnyKeyAndDisbandsOnlyOnDelete) {
  for (const char* n : {"A", "B"}) {
    Team* t = Team::create(n, "k1", "k2", "car");
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->save());
  }
  Team* second = Team::all_teams[1];
  std::unique_ptr<TeamMenu> menu(make_menu());
  menu->update(1.0f);
  menu->handle_event(key(key_menu_delete));
  ASSERT_TRUE(menu->overlay);
  EXPECT_EQ(texts.back(), "Are you sure you want to disband this team?\nPress {key:" +
                              scancode_name(key_menu_delete) + "} to confirm, and any other key to cancel.");
  menu->handle_event(key(key_menu_right));  // goes to the prompt alone
  EXPECT_FALSE(menu->overlay);
  EXPECT_EQ(menu->selected, 0u);
  EXPECT_EQ(Team::all_teams.size(), 2u);
  menu->handle_event(key(key_menu_delete));
  menu->handle_event(key(key_menu_delete));
  EXPECT_FALSE(menu->overlay);
  ASSERT_EQ(Team::all_teams.size(), 1u);
  EXPECT_EQ(Team::all_teams[0], second);
  EXPECT_EQ(menu->selected, 0u);  // now the next team
  menu->update(0.01f);
  EXPECT_EQ(menu->team_objects.size(), 2u);  // the disbanded team's object is gone
}

TEST_F(TeamMenuTest, HintsFollowTheSelection) {
  std::unique_ptr<TeamMenu> menu(make_menu());
  // Typeset once by the constructor: the help, six hints, the label.
  ASSERT_GE(texts.size(), 8u);
  const std::string s = "{key:" + scancode_name(key_select) + "}";
  EXPECT_EQ(texts[4], s + " create team    {key:" + scancode_name(key_quit) + "} quit");
  EXPECT_EQ(texts[5], "{key:a}-{key:z} type name    " + s + " next    {key:" + scancode_name(key_quit) + "} back");
  const size_t typeset_count = texts.size();
  menu->update(1.0f);
  menu->draw();
  EXPECT_EQ(texts.size(), typeset_count);  // nothing typeset per frame
  // No overlay is shown over the menu without the settings hook.
  menu->handle_event(key(key_config));
  EXPECT_FALSE(menu->overlay);
}

// The letters step once per 0.01 s and are drawn under a camera that eases
// from the intro's to the one that leaves them small at the top.
TEST_F(TeamMenuTest, LettersStepAndTheCameraEasesAway) {
  int steps = 0;
  std::string order;
  MenuLetters letters;
  letters.step = [&] { ++steps; };
  letters.draw_outlines = [&] { order += "o"; };
  letters.draw_fills = [&] {
    order += "f";
    glColor4f(0, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(-0.4f, -0.6f);
    glVertex2f(0.4f, -0.6f);
    glVertex2f(0.4f, 0.2f);
    glVertex2f(-0.4f, 0.2f);
    glEnd();
  };
  TeamMenu menu(letters, Vector3f(0.0f, 0.0f, 1.0f));
  for (int i = 0; i < 3; ++i) menu.update(0.016f);
  EXPECT_EQ(steps, 5);
  menu.intro_t = 0.0f;
  EXPECT_EQ(at(menu, 0.0, -0.2), (Px{0, 0, 0}));
  EXPECT_EQ(order, "of");
  menu.update(1.0f);
  // Centred on (0, -3) with half-height 4: the square spans y 0.6 to 0.8.
  EXPECT_EQ(at(menu, 0.0, -0.2), (Px{255, 255, 255}));
  EXPECT_EQ(at(menu, 0.0, 0.75), (Px{0, 0, 0}));
  EXPECT_EQ(at(menu, 0.2, 0.75), (Px{255, 255, 255}));
}

// Each hint drawn as a black square of its own below the slots.
TEST_F(TeamMenuTest, HintsShownByStateAndSelection) {
  static int made = 0;
  made = 0;
  TeamMenu::typeset = [](const std::string& text, const TypesetParams&) {
    texts.push_back(text);
    const int k = made++;  // 0 the help, 1 to 6 the hints, then the version and panel labels
    const double x = k >= 1 && k <= 6 ? -1.05 + 0.35 * (k - 1) : 5.0;
    return SpriteRef(new BlankSprite(Box2d(Vector2d(x, -0.95), Vector2d(x + 0.2, -0.8)), Vector4f(0, 0, 0, 1)));
  };
  const char* names[] = {"left", "right", "browse", "create", "names", "play"};
  auto shown = [&](TeamMenu& menu) {
    std::string out;
    for (int k = 1; k <= 6; ++k)
      if (at(menu, -0.95 + 0.35 * (k - 1), -0.87) == (Px{0, 0, 0})) out += std::string(out.empty() ? "" : " ") + names[k - 1];
    return out;
  };
  {
    std::unique_ptr<TeamMenu> menu(make_menu());
    menu->update(1.0f);
    EXPECT_EQ(shown(*menu), "create");  // no teams: no arrows
    menu->handle_event(key(key_select));
    EXPECT_EQ(shown(*menu), "names");
  }
  for (const char* n : {"A", "B"}) ASSERT_TRUE(Team::create(n, "k1", "k2", "car"));
  made = 0;
  std::unique_ptr<TeamMenu> menu(make_menu());
  menu->update(1.0f);
  EXPECT_EQ(shown(*menu), "right browse");
  menu->handle_event(key(key_menu_right));
  EXPECT_EQ(shown(*menu), "left right browse");
  menu->handle_event(key(key_menu_right));
  EXPECT_EQ(shown(*menu), "left create");
  // Under another screen (the fade into a team's first scene) the menu's
  // keys do nothing, and no hint says they do.
  Basis::Screen over;
  Basis::layers.push_back({menu.get(), false});
  EXPECT_EQ(shown(*menu), "left create");
  Basis::layers.push_back({&over, false});
  EXPECT_EQ(shown(*menu), "");
  Basis::layers.clear();
}

// With the game's own text font the panels take as many characters as fit
// their name boxes, and characters the font lacks are refused.
TEST_F(TeamMenuTest, NamesStayWithinTheirPanelsInTheMainFont) {
  std::ifstream in(std::string(ORMIK_TEST_DATA) + "/../../data/e_fonts/blank_check.svg");
  ASSERT_TRUE(in);
  LoadableFont font(0, "blank_check", true);
  font.font = Scene::load_svg_font(in);
  ASSERT_TRUE(font.font);
  ASSERT_EQ(blank_check_font(), font.font.get());
  std::unique_ptr<TeamMenu> menu(make_menu());
  // The name box's half-width 0.4 in text units (a line of text is scaled
  // by 0.06 / 0.6), doubled, less 0.1.
  EXPECT_NEAR(menu->prof_width, 2.0 * 0.4 / (0.06 / 0.6) - 0.1, 1e-4);
  menu->update(1.0f);
  menu->handle_event(key(key_select));
  for (int i = 0; i < 40; ++i) menu->handle_event(text("W"));
  const std::string typed = menu->candidate->prof_name;
  EXPECT_GT(typed.size(), 1u);
  EXPECT_LT(typed.size(), 40u);
  EXPECT_EQ(menu->cursor, typed.size());
  // What fits is no wider than the panel, and one more is.
  auto width = [](const std::string& t) {
    Vector2f size(0.0f, 0.0f);
    blank_check_font()->get_mesh(blank_check_font()->to_glyphs(Scene::Font::to_chars(t)), &size);
    return size.x;
  };
  EXPECT_LE(width(typed), menu->prof_width);
  EXPECT_GT(width(typed + "W"), menu->prof_width);
  menu->handle_event(key(key_select));
  menu->handle_event(text("\xe4\xb8\x80"));  // a character the font does not have
  EXPECT_EQ(menu->candidate->kid2_name, "");
  menu->handle_event(text("Bo"));
  EXPECT_EQ(menu->candidate->kid2_name, "Bo");
  menu->draw();
  EXPECT_EQ(menu->kid2_text->text, "Bo");
  EXPECT_EQ(menu->prof_text->text, typed);
}

TEST_F(TeamMenuTest, HelpPanelShowsDarkTextOnALightGround) {
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  TeamMenu::typeset = typeset_sprite;
  // Drawn as its mesh: the fixture's window is too small for a baked
  // picture of text this size to be enlarged.
  // Without "ui-name-instr" the panel fills the unit box; the text starts at
  // its upper left corner, which the view enlarges six times.
  SpriteRef help = make_help_sprite("Names have power.");
  ASSERT_TRUE(help.ref);
  glViewport(0, 0, 64, 48);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-64.0 / 48.0, 64.0 / 48.0, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(-1.3f, 0.95f, 0.0f);
  glScalef(6.0f, 6.0f, 1.0f);
  glTranslatef(0.98f, -0.98f, 0.0f);
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  help.ref->draw();
  int light = 0, dark = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Px p = back_buffer_pixel(x, y);
      const int sum = p[0] + p[1] + p[2];
      if (sum > 3 * 220) ++light;
      if (sum < 3 * 60 && y > 30) ++dark;  // the line of text near the top
    }
  }
  EXPECT_GT(light, 64 * 48 / 2);  // the ground
  EXPECT_GT(dark, 30);            // the letters
  glLoadIdentity();
}

// The help panel at the size a player sees it, in the shipped fonts: each
// line of its text stands apart from the next, with rows of the light ground
// between their ink.
TEST_F(TeamMenuTest, HelpPanelLinesLeaveGroundBetweenThem) {
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  TeamMenu::typeset = typeset_sprite;
  ScreenTarget screen;
  // The help box where the shipped "ui-name-instr" puts it, right of the
  // name panels.
  const double cx = 0.55, cy = 0.13, hw = 0.4, hh = 0.34;
  auto* instr = new BlankSprite(Box2d(Vector2d(cx - hw, cy - hh), Vector2d(cx + hw, cy + hh)),
                                Vector4f(0, 0, 0, 0));
  instr->boxes["box"] = SpriteBox(Vector2d(cx, cy), Vector2d(hw, 0.0), Vector2d(0.0, hh));
  sprites["ui-name-instr"] = SpriteRef(instr);
  const double h = 0.06;  // the help text's size
  SpriteRef help = make_help_sprite(
      "Names have power.\nThis team talks about oracle while seeking 6 gems in world-118.");
  ASSERT_TRUE(help.ref);
  screen.begin(1, 1, 1);
  help.ref->draw();
  screen.read();
  // Inside the frame: the box the text is set in.
  const double in = 0.3 * h;
  const auto lines = screen.ink_runs(cx - hw + in, cy - hh + in, cx + hw - in, cy + hh - in,
                                     [](int l) { return l < 128; });
  const int step = int(1.25 * h * 720 / 2);  // one line step in pixels
  ASSERT_GE(lines.size(), 3u);  // the first line and the wrapped second paragraph
  for (const auto& [first, last] : lines)
    EXPECT_LE(last - first + 1, step) << "rows " << first << " to " << last << " run together";
}

// On a wide window the browse hint is one line along the bottom; the
// version label at the lower right must stay clear of its last word.
TEST_F(TeamMenuTest, VersionLabelClearsTheBrowseHintInTheShippedFonts) {
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  TeamMenu::typeset = typeset_sprite;
  ASSERT_TRUE(Team::create("A", "k1", "k2", "car"));
  Graphics::screen_x = 1280;
  Graphics::screen_y = 720;
  std::unique_ptr<TeamMenu> menu(make_menu());
  Graphics::screen_x = 64;
  Graphics::screen_y = 48;
  auto* hint = dynamic_cast<MeshSprite*>(menu->hint_browse.ref);
  auto* label = dynamic_cast<MeshSprite*>(menu->version_label.ref);
  ASSERT_TRUE(hint && label);
  const Box2f h = hint->mesh.bounds, l = label->mesh.bounds;
  ASSERT_LT(h.max.c[1] - h.min.c[1], 0.1f);  // one line
  EXPECT_LT(l.min.c[1], h.max.c[1]);          // side by side along the bottom
  EXPECT_LT(h.max.c[0], l.min.c[0]);          // and apart
}
}  // namespace

namespace {

// The line of names under a team on the menu, in the shipped fonts and art
// at the player's window size on the menu's white: every name keeps its
// colour and is dark enough to read. Each word's darkest coloured pixel (the
// core of its strokes; edges only blend towards white) is well below white.
TEST_F(TeamMenuTest, TeamNamesReadDarkOnTheMenusWhite) {
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  std::ifstream in(std::string(ORMIK_TEST_DATA) + "/../../data/e_sprites/team-platform.svg");
  static SpriteRef platform;
  platform = SpriteRef(LoadableSprite::load_svg_mesh_sprite(in, {}));
  ASSERT_TRUE(platform.ref);
  TeamObject::platform = [] { return platform; };
  TeamObject::typeset = typeset_sprite;
  ScreenTarget screen;
  int coloured_words = 0;
  // Teams whose names draw in pale colours on white as the names' colours
  // stand (up to lum 141 at their strongest).
  for (const char* names : {"Ada Bo Cy Dot", "Ada o Cy Dot"}) {
    SCOPED_TRACE(names);
    std::istringstream split(names);
    std::string p, k2, k1, c;
    split >> p >> k2 >> k1 >> c;
    Team team(p, k1, k2, c);
    TeamObject object(&team);
    screen.begin(1, 1, 1);
    object.draw();
    screen.read();
    // The names' band: the platform's "info-names" box, at y -0.34 +- 0.06.
    const int r0 = screen.py(-0.42), r1 = screen.py(-0.26);
    int darkest = 255, gap = 99;
    bool coloured = false;
    auto end_word = [&] {
      if (coloured) {
        ++coloured_words;
        EXPECT_LT(darkest, 120) << "a name drawn pale on white";
      }
      darkest = 255;
      coloured = false;
    };
    for (int x = 0; x < 1280; ++x) {
      bool ink = false;
      for (int y = r0; y <= r1; ++y) {
        const std::array<int, 3> q = screen.rgb(x, y);
        const int hi = std::max({q[0], q[1], q[2]}), lo = std::min({q[0], q[1], q[2]});
        const int lum = (q[0] + q[1] + q[2]) / 3;
        if (lum > 235) continue;
        ink = true;
        if (hi - lo > 20) {
          coloured = true;
          darkest = std::min(darkest, lum);
        }
      }
      gap = ink ? 0 : gap + 1;
      if (gap == 5) end_word();
    }
    end_word();
  }
  EXPECT_GE(coloured_words, 8);  // four coloured names a team
  TeamObject::platform = nullptr;
  platform = SpriteRef();
}

// While a save has failed the menu says so across the top, and quitting
// tries it again first: still failing, it asks once more in the same words
// and only the quit key quits; written, the menu quits at once.
TEST_F(TeamMenuTest, QuittingTriesFailedSavesAgainAndAsksWhileOneFails) {
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  TeamMenu::typeset = [](const std::string& text, const TypesetParams& p) {
    texts.push_back(text);
    return typeset_sprite(text, p);
  };
  Team* t = Team::create("A", "k1", "k2", "car");
  ASSERT_TRUE(t && t->save());
  // A folder where the team's file goes: its saves fail.
  std::filesystem::remove(team_file(t->filename));
  std::filesystem::create_directories(team_file(t->filename) + "/kept");
  std::unique_ptr<TeamMenu> menu(make_menu());
  const auto dark_notice = [&] {
    const Px p = at(*menu, 0.0, 0.5);
    return p[0] + p[1] + p[2] < 3 * 60;
  };
  menu->update(1.0f);
  EXPECT_FALSE(dark_notice()) << "nothing failed yet";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(t->save());
  menu->update(0.01f);
  const std::string said = "{col:f66}The team could not be saved:{col} Is a directory.\n";
  EXPECT_EQ(texts.back(), said + "Saving again at the next save point.");
  EXPECT_TRUE(dark_notice());

  Basis::layers.push_back(Basis::Layer{menu.get(), false});
  const std::string ask =
      said + "Press {key:" + scancode_name(key_quit) + "} again to quit all the same; any other key cancels.";
  menu->handle_event(key(key_quit));
  ASSERT_TRUE(menu->overlay);
  EXPECT_EQ(texts.back(), ask);
  EXPECT_FALSE(dark_notice()) << "the prompt says it instead";
  menu->handle_event(key(SDL_SCANCODE_N));
  EXPECT_FALSE(menu->overlay);
  EXPECT_FALSE(Basis::layers.back().quit);
  menu->handle_event(key(key_quit));
  ASSERT_TRUE(menu->overlay);
  menu->handle_event(key(key_quit));
  EXPECT_TRUE(Basis::layers.back().quit);
  testing::internal::GetCapturedStderr();

  // Once it can be written, quitting writes it and asks nothing.
  Basis::layers.back().quit = false;
  std::filesystem::remove_all(team_file(t->filename));
  menu->handle_event(key(key_quit));
  EXPECT_FALSE(menu->overlay);
  EXPECT_TRUE(Basis::layers.back().quit);
  Basis::layers.pop_back();
  EXPECT_TRUE(Team::load(t->filename));
  EXPECT_EQ(t->save_error, "");
  menu->update(0.01f);
  EXPECT_FALSE(dark_notice());
}

// Presses keys in a running play screen, each once the screen is ready for
// it; gives up (closing the window) after 60 s.
struct PlayDriver {
  // The team's save is made to work before the last key.
  std::function<void()> before_leaving;
  int step = 0;
  uint32_t started = SDL_GetTicks();

  static void push(SDL_Scancode code, uint16_t mod = KMOD_NONE) {
    SDL_Event e = key(code, mod);
    SDL_PushEvent(&e);
  }
  static void hook(void* arg) {
    auto* d = static_cast<PlayDriver*>(arg);
    if (SDL_GetTicks() - d->started > 60000) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      return;
    }
    Play* play = Basis::layers.empty() ? nullptr : dynamic_cast<Play*>(Basis::layers.back().screen);
    if (!play || play->overlay || play->mode != MODE_DIRECT || !play->at || play->at->computing()) return;
    if (d->step == 0 && play->in_lab()) {
      push(key_select);  // Control: on with the journey
      ++d->step;
    } else if (d->step == 1 && !play->in_lab()) {
      push(key_video, KMOD_LSHIFT);  // the whole journey replayed
      push(key_video);               // and stopped at once
      push(key_quit);                // back to the lab with the run so far
      ++d->step;
    } else if (d->step == 2 && play->in_lab()) {
      d->before_leaving();
      push(key_quit);  // back to the menu
      ++d->step;
    }
  }
};

// Play left by its keys, back to the menu, part way through a whole-journey
// replay while the team's save fails: the team has its whole journey again,
// and the save that failed is written as play is left.
TEST_F(TeamMenuTest, LeavingPlayGivesTheTeamItsWholeJourneyAndWritesFailedSaves) {
  // Zones with ground: the runs go from "floor"'s "in" out through "out",
  // which leads on into "box".
  const std::unique_ptr<Zone> floor = make_floor_zone(), box = make_box_zone();
  floor->gems.clear();
  Zone::all_zones.push_back(floor.get());
  Zone::all_zones.push_back(box.get());
  auto world = std::make_unique<World>();
  world->name = "two";
  world->connections[&world->start_side] = PortalConnection{floor.get(), &floor->portals[0], false};
  world->connections[&floor->portals[0]] = PortalConnection{nullptr, &world->start_side, false};
  world->connections[&floor->portals[1]] = PortalConnection{box.get(), &box->portals[0], false};
  world->connections[&box->portals[0]] = PortalConnection{floor.get(), &floor->portals[1], false};
  world->init();
  Team* t = new Team("Ann", "Bo", "Cy", "Dot");
  Team::all_teams.push_back(t);
  t->world = std::move(world);
  t->cutscenes = {"intro", "flag-did-basic-tutorial", "flag-did-challenge"};
  for (int i = 0; i < 3; ++i) t->journey.push_back(record_run(start_of(floor.get()), {{thrust(0, 1), 3000}}));
  ASSERT_TRUE(t->journey.back()->to_portal);
  ASSERT_TRUE(t->save());
  // A folder where the team's file goes: its saves fail.
  const std::string info = team_file(t->filename);
  std::filesystem::remove(info);
  std::filesystem::create_directories(info + "/kept");
  testing::internal::CaptureStderr();
  ASSERT_FALSE(t->save());

  // The play screen's texts as blank sprites, for this test alone.
  struct BlankPlayTexts {
    BlankPlayTexts() {
      Play::typeset = [](const std::string&, const TypesetParams&) {
        return SpriteRef(new BlankSprite(Box2d(Vector2d(0, 0), Vector2d(0, 0)), Vector4f(0, 0, 0, 1)));
      };
    }
    ~BlankPlayTexts() { Play::typeset = typeset_sprite; }
  } blank_play_texts;
  TeamMenuHooks::load_phase = [](unsigned, Basis::Screen*) { return true; };
  const std::string paths = paths_name(t);
  TeamMenuHooks::load_until = [paths](std::function<bool()>, Basis::Screen*) {
    for (int i = 0; i < 30000 && !(PathsDB::is_loaded(paths) && PathsDB::is_loaded("")); ++i) {
      run_frame_hooks();
      SDL_Delay(1);
    }
    return true;
  };
  PlayDriver driver;
  driver.before_leaving = [info] { std::filesystem::remove_all(info); };
  Basis::add_frame_hook(PlayDriver::hook, &driver);
  std::unique_ptr<TeamMenu> menu(make_menu());
  menu->update(1.0f);
  menu->handle_event(key(key_select));  // plays the team, until it is left
  Basis::remove_frame_hook(PlayDriver::hook, &driver);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(driver.step, 3) << "not driven to the end";
  EXPECT_EQ(Team::current, nullptr);
  // The run resumed from the lab is out of the journey; the two before it
  // are back.
  EXPECT_EQ(t->journey.size(), 2u);
  EXPECT_EQ(t->save_error, "");
  const std::unique_ptr<Team> saved = Team::load(t->filename);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->journey.size(), 2u);
}

}  // namespace

}  // namespace teams_gl_team_menu_test

// The editor view's camera controls and snapping keys, and the root mode's
// pick, keys and create prompt, driven with synthetic events.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/game_data.h"
#include "editor/dynamic_poly.h"
#include "editor/edit.h"
#include "editor/edit_view.h"
#include "editor/paint.h"
#include "editor/prompt.h"
#include "editor/root_mode.h"
#include "editor/smooth_arc_poly.h"
#include "editor/vertex_modes.h"
#include "mode_test_util.h"

// The setting that puts editor levels in the game's folder (the
// configuration's header also names a key binding like our key helper).
extern bool debug_userlevels_in_game_dir;

namespace editor_root_mode_test {

namespace {

// Gives each test a fresh 800 × 600 view with its edit and its root mode at the bottom of the
// controller stack. The snap state lives in globals shared across tests, so SetUp resets it.
struct ViewFixture : ::testing::Test {
  EditView view{nullptr, 800.0 / 600.0, 800, 600};
  Edit& edit = *view.edit;
  IFMRoot* root = static_cast<IFMRoot*>(view.controller.stack[0]);
  void SetUp() override {
    snap_on = false;
    snap_level = 0;
  }
  void move_mouse(int x, int y, Uint32 buttons = 0) { view.handle_event(motion(x, y, buttons)); }
  void near(const Vector2d& a, const Vector2d& b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
  }
  // Creates through the create prompt as a user would.
  void create(const char* what, Vector2d at) {
    // Sets the world cursor directly, then opens the create prompt with Space, types the name and
    // accepts it with Return.
    view.controller.mouse_world = at;
    view.controller.handle_event(key_down(SDLK_SPACE));
    view.controller.handle_event(text_input(what));
    view.controller.handle_event(key_down(SDLK_RETURN));
  }
  // Picks at a world point with a right click; the controller is expected to report the click as
  // not handled.
  void right_click(Vector2d at) {
    view.controller.mouse_world = at;
    EXPECT_FALSE(view.controller.handle_event(button_down(SDL_BUTTON_RIGHT)));
  }
  void key(SDL_Keycode k) { view.controller.handle_event(key_down(k)); }
};

}  // namespace

// Zoom starts at 10, and each wheel step multiplies it by 1.1 in float. So 11 is followed by
// 12.100000381469727, not 12.1. The world point under the cursor stays put, and two steps back
// return the wheel count to 0.
TEST_F(ViewFixture, WheelZoomsInSinglePrecisionAboutTheCursor) {
  move_mouse(600, 150);
  const Vector2d under = view.view_to_world(view.controller.mouse);
  view.handle_event(wheel(1));
  EXPECT_EQ(edit.zoom, 11.0);
  view.handle_event(wheel(1));
  EXPECT_EQ(edit.zoom, 12.100000381469727);
  near(view.view_to_world(view.controller.mouse), under);
  view.handle_event(wheel(-2));
  EXPECT_EQ(edit.wheel, 0);
}

// Eight quarter-step turns come back to gravity 0, so there are eight directions, and the ninth
// gives 1. After 'p' mirrors the view, the same key turns the other way, and camera_right points
// to −x. Each step keeps the cursor's world point fixed.
TEST_F(ViewFixture, TurningAndMirroringKeepTheCursorPoint) {
  move_mouse(700, 100);
  const Vector2d under = view.view_to_world(view.controller.mouse);
  for (int i = 0; i < 8; ++i) {
    view.handle_event(key_down(SDLK_LEFTBRACKET));
    near(view.view_to_world(view.controller.mouse), under);
  }
  EXPECT_EQ(edit.gravity, 0u);
  view.handle_event(key_down(SDLK_LEFTBRACKET));
  EXPECT_EQ(edit.gravity, 1u);
  view.handle_event(key_down(SDLK_p));
  near(view.view_to_world(view.controller.mouse), under);
  view.handle_event(key_down(SDLK_LEFTBRACKET));  // mirrored: the other way
  EXPECT_EQ(edit.gravity, 0u);
  view.update(0.01f);
  EXPECT_LT(view.controller.camera_right.x, 0.0);
  EXPECT_EQ(view.controller.camera_right.y, 0.0);
}

// A left drag alone does not pan. The view is 2 × (4/3) × 10 ≈ 26.67 wide, so a 100-pixel middle
// drag moves the camera an eighth of that against the mouse. With left GUI held, a left drag pans
// another eighth.
TEST_F(ViewFixture, DragPansWithMiddleOrGuiLeft) {
  move_mouse(400, 300);
  move_mouse(500, 300, SDL_BUTTON_LMASK);
  EXPECT_EQ(edit.camera, Vector2d(0.0, 0.0));
  move_mouse(600, 300, SDL_BUTTON_MMASK);
  // 100 pixels of 800 are an eighth of the view's width, 2 * aspect * zoom.
  near(edit.camera, Vector2d(-10.0 * 800.0 / 600.0 / 4.0, 0.0));
  HeldMods gui(KMOD_LGUI);
  move_mouse(700, 300, SDL_BUTTON_LMASK);
  near(edit.camera, Vector2d(-10.0 * 800.0 / 600.0 / 2.0, 0.0));
}

// The digit key n sets level n, with step 2^−n. Pressing the current level's digit again turns
// snapping off. At level 0 snapping floors (−0.1, 0.3) to (−1, 0). Holding Ctrl makes snapping
// active while it is off. Level 0 grid lines over a box 1000 wide come out 8 apart, 125 of them.
TEST(SnapGrid, DigitsSwitchLevelsAndSnapFloors) {
  snap_on = false;
  snap_level = 0;
  EXPECT_TRUE(snap_key(key_down(SDLK_0)));
  EXPECT_TRUE(snap_on);
  EXPECT_EQ(snap(Vector2d(-0.1, 0.3)), Vector2d(-1.0, 0.0));
  snap_key(key_down(SDLK_3));
  EXPECT_TRUE(snap_on);
  EXPECT_EQ(snap_step(), 0.125);
  snap_key(key_down(SDLK_3));
  EXPECT_FALSE(snap_on);
  snap_key(key_down(SDLK_2));
  EXPECT_TRUE(snap_on);
  EXPECT_EQ(snap_step(), 0.25);
  EXPECT_FALSE(snap_key(key_down(SDLK_a)));
  snap_on = false;
  EXPECT_FALSE(snap_active());
  {
    HeldMods ctrl(KMOD_RCTRL);
    EXPECT_TRUE(snap_active());
  }
  snap_level = 0;
  std::vector<double> xs, ys;
  snap_grid_lines(Box2d(Vector2d(0.0, 0.0), Vector2d(1000.0, 10.0)), xs, ys);
  EXPECT_EQ(xs.size(), 125u);
  EXPECT_EQ(xs[1] - xs[0], 8.0);
}

// Tab opens a second mode over the root, and a digit still changes the global snap state.
TEST_F(ViewFixture, SnapKeysReachTheRootUnderAnotherMode) {
  create("poly", Vector2d(0.0, 0.0));
  right_click(Vector2d(2.0, 0.0));
  key(SDLK_TAB);
  ASSERT_EQ(view.controller.stack.size(), 2u);
  key(SDLK_4);
  EXPECT_TRUE(snap_on);
  EXPECT_EQ(snap_level, 4);
}

// A right click near both a grid and a poly edge picks the poly and clears the paint selection. A
// newly created dynamic poly becomes current. Clicking empty space clears current_poly but keeps
// that poly as pin_partner.
TEST_F(ViewFixture, PickPrefersPolysOverGridsAndRemembersTheDynamicPartner) {
  create("paint", Vector2d(0.0, 0.0));
  view.controller.handle_event(key_down(SDLK_TAB));  // leave the brush
  ASSERT_EQ(view.controller.stack.size(), 1u);
  create("poly", Vector2d(0.0, 5.0));
  right_click(Vector2d(0.1, 0.1));
  EXPECT_EQ(root->current_paint, 0);
  right_click(Vector2d(-2.3, 5.0));  // within 0.5 of a poly edge
  EXPECT_EQ(root->current_poly, 0);
  EXPECT_EQ(root->current_paint, -1);
  create("dynamic", Vector2d(0.0, 0.0));
  EXPECT_EQ(root->current_poly, 1);
  right_click(Vector2d(50.0, 50.0));  // nothing, but the dynamic poly is remembered
  EXPECT_EQ(root->current_poly, -1);
  EXPECT_EQ(root->pin_partner, 1);
}

// Right-clicking a hidden source picks its dynamic poly instead. 'c' pins the current poly as
// tag_a to the remembered partner as tag_b, at the cursor. When poly 3 is picked both before and
// after the empty click, the pin's tag_b is 0xFFFFFFFF, the world.
TEST_F(ViewFixture, PinJoinsTwoDynamicPolysOrTheWorld) {
  create("poly", Vector2d(0.0, 0.0));
  create("dynamic", Vector2d(0.0, 0.0));
  create("poly", Vector2d(10.0, 0.0));
  create("dynamic", Vector2d(10.0, 0.0));
  ASSERT_EQ(edit.polys.size(), 4u);
  const uint32_t first = edit.polys[1]->tag, second = edit.polys[3]->tag;
  edit.compute_polys();  // dynamic outlines, as every drawn frame does
  right_click(Vector2d(-2.0, 0.5));  // the source is hidden: its dynamic poly is picked
  EXPECT_EQ(root->current_poly, 1);
  right_click(Vector2d(8.0, 0.5));
  EXPECT_EQ(root->current_poly, 3);
  view.controller.mouse_world = Vector2d(9.0, 0.0);
  key(SDLK_c);
  ASSERT_EQ(edit.constraints.size(), 1u);
  EXPECT_EQ(edit.constraints[0].tag_a, second);
  EXPECT_EQ(edit.constraints[0].tag_b, first);
  EXPECT_EQ(edit.constraints[0].point_a, Vector2d(9.0, 0.0));
  EXPECT_EQ(root->current_constraint, 0);
  right_click(Vector2d(50.0, 50.0));
  right_click(Vector2d(8.0, 0.5));
  key(SDLK_c);
  EXPECT_EQ(edit.constraints.back().tag_b, 0xFFFFFFFFu);
}

// 'd' on a dynamic poly copies the plain poly at the base of its chain and makes the copy current
// in a move mode. The copy starts on the original, with verts[0] at (−2, −1), and shifts with the
// mouse: a move of (1, 0) gives (−1, −1).
TEST_F(ViewFixture, DuplicateCopiesTheBasePolyAndFollowsTheMouse) {
  create("poly", Vector2d(0.0, 0.0));
  create("smooth", Vector2d(0.0, 0.0));
  create("dynamic", Vector2d(0.0, 0.0));
  ASSERT_EQ(edit.polys.size(), 3u);
  view.controller.mouse_world = Vector2d(1.0, 1.0);
  key(SDLK_d);
  ASSERT_EQ(edit.polys.size(), 4u);
  E_Poly* copy = edit.polys[3].get();
  EXPECT_EQ(copy->type().name, "poly");
  EXPECT_EQ(copy->verts, edit.polys[0]->verts);
  EXPECT_EQ(root->current_poly, 3);
  ASSERT_EQ(view.controller.stack.size(), 2u);
  view.controller.mouse_world = Vector2d(2.0, 1.0);
  view.controller.handle_event(motion());
  EXPECT_EQ(copy->verts[0], Vector2d(-1.0, -1.0));
}

// An ambiguous name cancels, and "dynamic" with nothing selected makes nothing. A new side gets
// up_dir 4 and is selected, and a gem sits at z 0. An unknown name passed straight to create
// changes nothing. "->arc" converts the selected plain poly, so the count stays at two.
TEST_F(ViewFixture, CreatePromptCompletesOrCancels) {
  create("p", Vector2d(0.0, 0.0));  // four matches: cancelled
  EXPECT_TRUE(edit.polys.empty());
  EXPECT_EQ(view.controller.stack.size(), 1u);
  create("d", Vector2d(0.0, 0.0));  // "dynamic" needs a selected poly
  EXPECT_TRUE(edit.polys.empty());
  create("side", Vector2d(3.0, 4.0));
  ASSERT_EQ(edit.portals.size(), 1u);
  EXPECT_EQ(edit.portals[0].up_dir, 4u);
  EXPECT_EQ(root->current_side, 0);
  create("gem", Vector2d(1.0, 2.0));
  ASSERT_EQ(edit.gems.size(), 1u);
  EXPECT_EQ(edit.gems[0].pos, Vector3d(1.0, 2.0, 0.0));
  create("arc", Vector2d(0.0, 0.0));
  auto* arc = dynamic_cast<E_ArcPoly*>(edit.polys.at(0).get());
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->pts[2], Vector3d(2.0, 1.0, 1.0));
  root->create("thing", &view.controller, Vector2d());
  create("poly", Vector2d(0.0, 0.0));
  create("->arc", Vector2d(0.0, 0.0));  // the plain poly becomes an arc poly
  EXPECT_EQ(edit.polys.size(), 2u);
  EXPECT_EQ(edit.polys[1]->type().name, "arc");
}

// Left from direction 0 wraps to 7 and right returns to 0; both keys report the event as not
// handled. A side whose up_dir is 9 can still be picked. 'x' deletes it and clears current_side.
TEST_F(ViewFixture, SideTurnsAndDeleteClearsTheSelection) {
  create("side", Vector2d(0.0, 0.0));
  edit.portals[0].up_dir = 0;
  EXPECT_FALSE(view.controller.handle_event(key_down(SDLK_LEFT)));
  EXPECT_EQ(edit.portals[0].up_dir, 7u);
  EXPECT_FALSE(view.controller.handle_event(key_down(SDLK_RIGHT)));
  EXPECT_EQ(edit.portals[0].up_dir, 0u);
  edit.portals[0].up_dir = 9;  // from a text: picked as direction 1
  right_click(Vector2d(0.0, 0.0));
  EXPECT_EQ(root->current_side, 0);
  key(SDLK_x);
  EXPECT_TRUE(edit.portals.empty());
  EXPECT_EQ(root->current_side, -1);
}

// A poly that a smooth poly uses as its source is not removed by 'x'.
TEST_F(ViewFixture, DeletingASourcePolyKeepsIt) {
  create("poly", Vector2d(0.0, 0.0));
  create("smooth", Vector2d(0.0, 0.0));
  root->current_poly = 0;  // the hidden source, selected by index
  key(SDLK_x);
  EXPECT_EQ(edit.polys.size(), 2u);
}

// Tab on a selected gem opens the field editor, listing "name" first.
TEST_F(ViewFixture, TabOpensTheFieldEditorForRecords) {
  create("gem", Vector2d(1.0, 2.0));
  key(SDLK_TAB);
  ASSERT_EQ(view.controller.stack.size(), 2u);
  auto* data = dynamic_cast<IFMData*>(view.controller.stack.back());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->fields[0].first, "name");
}

// Only .ogg files with a non-empty name that does not start with a dot are offered. Names lose the
// extension and come back sorted.
TEST(MusicNames, OnlyOggFilesWithANameAreOffered) {
  EXPECT_EQ(music_names({"theme.ogg", ".ogg", "notes.txt", ".hidden.ogg", "a.ogg"}),
            (std::vector<std::string>{"a", "theme"}));
}

TEST_F(ViewFixture, ClosingOverAnOpenPromptFreesItsOptions) {
  key(SDLK_SPACE);
  ASSERT_EQ(view.controller.stack.size(), 2u);
  // The fixture's view goes now, prompt first; the sanitizer build checks
  // that the prompt's options and text go with it.
}

// F1 saves both the text and the compiled level into the user folders. F4 reads them back: the
// poly made at (1, 1) has verts[0] at (1, 1) + (−2, −1). Accepting a name that is not in the list
// cancels and leaves the edit unchanged.
TEST_F(ViewFixture, SavePromptWritesTextAndZoneAndLoadReadsThemBack) {
  const std::string home = use_temp_home();
  debug_userlevels_in_game_dir = false;
  create("poly", Vector2d(1.0, 1.0));
  create("gem", Vector2d(3.0, 0.0));
  edit.filename = "";
  key(SDLK_F1);
  view.controller.handle_event(text_input("saved-level"));
  key(SDLK_RETURN);
  EXPECT_TRUE(GamePath(P_USER, "e_levels", "saved-level").exists());
  EXPECT_TRUE(GamePath(P_USER, "levels", "saved-level").exists());
  edit.clear();
  key(SDLK_F4);
  view.controller.handle_event(text_input("saved-level"));
  key(SDLK_RETURN);
  EXPECT_EQ(edit.filename, "saved-level");
  ASSERT_EQ(edit.polys.size(), 1u);
  EXPECT_EQ(edit.polys[0]->verts[0], Vector2d(-1.0, 0.0));
  EXPECT_EQ(edit.gems.size(), 1u);
  // A name the list does not hold: the must-choose prompt cancels.
  key(SDLK_F4);
  view.controller.handle_event(text_input("-missing"));
  key(SDLK_RETURN);
  EXPECT_EQ(edit.filename, "saved-level");
  EXPECT_EQ(edit.polys.size(), 1u);
}

// A save that fails opens the save prompt again, red, with the reason; the
// next accept tries again.
TEST_F(ViewFixture, FailedSaveReopensThePromptWithTheReason) {
  // With a file where the texts' folder should be, the save fails. The prompt returns in warning
  // colour with the system's reason and keeps the typed name. Once the file is removed, Return
  // retries, closes the prompt and writes both files.
  use_temp_home();
  debug_userlevels_in_game_dir = false;
  create("poly", Vector2d(1.0, 1.0));
  edit.filename = "";
  // A file where the texts' folder should be (an earlier test of this
  // process may have made the folder in the shared home).
  std::filesystem::remove_all(GamePath(P_USER, "e_levels").to_fs_path());
  ASSERT_TRUE(GameData::save(GamePath(P_USER, "e_levels"), "not a folder"));
  testing::internal::CaptureStderr();
  key(SDLK_F1);
  view.controller.handle_event(text_input("mine"));
  key(SDLK_RETURN);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(view.controller.stack.size(), 2u);
  auto* prompt = dynamic_cast<IFMPrompt*>(view.controller.stack.back());
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->title, "(not saved: Not a directory)");
  EXPECT_TRUE(prompt->warn);
  EXPECT_EQ(*prompt->target, "mine");
  GameData::remove(GamePath(P_USER, "e_levels"));
  key(SDLK_RETURN);
  EXPECT_EQ(view.controller.stack.size(), 1u);
  EXPECT_TRUE(GamePath(P_USER, "e_levels", "mine").exists());
  EXPECT_TRUE(GamePath(P_USER, "levels", "mine").exists());
}

// "ppoly*" makes one paint poly per loop of at least three points, placed at the loop's first
// point. The two-point loop is skipped, and current_paint is cleared afterwards.
TEST_F(ViewFixture, PaintPolysForEveryLoopOfThreeOrMorePoints) {
  edit.paints.emplace_back(Vector2d(0.0, 0.0), Vector2d(0.1, 0.0), 0.0f);
  edit.paints[0].loops = {{{0.0, 0.0}, {1.0, 0.0}},
                          {{2.0, 0.0}, {3.0, 0.0}, {2.0, 1.0}},
                          {{5.0, 0.0}, {6.0, 0.0}, {6.0, 1.0}, {5.0, 1.0}, {5.0, 0.0}}};
  root->current_paint = 0;
  root->create("ppoly*", &view.controller, Vector2d());
  ASSERT_EQ(edit.polys.size(), 2u);
  EXPECT_EQ(static_cast<E_PaintPoly*>(edit.polys[0].get())->source, Vector2d(2.0, 0.0));
  EXPECT_EQ(static_cast<E_PaintPoly*>(edit.polys[1].get())->source, Vector2d(5.0, 0.0));
  EXPECT_EQ(root->current_paint, -1);
}

}  // namespace editor_root_mode_test

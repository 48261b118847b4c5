// The colour chooser's conversions and mouse handling, and the material
// mode's layer list, parameter browsing and value editing.
#include <gtest/gtest.h>

#include <sstream>

#include "editor/color_chooser.h"
#include "editor/edit.h"
#include "editor/edit_view.h"
#include "editor/material_mode.h"
#include "mode_test_util.h"

namespace editor_color_material_test {

namespace {

// Each channel may be off by 1e-5, so thirds and halves from the sector arithmetic pass despite
// float rounding.
void expect_rgb(const Vector3f& c, float r, float g, float b) {
  EXPECT_NEAR(c.c[0], r, 1e-5f);
  EXPECT_NEAR(c.c[1], g, 1e-5f);
  EXPECT_NEAR(c.c[2], b, 1e-5f);
}

// The controller's mouse at a point in chooser units.
void mouse_at(IFModeController& con, const IFMColor& ch, float x, float y) {
  // Chooser units are scaled by ch.scale and offset by ch.at, so a chooser point follows the
  // chooser wherever editor_aspect puts it.
  con.mouse = ch.at + Vector2d(x, y) * ch.scale;
}

}  // namespace

TEST(ColorConversion, SectorsAndTheirInverse) {
  struct Case {
    float h;
    Vector3f rgb;
  };
  // The hue runs red, magenta, blue, cyan, green, yellow.
  for (const Case& c : std::vector<Case>{{0.0f, {1, 0, 0}},
                                         {1.0f / 6, {1, 0, 1}},
                                         {2.0f / 6, {0, 0, 1}},
                                         {3.0f / 6, {0, 1, 1}},
                                         {4.0f / 6, {0, 1, 0}},
                                         {5.0f / 6, {1, 1, 0}},
                                         {1.0f / 12, {1, 0, 0.5f}}}) {
    SCOPED_TRACE(c.h);
    expect_rgb(hsv_to_rgb(Vector3f(c.h, 1, 1)), c.rgb.c[0], c.rgb.c[1], c.rgb.c[2]);
    EXPECT_NEAR(rgb_to_hsv(c.rgb).c[0], c.h, 1e-6f);
  }
  // Hues outside 0..1 wrap: 1.25 and -0.75 both land on 0.25, halfway from magenta (1, 0, 1) to
  // blue (0, 0, 1), so red is 0.5.
  expect_rgb(hsv_to_rgb(Vector3f(1.25f, 1, 1)), 0.5f, 0, 1);
  expect_rgb(hsv_to_rgb(Vector3f(-0.75f, 1, 1)), 0.5f, 0, 1);
  // Value 0.5 is the top channel, and saturation 0.5 leaves the other two at 0.5 times 0.5, which
  // is 0.25.
  expect_rgb(hsv_to_rgb(Vector3f(0.0f, 0.5f, 0.5f)), 0.5f, 0.25f, 0.25f);
  EXPECT_EQ(rgb_to_hsv(Vector3f(0.5f, 0.5f, 0.5f)), Vector3f(0, 0, 0.5f));
  EXPECT_EQ(rgb_to_hsv(Vector3f(0, 0, 0)), Vector3f(0, 0, 0));
  EXPECT_EQ(rgb_to_hsv(Vector3f(2, -1, -1)), Vector3f(0, 1, 1));  // clamped first
}

TEST(ColorChooser, TextTargetsReadBothFormsAndAreRewrittenOnChange) {
  std::string text = "( 1, 0, 0 )";
  IFMColor rgb(text);
  // Three components mean no alpha pointer; the text is only parsed here, not rewritten.
  EXPECT_EQ(rgb.alpha, nullptr);
  EXPECT_EQ(rgb.hsv, Vector3f(0, 1, 1));
  EXPECT_EQ(text, "( 1, 0, 0 )");
  std::string spaced = "(0.5 ,0.5 , 0.5,0.25)";
  IFMColor rgba(spaced);
  ASSERT_NE(rgba.alpha, nullptr);
  EXPECT_EQ(*rgba.alpha, 0.25f);
  // The bar position 1.5 ends as alpha 1, and the change rewrites the text in the spaced
  // four-value form.
  rgba.set_alpha(Vector2f(0.9f, 1.5f));
  EXPECT_EQ(spaced, "( 0.5, 0.5, 0.5, 1 )");
  std::string broken = "(1, 0, 0";
  IFMColor bad(broken);
  // Unbalanced text does not parse, so color_string stays null and a setter has nowhere to write.
  EXPECT_EQ(bad.color_string, nullptr);
  bad.set_hue(Vector2f(0.5f, -0.085f));
  EXPECT_EQ(broken, "(1, 0, 0");  // nothing written back
}

TEST(ColorChooser, DragsAndEscapeRestores) {
  editor_aspect = 4.0 / 3.0;
  IFModeController con;
  Vector4f target(0.2f, 0.4f, 0.6f, 0.8f);
  con.push_mode(new IFMode);
  auto* ch = new IFMColor(target);
  con.push_mode(ch);
  EXPECT_NEAR(ch->at.x, 4.0 / 3.0 - 0.51, 1e-12);
  // Outside ring, triangle and bar: consumed, nothing changes.
  mouse_at(con, *ch, -0.95f, 0.95f);
  EXPECT_TRUE(con.handle_event(button_down(SDL_BUTTON_LEFT)));
  EXPECT_EQ(ch->drag, 0);
  EXPECT_EQ(target, Vector4f(0.2f, 0.4f, 0.6f, 0.8f));
  // The ring toward corner A keeps the hue.
  Vector2f a, b, c;
  ch->corners(a, b, c);
  const float hue = ch->hsv.c[0];
  // Scaling from the centre K past corner A by 0.75/0.66 moves the point out onto the ring at the
  // same angle, so the hue should not change; fmod folds a wrapped hue back into 0..1.
  const Vector2f ring = IFMColor::K + (a - IFMColor::K) * (0.75f / 0.66f);
  mouse_at(con, *ch, ring.x, ring.y);
  con.handle_event(button_down(SDL_BUTTON_LEFT));
  EXPECT_EQ(ch->drag, 1);
  EXPECT_NEAR(std::fmod(ch->hsv.c[0] + 1.0f, 1.0f), hue, 1e-5f);
  con.handle_event(button_up(SDL_BUTTON_LEFT));
  // Next to the white corner of the triangle.
  const Vector2f white = IFMColor::K + (b - IFMColor::K) * 0.99f;
  mouse_at(con, *ch, white.x, white.y);
  con.handle_event(button_down(SDL_BUTTON_LEFT));
  EXPECT_EQ(ch->drag, 2);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(target.c[i], 1.0f, 0.03f);
  // Dragging down the alpha bar.
  con.handle_event(button_up(SDL_BUTTON_LEFT));
  mouse_at(con, *ch, 0.9f, 0.0f);
  con.handle_event(button_down(SDL_BUTTON_LEFT));
  EXPECT_EQ(ch->drag, 3);
  // With the left button held, moving to y -0.5 on the bar sets alpha to 0.25.
  mouse_at(con, *ch, 0.9f, -0.5f);
  EXPECT_TRUE(con.handle_event(motion(0, 0, SDL_BUTTON_LMASK)));
  EXPECT_EQ(target.c[3], 0.25f);
  EXPECT_FALSE(con.handle_event(motion()));  // no button: the drag ends
  EXPECT_EQ(ch->drag, 0);
  // Escape restores the colour the chooser opened with and pops the chooser, leaving only the base
  // mode.
  EXPECT_TRUE(con.handle_event(key_down(SDLK_ESCAPE)));
  EXPECT_EQ(target, Vector4f(0.2f, 0.4f, 0.6f, 0.8f));
  EXPECT_EQ(con.stack.size(), 1u);
}

TEST(ColorChooser, EscapeRestoresTheExactText) {
  IFModeController con;
  std::string text = "(0.25,0.5,0.75)";
  auto* ch = new IFMColor(text);
  con.push_mode(ch);
  ch->set_hue(Vector2f(0.5f, 0.3f));
  EXPECT_NE(text, "(0.25,0.5,0.75)");
  con.handle_event(key_down(SDLK_ESCAPE));
  // Escape brings back the original unspaced text, not a reformatted copy of the old colour.
  EXPECT_EQ(text, "(0.25,0.5,0.75)");
}

// ----------------------------------------------------------------- material

namespace {

struct MaterialFixture : ::testing::Test {
  Edit edit{"lvl"};
  IFModeController con;
  IFMMaterial* mat = new IFMMaterial(&edit);
  void SetUp() override {
    con.push_mode(new IFMode);
    con.push_mode(mat);
  }
  void key(SDL_Keycode k) { EXPECT_TRUE(con.handle_event(key_down(k))); }
  void frame() {
    // As the root mode does for every layer each frame.
    std::unique_ptr<Zone> zone = edit.make_zone(false);
    for (E_StyleLayer& l : edit.layers) l.update(zone.get());
    con.update(0.01);
  }
};

}  // namespace

TEST_F(MaterialFixture, AddRemoveAndReorderLayers) {
  // Each of = and keypad + adds a layer and selects it, so three adds leave layer 2 current.
  key(SDLK_EQUALS);
  key(SDLK_EQUALS);
  key(SDLK_KP_PLUS);
  EXPECT_EQ(edit.layers.size(), 3u);
  EXPECT_EQ(mat->current_layer, 2u);
  edit.layers[2].params = {{"type", "x"}};
  key(SDLK_PAGEDOWN);  // the last: nothing
  EXPECT_EQ(mat->current_layer, 2u);
  // PageUp moves the current layer up one place and the selection with it, so its params now sit
  // at index 1.
  key(SDLK_PAGEUP);
  EXPECT_EQ(mat->current_layer, 1u);
  EXPECT_EQ(edit.layers[1].params, (ParamList{{"type", "x"}}));
  key(SDLK_UP);
  key(SDLK_UP);  // past the first: stays
  EXPECT_EQ(mat->current_layer, 0u);
  key(SDLK_PAGEUP);  // layer 0: nothing
  EXPECT_EQ(edit.layers[1].params, (ParamList{{"type", "x"}}));
  key(SDLK_DOWN);
  key(SDLK_DOWN);
  key(SDLK_BACKSPACE);  // the last: the new last is selected
  EXPECT_EQ(edit.layers.size(), 2u);
  EXPECT_EQ(mat->current_layer, 1u);
  key(SDLK_BACKSPACE);
  key(SDLK_BACKSPACE);
  // Backspace removes the current layer each time until none is left, after which no layer is
  // valid.
  EXPECT_TRUE(edit.layers.empty());
  EXPECT_FALSE(mat->layer_valid());
  // Space sets view_flags to 1 even with no layers; z is not a key of this mode, so the controller
  // reports it unhandled.
  key(SDLK_SPACE);
  EXPECT_EQ(mat->view_flags, 1);
  EXPECT_FALSE(con.handle_event(key_down(SDLK_z)));
  key(SDLK_ESCAPE);
  EXPECT_EQ(con.stack.size(), 1u);
}

TEST_F(MaterialFixture, DefaultsOnlyForAnEmptyLevel) {
  edit.filename = "test";
  {
    HeldMods shift(KMOD_LSHIFT);
    key(SDLK_d);  // the level's own name: no default set
  }
  EXPECT_TRUE(edit.layers.empty());
  key(SDLK_d);  // as a user level, "u-test"
  EXPECT_FALSE(edit.layers.empty());
  // A repeated D leaves the count at n, because the layers are no longer empty.
  const size_t n = edit.layers.size();
  key(SDLK_d);
  EXPECT_EQ(edit.layers.size(), n);
}

TEST_F(MaterialFixture, ValueEditingRecomputesTheLayer) {
  key(SDLK_EQUALS);
  frame();  // the layer fills in its defaults
  ASSERT_GT(edit.layers[0].params.size(), 1u);
  EXPECT_EQ(mat->get_mode(), IFMMaterial::Mode::LAYER);
  // Return on a layer opens its parameters; Up at parameter 0 stays there.
  key(SDLK_RETURN);
  EXPECT_EQ(mat->get_mode(), IFMMaterial::Mode::PARAM);
  key(SDLK_UP);
  EXPECT_EQ(mat->current_param, 0);
  key(SDLK_DOWN);
  // Down then Return edits parameter 1's value, with the cursor after its last character.
  key(SDLK_RETURN);
  ASSERT_EQ(mat->get_mode(), IFMMaterial::Mode::VALUE);
  const std::string name = mat->params[1].first;
  EXPECT_EQ(mat->cursor, mat->value.size());
  EXPECT_FALSE(con.handle_event(key_down(SDLK_UP)));  // not this mode's while editing
  // Home moves the cursor to 0, so the typed x goes in front of the value.
  key(SDLK_HOME);
  key(SDLK_x);  // letters come as typed
  EXPECT_EQ(mat->value[0], 'x');
  // Recomputing the layer keeps the edited parameter's name, and its panel row shows the text
  // being edited.
  frame();
  EXPECT_EQ(edit.layers[0].params[1].first, name);
  ParamList rows;
  std::vector<std::string> marks;
  mat->panel_rows(rows, marks);
  EXPECT_EQ(rows[1].second, mat->value);
  // Delete removes the character after the cursor, Return leaves the value for the parameter list,
  // and Escape goes back to the layers.
  key(SDLK_DELETE);
  key(SDLK_RETURN);
  EXPECT_EQ(mat->get_mode(), IFMMaterial::Mode::PARAM);
  key(SDLK_ESCAPE);
  EXPECT_EQ(mat->get_mode(), IFMMaterial::Mode::LAYER);
}

TEST(MaterialPrint, EscapesBackslashAndHash) {
  std::ostringstream out;
  // Names and values are quoted inside P(...); a backslash is doubled, and # gets a backslash
  // before it.
  IFMMaterial::print_params({{"type", "b"}, {"a#b", "c\\d"}}, out);
  EXPECT_EQ(out.str(), "P(\"type\", \"b\");\nP(\"a\\#b\", \"c\\\\d\");\n");
}

TEST(MaterialPanel, MarksCorrectedAndDroppedValues) {
  Edit edit;
  IFMMaterial mat(&edit);
  mat.params = {{"type", "b"}, {"w", "2"}};
  ParamList rows;
  std::vector<std::string> marks;
  mat.panel_rows(rows, marks);
  // With no layer to compare against, no row gets a mark.
  EXPECT_EQ(marks, (std::vector<std::string>{"", ""}));
  edit.layers.emplace_back();
  edit.layers[0].params = {{"type", "b"}, {"w", "2"}, {"z", "1"}};
  mat.current_param = 2;
  mat.old_params = {{"type", "b"}, {"w", "2"}, {"z", "1"}};
  // Row 2 is the one being edited; params has no z, so that row is marked (-).
  mat.value = "9";
  mat.cursor = 1;
  mat.panel_rows(rows, marks);
  EXPECT_EQ(marks, (std::vector<std::string>{"", "", "(-)"}));
  // Where params holds a value other than the row's, the mark shows params' value: 3 for w, and 1
  // for the edited z.
  mat.params = {{"type", "b"}, {"w", "3"}, {"z", "1"}};
  mat.panel_rows(rows, marks);
  EXPECT_EQ(marks, (std::vector<std::string>{"", "(3)", "(1)"}));
}

}  // namespace editor_color_material_test

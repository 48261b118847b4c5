/*
 * Tests the key legend, which starts hidden with a single always-shown f2 toggle row. Only a
 * key-down of key_keys flips hidden. Row text changes only when reset() rebuilds the rows.
 * add_keys joins key names with slashes, and layout() stacks the visible rows from the bottom of
 * the view upward.
 */
#include "sprites/key_legend.h"

#include <gtest/gtest.h>

#include <memory>

#include "Scene/font_load.h"
#include "core/config.h"

namespace sprites_key_legend_test {

namespace {

// Zero-filled so that only the type and scancode matter to handle_event.
SDL_Event key_down(SDL_Scancode code) {
  SDL_Event e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = code;
  return e;
}

TEST(KeyLegend, ToggleAndRows) {
  KeyLegend legend;
  EXPECT_TRUE(legend.hidden);
  ASSERT_EQ(legend.rows.size(), 1u);
  EXPECT_EQ(legend.rows[0].key_text, "f2");
  EXPECT_EQ(legend.rows[0].description, "Show Keys");
  EXPECT_TRUE(legend.rows[0].always_shown);

  // A key-up of the toggle key must be ignored; only key-down toggles.
  SDL_Event up = key_down(key_keys);
  up.type = SDL_KEYUP;
  EXPECT_FALSE(legend.handle_event(up));
  EXPECT_FALSE(legend.handle_event(key_down(SDL_SCANCODE_A)));
  EXPECT_TRUE(legend.handle_event(key_down(key_keys)));
  EXPECT_FALSE(legend.hidden);
  EXPECT_EQ(legend.rows[0].description, "Show Keys");  // rows are rebuilt by the user
  legend.reset();
  EXPECT_EQ(legend.rows[0].description, "Hide Keys");

  legend.add_keys(SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, "Select 'from' portal");
  legend.add_keys(SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_LSHIFT, "three");
  legend.add_keys(SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, "four");
  EXPECT_EQ(legend.rows[1].key_text, "left/right");
  EXPECT_EQ(legend.rows[2].key_text, "a/b/left-shift");
  EXPECT_EQ(legend.rows[3].key_text, "a/b/c/d");
  // key_legend() hands out one shared instance on every call.
  EXPECT_EQ(&key_legend(), &key_legend());
}

TEST(KeyLegend, LayoutStacksVisibleRowsUpward) {
  // Every printable glyph has a fixed 0.4 advance, which makes the text widths in the layout easy
  // to predict.
  LoadableFont text(0, "blank_check", true);
  auto font = std::make_unique<Scene::Font>();
  for (char c = 0x21; c <= 0x7E; ++c) font->add_art_glyph(c, "X\n");  // advance 0.4
  text.font = std::move(font);

  KeyLegend legend;
  // Key texts "k" to "kkkk", so the last row added is also the widest.
  for (int i = 0; i < 4; ++i) legend.add_row(std::string(size_t(i + 1), 'k'), "d", false);
  KeyLegend::Layout l = legend.layout(2.0f);
  ASSERT_EQ(l.lines.size(), 1u);  // hidden: only the toggle row
  EXPECT_EQ(l.lines[0].row->description, "Show Keys");
  // The lowest line sits at -0.975.
  EXPECT_FLOAT_EQ(l.lines[0].y, -0.975f);

  legend.hidden = false;
  l = legend.layout(2.0f);
  ASSERT_EQ(l.lines.size(), 5u);
  EXPECT_EQ(l.lines[0].row->key_text, "kkkk");  // added last, drawn lowest
  // Each line is 0.06 above the one before, so the fifth is at -0.975 + 0.24 = -0.735.
  EXPECT_FLOAT_EQ(l.lines[4].y, -0.975f + 4 * 0.06f);
  EXPECT_EQ(l.lines[4].row->always_shown, true);
  // With 2.0 passed in, the key column starts 0.01 in from -2.0.
  EXPECT_FLOAT_EQ(l.key_x, 0.01f - 2.0f);
  // The widest key text is "kkkk", 1.6 glyph units at height 0.05.
  EXPECT_FLOAT_EQ(l.desc_x, 0.01f - 2.0f + 1.6f * 0.05f + 0.05f);
}

}  // namespace

}  // namespace sprites_key_legend_test

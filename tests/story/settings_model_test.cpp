/*
 * Checks the arithmetic behind a settings list: the scroll target that keeps the selected row in
 * view, the easing that carries the current scroll toward it, and the sorted choice lists for
 * resolutions and sample counts with the index each one opens on.
 */
#include <gtest/gtest.h>

#include "story/settings_model.h"

namespace story_settings_model_test {

namespace {

TEST(SettingsModel, ScrollKeepsTheSelectionInViewWithoutGaps) {
  // 29 rows: row 0 at 0.82 for the first eleven, then centred on the
  // selection, then the last row's lower edge at -0.9.
  for (unsigned c = 0; c <= 10; ++c) EXPECT_FLOAT_EQ(config_target_scroll(29, c), 0.82f) << c;
  EXPECT_FLOAT_EQ(config_target_scroll(29, 11), 0.845f);
  // Rows are 0.08 apart: six rows past row 11 the target has moved 6 × 0.08 = 0.48, from 0.845 to
  // 1.325.
  EXPECT_FLOAT_EQ(config_target_scroll(29, 17), 1.325f);
  for (unsigned c = 18; c <= 28; ++c) EXPECT_NEAR(config_target_scroll(29, c), 1.35f, 1e-6) << c;
  EXPECT_NEAR(config_target_scroll(27, 26), 1.19f, 1e-6);
  EXPECT_NEAR(config_target_scroll(27, 16), 1.19f, 1e-6);
  // A short list is centred.
  EXPECT_FLOAT_EQ(config_target_scroll(5, 4), (0.08f * 4 + 0.01f - 0.08f) / 2);
}

TEST(SettingsModel, ScrollHalvesTheDistanceEveryTenthOfASecond) {
  EXPECT_FLOAT_EQ(config_ease_scroll(0, 1, 0.1f), 0.5f);
  EXPECT_FLOAT_EQ(config_ease_scroll(0, 1, 0.2f), 0.75f);
  EXPECT_FLOAT_EQ(config_ease_scroll(2, 1, 0), 2.0f);
}

TEST(SettingsModel, ChoiceListsAreSortedUniqueAndOpenOnTheValueInForce) {
  const auto r = resolution_choices({{1920, 1080}, {640, 480}, {1280, 720}}, {1000, 700});
  ASSERT_EQ(r.values.size(), 7u);
  EXPECT_EQ(r.values.front(), Resolution(640, 480));
  EXPECT_EQ(r.values[2], Resolution(960, 540));
  EXPECT_EQ(r.values[3], Resolution(1000, 700));
  EXPECT_EQ(r.selected, 3u);
  const auto s = sample_choices(6);
  EXPECT_EQ(s.values, (std::vector<uint32_t>{0, 2, 4, 6, 8, 16, 32}));
  EXPECT_EQ(s.selected, 3u);
  // With 0 already in the list no entry is added, and the selection is its first slot.
  EXPECT_EQ(sample_choices(0).selected, 0u);
}

}  // namespace

}  // namespace story_settings_model_test

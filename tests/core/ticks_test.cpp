/*
 * Checks how tick counts become minutes:seconds.hundredths text, and how pad greys out leading
 * zeros in color mode.
 */
#include "core/ticks.h"

#include <gtest/gtest.h>

namespace core_ticks_test {

TEST(Ticks, AsText) {
  struct Case {
    uint32_t ticks;
    DoColorEnum mode;
    const char* text;
  } cases[] = {
      {1234, DontColor, "00:12.34"},
      {60000, DontColor, "10:00.00"},
      {360000, DontColor, "60:00.00"},
      {4294967295u, DontColor, "715827:52.95"},
      {0, DontColor, "00:00.00"},
      {1234, DoColor, "{col:888}00{col}{col:888}:{col}12.34"},
      {5, DoColor,
       "{col:888}00{col}{col:888}:{col}{col:888}00{col}{col:888}.{col}{col:888}0{col}5"},
      {0, DoColor,
       "{col:888}00{col}{col:888}:{col}{col:888}00{col}{col:888}.{col}{col:888}00{col}"},
      {6000, DoColor, "{col:888}0{col}1:00.00"},
      {4294967295u, DoColor, "715827:52.95"},
      {100, DoColor, "{col:888}00{col}{col:888}:{col}{col:888}0{col}1.00"},
  };
  // Ticks are hundredths of a second, so 1234 is 0 minutes, 12 seconds and 34 hundredths. With
  // DoColor, zero digits and separators before the first nonzero digit are wrapped in
  // {col:888}...{col}; 6000 greys only the 0 of 01, and the largest count has no leading zero to
  // grey.
  for (const Case& c : cases) EXPECT_EQ(ticks_to_string(c.ticks, c.mode), c.text) << c.ticks;
}

TEST(Ticks, PadChangesModeOnlyAtANonZeroDigit) {
  struct Case {
    uint32_t value;
    DoColorEnum mode_in;
    const char* text;
    DoColorEnum mode_out;
  } cases[] = {
      {5, DontColor, "05", DontColor},
      {0, DontColor, "00", DontColor},
      {123, DontColor, "123", DontColor},
      {0, DoColor, "{col:888}00{col}", DoColor},
      {5, DoColor, "{col:888}0{col}5", DontColor},
      {42, DoColor, "42", DontColor},
      {1000, DoColor, "1000", DontColor},
  };
  for (const Case& c : cases) {
    DoColorEnum mode = c.mode_in;
    // pad writes at least two digits and switches mode to DontColor once it writes a nonzero
    // digit, so every later field prints plain.
    EXPECT_EQ(pad(c.value, mode), c.text) << c.value;
    EXPECT_EQ(mode, c.mode_out) << c.value;
  }
}

}  // namespace core_ticks_test

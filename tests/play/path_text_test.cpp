/*
 * Tests the text form of a path: controls_to_text writes each segment as a blank, letters for its
 * control and a tick count. text_to_controls reads that form back into one Control per tick,
 * loosely as to order and whitespace; it skips unknown characters with a warning and rejects the
 * whole paste above 2^24 controls. escape_markup prefixes names that contain braces.
 */
#include "play/path_text.h"

#include <gtest/gtest.h>

namespace play_path_text_test {

namespace {

// Turns (packed control, ticks) pairs into segments.
std::vector<DeadPathSeg> segs(std::vector<std::pair<int, uint32_t>> runs) {
  std::vector<DeadPathSeg> out;
  for (auto& r : runs) {
    DeadPathSeg s;
    s.control = Control::from_packed(uint8_t(r.first));
    s.ticks = r.second;
    out.push_back(s);
  }
  return out;
}

// One digit per control, with no run-length form.
std::string packed(const std::deque<Control>& cs) {
  std::string out;
  for (Control c : cs) out += char('0' + c.packed);
  return out;
}

}  // namespace

TEST(PathText, WritesOneBlankLettersAndCountPerSegment) {
  // Control 4 needs no letters, control 6 is "af", and a zero-tick segment is still written
  // ("c0").
  EXPECT_EQ(controls_to_text(segs({{4, 250}})), " 250");
  EXPECT_EQ(controls_to_text(segs({{6, 12}, {4, 3}})), " af12 3");
  EXPECT_EQ(controls_to_text(segs({{0, 1}, {2, 1}, {8, 1}, {5, 0}})), " ab1 cb1 cf1 c0");
  EXPECT_EQ(controls_to_text({}), "");
}

TEST(PathText, ReadsLeniently) {
  struct Case {
    const char* text;
    std::string controls;
  } cases[] = {
      {" af12 3", std::string(12, '6') + "444"},
      {"c c 5", "55555"},
      {"cb5", "22222"},
      {"bc5", "22222"},
      {"ac5", "55555"},
      {"\t2\n\r\v\f1", "444"},
      {"c", ""},
      {"   ", ""},
      {"", ""},
      {"3a", "444"},
  };
  for (const Case& c : cases) {
    std::deque<Control> out;
    EXPECT_TRUE(text_to_controls(c.text, out)) << c.text;
    EXPECT_EQ(packed(out), c.controls) << c.text;
  }
}

TEST(PathText, UnknownCharactersAreSkippedWithAWarning) {
  std::deque<Control> out;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(text_to_controls("x10", out));
  // The 'x' is dropped and "10" is still read as ten ticks of control 4.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ignoring character 'x' in pasted path.\n");
  EXPECT_EQ(packed(out), std::string(10, '4'));
}

TEST(PathText, HugeCountsDropThePaste) {
  // The most a paste may hold is 2^24 controls.
  {
    std::deque<Control> out;
    // 16777215 + 1 is exactly 2^24, the largest accepted total.
    EXPECT_TRUE(text_to_controls(" 16777215 1", out));
    EXPECT_EQ(out.size(), size_t(1) << 24);
  }
  // Each case goes past the limit, alone or summed; the paste fails with the message and out stays
  // empty.
  for (const char* text : {"99999999999", "4294967295", " 10 20000000", "16777217", " 16777216 1"}) {
    std::deque<Control> out;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(text_to_controls(text, out)) << text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed interpreting path\n");
    EXPECT_TRUE(out.empty());
  }
}

TEST(PathText, CopyThenPasteGivesTheSameControls) {
  auto s = segs({{0, 3}, {8, 1}, {4, 7}, {3, 2}, {1, 5}});
  std::deque<Control> out;
  // Reading the written text back gives the same controls, tick for tick.
  ASSERT_TRUE(text_to_controls(controls_to_text(s), out));
  std::string expect;
  for (auto& g : s) expect += std::string(g.ticks, char('0' + g.control.packed));
  EXPECT_EQ(packed(out), expect);
}

TEST(PathText, EscapesNamesWithBraces) {
  EXPECT_EQ(escape_markup("Ann"), "Ann");
  // A name holding a brace gets "{pre:N}" where N is its length: 4 for "A{b}", 1 for "}".
  EXPECT_EQ(escape_markup("A{b}"), "{pre:4}A{b}");
  EXPECT_EQ(escape_markup("}"), "{pre:1}}");
}

}  // namespace play_path_text_test

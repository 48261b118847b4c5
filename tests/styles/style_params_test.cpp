// Parameter records over text lists: defaults, loading with change flags,
// the text forms and the saved list.
#include <gtest/gtest.h>

#include "styles/style_params.h"

namespace styles_style_params_test {

namespace {

// One field of each kind the parameter operators handle: double, bool, Vector4f, string, uint32_t
// and char.
struct TestParams {
  double InnerRadius;
  bool Flag;
  Vector4f Color;
  std::string Texture;
  uint32_t Seed;
  char Letter;

  // Calls op once per parameter with its name, a pointer to the field and the default. The same
  // calls drive the defaulter, the loader and the saver, so their order is also the order of the
  // saved list.
  template <typename OP>
  void distribute(OP& op) {
    op("InnerRadius", &InnerRadius, 0.1, "");
    op("Flag", &Flag, false, "");
    op("Color", &Color, Vector4f(0.5f, 0.5f, 0.5f, 0.0f), "");
    op("Texture", &Texture, "rock", "");
    op("Seed", &Seed, 1234567, "");
    op("Letter", &Letter, 's', "");
  }
};

// The defaulter writes each parameter's default value into its field.
TestParams defaults() {
  TestParams p;
  ParamDefaulter d;
  p.distribute(d);
  return p;
}

// An empty list leaves every default in place without setting changed. The saver still writes all
// six parameters, in distribute order.
TEST(StyleParams, EmptyListKeepsDefaultsAndSavesEveryParameter) {
  TestParams p = defaults();
  const ParamList empty;
  ParamLoader loader(empty);
  p.distribute(loader);
  EXPECT_FALSE(loader.changed);
  ParamList out;
  ParamSaver saver(out);
  p.distribute(saver);
  const ParamList expected = {{"InnerRadius", "0.1"}, {"Flag", "0"},      {"Color", "( 0.5, 0.5, 0.5, 0 )"},
                              {"Texture", "rock"},    {"Seed", "1234567"}, {"Letter", "s"}};
  EXPECT_EQ(out, expected);
}

// One parameter's text, what it loads as, and its saved form.
TEST(StyleParams, TextFormsReadAndWrite) {
  struct Case {
    const char* name;
    const char* text;
    const char* saved;
  };
  // Parsing skips leading spaces and stops at the first character it cannot use, so "3x" reads as
  // 3. Unreadable text falls back to the default. Doubles save with six significant digits, so
  // 0.123456789 becomes 0.123457. Only "1" sets Flag, colours need all four numbers inside
  // parentheses, strings keep their first word, and a negative Seed is rejected.
  const Case cases[] = {
      {"InnerRadius", "0.25", "0.25"},
      {"InnerRadius", "  0.25  ", "0.25"},
      {"InnerRadius", "abc", "0.1"},
      {"InnerRadius", "3x", "3"},
      {"InnerRadius", "1e-05", "1e-05"},
      {"InnerRadius", "1500000", "1.5e+06"},
      {"InnerRadius", "0.123456789", "0.123457"},
      {"Flag", "1", "1"},
      {"Flag", "true", "0"},
      {"Flag", "2", "0"},
      {"Color", "(1,1,1,1)", "( 1, 1, 1, 1 )"},
      {"Color", " ( 0.25 , 1, 0,1 ) trailing", "( 0.25, 1, 0, 1 )"},
      {"Color", "(1,1,1)", "( 0.5, 0.5, 0.5, 0 )"},
      {"Color", "1,1,1,1", "( 0.5, 0.5, 0.5, 0 )"},
      {"Color", "(1,2,x,4)", "( 0.5, 0.5, 0.5, 0 )"},
      {"Texture", "moss stone", "moss"},
      {"Texture", "", "rock"},
      {"Texture", "   ", "rock"},
      {"Seed", "42", "42"},
      {"Seed", "-1", "1234567"},
      {"Letter", "  d", "d"},
      {"Letter", "", "s"},
  };
  // Each case starts from fresh defaults, so a rejected text shows up as the default value in the
  // saved list.
  for (const Case& c : cases) {
    TestParams p = defaults();
    const ParamList in = {{c.name, c.text}};
    ParamLoader loader(in);
    p.distribute(loader);
    ParamList out;
    ParamSaver saver(out);
    p.distribute(saver);
    std::string saved;
    for (const auto& pair : out)
      if (pair.first == c.name) saved = pair.second;
    EXPECT_EQ(saved, c.saved) << c.name << " = '" << c.text << "'";
  }
}

// changed compares values, not text: "0.100" equals the default 0.1. When a name appears twice,
// the first pair wins. A name that disappears from the list goes back to its default, which counts
// as a change.
TEST(StyleParams, ChangeFlagFollowsTheValueNotTheText) {
  TestParams p = defaults();
  {
    const ParamList in = {{"InnerRadius", "0.100"}};
    ParamLoader loader(in);
    p.distribute(loader);
    EXPECT_FALSE(loader.changed);
  }
  {
    const ParamList in = {{"InnerRadius", "0.5"}, {"InnerRadius", "0.7"}};
    ParamLoader loader(in);
    p.distribute(loader);
    EXPECT_TRUE(loader.changed);
    EXPECT_EQ(p.InnerRadius, 0.5);  // the first pair of a name
  }
  {
    // Missing again: back to the default, which is a change.
    const ParamList empty;
    ParamLoader loader(empty);
    p.distribute(loader);
    EXPECT_TRUE(loader.changed);
    EXPECT_EQ(p.InnerRadius, 0.1);
  }
}

// Pass 1: 0.123456789 differs from 0.1, a change, and saves as 0.123457. Pass 2: that value
// differs from the longer one, a second change. Pass 3 reads back what it wrote, so the total is
// 2.
TEST(StyleParams, LongDoubleSettlesAfterOneRoundTrip) {
  TestParams p = defaults();
  ParamList list = {{"InnerRadius", "0.123456789"}};
  int changes = 0;
  for (int i = 0; i < 3; ++i) {
    ParamLoader loader(list);
    p.distribute(loader);
    changes += loader.changed;
    ParamList out;
    ParamSaver saver(out);
    p.distribute(saver);
    list = out;
  }
  EXPECT_EQ(changes, 2);
}

// Each channel is clamped to [0, 1] and scaled to 0..255: 1.2 gives 255 and -0.3 gives 0. The
// half-way products 127.5 and 229.5 become 128 and 230, and 0.001 gives 0.
TEST(StyleParams, ColourPacking) {
  EXPECT_EQ(pack_color(Vector4f(1.2f, -0.3f, 0.5f, 1.0f)), Vector4ub(255, 0, 128, 255));
  EXPECT_EQ(pack_color(Vector4f(0.9f, 0.1f, 0.0f, 0.001f)), Vector4ub(230, 26, 0, 0));
}

// The saver aborts when the output list already holds the name it is about to write.
TEST(StyleParamsDeathTest, DuplicateNameStopsTheSave) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ParamList out = {{"Seed", "1"}};
  ParamSaver saver(out);
  uint32_t v = 2;
  EXPECT_DEATH(saver("Seed", &v, 0, ""), "Duplicate parameter name");
}

}  // namespace

}  // namespace styles_style_params_test

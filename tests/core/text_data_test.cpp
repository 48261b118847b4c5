/*
 * Checks the text form of records. ExtractData walks a record through its distribute method and
 * writes one name and value pair for each field, and InputData reads such a list back, in the same
 * order, into a record. Names join fields with dots. They mark the first field of each vector
 * element with [+], later fields of that element with [.], and an empty vector with [~] and a dead
 * placeholder value. Reading logs each failure to standard error, sets failed, and goes on with
 * the next pair.
 */
#include "core/text_data.h"

#include <gtest/gtest.h>

#include "core/stderr_capture.h"
#include "core/vector.h"
#include "core/world_state.h"

namespace core_text_data_test {

namespace {

struct Simple {
  double x = 0;
  std::string s;
  template <typename OP>
  void distribute(OP& op) {
    op("x", &x);
    op("s", &s);
  }
};

struct Points {
  std::vector<Vector2d> pts;
  std::vector<std::string> names;
  template <typename OP>
  void distribute(OP& op) {
    op("pts", &pts);
    op("names", &names);
  }
};

struct Element {
  std::vector<Vector2d> inner;
  double x = 0;
  uint8_t k = 0;
  template <typename OP>
  void distribute(OP& op) {
    op("inner", &inner);
    op("x", &x);
    op("k", &k);
  }
};

struct Nested {
  std::vector<Element> v;
  WorldState state;
  bool on = false;
  float f = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  template <typename OP>
  void distribute(OP& op) {
    op("v", &v);
    op("state", &state);
    op("on", &on);
    op("f", &f);
    op("u16", &u16);
    op("u32", &u32);
  }
};

// Builds a fresh list, so each call starts empty; the given name becomes the first part of every
// written name.
template <typename T>
ParamList extract(const std::string& name, const T& record) {
  ParamList out;
  ExtractData e(out);
  e(name, &record);
  return out;
}

}  // namespace

TEST(ExtractData, NamesAndValues) {
  Simple r{2.5, "hi"};
  EXPECT_EQ(extract("r", r), (ParamList{{"r.x", "2.5"}, {"r.s", "hi"}}));

  Points p;
  p.pts = {Vector2d(1, 2), Vector2d(3, 4)};
  p.names = {"a", "b"};
  // A Vector2d writes its two components as c0 and c1, so each point gives two pairs, with [+] on
  // the first and [.] on the second.
  EXPECT_EQ(extract("r", p), (ParamList{{"r.pts[+].c0", "1"},
                                        {"r.pts[.].c1", "2"},
                                        {"r.pts[+].c0", "3"},
                                        {"r.pts[.].c1", "4"},
                                        {"r.names[+]", "a"},
                                        {"r.names[+]", "b"}}));

  Points empty;
  EXPECT_EQ(extract("r", empty), (ParamList{{"r.pts[~].c0", "-dead double-"},
                                            {"r.pts[~].c1", "-dead double-"},
                                            {"r.names[~]", "-dead string-"}}));
}

TEST(ExtractData, NumberTextIsSixSignificantDigits) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{1234567, "1.23457e+06"}, {0.1, "0.1"}, {0.0001, "0.0001"},
               {1e-7, "1e-07"},          {2, "2"},     {-0.5, "-0.5"},
               {0.123456789, "0.123457"}};
  for (const auto& c : cases) {
    Simple r{c.v, ""};
    EXPECT_EQ(extract("r", r)[0].second, c.text) << c.v;
  }
}

TEST(ExtractData, PlaceholderOfAnInnerVectorCarriesPlusOnlyOnce) {
  Nested n;
  n.v = {Element{{}, 1.5, 7}};
  n.state = WorldState(2, true);
  n.on = true;
  n.f = 0.25f;
  n.u16 = 65535;
  n.u32 = 4000000000u;
  // The one element has an empty inner vector, so its first pair carries both [+] for the outer
  // element and [~] for the inner placeholder, and the next drops to [.]. The state's 5 is 2 * 2 +
  // 1, the direction doubled plus one for mirrored, as the values tests show.
  EXPECT_EQ(extract("n", n), (ParamList{{"n.v[+].inner[~].c0", "-dead double-"},
                                        {"n.v[.].inner[~].c1", "-dead double-"},
                                        {"n.v[.].x", "1.5"},
                                        {"n.v[.].k", "7"},
                                        {"n.state.value", "5"},
                                        {"n.on", "1"},
                                        {"n.f", "0.25"},
                                        {"n.u16", "65535"},
                                        {"n.u32", "4000000000"}}));
  // An empty vector of records writes every field of one dead element.
  Nested none;
  const ParamList dead = extract("n", none);
  EXPECT_EQ(dead[0], (ParamList::value_type{"n.v[~].inner[~].c0", "-dead double-"}));
  EXPECT_EQ(dead[2], (ParamList::value_type{"n.v[~].x", "-dead double-"}));
  // Pairs 0 and 1 are the inner placeholder's c0 and c1, so x lands at 2; each dead value names
  // its field's type.
  EXPECT_EQ(dead[3], (ParamList::value_type{"n.v[~].k", "-dead uint8_t-"}));
}

TEST(InputData, ReadsBackWhatWasExtracted) {
  Nested n;
  n.v = {Element{{Vector2d(1, 2)}, 1.5, 7}, Element{{}, -3, 255}};
  n.state = WorldState(7, false);
  n.on = true;
  n.f = 0.25f;
  n.u16 = 65535;
  n.u32 = 4000000000u;
  const ParamList params = extract("n", n);
  Nested back;
  // Three elements are set up where two are read, so the result shows the vector resized to the
  // elements in the list, not filled over.
  back.v = {Element{}, Element{}, Element{}};
  InputData in(params);
  in("n", &back);
  EXPECT_FALSE(in.failed);
  EXPECT_EQ(in.prefix, "");
  ASSERT_EQ(back.v.size(), 2u);
  EXPECT_EQ(back.v[0].inner, std::vector<Vector2d>{Vector2d(1, 2)});
  EXPECT_EQ(back.v[1].inner.size(), 0u);
  EXPECT_EQ(back.v[1].x, -3);
  EXPECT_EQ(back.v[1].k, 255);
  EXPECT_EQ(back.state, n.state);
  EXPECT_TRUE(back.on);
  EXPECT_EQ(back.f, 0.25f);
  EXPECT_EQ(back.u16, 65535);
  EXPECT_EQ(back.u32, 4000000000u);

  // Values come back rounded to six digits.
  Simple s{0.123456789, "x"};
  Simple s2;
  InputData in2(extract("r", s));
  in2("r", &s2);
  // 0.123456789 was written as 0.123457, so that is the value read back.
  EXPECT_EQ(s2.x, 0.123457);

  // Narrow fields keep the low bits of a 32-bit number.
  uint8_t k = 0;
  InputData in3(ParamList{{"k", "258"}});
  in3("k", &k);
  // 258 is 256 + 2, so keeping the low eight bits gives 2.
  EXPECT_EQ(k, 2);
}

TEST(InputData, FailuresAreLoggedAndReadingGoesOn) {
  const struct {
    ParamList params;
    double x;
    std::string s;
    std::string log;
  } cases[] = {
      {{{"r.x", "abc"}, {"r.s", "next"}}, 9, "next", "Can't read string.\n"},
      {{{"r.x", "1.5"}}, 1.5, "old", "Out of data.\n"},
      {{{"r.y", "1.5"}, {"r.s", "next"}}, 9, "next", "Wrong prefix.\n  Want: r.x\n   Got: r.y\n"},
      {{{"r.x", "  4 trailing"}, {"r.s", ""}}, 4, "", ""},
  };
  // A value that won't parse leaves x at 9 and reading goes on to s. A list that runs out leaves s
  // at old. A wrong name is consumed and logged with both names. Leading spaces and text after a
  // number are accepted without a log.
  for (const auto& c : cases) {
    Simple r{9, "old"};
    StderrCapture capture;
    InputData in(c.params);
    in("r", &r);
    EXPECT_EQ(capture.text(), c.log);
    EXPECT_EQ(in.failed, !c.log.empty());
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.s, c.s);
  }

  bool b = false;
  StderrCapture capture;
  // A bool written as 2 is refused with the same message as unparsable text, unlike the narrow
  // integers, which wrap.
  InputData in(ParamList{{"b", "2"}});
  in("b", &b);
  EXPECT_TRUE(in.failed);
  EXPECT_EQ(capture.text(), "Can't read string.\n");
}

TEST(InputData, EmptyVectorPlaceholdersAreSkipped) {
  Points p;
  p.pts = {Vector2d(5, 5)};
  InputData in(ParamList{{"r.pts[~].c0", "-dead double-"},
                         {"r.pts[~].c1", "-dead double-"},
                         {"r.names[+]", "a"},
                         {"r.names[+]", "b"}});
  // The [~] pairs read as an empty vector, clearing the point already there, and reading moves on
  // to names without failing.
  in("r", &p);
  EXPECT_FALSE(in.failed);
  EXPECT_TRUE(p.pts.empty());
  EXPECT_EQ(p.names, (std::vector<std::string>{"a", "b"}));
}

TEST(PlusToDot, RewritesEveryPlus) {
  std::string prefix = "a[+].b[+].c[~].";
  plus_to_dot(prefix);
  EXPECT_EQ(prefix, "a[.].b[.].c[~].");
}

}  // namespace core_text_data_test

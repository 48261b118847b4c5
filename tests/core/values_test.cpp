/*
 * Pins small value types: vector normalizing, text form and hashing, boxes, transforms, the packed
 * world state, and the rule for drawing integers, which a scripted generator feeds with fixed
 * draws.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <unordered_map>

#include "core/box.h"
#include "core/matrix.h"
#include "core/random.h"
#include "core/vector.h"
#include "core/world_state.h"

namespace core_values_test {

TEST(Vector, NormalizedMultipliesByReciprocal) {
  EXPECT_EQ(normalized(Vector2d(0, 0)), Vector2d(1, 0));
  Vector2d n = normalized(Vector2d(3, 4));
  // Normalizing multiplies by 1/5 = 0.2 rather than dividing, and 3 * 0.2 differs from 0.6 in the
  // last bit of a double.
  EXPECT_EQ(n.x, 3 * 0.2);
  EXPECT_EQ(n.y, 4 * 0.2);
  EXPECT_NE(n.x, 0.6);
}

TEST(Vector, TextRoundTrip) {
  std::ostringstream out;
  out << Vector3f(0.5f, 1.f, -2.f) << Vector2d(1, 2.5);
  EXPECT_EQ(out.str(), "( 0.5, 1, -2 )( 1, 2.5 )");
  for (const char* text : {"(1,2.5)", "( 1, 2.5 )"}) {
    std::istringstream in(text);
    Vector2d v;
    EXPECT_TRUE(in >> v) << text;
    EXPECT_EQ(v, Vector2d(1, 2.5));
  }
  std::istringstream bad("(1;2)");
  Vector2d v(9, 9);
  EXPECT_FALSE(bad >> v);
  // Reading stops at the ';', after x has already been stored.
  EXPECT_EQ(v, Vector2d(1, 9));
}

TEST(Vector, HashUsesEveryStorageByte) {
  HashVector<unsigned int, 2> h;
  // Bytes 01 00 00 00 00 00 00 00: one step per byte from h = 0.
  uint64_t expect = 0;
  const unsigned char bytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  for (unsigned char b : bytes) {
    // One step multiplies by 257, then XORs the value shifted right by 8 and left by 8 with the
    // byte; the first byte, 1, takes h from 0 to 1.
    uint64_t t = expect * 257;
    expect = (t >> 8) ^ (t << 8) ^ b;
  }
  EXPECT_EQ(h(Vector2ui(1, 0)), expect);
  EXPECT_NE(h(Vector2ui(1, 0)), h(Vector2ui(0, 1)));
  std::unordered_map<Vector2ui, unsigned, HashVector<unsigned int, 2>> m;
  m[Vector2ui(3, 4)] = 7;
  EXPECT_EQ(m.at(Vector2ui(3, 4)), 7u);
}

TEST(Box, StartsEmpty) {
  Box2d b;
  EXPECT_TRUE(b.empty());
  b.add(Vector2d(1, 2));
  b.add(Vector2d(-1, 5));
  EXPECT_EQ(b.min, Vector2d(-1, 2));
  EXPECT_EQ(b.max, Vector2d(1, 5));
}

TEST(Transform, AppliesRowsThenTranslation) {
  Transform2d t;
  t[0][0] = 2; t[0][1] = 0; t[0][2] = 5;
  t[1][0] = 0; t[1][1] = 3; t[1][2] = -1;
  // Rows [2 0 5] and [0 3 -1] take the point (1, 1) to (2 + 5, 3 - 1).
  EXPECT_EQ(t * Vector2d(1, 1), Vector2d(7, 2));
  EXPECT_EQ(t * Vector3d(1, 1, 0), Vector2d(2, 3));  // a direction ignores translation
}

TEST(WorldState, ValueAndParts) {
  // value is twice the direction, plus one when mirrored: 7 gives 15, and 3 unmirrored gives 6.
  EXPECT_EQ(WorldState(7, true).value, 15);
  WorldState s(3, false);
  EXPECT_EQ(s.value, 6);
  EXPECT_EQ(s.gravity_dir(), 3u);
  EXPECT_FALSE(s.mirrored());
  EXPECT_DEATH(WorldState(8, false), "value < Values");
  // 32768 * 2 wraps to 0 in 16 bits: the direction check catches it first.
  EXPECT_DEATH(WorldState(32768, false), "gravity_dir\\(\\) == _gravity_dir");
  EXPECT_EQ(DirectionVectors[0], Vector2d(0, -1));
  EXPECT_EQ(DirectionVectors[5], Vector2d(0.7071067811865476, 0.7071067811865476));
}

// A generator that replays a fixed list of draws, to pin the bucket rule.
struct ScriptedRng {
  using result_type = uint32_t;
  static constexpr uint32_t min() { return 0; }
  static constexpr uint32_t max() { return 4294967295u; }
  std::vector<uint32_t> draws;
  size_t next = 0;
  // at throws when the draws run out, so a case that needs more draws than it lists fails; next
  // counts the draws used.
  uint32_t operator()() { return draws.at(next++); }
};

TEST(RandInt, BucketAndReject) {
  struct Case {
    unsigned lo, hi;
    std::vector<uint32_t> draws;
    unsigned expect;
    size_t used;
  } cases[] = {
      {5, 5, {}, 5, 0},
      {0, 4294967295u, {123456789}, 123456789, 1},
      {0, 1, {4294967295u}, 1, 1},
      {0, 1, {2147483647u}, 0, 1},
      {0, 2, {4294967295u, 1431655764u}, 0, 2},  // top draw discarded
      {0, 2, {4294967294u}, 2, 1},
      {10, 19, {4294967290u, 429496729u}, 11, 2},
      {10, 19, {4294967289u}, 19, 1},
  };
  for (const Case& c : cases) {
    ScriptedRng rng{c.draws};
    // A range of n values divides each draw by floor(2^32 / n) and redraws results past the last
    // value. For 10..19, n is 10 and the bucket is 429496729: 4294967290 gives 10 and is redrawn,
    // 429496729 gives 1 (value 11), and 4294967289 gives 9 (value 19).
    EXPECT_EQ(randInt(rng, c.lo, c.hi), c.expect) << c.lo << ".." << c.hi;
    EXPECT_EQ(rng.next, c.used);
  }
}

TEST(RandInt, MersenneTwisterSequenceIsFixed) {
  MT19937 rng(5489u);
  // The 10000th draw of the standard generator with the default seed.
  for (int i = 0; i < 9999; ++i) rng();
  EXPECT_EQ(rng(), 4123659995u);
}

}  // namespace core_values_test

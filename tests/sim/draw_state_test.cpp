/*
 * Checks the byte form of a DrawState as WriteData writes it: the fixed 92-byte layout of a
 * default state, how the size grows with each vector, a round trip through ReadData checked by
 * CompareData, which field CompareData names at the first bitwise difference, and which field
 * ReadData names when the bytes run out. write and sample are shared by all the tests, and sample
 * fills every variable-length part.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "sim/draw_state.h"

namespace sim_draw_state_test {

namespace {

// Writes under the top name "state", so every field path in read errors and mismatch texts begins
// with state.
std::string write(const DrawState& s) {
  std::ostringstream out;
  WriteData w(out);
  w("state", &s);
  return out.str();
}

// Two equal bodies, one gem, and a free burst slot next to an active one with 60 rays, so every
// vector is non-empty; several scalars are also set away from their defaults.
DrawState sample() {
  DrawState s;
  BodyState b;
  b.pos = Vector3f(1.f, 2.f, 0.5f);
  b.vel = Vector3f(-1.f, 0.f, 3.f);
  s.dynamics = {b, b};
  GemState g;
  g.body = b;
  s.gems = {g};
  BurstInfo free_slot, active;
  active.activated_tick = 7;
  active.at = Vector2f(3.f, 4.f);
  active.rays.assign(60, Vector2f(0.f, 0.f));
  active.rays[5] = Vector2f(1.25f, 1.f);
  s.bursts = {free_slot, active};
  // The impulse map is not part of the written form; the round-trip test relies on it coming back
  // empty.
  s.impulses[nullptr].normal_impulse = 3.f;
  s.front_wheel.charge = 20;
  s.back_wheel.out = false;
  s.up_down_thrust = 0.3f;
  s.current_tick = 1234;
  s.exit_portal = 2;
  s.status = STATUS_WON;
  return s;
}

}  // namespace

TEST(DrawState, DefaultStateIs92Bytes) {
  const std::string bytes = write(DrawState());
  ASSERT_EQ(bytes.size(), 92u);
  std::string expect(24, '\0');  // three zero counts
  // 24 for the three counts, 27 for each wheel, 12 for thrusts and tick, 2 more: 24 + 54 + 12 + 2
  // = 92.
  std::string wheel = std::string(24, '\0') + std::string("\0\0\1", 3);
  expect += wheel + wheel;
  expect += std::string(12, '\0');  // thrusts, tick
  expect += std::string("\0\xff", 2);
  EXPECT_EQ(bytes, expect);
}

TEST(DrawState, SizesFollowContents) {
  // 92 + 2 dynamics x 24 + 1 gem x 40 + 2 bursts x 21 + 60 rays x 8.
  EXPECT_EQ(write(sample()).size(), 92u + 48 + 40 + 42 + 480);
}

TEST(DrawState, RoundTripComparesEqualWithoutImpulses) {
  const DrawState s = sample();
  std::istringstream in(write(s));
  ReadData r(in);
  DrawState back;
  r("state", &back);
  EXPECT_TRUE(r.errors.empty()) << r.errors;
  EXPECT_TRUE(back.impulses.empty());
  std::istringstream ref(write(s));
  CompareData c(ref);
  c("state", &back);
  EXPECT_EQ(c.error, "");
}

TEST(DrawState, CompareFindsFirstBitDifference) {
  struct Case {
    const char* name;
    void (*change)(DrawState&);
    const char* expect;
  } cases[] = {
      {"last bit", [](DrawState& s) {
         uint32_t bits;
         // Adding one to the raw bits flips only the lowest mantissa bit of 3.0f, so the
         // comparison must be exact to the bit.
         std::memcpy(&bits, &s.dynamics[1].vel.c[2], 4);
         ++bits;
         std::memcpy(&s.dynamics[1].vel.c[2], &bits, 4);
       }, "data mis-match at .state.dynamics[1].vel.c2"},
      {"negative zero", [](DrawState& s) { s.fore_aft_thrust = -0.0f; },
       "data mis-match at .state.fore_aft_thrust"},
      {"gem count", [](DrawState& s) {
         s.gems.push_back(GemState());
         s.current_tick = 1;  // later differences are not reported
       }, "data mis-match at .state.gems.size"},
  };
  // The negative-zero case compares equal as a float yet must be reported, so CompareData works on
  // bits, not values.
  for (const Case& c : cases) {
    DrawState changed = sample();
    c.change(changed);
    std::istringstream ref(write(sample()));
    CompareData cmp(ref);
    cmp("state", &changed);
    EXPECT_EQ(cmp.error, c.expect) << c.name;
  }
}

TEST(DrawState, TruncatedWheelNamesItsField) {
  std::string bytes = write(DrawState());
  // 24 + 27 + 24 = 75 is where back_wheel.charge begins, so one byte of the two-byte field is
  // left; the reported offset 77 is the end of that field.
  bytes.resize(8 * 3 + 27 + 24 + 1);  // cut inside back_wheel.charge
  std::istringstream in(bytes);
  ReadData r(in);
  DrawState back;
  r("state", &back);
  EXPECT_EQ(r.errors.substr(0, r.errors.find('\n')),
            "[77/state.back_wheel.charge] Failed reading uint16_t.");
}

}  // namespace sim_draw_state_test

/*
 * Checks zone naming and tier rules, the portal state transform, mirror agnosticism, claim
 * ordering and defaults, short names and texture ownership in style layers. Each test sets fields
 * directly on default-built objects and checks what one call returns. Zone::all_zones, the tier
 * lists and StyleLayer::delete_texture are static, so the tests that set them put them back to
 * empty or null at the end.
 */
#include "world/zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace world_zone_zone_test {

// A "u-" prefix makes a name both userlevel and challenge; "x-" names count as challenge only with
// a, b or c as the letter after the dash.
TEST(Zone, NameRules) {
  const struct {
    const char* name;
    bool userlevel, challenge;
  } cases[] = {
      {"u", false, false},        {"", false, false},          {"u-", true, true},
      {"u-anything", true, true}, {"x-a", false, false},       {"x-d-x", false, false},
      {"x-a-one", false, true},    {"x-b-two", false, true},    {"x-c-", false, true},
      {"x-t-tutorial", false, false}, {"x-lab", false, false}, {"c-level", false, false},
  };
  for (const auto& c : cases) {
    Zone z;
    z.name = c.name;
    EXPECT_EQ(z.is_userlevel(), c.userlevel) << c.name;
    EXPECT_EQ(z.is_challenge(), c.challenge) << c.name;
  }
}

TEST(Zone, UserlevelizeAndTiers) {
  Zone c, xa, ub, ua, uq, xt, xc, plain;
  c.name = "c-level";
  xa.name = "x-a-one";
  ub.name = "u-b-two";
  ua.name = "u-a-three";
  uq.name = "u-q";
  xt.name = "x-t-tut";
  xc.name = "x-c-hard";
  plain.name = "meadow";
  c.userlevelize();
  xa.userlevelize();
  ub.userlevelize();
  ub.userlevelize();  // twice changes nothing more
  EXPECT_EQ(c.name, "u-c-level");
  EXPECT_EQ(xa.name, "u-x-a-one");
  EXPECT_EQ(ub.name, "u-b-two");

  // fill_tiers reads the static all_zones and keeps its order; "u-q" is expected in a_zones, while
  // "meadow" and the t tier land in no list.
  Zone::all_zones = {&c, &xa, &ub, &ua, &uq, &xt, &xc, &plain};
  Zone::fill_tiers();
  EXPECT_EQ(Zone::a_zones, (std::vector<Zone*>{&xa, &ua, &uq}));
  EXPECT_EQ(Zone::b_zones, (std::vector<Zone*>{&ub}));
  EXPECT_EQ(Zone::c_zones, (std::vector<Zone*>{&c, &xc}));
  // Refilling from an empty list must clear the old tiers rather than add to them, and it leaves
  // no pointers to these local zones behind.
  Zone::all_zones.clear();
  Zone::fill_tiers();
  EXPECT_TRUE(Zone::a_zones.empty() && Zone::b_zones.empty() && Zone::c_zones.empty());
}

TEST(Zone, ThroughPortal) {
  PortalSide up0, up7;
  up7.up_dir = 7;
  EXPECT_EQ(through_portal(up0, WorldState(0, false), up0, false), WorldState(0, true));
  EXPECT_EQ(through_portal(up0, WorldState(0, false), up0, true), WorldState(4, false));
  EXPECT_EQ(through_portal(up7, WorldState(0, false), up0, true), WorldState(5, false));

  // Passing back through the same connection undoes it.
  PortalSide a, b;
  // Every pair of up directions, every state value and both flips are tried.
  for (uint32_t da = 0; da < 8; ++da)
    for (uint32_t db = 0; db < 8; ++db)
      for (uint16_t v = 0; v < WorldState::Values; ++v)
        for (bool flip : {false, true}) {
          a.up_dir = da;
          b.up_dir = db;
          const WorldState s = WorldState::from_value(v);
          const WorldState there = through_portal(a, s, b, flip);
          ASSERT_LT(there.value, WorldState::Values);
          // The closed forms: flip keeps the flag, no flip toggles it.
          const uint32_t want = flip ? (2 * db + v - 2 * da - 8) % 16 : (2 * db + 2 * da - v + 1) % 16;
          EXPECT_EQ(there.value, want);
          EXPECT_EQ(through_portal(b, there, a, flip), s);
        }
}

TEST(Zone, MirrorAgnostic) {
  Zone z;
  EXPECT_TRUE(z.mirror_agnostic());
  z.gems.resize(1);
  z.gems[0].front_type = Gem::COLLECT;
  z.gems[0].back_type = Gem::COLLIDE;
  EXPECT_FALSE(z.mirror_agnostic());
  z.gems[0].back_type = Gem::COLLECT;
  EXPECT_TRUE(z.mirror_agnostic());

  z.statics.resize(1);
  z.statics[0].type = 0;  // the kind does not matter
  z.statics[0].collide = 1;
  EXPECT_FALSE(z.mirror_agnostic());
  z.statics[0].collide = 0;
  z.dynamics.resize(1);
  z.dynamics[0].shape.resize(2);
  z.dynamics[0].shape[1].collide = 2;
  EXPECT_FALSE(z.mirror_agnostic());
}

TEST(Claim, OrderAndDefaults) {
  Claim a, b;
  EXPECT_EQ(a.ticks, 0xFFFFFFFFu);
  a.ticks = 5;
  b.ticks = 7;
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  // This claim's state value of 1 outranks every other field, even zero ticks against maximal
  // from, to and gems.
  Claim late;
  late.state = WorldState::from_value(1);
  late.ticks = 0;
  for (uint8_t f : {0, 255}) {
    Claim early;
    early.from = f;
    early.to = 255;
    early.gems = 255;
    EXPECT_TRUE(early < late);
  }
  EXPECT_FALSE(a < a);

  Zone z;
  EXPECT_EQ(z.border.min, Vector2d(-10, -10));
  EXPECT_EQ(z.border.max, Vector2d(10, 10));
  DynamicItem d;
  EXPECT_EQ(d.gravity, 8u);
  EXPECT_EQ(d.mass, 1.0);
  Constraint k;
  EXPECT_EQ(k.a, 0xFFFFFFFFu);
}

// abc takes "a" first, so abd falls back to "ab".
TEST(Zone, ShortNameDependsOnAskingOrder) {
  Zone abc, abd, ab;
  abc.name = "abc";
  abd.name = "abd";
  ab.name = "ab";
  EXPECT_EQ(abc.short_name(), "a");
  EXPECT_EQ(abd.short_name(), "ab");
  EXPECT_EQ(ab.short_name(), "ab");  // every prefix taken: the whole name
  EXPECT_EQ(abc.short_name(), "a");
}

namespace {
std::vector<uint32_t> deleted;
void record_delete(uint32_t id) { deleted.push_back(id); }
}  // namespace

// A copy drops the texture id to 0 yet still compares equal. Assignment deletes the target's old
// texture through the hook. A move keeps the id, so only 7 and 42 are ever deleted.
TEST(ZoneStyleLayer, CopiesNeverShareTheTexture) {
  StyleLayer::delete_texture = record_delete;
  deleted.clear();
  {
    StyleLayer a;
    a.texture_file = "rock";
    a.texture_id = 42;
    StyleLayer b(a);
    EXPECT_EQ(b.texture_id, 0u);
    EXPECT_TRUE(b == a);
    StyleLayer c;
    c.texture_id = 7;
    c = a;  // the old texture of c goes
    EXPECT_EQ(deleted, std::vector<uint32_t>{7});
    EXPECT_EQ(c.texture_id, 0u);
    StyleLayer moved(std::move(a));
    EXPECT_EQ(moved.texture_id, 42u);
  }
  EXPECT_EQ(deleted, (std::vector<uint32_t>{7, 42}));
  StyleLayer::delete_texture = nullptr;
}

}  // namespace world_zone_zone_test

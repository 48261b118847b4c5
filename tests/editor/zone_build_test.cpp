// Building a zone from the editor's model.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "editor/dynamic_poly.h"
#include "editor/edit.h"
#include "editor/smooth_arc_poly.h"
#include "world/level_file.h"

namespace editor_zone_build_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

namespace {

// Adds an axis-aligned square with its lower-left corner at (x, y), corners in counter-clockwise
// order from there, and returns the pointer that add_poly hands back; the edit keeps ownership, so
// the pointer is only good while the polygon stays in the edit.
E_Poly* add_square(Edit& edit, double x, double y, double side = 1.0, uint8_t collide = 0) {
  E_Poly* p = edit.add_poly(std::make_unique<E_Poly>());
  p->verts = {Vector2d(x, y), Vector2d(x + side, y), Vector2d(x + side, y + side), Vector2d(x, y + side)};
  p->collide = collide;
  return p;
}

// The source is set before the polygon goes into the edit, and the downcast of add_poly's result
// holds because the object passed in is an E_DynamicPoly.
E_DynamicPoly* add_dynamic(Edit& edit, E_Poly* source) {
  auto d = std::make_unique<E_DynamicPoly>();
  d->set_source(source);
  return static_cast<E_DynamicPoly*>(edit.add_poly(std::move(d)));
}

// Pairs the built zone with everything make_zone wrote to stderr, so a test can look for its
// warnings.
struct Built {
  std::unique_ptr<Zone> zone;
  std::string err;
};

// compute_polys runs before make_zone, and both captures start just before make_zone and end just
// after, so err holds only that call's messages; stdout is captured only to keep it out of the
// test log.
Built build(Edit& edit, bool with_style = false) {
  edit.compute_polys();
  CaptureStderr();
  CaptureStdout();
  auto zone = edit.make_zone(with_style);
  GetCapturedStdout();
  return {std::move(zone), GetCapturedStderr()};
}

TEST(ZoneBuild, EmptyModelGivesEmptyZoneWhoseBorderReadsBack) {
  Edit edit("plain-name");
  Built b = build(edit);
  EXPECT_TRUE(b.zone->statics.empty() && b.zone->dynamics.empty() && b.zone->layers.empty());
  // Nothing widens the border: it is that of a point at the origin.
  EXPECT_EQ(b.zone->border, Box2d(Vector2d(-10.0, -10.0), Vector2d(10.0, 10.0)));
  EXPECT_EQ(b.zone->name, "plain-name");
  std::stringstream file;
  // The zone is written and read back through one stream; read_level's empty result means it read
  // cleanly.
  write_level(file, *b.zone);
  Zone back;
  EXPECT_EQ(read_level(file, back), "");

  // The same empty edit built with style: having no layers of its own, it gets the default style
  // and the build says so on stderr.
  Built styled = build(edit, true);
  ASSERT_EQ(styled.zone->layers.size(), 1u);  // the portal outlines, without portals
  EXPECT_EQ(styled.zone->layers[0].mode, 2);
  EXPECT_TRUE(styled.zone->layers[0].verts.empty());
  EXPECT_NE(styled.err.find("*** Level 'plain-name' is getting default style ***"), std::string::npos);
}

TEST(ZoneBuild, StaticsDynamicsAndSources) {
  Edit edit("lvl");
  edit.music = "tune";
  E_Poly* ground = add_square(edit, 0, 0, 10, 1);
  E_Poly* box_src = add_square(edit, 20, 0, 2);
  E_DynamicPoly* box = add_dynamic(edit, box_src);
  // Worked numbers for the checks below: the source square spans 20..22 by 0..2, so its centre of
  // mass is (21, 1) and its mass its area, 4; the placed position is that centre plus rel_pos's x
  // and y, (22, 1), with rel_pos's z kept as 0.5.
  box->rel_pos = Vector3d(1.0, 0.0, 0.5);
  box->gravity = 3;
  // Outline corners 0.005 apart merge; the source square builds nothing itself.
  ground->verts.insert(ground->verts.begin() + 1, Vector2d(0.005, 0.0));
  Built b = build(edit);
  const Zone& z = *b.zone;
  EXPECT_EQ(z.music, "tune");
  ASSERT_EQ(z.statics.size(), 1u);
  EXPECT_EQ(z.statics[0].type, StaticGeom::LOOP_GEOM);
  EXPECT_EQ(z.statics[0].collide, 1);
  EXPECT_EQ(z.statics[0].corners.size(), 4u);
  ASSERT_EQ(z.dynamics.size(), 1u);
  const DynamicItem& d = z.dynamics[0];
  ASSERT_EQ(d.shape.size(), 1u);
  EXPECT_EQ(d.shape[0].type, StaticGeom::POLY_GEOM);
  EXPECT_EQ(d.gravity, 3u);
  EXPECT_EQ(d.com, Vector2d(21.0, 1.0));
  EXPECT_EQ(d.mass, 4.0);
  EXPECT_EQ(d.pos, Vector3d(22.0, 1.0, 0.5));
  // The border covers the placed body, not its source.
  EXPECT_EQ(z.border.min.x, -10.0);
  // The source square never goes below y = 0, so a border below -10.3 can only come from the
  // placed body.
  EXPECT_LT(z.border.min.y, -10.3);  // the turned box dips below the ground
  // A corner of a side-2 square is at most sqrt(2) from its centre, so the far edge is the
  // centre's x = 22 plus that plus the margin of 10, met to within 0.3 whatever the turn.
  EXPECT_NEAR(z.border.max.x, 22.0 + std::sqrt(2.0) + 10.0, 0.3);
  EXPECT_EQ(check_zone_values(z).find("statics"), std::string::npos);
}

TEST(ZoneBuild, VerticesExactlyOneHundredthApartBothStay) {
  Edit edit("lvl");
  E_Poly* p = add_square(edit, 0, 0, 1);
  p->verts.insert(p->verts.begin() + 1, Vector2d(0.01, 0.0));
  Built b = build(edit);
  ASSERT_EQ(b.zone->statics.size(), 1u);
  // Five corners: at exactly 0.01 apart both points stay, while at 0.005 they merged, so the merge
  // distance is under 0.01.
  EXPECT_EQ(b.zone->statics[0].corners.size(), 5u);
}

// The messages show each polygon's tag is its place in add order counting from 1: two is 1, lone
// 2, flat 3, its body 4, huge 5, far 6, the square 7 and its body 8.
TEST(ZoneBuild, UnbuildableOutlinesAreSkippedWithAWarning) {
  Edit edit("lvl");
  E_Poly* two = edit.add_poly(std::make_unique<E_Poly>());
  two->verts = {Vector2d(0.0, 0.0), Vector2d(1.0, 0.0)};
  auto lone = std::make_unique<E_SmoothPoly>();  // no source: no outline, no message
  edit.add_poly(std::move(lone));
  E_Poly* flat = edit.add_poly(std::make_unique<E_Poly>());
  flat->verts = {Vector2d(0.0, 0.0), Vector2d(1.0, 0.0), Vector2d(2.0, 0.0)};
  add_dynamic(edit, flat);
  E_Poly* huge = edit.add_poly(std::make_unique<E_Poly>());
  huge->verts = {Vector2d(1e300, 0.0), Vector2d(-1e300, 0.0), Vector2d(0.0, 1e300)};
  E_Poly* far = edit.add_poly(std::make_unique<E_Poly>());
  // A usable triangle, but its x of 2e6 is beyond the -1e6 to 1e6 range the other skip messages
  // name.
  far->verts = {Vector2d(2e6, 0.0), Vector2d(2e6 + 1.0, 0.0), Vector2d(2e6, 1.0)};
  add_dynamic(edit, add_square(edit, 0.0, 3e6));
  // The build without art runs every frame while editing: it stays quiet.
  EXPECT_EQ(build(edit).err, "");
  // The styled build is the one that reports each skipped outline.
  Built b = build(edit, true);
  EXPECT_TRUE(b.zone->statics.empty());
  EXPECT_TRUE(b.zone->dynamics.empty());
  EXPECT_NE(b.err.find("Skipping the unusable outline of polygon 1."), std::string::npos) << b.err;
  EXPECT_NE(b.err.find("Dynamic polygon 4 makes no body."), std::string::npos) << b.err;
  EXPECT_NE(b.err.find("Skipping the unusable outline of polygon 5."), std::string::npos) << b.err;
  EXPECT_NE(b.err.find("Skipping the unusable outline of polygon 6."), std::string::npos) << b.err;
  EXPECT_NE(b.err.find("Skipping an unusable piece of dynamic polygon 8."), std::string::npos) << b.err;
}

TEST(ZoneBuild, ConstraintsNameBodiesByTag) {
  Edit edit("lvl");
  E_Poly* ground = add_square(edit, 0, 0, 10);
  E_DynamicPoly* a = add_dynamic(edit, add_square(edit, 20, 0));
  E_DynamicPoly* b = add_dynamic(edit, add_square(edit, 30, 0));
  // Giving b the tag of a makes constraints naming that tag bind to a, the first body added.
  b->tag = a->tag;  // two bodies of one tag: the first wins
  E_DynamicPoly* c = add_dynamic(edit, add_square(edit, 40, 0));
  // The tag that stands for the world; unknown and static tags resolve to it as well, as the
  // checks on k[1] and k[2] show.
  const uint32_t world = 0xFFFFFFFF;
  // Type names map to pin 1, rope 2, rod 3; the fourth name is not one the build knows, so it is
  // warned about and gets type 1.
  edit.constraints = {
      {a->tag, Vector2d(1.0, 2.0), c->tag, Vector2d(3.0, 4.0), "pin"},
      {ground->tag, Vector2d(), c->tag, Vector2d(), "rope"},
      {world, Vector2d(), 12345, Vector2d(), "rod"},
      {c->tag, Vector2d(), world, Vector2d(), "ropе"},
  };
  Built built = build(edit);
  const auto& k = built.zone->constraints;
  ASSERT_EQ(k.size(), 4u);
  // Three bodies although a and b share a tag: the shared tag loses no body.
  EXPECT_EQ(built.zone->dynamics.size(), 3u);
  // Body indexes follow add order: a is 0, b 1, c 2.
  EXPECT_EQ(k[0].a, 0u);
  EXPECT_EQ(k[0].b, 2u);
  EXPECT_EQ(k[0].point_b, Vector2d(3.0, 4.0));
  EXPECT_EQ(k[0].type, 1);
  EXPECT_EQ(k[1].a, world);  // a static polygon's tag is the world
  EXPECT_EQ(k[1].type, 2);
  // Tag 12345 names no polygon, so it resolves to the world.
  EXPECT_EQ(k[2].b, world);
  EXPECT_EQ(k[2].type, 3);
  EXPECT_EQ(k[3].type, 1);
  EXPECT_NE(built.err.find("Unknown constraint type 'ropе'"), std::string::npos);
}

TEST(ZoneBuild, ValuesBeyondSinglePrecisionAndSelfJointsAreSkipped) {
  Edit edit("lvl");
  E_DynamicPoly* body = add_dynamic(edit, add_square(edit, 20, 0));
  E_DynamicPoly* far = add_dynamic(edit, add_square(edit, 30, 0));
  // An x offset of 1e39 is beyond the largest float, so this body is dropped, like the gem at
  // -1e39 below.
  far->rel_pos = Vector3d(1e39, 0.0, 0.0);
  const uint32_t world = 0xFFFFFFFF;
  edit.constraints = {
      {body->tag, Vector2d(20.0, 0.0), body->tag, Vector2d(21.0, 0.0), "rod"},
      {body->tag, Vector2d(20.0, 0.0), world, Vector2d(5e38, 0.0), "rope"},
      {body->tag, Vector2d(20.0, 0.0), world, Vector2d(20.0, 5.0), "pin"},
  };
  // The far portal is dropped, which leaves "near" as portal side 0.
  edit.portals = {{Vector2d(1e300, 0.0), 4, "far"}, {Vector2d(0.0, 2.0), 4, "near"}};
  edit.gems = {{Vector3d(0.0, -1e39, 0.0), "lost", false, false}, {Vector3d(1.0, 1.0, 0.0), "kept", false, false}};
  edit.claims.insert(E_Claim{WorldState(), "near", "near", {"kept"}, 50});
  EXPECT_EQ(build(edit).err, "");  // the build of every editing frame stays quiet
  Built b = build(edit, true);
  EXPECT_EQ(b.zone->dynamics.size(), 1u);
  ASSERT_EQ(b.zone->constraints.size(), 1u);
  EXPECT_EQ(b.zone->constraints[0].type, 1);
  ASSERT_EQ(b.zone->portals.size(), 1u);
  EXPECT_EQ(b.zone->portals[0].name, "near");
  ASSERT_EQ(b.zone->gems.size(), 1u);
  ASSERT_EQ(b.zone->claims.size(), 1u);
  // 0, because dropping "far" made "near" the first portal side.
  EXPECT_EQ(b.zone->claims[0].from, 0);
  // "kept" is the only gem left, so the claim's gem bits are just 1.
  EXPECT_EQ(b.zone->claims[0].gems, 1);
  EXPECT_NE(b.err.find("Dynamic polygon " + std::to_string(far->tag) + " makes no body."), std::string::npos) << b.err;
  EXPECT_NE(b.err.find("Skipping a constraint that joins polygon " + std::to_string(body->tag) + " to itself."),
            std::string::npos) << b.err;
  EXPECT_NE(b.err.find("Skipping a constraint whose point is outside -1e6 to 1e6."), std::string::npos);
  EXPECT_NE(b.err.find("Skipping portal side 'far': its position is outside -1e6 to 1e6."),
            std::string::npos);
  EXPECT_NE(b.err.find("Skipping gem 'lost': its position is outside -1e6 to 1e6."), std::string::npos);
  EXPECT_TRUE(check_zone_values(*b.zone).empty()) << check_zone_values(*b.zone);
}

TEST(ZoneBuild, GemSidesAndBits) {
  Edit edit("lvl");
  edit.gems = {
      {Vector3d(0.0, 0.0, 0.0), "burst", false, false},
      {Vector3d(1.0, 0.0, 0.0), "ruby", true, false},
      {Vector3d(2.0, 0.0, 0.0), "charge", false, true},
      {Vector3d(3.0, 0.0, 0.0), "ruby", false, false},
      {Vector3d(4.0, 0.0, 0.0), "wall", true, true},
  };
  // Eight more names g0..g7 after the five above.
  for (int i = 0; i < 8; ++i) edit.gems.push_back({Vector3d(5.0 + i, 0.0, 0.0), "g" + std::to_string(i), false, false});
  edit.portals = {{Vector2d(0.0, 0.0), 4, "a"}};
  edit.claims.insert(E_Claim{WorldState(), "a", "a", {"ruby", "g6", "g7"}, 5});
  Built b = build(edit);
  const auto& g = b.zone->gems;
  // All 13 gems stay in the zone even past "Too many gems"; the limit only affects the claim bits.
  ASSERT_EQ(g.size(), 13u);
  EXPECT_EQ(g[0].front_type, Gem::BURST);
  EXPECT_EQ(g[0].back_type, Gem::BURST);
  EXPECT_EQ(g[1].front_type, Gem::COLLIDE);
  EXPECT_EQ(g[1].back_type, Gem::COLLECT);
  EXPECT_EQ(g[2].front_type, Gem::CHARGE);
  EXPECT_EQ(g[2].back_type, Gem::COLLIDE);
  EXPECT_EQ(g[4].front_type, Gem::COLLIDE);
  EXPECT_EQ(g[4].back_type, Gem::COLLIDE);
  // "ruby" is bit 1, g0..g6 bits 2..128; g7 is the ninth name.
  ASSERT_EQ(b.zone->claims.size(), 1u);
  EXPECT_EQ(b.zone->claims[0].gems, 1 | 128);
  EXPECT_NE(b.err.find("Too many gems."), std::string::npos);
  EXPECT_NE(b.err.find("Claim references unknown gem: g7"), std::string::npos);
  // "ruby" names two gems yet raises no unknown-gem warning.
  EXPECT_EQ(b.err.find("unknown gem: ruby"), std::string::npos);
  EXPECT_TRUE(check_zone_values(*b.zone).empty()) << check_zone_values(*b.zone);
}

TEST(ZoneBuild, ClaimsAreCheckedAndSorted) {
  Edit edit("lvl");
  // 258 portal sides named p0..p256, except the last, which reuses "p3".
  for (int i = 0; i < 258; ++i) edit.portals.push_back({Vector2d(i, 0.0), 4, i == 257 ? "p3" : "p" + std::to_string(i)});
  // Seven claims: "nowhere" and "p256" resolve to no reachable side, so five are kept; the claim
  // with zero ticks and the one with 0x80000000 ticks are warned about but kept.
  edit.claims = {
      {WorldState(1, false), "p0", "p1", {}, 50},
      {WorldState(0, true), "p2", "p1", {}, 0},
      {WorldState(0, true), "p2", "p1", {}, 7},
      {WorldState(0, false), "p9", "p0", {}, 3},
      {WorldState(0, false), "nowhere", "p0", {}, 3},
      {WorldState(0, false), "p0", "p3", {}, 0x80000000u},
      {WorldState(0, false), "p0", "p256", {}, 1},
  };
  Built b = build(edit);
  EXPECT_EQ(b.zone->portals.size(), 258u);
  EXPECT_NE(b.err.find("Too many portals."), std::string::npos);
  EXPECT_NE(b.err.find("Claim references unknown portal: nowhere"), std::string::npos);
  // p256 exists as a side, but claims can only reach sides 0..255.
  EXPECT_NE(b.err.find("Claim references unknown portal: p256"), std::string::npos);
  EXPECT_NE(b.err.find("Claim with zero ticks."), std::string::npos);
  EXPECT_NE(b.err.find("Claim with suspiciously high number of ticks."), std::string::npos);
  const auto& c = b.zone->claims;
  ASSERT_EQ(c.size(), 5u);
  EXPECT_TRUE(std::is_sorted(c.begin(), c.end()));
  // "p3" was named by side 3 first; the 258th side of that name is not reachable.
  EXPECT_EQ(c[0].to, 3);
  EXPECT_EQ(c[0].ticks, 0x80000000u);
  EXPECT_EQ(c[1].from, 9);
  EXPECT_EQ(c.back().state.value, 2);
}

TEST(ZoneBuild, ClaimOrderComparesBytesUnsigned) {
  E_Claim a{WorldState(), "a", "b", {}, 1};
  E_Claim b = a;
  // A byte above 0x7F must sort after "a"; compared as a signed char it would come first.
  b.from = "\xC3";
  EXPECT_TRUE(a < b);
  b = a;
  // A prefix sorts before the longer string.
  b.from = "ab";
  EXPECT_TRUE(a < b);
  b = a;
  // An empty gem list sorts before a non-empty one, then lists compare by name.
  b.gems = {"x"};
  EXPECT_TRUE(a < b);
  E_Claim c = b;
  c.gems = {"y"};
  EXPECT_TRUE(b < c);
  c = b;
  // Ticks take part too: 0 sorts before 1.
  c.ticks = 0;
  EXPECT_TRUE(c < b);
  EXPECT_FALSE(b < b);
}

TEST(ZoneBuild, DefaultLayersFromPortalsStaticsAndBodies) {
  Edit edit("plain");
  // Three statics with collide 0, 1 and 2; the third is only a body's source, so it builds no
  // static geometry.
  add_square(edit, 0, 0, 2, 0);
  add_square(edit, 5, 0, 2, 1);
  E_Poly* src = add_square(edit, 10, 0, 2, 2);
  add_dynamic(edit, src);
  edit.portals = {{Vector2d(0.0, 0.0), 4, "a"}};
  Built b = build(edit, true);
  const auto& l = b.zone->layers;
  // portals, statics, front statics, back dynamics
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].verts.size(), 6u);
  EXPECT_EQ(l[0].verts[0], Vector2f(1.0f, 1.5f));  // top right: up (0, 1), right (1, 0)
  EXPECT_EQ(l[0].colors[0], Vector4ub(255, 136, 136, 255));
  EXPECT_EQ(l[1].mode, 2);
  EXPECT_EQ(l[1].verts.size(), 8u);
  EXPECT_EQ(l[1].verts[0], Vector2f(0.0f, 2.0f));
  // Layer 3 holds the body: its range maps all 6 vertices to dynamic 0.
  EXPECT_EQ(l[3].mode, 0);
  EXPECT_EQ(l[3].disrupt, 2);
  EXPECT_EQ(l[3].verts.size(), 6u);  // a square's fan: two triangles
  ASSERT_EQ(l[3].ranges.size(), 1u);
  EXPECT_EQ(l[3].ranges[0].length, 6u);
  EXPECT_EQ(l[3].ranges[0].dynamic_idx, 0u);
  // Worked: the body's square spans 10..12 by 0..2 with centre of mass (11, 1), so its corner (10,
  // 0) becomes (-1, -1).
  EXPECT_EQ(l[3].verts[0], Vector2f(-1.0f, -1.0f));  // relative to the centre of mass
  EXPECT_NE(b.err.find("*** Level 'plain' is getting default style ***"), std::string::npos);
  // Each fallback layer is a warning of its own.
  for (const char* line : {"Using default portals for level.\n", "Using default statics for level.\n",
                           "Using default back dynamics for level.\n"})
    EXPECT_NE(b.err.find(line), std::string::npos) << line << b.err;
  EXPECT_TRUE(check_zone_values(*b.zone).empty()) << check_zone_values(*b.zone);
}

// Art too costly to build leaves its layer empty, and the level build names
// the outline that made it so, or how many outlines there are when their
// number made it so.
TEST(ZoneBuild, TooCostlyArtNamesTheBiggestOutline) {
  // Runs twice: once with one outline of 10000 points, once with 1601 small outlines, each enough
  // alone to make the art too costly.
  for (const bool many : {false, true}) {
    SCOPED_TRACE(many);
    Edit edit("plain");
    E_Poly* first = add_square(edit, 0, 0, 2, 0);
    std::string named;
    if (many) {
      // 1600 squares of side 0.2 on a 40 by 40 grid of pitch 0.5, at x from -30 to -10.3 and y
      // from 0 to 19.7, clear of the first square; 1601 outlines of 4 points give 6404 points.
      for (int i = 0; i < 1600; ++i) add_square(edit, (i % 40) * 0.5 - 30.0, (i / 40) * 0.5, 0.2, 0);
      // All outlines tie at 4 points, and the expected message names the first one added.
      named = "Level plain: its 1601 outlines have 6404 points in all; the biggest is polygon " +
              std::to_string(first->tag) + " of 4 points.\n";
    } else {
      E_Poly* star = edit.add_poly(std::make_unique<E_Poly>());
      // A star of 10000 points alternating between radius 20 and 10.
      for (int i = 0; i < 10000; ++i) {
        const double a = 2.0 * M_PI * i / 10000, r = i % 2 == 0 ? 20.0 : 10.0;
        star->verts.emplace_back(r * std::cos(a), r * std::sin(a));
      }
      named = "Level plain: its biggest outline is polygon " + std::to_string(star->tag) + " of 10000 points.\n";
    }
    edit.layers.resize(1);
    // One own layer of type "b", so no default style is used and this layer is the one that is too
    // costly.
    edit.layers[0].params = {{"type", "b"}};
    Built b = build(edit, true);
    ASSERT_TRUE(b.zone);
    ASSERT_EQ(b.zone->layers.size(), 1u);
    EXPECT_TRUE(b.zone->layers[0].verts.empty());
    EXPECT_NE(b.err.find("Level plain: art layer 1 ('b') would cost too much to build; it is left empty.\n"),
              std::string::npos)
        << b.err;
    EXPECT_NE(b.err.find(named), std::string::npos) << b.err;
    // 1601 squares, or the first square and the star.
    EXPECT_EQ(b.zone->statics.size(), many ? 1601u : 2u);  // the geometry itself is kept
  }
}

TEST(ZoneBuild, OwnLayersReplaceTheDefaults) {
  Edit edit("plain");
  // Two own layers that are empty still replace the defaults, and no default-style warning is
  // given.
  add_square(edit, 0, 0, 2, 0);
  edit.layers.resize(2);
  Built b = build(edit, true);
  EXPECT_EQ(b.zone->layers.size(), 2u);
  EXPECT_EQ(b.err.find("default style"), std::string::npos);
}

}  // namespace

namespace {

TEST(EditModel, RemovingPolygonsKeepsSourcesDropsJointsAndNeverReusesTags) {
  Edit edit("lvl");
  E_Poly* src = add_square(edit, 0, 0);
  E_DynamicPoly* body = add_dynamic(edit, src);
  E_Poly* other = add_square(edit, 5, 0);
  edit.constraints = {{body->tag, Vector2d(), 0xFFFFFFFF, Vector2d(), "pin"},
                      {other->tag, Vector2d(), 0xFFFFFFFF, Vector2d(), "pin"}};
  CaptureStderr();
  // src still has a user, so removal fails with a message and all three polygons stay.
  EXPECT_FALSE(edit.remove_poly(src));
  EXPECT_NE(GetCapturedStderr().find("is the source of another"), std::string::npos);
  EXPECT_EQ(edit.polys.size(), 3u);

  const uint32_t body_tag = body->tag;
  // Removing the body unlinks it from its source and drops the constraint that names it, leaving
  // the one on other.
  EXPECT_TRUE(edit.remove_poly(body));
  EXPECT_TRUE(src->users.empty());
  ASSERT_EQ(edit.constraints.size(), 1u);
  EXPECT_EQ(edit.constraints[0].tag_a, other->tag);
  const uint32_t other_tag = other->tag;
  EXPECT_TRUE(edit.remove_poly(other));
  // With its user gone, the source can now be removed.
  EXPECT_TRUE(edit.remove_poly(src));
  E_Poly* fresh = add_square(edit, 0, 0);
  // A new polygon gets a tag above every removed one, so old constraint tags can never name it.
  EXPECT_GT(fresh->tag, std::max(body_tag, other_tag));
}

}  // namespace

}  // namespace editor_zone_build_test

/*
 * Checks how team members and vehicles are assembled from a name. possible_sprites lists the
 * registered sprites one name level below a prefix, in byte order. The make_*_sprite functions
 * pick one sprite per family from the name and fit each part's boxes onto the boxes of the parts
 * already placed, producing a MultiSprite. The fixture registers blank sprites laid out like the
 * game's families, each tagged with an "is-" box so a part can be named. It also installs the
 * registry hook and a fallback lookup, and resets all three in TearDown.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "teams/team.h"
#include "teams/team_build.h"
#include "teams/team_looks.h"

namespace teams_gl_team_looks_test {

namespace {

// The shipped candidate families as plain sprites, each carrying a box
// "is-" + its own name so a part can be told by the boxes it brings.
class TeamLooksTest : public ::testing::Test {
 protected:
  // family(prefix, n) registers prefix-1 to prefix-n, each with the given boxes. The body box sits
  // at (0, 2) with up (0, 2), and the head box sits at (0, 5) with up (0, 1).
  void SetUp() override {
    auto family = [this](const std::string& prefix, int n, std::map<std::string, SpriteBox> boxes = {}) {
      for (int i = 1; i <= n; ++i) add(prefix + "-" + std::to_string(i), boxes);
    };
    const SpriteBox body(Vector2d(0, 2), Vector2d(1, 0), Vector2d(0, 2));
    const SpriteBox head(Vector2d(0, 5), Vector2d(1, 0), Vector2d(0, 1));
    // Each role gets 3 bodies carrying body and head boxes, plus 14 costumes carrying only a body
    // box.
    for (const char* role : {"team-prof", "team-kid1", "team-kid2"}) {
      family(role, 3, {{"body", body}, {"head", head}});
      family(std::string(role) + "-costume", 14, {{"body", body}});
    }
    // One face. Its default "head" box is fitted onto the body's head box, and its other boxes are
    // where eyes, nose, mouth and hair go.
    family("team-face", 1,
           {{"head", SpriteBox()},
            {"leye", SpriteBox(Vector2d(-0.5, 0.3), Vector2d(0.1, 0), Vector2d(0, 0.1))},
            {"reye", SpriteBox(Vector2d(0.5, 0.3), Vector2d(0.1, 0), Vector2d(0, 0.1))},
            {"nose", SpriteBox()},
            {"mouth", SpriteBox()},
            {"hair", SpriteBox()}});
    for (const char* f : {"leye", "reye", "nose", "mouth"}) family(std::string("team-face-") + f, 8);
    family("team-face-hair", 14);
    // Five vehicle part families of 5 each, every sprite carrying the same "car" box, so all parts
    // are scaled the same way.
    for (const char* p : {"bwheel", "fwheel", "spring", "bbody", "fbody"})
      family(std::string("team-car-") + p, 5, {{"car", SpriteBox(Vector2d(0, 0), Vector2d(2, 0), Vector2d(0, 1))}});
    // Sprites outside the registry, found only through the lookup passed to install_team_looks.
    // There is no "team-kid1-none", so that lookup returns an empty reference.
    for (const char* name : {"team-prof-none", "team-car-none", "team-car-shadow"}) {
      auto* s = new BlankSprite(Box2d(Vector2d(0, 0), Vector2d(1, 1)), Vector4f(1, 1, 1, 1));
      s->boxes[std::string("is-") + name] = SpriteBox();
      fallbacks[name] = SpriteRef(s);
    }
    // The hook returns the fixture's own map, so a test can edit the registry after SetUp and the
    // next assembly sees the change.
    TeamLookSprites::registry = [this]() -> const std::map<std::string, SpriteRef>& { return registry; };
    // Unknown names get an empty SpriteRef.
    install_team_looks([this](const std::string& name) {
      auto f = fallbacks.find(name);
      return f == fallbacks.end() ? SpriteRef() : f->second;
    });
  }
  // The hooks capture this fixture, so they are cleared before it is destroyed.
  void TearDown() override {
    TeamLookSprites::registry = nullptr;
    TeamLookSprites::fallback = nullptr;
    Team::looks = TeamLooks();
  }
  // The "is-" box tags the sprite with its own registered name, which parts() and the tests read
  // back.
  void add(const std::string& name, const std::map<std::string, SpriteBox>& boxes) {
    auto* s = new BlankSprite(Box2d(Vector2d(-1, -1), Vector2d(1, 1)), Vector4f(1, 1, 1, 1));
    for (const auto& [n, b] : boxes) s->boxes[n] = b;
    s->boxes["is-" + name] = SpriteBox();
    registry[name] = SpriteRef(s);
  }
  // The registered names of the parts of an assembly, in drawing order.
  static std::vector<std::string> parts(const SpriteRef& s) {
    std::vector<std::string> out;
    // Anything other than an assembly fails the expectation and yields an empty list.
    auto* m = dynamic_cast<MultiSprite*>(s.ref);
    EXPECT_TRUE(m);
    if (!m) return out;
    // Children are (sprite, transform) pairs in drawing order.
    for (const auto& child : m->children)
      for (const auto& [name, box] : child.first.ref->boxes)
        if (name.rfind("is-", 0) == 0) out.push_back(name.substr(3));
    return out;
  }

  std::map<std::string, SpriteRef> registry;
  std::map<std::string, SpriteRef> fallbacks;
};

// Byte order puts "-10" before "-2": the order runs 1, 10, 11, 12, 13, 14, 2, so index 1 is 10 and
// index 6 is 2. Deeper names such as "team-face-leye-1" are not part of "team-face", yet
// "team-face--x" is. Since '-' sorts before '1', both new names come first.
TEST_F(TeamLooksTest, FamiliesTakeOneLevelOfNamesInByteOrder) {
  auto names = [this](const std::string& prefix) {
    std::vector<std::string> out;
    for (const SpriteRef& s : possible_sprites(prefix))
      for (const auto& [name, box] : s.ref->boxes)
        if (name.rfind("is-", 0) == 0) out.push_back(name.substr(3));
    return out;
  };
  EXPECT_EQ(names("team-prof"), (std::vector<std::string>{"team-prof-1", "team-prof-2", "team-prof-3"}));
  EXPECT_EQ(names("team-face"), (std::vector<std::string>{"team-face-1"}));
  const std::vector<std::string> hair = names("team-face-hair");
  ASSERT_EQ(hair.size(), 14u);
  EXPECT_EQ(hair[1], "team-face-hair-10");
  EXPECT_EQ(hair[6], "team-face-hair-2");
  // The character right after the family's "-" is not examined.
  add("team-face--x", {});
  add("team-face-", {});
  EXPECT_EQ(names("team-face"), (std::vector<std::string>{"team-face-", "team-face--x", "team-face-1"}));
}

// Parts come in a fixed order: body, costume, face, left eye, right eye, nose, mouth, hair.
TEST_F(TeamLooksTest, WorkedExampleAbc) {
  EXPECT_EQ(parts(make_prof_sprite("abc")),
            (std::vector<std::string>{"team-prof-2", "team-prof-costume-9", "team-face-1", "team-face-leye-7",
                                      "team-face-reye-7", "team-face-nose-8", "team-face-mouth-7",
                                      "team-face-hair-12"}));
  // 169 is not below 85: every part of the vehicle is number 4.
  EXPECT_EQ(parts(make_car_sprite("abc")),
            (std::vector<std::string>{"team-car-shadow", "team-car-bwheel-4", "team-car-fwheel-4",
                                      "team-car-spring-4", "team-car-bbody-4", "team-car-fbody-4"}));
}

// The face parts depend only on the name, while body and costume come from the role's own
// families. Each call builds a new assembly.
TEST_F(TeamLooksTest, SameNameSharesTheFaceAcrossRoles) {
  const std::vector<std::string> prof = parts(make_prof_sprite("Quilla"));
  const std::vector<std::string> kid = parts(make_kid2_sprite("Quilla"));
  ASSERT_EQ(prof.size(), 8u);
  ASSERT_EQ(kid.size(), 8u);
  EXPECT_EQ(kid[0].rfind("team-kid2-", 0), 0u);
  EXPECT_EQ(kid[1].rfind("team-kid2-costume-", 0), 0u);
  EXPECT_EQ(std::vector<std::string>(prof.begin() + 2, prof.end()),
            std::vector<std::string>(kid.begin() + 2, kid.end()));
  // Two calls give equal but separate sprites.
  const SpriteRef a = make_prof_sprite("Quilla"), b = make_prof_sprite("Quilla");
  EXPECT_NE(a.ref, b.ref);
  EXPECT_EQ(parts(a), parts(b));
}

// The face's default head box lands on the body's head box at (0, 5). An eye box at (-0.5, 0.3) on
// the face therefore ends up at (-0.5, 5.3). Child 3 is the left eye, counting body, costume and
// face before it. Boxes carried into the assembly are renamed "<part>-<box>".
TEST_F(TeamLooksTest, PartsAreFittedBoxOntoBox) {
  const SpriteRef s = make_prof_sprite("abc");
  auto* m = dynamic_cast<MultiSprite*>(s.ref);
  ASSERT_TRUE(m);
  // The face's unit "head" box lands on the body's head box; the eyes land
  // on the face's eye boxes carried along.
  const SpriteBox leye = m->get_box("face-leye");
  EXPECT_NEAR(leye.pos[0], -0.5, 1e-12);
  EXPECT_NEAR(leye.pos[1], 5.3, 1e-12);
  const Transform2d& eye = m->children[3].second;
  const Vector2d c = eye * Vector2d(0.0, 0.0);
  EXPECT_NEAR(c[0], -0.5, 1e-12);
  EXPECT_NEAR(c[1], 5.3, 1e-12);
  EXPECT_NEAR(m->get_box("costume-body").up[1], 2.0, 1e-12);
  // The vehicle's parts, 4 by 2 around their "car" box, become 1.5 by 0.5.
  const SpriteRef car_ref = make_car_sprite("abc");
  auto* car = dynamic_cast<MultiSprite*>(car_ref.ref);
  ASSERT_TRUE(car);
  EXPECT_NEAR(car->get_box("bwheel-car").right[0], 0.75, 1e-12);
  EXPECT_NEAR(car->get_box("fbody-car").up[1], 0.25, 1e-12);
  EXPECT_TRUE(car->boxes.count("shadow-is-team-car-shadow"));
}

// An empty name gives the role's "-none" fallback. No kid1 fallback is set up, so that result is
// empty. Team::looks uses the same installed lookup.
TEST_F(TeamLooksTest, EmptyNamesGiveTheFallbacks) {
  EXPECT_EQ(make_prof_sprite("").ref, fallbacks["team-prof-none"].ref);
  EXPECT_EQ(make_car_sprite("").ref, fallbacks["team-car-none"].ref);
  EXPECT_EQ(make_kid1_sprite("").ref, nullptr);  // not loaded
  EXPECT_EQ(Team::looks.car("").ref, fallbacks["team-car-none"].ref);
}

// Searches up to 100000 numbered names for a digest starting with 84 and one starting with 85.
TEST_F(TeamLooksTest, MixedAndMatchedVehicles) {
  // Find names whose digests start with 84 and 85 (brute force over a counter).
  std::string mixed, matched;
  for (int i = 0; (mixed.empty() || matched.empty()) && i < 100000; ++i) {
    const std::string name = "car" + std::to_string(i);
    uint8_t d[20];
    sha1_of(name, d);
    // A mixed name is only accepted when its second and third digest bytes differ modulo 5, which
    // is what makes the two wheels' numbers differ.
    if (d[0] == 84 && mixed.empty() && d[1] % 5 != d[2] % 5) mixed = name;
    if (d[0] == 85 && matched.empty()) matched = name;
  }
  ASSERT_FALSE(mixed.empty());
  ASSERT_FALSE(matched.empty());
  const std::vector<std::string> m = parts(make_car_sprite(mixed));
  ASSERT_EQ(m.size(), 6u);
  // The last character of each part name is its number, 1 to 5.
  EXPECT_NE(m[1].back(), m[2].back());
  const std::vector<std::string> t = parts(make_car_sprite(matched));
  ASSERT_EQ(t.size(), 6u);
  // With 85 every later part takes the back wheel's number.
  for (int i = 2; i < 6; ++i) EXPECT_EQ(t[i].back(), t[1].back());
}

// Removes every hair sprite and the face's hair box. The assembly has 7 parts, and the empty hair
// family is never looked up, which would otherwise abort as in EmptyFamilyStops.
TEST_F(TeamLooksTest, FaceWithoutHairNeverAsksForHair) {
  for (auto it = registry.begin(); it != registry.end();)
    it = it->first.rfind("team-face-hair-", 0) == 0 ? registry.erase(it) : std::next(it);
  registry["team-face-1"].ref->boxes.erase("hair");
  EXPECT_EQ(parts(make_prof_sprite("abc")).size(), 7u);  // bald, and no stop
}

// Without the shadow's fallback the vehicle is built from the other five parts instead of failing.
TEST_F(TeamLooksTest, MissingShadowLeavesFiveParts) {
  fallbacks.erase("team-car-shadow");
  EXPECT_EQ(parts(make_car_sprite("abc")).size(), 5u);
}

// A prefix with no matching sprites aborts, and the message names the prefix before listing the
// registry.
TEST(TeamLooksDeathTest, EmptyFamilyStops) {
  std::map<std::string, SpriteRef> empty;
  TeamLookSprites::registry = [&empty]() -> const std::map<std::string, SpriteRef>& { return empty; };
  EXPECT_DEATH(possible_sprites("team-prof"), "No sprites for prefix 'team-prof' among:");
  TeamLookSprites::registry = nullptr;
}

}  // namespace

}  // namespace teams_gl_team_looks_test

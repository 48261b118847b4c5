#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "teams/team.h"
#include "teams/team_object.h"
#include "util/Graphics/Graphics.h"

namespace teams_gl_team_object_test {

namespace {

// Looks, platform and lines as plain sprites with known boxes, and the
// texts and parameters the lines were typeset with.
class TeamObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Graphics::screen_x = 800;
    Graphics::screen_y = 400;
    TeamObject::platform = [this] { return platform; };
    TeamObject::typeset = [this](const std::string& text, const TypesetParams& p) {
      lines.push_back(text);
      params.push_back(p);
      return SpriteRef(new BlankSprite(Box2d(Vector2d(-1, -1), Vector2d(1, 1)), Vector4f(1, 1, 1, 1)));
    };
    Team::looks.prof = [](const std::string& name) { return member(name, 1.0); };
    Team::looks.kid1 = [](const std::string& name) { return member(name, 1.0); };
    Team::looks.kid2 = [](const std::string& name) { return member(name, 1.0); };
    Team::looks.car = [](const std::string& name) {
      auto* s = new BlankSprite(Box2d(Vector2d(0, 0), Vector2d(1, 1)), Vector4f(1, 1, 1, 1));
      s->boxes["car"] = SpriteBox(Vector2d(0, 0), Vector2d(1, 0), Vector2d(0, 0.5));
      s->boxes["tag-" + name] = SpriteBox();
      return SpriteRef(s);
    };
    auto* p = new BlankSprite(Box2d(Vector2d(-10, -10), Vector2d(10, 10)), Vector4f(1, 1, 1, 1));
    p->boxes["prof"] = SpriteBox(Vector2d(-4, 1), Vector2d(2, 0), Vector2d(0, 2));  // twice a body
    p->boxes["info-names"] = SpriteBox(Vector2d(0, -5), Vector2d(6, 0), Vector2d(0, 0.5));
    p->boxes["info-other"] = SpriteBox(Vector2d(0, -7), Vector2d(6, 0), Vector2d(0, 0.5));
    platform = SpriteRef(p);
  }
  void TearDown() override {
    TeamObject::platform = nullptr;
    TeamObject::typeset = typeset_sprite;
    Team::looks = TeamLooks();
  }
  // A member whose "body" box is 2 wide and 4 high, bottom centre at (0, 0).
  static SpriteRef member(const std::string& name, double) {
    auto* s = new BlankSprite(Box2d(Vector2d(-1, 0), Vector2d(1, 4)), Vector4f(1, 1, 1, 1));
    s->boxes["body"] = SpriteBox(Vector2d(0, 2), Vector2d(1, 0), Vector2d(0, 2));
    s->boxes["name-" + name] = SpriteBox();
    return SpriteRef(s);
  }
  static MultiSprite* picture(const TeamObject& o) {
    EXPECT_EQ(o.children.size(), 1u);
    auto* child = dynamic_cast<SpriteObject*>(o.children.at(0));
    EXPECT_TRUE(child);
    auto* m = dynamic_cast<MultiSprite*>(child->sprite.ref);
    EXPECT_TRUE(m);
    return m;
  }

  SpriteRef platform;
  std::vector<std::string> lines;
  std::vector<TypesetParams> params;
};

TEST_F(TeamObjectTest, NullTeamShowsEmptyLooksAndNoLines) {
  TeamObject o(nullptr);
  MultiSprite* m = picture(o);
  EXPECT_EQ(m->children.size(), 5u);  // platform, vehicle, three members
  EXPECT_TRUE(m->boxes.count("profname-"));
  EXPECT_TRUE(lines.empty());
}

TEST_F(TeamObjectTest, TeamWithoutWorldShowsNamesOnly) {
  Team t("Ada", "Bo", "Cy", "Dee");
  TeamObject o(&t);
  EXPECT_EQ(o.team, &t);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Ada"), std::string::npos);
  EXPECT_EQ(picture(o)->children.size(), 6u);
  // The line spans the layout box: height 2h, as wide, centred, baked for
  // the window's aspect.
  const TypesetParams& p = params[0];
  EXPECT_EQ(p.height, 1.0);
  EXPECT_EQ(p.box.min.x, -6.0);
  EXPECT_EQ(p.box.max, Vector2d(6.0, 0.5));
  EXPECT_TRUE(std::isinf(p.box.min.y));
  EXPECT_EQ(p.justify, uint32_t(JustifyCenter));
  EXPECT_DOUBLE_EQ(p.bake_scale, 2.0 * 2.0 / 6.0);
}

TEST_F(TeamObjectTest, MembersFitTheirPlaceByBottomCentre) {
  Team t("Ada", "Bo", "Cy", "Dee");
  TeamObject o(&t);
  // The place is twice the body: the professor's "body" lands 4 wide on the
  // place's bottom centre (-4, -1), its proportions kept.
  const SpriteBox body = picture(o)->get_box("profbody");
  EXPECT_NEAR(body.right.x, 2.0, 1e-12);
  EXPECT_NEAR(body.up.y, 4.0, 1e-12);
  EXPECT_NEAR(body.pos.x, -4.0, 1e-12);
  EXPECT_NEAR(body.pos.y - body.up.y, -1.0, 1e-12);
}

TEST_F(TeamObjectTest, SetTeamAgainLeavesOneChildAndHidesInfoOnRequest) {
  Team t("Ada", "Bo", "Cy", "Dee");
  TeamObject o(&t);
  o.hide_info = true;
  o.set_team(&t);
  o.set_team(&t);
  EXPECT_EQ(o.children.size(), 1u);
  EXPECT_EQ(lines.size(), 1u);  // only the first call typeset
}

TEST_F(TeamObjectTest, MissingPlatformUsesUnitBoxes) {
  platform = SpriteRef();
  Team t("Ada", "Bo", "Cy", "Dee");
  TeamObject o(&t);
  EXPECT_EQ(picture(o)->children.size(), 5u);  // vehicle, members, names
  EXPECT_DOUBLE_EQ(params.at(0).height, 2.0);
}

}  // namespace

}  // namespace teams_gl_team_object_test

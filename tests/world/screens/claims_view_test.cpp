// The claims view's model: what it takes from a zone or an editor level,
// the arrow keys over cells and gem halves, the camera frame, the claims
// that recorded paths prove, the editing keys, the write-back and the grid.
#include "world/screens/claims_view.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/log.h"
#include "editor/edit.h"
#include "world/screens/screens_fixture.h"
#include "world/zone/claim_fixture.h"

namespace world_screens_claims_view_test {

namespace {

class ClaimsViewTest : public ::testing::Test {
 protected:
  void SetUp() override { screens_process_setup(); }
};

Zone* zone_with(const std::string& name, size_t portals, size_t collectables) {
  auto z = std::make_unique<Zone>();
  z->name = name;
  for (size_t i = 0; i < portals; ++i)
    z->portals.push_back(make_portal("p" + std::to_string(i), 10.0 * i, 0));
  for (size_t i = 0; i < collectables; ++i)
    z->gems.push_back(make_gem("g" + std::to_string(i), Gem::COLLECT, Gem::COLLECT, 1.0 + i, 2.0));
  return lasting_zone(std::move(z));
}

TEST_F(ClaimsViewTest, TakesPortalsCollectableGemsAndMirrorAgnosticism) {
  auto z = make_cave("cv-cave");
  z->portals.push_back(make_portal("left", 9, 9));  // a repeated name keeps the first
  z->claims = {claim(0, 0, 1, 1, 50), claim(0, 0, 1, 1, 50), claim(2, 1, 0, 0, 70)};
  ClaimsView v(z.get());
  EXPECT_EQ(v.name, "cv-cave");
  EXPECT_EQ(v.portal_index.at("left"), 0u);
  EXPECT_EQ(v.portal_pos.size(), 4u);
  EXPECT_EQ(v.gem_source, (std::vector<uint32_t>{0, 1, 3}));  // the burst is not collectable
  EXPECT_EQ(v.gem_index.at("c"), 2u);
  EXPECT_EQ(v.gem_pos.size(), 3u);
  EXPECT_EQ(v.claims.size(), 2u);
  // Gem "b" is solid on its back side only.
  EXPECT_FALSE(v.mirror_agnostic);

  struct Case {
    const char* what;
    void (*change)(Zone&);
    bool agnostic;
  };
  const Case cases[] = {
      {"plain", [](Zone&) {}, true},
      {"one-sided gem",
       [](Zone& z) { z.gems.push_back(make_gem("x", Gem::COLLECT, Gem::COLLIDE)); }, false},
      {"front-only static", [](Zone& z) { z.statics.back().collide = 1; }, false},
      {"back-only body piece",
       [](Zone& z) {
         z.dynamics.emplace_back();
         z.dynamics.back().shape = {make_box(0, 0, 1, 1)};
         z.dynamics.back().shape[0].collide = 2;
       },
       false},
  };
  for (const Case& c : cases) {
    auto f = make_floor_zone("cv-floor");
    c.change(*f);
    EXPECT_EQ(ClaimsView(f.get()).mirror_agnostic, c.agnostic) << c.what;
  }
}

// Up, down, left, right with one collectable gem step between the two
// triangles of a cell and its neighbours'; the table is the expected
// (from, to, gems) after each key from the previous row's selection.
TEST_F(ClaimsViewTest, ArrowsWithOneGemWalkTheHalfCells) {
  ClaimsView v(zone_with("cv-onegem", 2, 1));
  struct Step {
    SDL_Scancode key;
    int from, to, gems;
  };
  const Step steps[] = {
      {SDL_SCANCODE_UP, 0, 0, 1},    {SDL_SCANCODE_UP, 0, 0, 1},  // top row: stays
      {SDL_SCANCODE_RIGHT, 0, 1, 0}, {SDL_SCANCODE_RIGHT, 0, 1, 1}, {SDL_SCANCODE_RIGHT, 0, 1, 1},
      {SDL_SCANCODE_DOWN, 0, 1, 0},  {SDL_SCANCODE_DOWN, 1, 1, 1},  {SDL_SCANCODE_DOWN, 1, 1, 0},
      {SDL_SCANCODE_DOWN, 1, 1, 0},  {SDL_SCANCODE_LEFT, 1, 0, 1},  {SDL_SCANCODE_LEFT, 1, 0, 0},
      {SDL_SCANCODE_LEFT, 1, 0, 0},  {SDL_SCANCODE_UP, 1, 0, 1},    {SDL_SCANCODE_UP, 0, 0, 0},
  };
  int i = 0;
  for (const Step& s : steps) {
    EXPECT_TRUE(v.handle_event(press(s.key)));
    EXPECT_EQ(std::make_tuple(int(v.from), int(v.to), int(v.gems)),
              std::make_tuple(s.from, s.to, s.gems))
        << "step " << i++;
  }
}

TEST_F(ClaimsViewTest, ArrowsStepCellsOtherwiseAndCountAsUsedWithoutPortals) {
  ClaimsView three(zone_with("cv-three", 3, 3));
  three.gems = 5;
  for (SDL_Scancode k :
       {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT})
    EXPECT_TRUE(three.handle_event(press(k)));
  EXPECT_EQ(three.from, 2);
  EXPECT_EQ(three.to, 1);
  EXPECT_EQ(three.gems, 5);
  EXPECT_FALSE(three.handle_event(press(SDL_SCANCODE_SPACE)));  // not over an editor level
  SDL_Event up = press(SDL_SCANCODE_UP);
  up.type = SDL_KEYUP;
  EXPECT_FALSE(three.handle_event(up));

  ClaimsView none(zone_with("cv-none", 0, 1));
  for (SDL_Scancode k : {SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT})
    EXPECT_TRUE(none.handle_event(press(k)));
  EXPECT_EQ(none.from, 0);
  EXPECT_EQ(none.to, 0);
  EXPECT_TRUE(none.handle_event(press(SDL_SCANCODE_UP)));
  EXPECT_EQ(none.gems, 1);  // the gem half still switches
  Vector3f camera(1.0f, 2.0f, 3.0f);
  none.update(0.1, WorldState(3, true), camera);
  EXPECT_EQ(camera, Vector3f(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(none.state, WorldState(3, true));
  EXPECT_TRUE(none.grid().quads.empty());
}

TEST_F(ClaimsViewTest, SelectedTraversalAndItsCameraFrame) {
  ClaimsView v(zone_with("cv-frame", 3, 2));  // portals at x 0, 10, 20; gems at (1, 2), (2, 2)
  v.from = 2;
  v.to = 0;
  v.gems = 2;
  std::vector<Vector2f> path;
  ASSERT_TRUE(v.get_selected_path(path));
  EXPECT_EQ(path, (std::vector<Vector2f>{Vector2f(20, 0), Vector2f(2, 2), Vector2f(0, 0)}));
  Vector3f camera;
  v.update(0, WorldState(), camera);
  EXPECT_EQ(camera, Vector3f(10.0f, 1.0f, 26.0f));  // widened by 3: 26 x 8

  v.from = 0;
  v.gems = 0;
  v.update(0, WorldState(), camera);
  EXPECT_EQ(camera, Vector3f(0.0f, 0.0f, 16.0f));  // small traversals get 16

  v.to = 7;  // past the portals
  EXPECT_FALSE(v.get_selected_path(path));
  EXPECT_TRUE(path.empty());
}

TEST_F(ClaimsViewTest, RecordedPathsProveClaimsOfTheirZoneByName) {
  Zone* cave = lasting_zone(make_cave("cv-paths"));
  Zone* copy = lasting_zone(make_cave("cv-paths"));  // a built copy of the same level
  Zone* other = lasting_zone(make_cave("cv-other"));
  PathsDB::add_path("", make_path(cave, "left", 2, {"a", "c"}, "right", 400));
  PathsDB::add_path("", make_path(copy, "up", 3, {}, "left", 500));
  PathsDB::add_path("", make_path(other, "left", 0, {}, "right", 600));
  auto foreign = make_path(cave, "left", 0, {}, "up", 700);
  foreign->gems.push_back(&other->gems[2]);  // a burst is no collectable gem of the view
  PathsDB::add_path("", foreign);

  ClaimsView v(cave);
  EXPECT_EQ(v.path_claims, (std::set<Claim>{claim(2, 0, 1, 5, 400), claim(3, 2, 0, 0, 500)}));
  EXPECT_TRUE(ClaimsView::has(v.path_claims, WorldState::from_value(2), 0, 1, 5));
  EXPECT_FALSE(ClaimsView::has(v.path_claims, WorldState::from_value(2), 0, 1, 4));

  PathsDB::add_path("", make_path(cave, "right", 0, {"b"}, "up", 800));
  EXPECT_EQ(v.path_claims.size(), 2u);
  v.reload_paths();
  EXPECT_EQ(v.path_claims.size(), 3u);
}

// An editor level of portals "in", "out" (and "in" again), gems "a", a
// burst and "b", and claims by name.
std::unique_ptr<Edit> editor_level(const std::string& name, bool one_sided_gem) {
  auto e = std::make_unique<Edit>(name);
  e->portals = {E_PortalSide{Vector2d(0, 0), 4, "in"}, E_PortalSide{Vector2d(8, 0), 4, "out"}};
  e->gems = {E_Gem{Vector3d(1, 1, 0), "a", false, false},
             E_Gem{Vector3d(2, 2, 0), "burst", false, false},
             E_Gem{Vector3d(3, 3, 0), "b", one_sided_gem, false}};
  return e;
}

E_Claim e_claim(uint16_t state, const std::string& from, const std::string& to,
                std::set<std::string> gems, uint32_t ticks) {
  return E_Claim{WorldState::from_value(state), from, to, std::move(gems), ticks};
}

TEST_F(ClaimsViewTest, EditorLevelClaimsConvertTrimAndWriteBack) {
  auto e = editor_level("cv-edit-trim", true);
  e->claims = {e_claim(0, "in", "out", {"b"}, 300), e_claim(1, "in", "gone", {}, 200),
               e_claim(0, "out", "in", {"nope"}, 100)};
  {
    ClaimsView v(e.get());
    EXPECT_FALSE(v.mirror_agnostic);
    EXPECT_EQ(v.gem_source, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(v.claims, (std::set<Claim>{claim(0, 0, 1, 2, 300)}));
    v.from = 1;
    v.to = 0;
    v.gems = 1;
    EXPECT_TRUE(v.handle_event(press(SDL_SCANCODE_SPACE)));  // adds (0, out, in, a, 3000)
  }
  std::set<E_Claim> expected = {e_claim(0, "in", "out", {"b"}, 300),
                                e_claim(0, "out", "in", {"a"}, 3000)};
  EXPECT_EQ(e->claims.size(), 2u);
  for (const E_Claim& c : expected) EXPECT_EQ(e->claims.count(c), 1u);
}

TEST_F(ClaimsViewTest, SpaceTogglesBackspaceEmptiesReturnFillsFromPaths) {
  auto e = editor_level("cv-edit-keys", false);
  ClaimsView v(e.get());
  ASSERT_TRUE(v.mirror_agnostic);
  v.from = 0;
  v.to = 1;
  v.claims.insert(claim(0, 0, 1, 0, 42));
  EXPECT_TRUE(v.handle_event(press(SDL_SCANCODE_SPACE)));  // removes whatever its ticks
  EXPECT_TRUE(v.claims.empty());
  v.handle_event(press(SDL_SCANCODE_SPACE));
  EXPECT_EQ(v.claims, (std::set<Claim>{claim(0, 0, 1, 0, 3000)}));

  // Return adds the proven claims and, the level being mirror agnostic,
  // each claim in the other mirror state; Ctrl also in every gravity.
  v.path_claims = {claim(4, 1, 0, 1, 900)};
  EXPECT_TRUE(v.handle_event(press(SDL_SCANCODE_RETURN)));
  EXPECT_EQ(v.claims, (std::set<Claim>{claim(0, 0, 1, 0, 3000), claim(1, 0, 1, 0, 3000),
                                       claim(4, 1, 0, 1, 900), claim(5, 1, 0, 1, 900)}));
  EXPECT_TRUE(v.handle_event(press(SDL_SCANCODE_BACKSPACE)));
  EXPECT_TRUE(v.claims.empty());
  v.claims.insert(claim(6, 0, 1, 0, 77));
  v.path_claims.clear();
  v.handle_event(press(SDL_SCANCODE_RETURN, KMOD_LCTRL));
  EXPECT_EQ(v.claims.size(), 16u);
  for (uint16_t s = 0; s < 16; ++s)
    EXPECT_TRUE(ClaimsView::has(v.claims, WorldState::from_value(s), 0, 1, 0));

  // Shift empties first.
  v.path_claims = {claim(2, 0, 0, 0, 10)};
  v.handle_event(press(SDL_SCANCODE_RETURN, KMOD_RSHIFT));
  EXPECT_EQ(v.claims, (std::set<Claim>{claim(2, 0, 0, 0, 10), claim(3, 0, 0, 0, 10)}));
}

TEST_F(ClaimsViewTest, CtrlReturnOnALevelThatIsNotMirrorAgnosticKeepsTheClaim) {
  auto e = editor_level("cv-edit-sided", true);
  ClaimsView v(e.get());
  v.claims.insert(claim(6, 0, 1, 0, 77));
  v.handle_event(press(SDL_SCANCODE_RETURN, KMOD_LCTRL));
  EXPECT_EQ(v.claims, (std::set<Claim>{claim(6, 0, 1, 0, 77)}));
}

TEST_F(ClaimsViewTest, WriteBackSkipsClaimsNamingPortalsTheLevelLost) {
  auto e = editor_level("cv-edit-lost", false);
  e->claims = {e_claim(0, "in", "out", {}, 300), e_claim(0, "out", "out", {"b"}, 200)};
  {
    ClaimsView v(e.get());
    EXPECT_EQ(v.claims.size(), 2u);
    e->portals.pop_back();  // the editor removed "out" meanwhile
  }
  EXPECT_TRUE(e->claims.empty());
}

TEST_F(ClaimsViewTest, GridShowsSelectionAndMarkersByGemCount) {
  // Three collectable gems: background and grid lines only.
  ClaimsView three(zone_with("cv-grid3", 2, 3));
  three.claims.insert(claim(0, 0, 0, 0, 5));
  ClaimsView::Grid g = three.grid();
  EXPECT_EQ(g.quads.size(), 4u);
  EXPECT_EQ(g.lines.size(), 12u);  // 3 vertical and 3 horizontal lines
  EXPECT_TRUE(g.loops.empty());
  EXPECT_TRUE(g.points.empty());

  // One gem: the selected lower-left half, the diagonals, a claim square and
  // the gem run's point with the dominated point of the run without it.
  Zone* one = zone_with("cv-grid1", 2, 1);
  one->statics = {make_box(0, 0, 1, 1)};
  one->statics[0].collide = 1;  // not mirror agnostic: one marker pass
  ClaimsView v(one);
  v.from = 1;
  v.to = 0;
  v.claims = {claim(0, 1, 0, 0, 5)};
  v.path_claims = {claim(0, 0, 1, 1, 9)};
  g = v.grid();
  ASSERT_EQ(g.quads.size(), 8u);
  const Vector2f sel[4] = {g.quads[4].pos, g.quads[5].pos, g.quads[6].pos, g.quads[7].pos};
  EXPECT_EQ(sel[0], Vector2f(0, 1));
  EXPECT_EQ(sel[1], Vector2f(0, 1));
  EXPECT_EQ(sel[2], Vector2f(1, 0));
  EXPECT_EQ(sel[3], Vector2f(0, 0));
  EXPECT_EQ(g.lines.size(), 12u + 4u * 2u);
  ASSERT_EQ(g.loops.size(), 1u);
  EXPECT_EQ(g.loops[0][0].pos, Vector2f(0.15f, 0.15f));  // from 1 is the bottom row
  ASSERT_EQ(g.points.size(), 2u);
  EXPECT_EQ(g.points[0].pos, Vector2f(1.75f, 1.75f));
  EXPECT_EQ(g.points[1].pos, Vector2f(1.25f, 1.25f));
  EXPECT_EQ(g.points[1].color, Vector4f(0.2f, 0.5f, 0.2f, 1.0f));

  // Mirror agnostic: a second pass in the other mirror state.
  ClaimsView agnostic(zone_with("cv-grid0", 1, 0));
  agnostic.claims = {claim(1, 0, 0, 0, 5)};
  g = agnostic.grid();
  ASSERT_EQ(g.loops.size(), 1u);
  EXPECT_EQ(g.loops[0][0].color, Vector4f(0.9f, 0.5f, 0.5f, 0.5f));
}

}  // namespace

}  // namespace world_screens_claims_view_test

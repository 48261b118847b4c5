// The art shipped in data/e_sprites, converted through the real loader: every
// sprite it covers loads without warnings and carries the boxes the game's
// code places its parts by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Scene/font.h"
#include "Scene/font_load.h"
#include "Scene/scene_fixture.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "test_data.h"

namespace sprites_gl_shipped_art_test {

namespace {

struct Expect {
  std::string name;
  std::vector<std::string> boxes;
};

std::vector<Expect> shipped() {
  std::vector<Expect> all;
  all.push_back({"intro-ormik", {}});
  const auto num = [](int n) { return std::to_string(n); };
  for (const char* role : {"prof", "kid1", "kid2"}) {
    const std::string r = std::string("team-") + role;
    for (const char* v : {"none", "1", "2", "3"}) all.push_back({r + "-" + v, {"body", "head"}});
    for (int n = 1; n <= 14; ++n) all.push_back({r + "-costume-" + num(n), {"body"}});
  }
  all.push_back({"team-face-1", {"head", "leye", "reye", "nose", "mouth", "hair"}});
  for (const char* f : {"leye", "reye", "nose", "mouth"})
    for (int n = 1; n <= 8; ++n) all.push_back({std::string("team-face-") + f + "-" + num(n), {f}});
  for (int n = 1; n <= 14; ++n) all.push_back({"team-face-hair-" + num(n), {"hair"}});
  all.push_back({"team-car-none", {"car"}});
  all.push_back({"team-car-shadow", {"car"}});
  for (int n = 1; n <= 5; ++n) {
    all.push_back({"team-car-bwheel-" + num(n), {"car", "wheel"}});
    all.push_back({"team-car-fwheel-" + num(n), {"car", "wheel"}});
    all.push_back({"team-car-spring-" + num(n), {"car", "spring"}});
    all.push_back({"team-car-bbody-" + num(n), {"car"}});
    all.push_back({"team-car-fbody-" + num(n), {"car"}});
  }
  for (const char* m : {"won", "wonbest", "wonpar", "wonbestpar", "lost", "losttime"})
    all.push_back({std::string("marker-") + m, {}});
  all.push_back({"computer-body", {"l1", "l2", "l3", "l4", "l5"}});
  all.push_back({"computer-paper", {"message"}});
  const std::vector<std::string> slots = {"box", "h1", "h10", "s1", "s10", "m1", "m10"};
  all.push_back({"computer-message-rec", slots});
  all.push_back({"computer-message-recgem", slots});
  all.push_back({"computer-message-norec", {"box"}});
  all.push_back({"computer-message-marker", {"portal"}});
  for (int n = 0; n <= 9; ++n) all.push_back({"computer-message-" + num(n), {"box"}});
  for (int n = 1; n <= 4; ++n) all.push_back({"lab-computer-l-" + num(n), {"box"}});
  all.push_back({"team-platform", {"car", "prof", "kid1", "kid2", "info-names", "info-other"}});
  for (const char* n : {"prof", "kid1", "kid2", "car"})
    all.push_back({std::string("ui-name-") + n, {"name"}});
  all.push_back({"ui-name-instr", {"box"}});
  for (const char* n : {"bubble", "top", "mid", "bot"})
    all.push_back({std::string("ui-name-go-") + n, {}});
  all.push_back(
      {"lab",
       {"prof", "kid1", "kid2", "car", "camera", "portal", "play", "recall", "challenge",
        "challenge-file-0", "challenge-file-1", "challenge-file-2", "computer", "memories"}});
  all.push_back({"lab-filefront", {"box", "label"}});
  all.push_back({"lab-userfront", {"box", "label"}});
  all.push_back({"lab-computer", {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "screen"}});
  all.push_back({"lab-computer-screen-on", {"box"}});
  all.push_back({"lab-computer-screen-off", {"box"}});
  for (const char* tag : {"intro",        "gem-charity",    "gem-greed",      "gem-tolerance",
                          "gem-wrath",    "gem-bigotry",    "gem-sloth",      "gem-diligence",
                          "gem-gluttony", "gem-temperance", "gem-faith",      "gem-rationality",
                          "gem-humility", "gem-hubris",     "gem-creativity", "shadow",
                          "lost",         "end-badgravity", "end-badmirror",  "end-none",
                          "end-some",     "end-full"})
    all.push_back({std::string("lab-memory-") + tag, {"box"}});
  for (const char* room : {"forest", "pasture", "temple", "pad"}) {
    Expect e{std::string("room-") + room, {"camera", "Prof", "Kid1", "Kid2"}};
    // The places the story's scripts send the characters to.
    for (const char* actor : {"Prof", "Kid1", "Kid2"})
      for (const char* place :
           {"far-left", "left", "near-left", "mid", "near-right", "right", "far-right"})
        e.boxes.push_back(std::string(actor) + "-" + place);
    all.push_back(e);
  }
  return all;
}

class ShippedArtTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    const std::filesystem::path src =
        std::filesystem::path(ORMIK_TEST_DATA) / ".." / ".." / "data" / "e_sprites";
    std::filesystem::create_directories("e_sprites");
    for (const auto& entry : std::filesystem::directory_iterator(src))
      if (entry.path().extension() == ".svg")
        std::filesystem::copy_file(entry.path(),
                                   std::filesystem::path("e_sprites") / entry.path().filename());
  }
};

void expect_box(const Sprite& s, const std::string& name, Vector2d pos, Vector2d right,
                Vector2d up) {
  bool found = false;
  const SpriteBox b = s.get_box(name, &found);
  ASSERT_TRUE(found) << name;
  const Vector2d got[3] = {b.pos, b.right, b.up};
  const Vector2d want[3] = {pos, right, up};
  for (int i = 0; i < 3; ++i)
    for (int d = 0; d < 2; ++d) EXPECT_NEAR(got[i].c[d], want[i].c[d], 1e-3) << name << " " << i;
}

TEST_F(ShippedArtTest, EverySpriteLoadsCleanlyWithItsBoxes) {
  for (const Expect& e : shipped()) {
    std::unique_ptr<MeshSprite> sprite;
    const Logs logs = capture([&] { sprite.reset(load_sprite(e.name)); });
    ASSERT_TRUE(sprite) << e.name << "\n" << logs.err;
    // Only the conversion notice itself is expected.
    EXPECT_EQ(logs.err.find('\n'), logs.err.size() - 1) << e.name << "\n" << logs.err;
    EXPECT_TRUE(contains(logs.err, "Loading sprite " + e.name + " from svg")) << logs.err;
    EXPECT_FALSE(sprite->mesh.triangles.empty()) << e.name;
    EXPECT_TRUE(sprite->mesh.valid()) << e.name;
    for (const std::string& b : e.boxes) {
      bool found = false;
      sprite->get_box(b, &found);
      EXPECT_TRUE(found) << e.name << " lacks " << b;
    }
    // Bodies and costumes share one body frame; vehicle parts the car frame.
    if (!e.boxes.empty() && e.boxes[0] == "body")
      expect_box(*sprite, "body", Vector2d(0, 1), Vector2d(0.5, 0), Vector2d(0, 1));
    if (e.name.rfind("team-car-", 0) == 0)
      expect_box(*sprite, "car", Vector2d(0, 0), Vector2d(0.75, 0), Vector2d(0, 0.25));
    // The lab art lies on the lab zone unmoved: its portal box is the portal's.
    if (e.name == "lab")
      expect_box(*sprite, "portal", Vector2d(1, 0.5), Vector2d(-1, 0), Vector2d(0, -1.5));
    if (e.name.find("wheel") != std::string::npos) {
      const double x = e.name.find("bwheel") != std::string::npos ? -0.5 : 0.5;
      expect_box(*sprite, "wheel", Vector2d(x, 0), Vector2d(0.25, 0), Vector2d(0, 0.25));
    }
  }
}

TEST_F(ShippedArtTest, IntroNameIsFiveColouredLettersOfOneOutlineEach) {
  std::unique_ptr<MeshSprite> sprite;
  capture([&] { sprite.reset(load_sprite("intro-ormik")); });
  ASSERT_TRUE(sprite);
  // Triangles binned by their first vertex's colour, as the intro splits them.
  std::map<unsigned, std::vector<size_t>> bins;
  for (size_t i = 0; i < sprite->mesh.triangles.size(); ++i) {
    const auto& c = sprite->mesh.verts[sprite->mesh.triangles[i].c[0]].color;
    bins[(unsigned(c.c[0]) << 24) | (unsigned(c.c[1]) << 16) | (unsigned(c.c[2]) << 8) |
         unsigned(c.c[3])]
        .push_back(i);
  }
  ASSERT_EQ(bins.size(), 5u);
  for (const auto& [key, tris] : bins) {
    // Edges without a reversed twin are the boundary; it must be one loop.
    std::set<std::pair<unsigned, unsigned>> edges;
    for (size_t i : tris) {
      const auto& t = sprite->mesh.triangles[i];
      for (int k = 0; k < 3; ++k) {
        const unsigned a = t.c[k], b = t.c[(k + 1) % 3];
        if (!edges.erase({b, a})) edges.insert({a, b});
      }
    }
    ASSERT_FALSE(edges.empty());
    std::map<unsigned, unsigned> by_end;
    for (const auto& e : edges) by_end[e.second] = e.first;
    unsigned at = edges.begin()->second;
    size_t walked = 0;
    while (by_end.count(at)) {
      const unsigned next = by_end[at];
      by_end.erase(at);
      at = next;
      ++walked;
    }
    EXPECT_EQ(walked, edges.size()) << std::hex << key;
  }
}

// During name entry the menu shows the team platform at full size with its
// origin at y = -0.7, over the line of key hints along the window's bottom
// (0.06 high from -0.99): the slab must stay above that line. Only the feet
// at the ends reach further, beside the hint text.
TEST_F(ShippedArtTest, TeamPlatformAtFullSizeStaysAboveTheKeyHints) {
  std::unique_ptr<MeshSprite> sprite;
  capture([&] { sprite.reset(load_sprite("team-platform")); });
  ASSERT_TRUE(sprite);
  const Scene::Mesh& mesh = sprite->mesh;
  ASSERT_FALSE(mesh.triangles.empty());
  float lowest = 1.0f;
  for (const auto& t : mesh.triangles) {
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f;
    for (int k = 0; k < 3; ++k) {
      const auto& p = mesh.verts[t.c[k]].pos;
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
    }
    if (x1 > -0.8f && x0 < 0.8f) lowest = std::min(lowest, y0);
  }
  EXPECT_GE(-0.7f + lowest, -0.99f + 0.06f - 1e-4f);
}

// Names are typed professor, second kid, first kid: each name dresses the
// next member along from the professor, so the second kid stands beside
// the professor and the first kid beyond, on the menu's platform and in
// the lab alike.
TEST_F(ShippedArtTest, SecondKidStandsBesideTheProfessor) {
  for (const char* name : {"team-platform", "lab"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<MeshSprite> sprite;
    capture([&] { sprite.reset(load_sprite(name)); });
    ASSERT_TRUE(sprite);
    const double prof = sprite->get_box("prof").pos.x, kid2 = sprite->get_box("kid2").pos.x,
                 kid1 = sprite->get_box("kid1").pos.x;
    EXPECT_LT(prof, kid2);
    EXPECT_LT(kid2, kid1);
  }
}

}  // namespace

namespace {

// Every key the game's settings bind by default, and the other names a player
// may bind or see, each drawn by one key-cap glyph.
TEST(ShippedControlFont, EveryKeyNameIsOneCap) {
  const std::filesystem::path src =
      std::filesystem::path(ORMIK_TEST_DATA) / ".." / ".." / "data" / "e_fonts" / "control.svg";
  std::ifstream in(src, std::ios::binary);
  ASSERT_TRUE(in) << src;
  std::unique_ptr<Scene::Font> font;
  const Logs logs = capture([&] { font = Scene::load_svg_font(in); });
  ASSERT_TRUE(font);
  EXPECT_EQ(logs.err, "");
  std::vector<std::string> names = {
      "left",      "right",      "up",         "down",         "return",     "backspace",
      "escape",    "tab",        "space",      "delete",       "left-shift", "right-shift",
      "left-ctrl", "right-ctrl", "left-alt",   "home",         "end",        "pageup",
      "pagedown",  "insert",     "mouse-left", "mouse-middle", "mouse-right"};
  for (int n = 1; n <= 12; ++n) names.push_back("f" + std::to_string(n));
  for (char c = 'a'; c <= 'z'; ++c) names.push_back(std::string(1, c));
  for (char c = '0'; c <= '9'; ++c) names.push_back(std::string(1, c));
  for (const std::string& name : names) {
    const auto glyphs = font->to_glyphs(Scene::Font::to_chars(name));
    ASSERT_EQ(glyphs.size(), 1u) << name;
    // A cap is drawn, with an advance of its own.
    const Scene::Glyph& g = font->glyphs[glyphs[0].idx];
    EXPECT_FALSE(g.mesh.triangles.empty()) << name;
    EXPECT_GT(g.advance.c[0], 0.5f) << name;
  }
}

}  // namespace

}  // namespace sprites_gl_shipped_art_test

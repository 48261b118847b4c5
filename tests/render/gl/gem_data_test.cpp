// The gem meshes and textures shipped in data/: every file the styles read
// is there, the meshes are whole triangles facing the right way inside the
// texture square, and every look draws something.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "render/gem_style.h"
#include "render/gl/render_fixture.h"
#include "util/Graphics/Cache.h"
#include "util/Graphics/image/png.h"
#include "world/zone.h"
#include "test_data.h"

namespace render_gl_gem_data_test {

namespace {

const char* const kFrontKeys[] = {
    "opal",   "ruby",    "chrysotile", "azurite", "emerald",   "galena",     "graphite", "hematite",
    "quartz", "diamond", "obsidian",   "calcite", "scheelite", "tourmaline", "goal",     "generic"};
const char* const kBackKeys[] = {"opal-back", "ruby-back", "emerald-back", "diamond-back",
                                 "generic-back"};

// Runs with the repository's data folder as the game data.
class GemDataTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(ORMIK_TEST_DATA) / ".." / ".." / "data");
  }
  void TearDown() override {
    Graphics::cache().garbage_collect();
    std::filesystem::current_path(old_);
  }
  std::filesystem::path old_;
};

bool same_mesh(const VertNorm& a, const VertNorm& b) {
  if (a.verts.size() != b.verts.size()) return false;
  for (size_t i = 0; i < a.verts.size(); ++i)
    for (int k = 0; k < 3; ++k)
      if (a.verts[i].c[k] != b.verts[i].c[k] || a.norms[i].c[k] != b.norms[i].c[k]) return false;
  return true;
}

// Whole triangles inside the texture square, each with one unit normal
// that agrees with its winding and faces the viewer (front) or away (back).
void expect_sound_mesh(const std::string& key, bool front) {
  const VertNorm m(key);
  ASSERT_GE(m.verts.size(), 3u) << key;
  EXPECT_EQ(m.verts.size() % 3, 0u) << key;
  for (size_t t = 0; t + 2 < m.verts.size(); t += 3) {
    const Vector3f& n = m.norms[t];
    for (size_t i = t; i < t + 3; ++i) {
      EXPECT_LE(std::fabs(m.verts[i].c[0]), GemMeshHalfSide) << key << " vertex " << i;
      EXPECT_LE(std::fabs(m.verts[i].c[1]), GemMeshHalfSide) << key << " vertex " << i;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(m.norms[i].c[k], n.c[k]) << key << " vertex " << i;
    }
    const float len = std::sqrt(n.c[0] * n.c[0] + n.c[1] * n.c[1] + n.c[2] * n.c[2]);
    EXPECT_NEAR(len, 1.0f, 1e-4f) << key << " triangle " << t / 3;
    const Vector3f& a = m.verts[t];
    const Vector3f& b = m.verts[t + 1];
    const Vector3f& c = m.verts[t + 2];
    const float e1[3] = {b.c[0] - a.c[0], b.c[1] - a.c[1], b.c[2] - a.c[2]};
    const float e2[3] = {c.c[0] - a.c[0], c.c[1] - a.c[1], c.c[2] - a.c[2]};
    const float x[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
    const float xl = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    ASSERT_GT(xl, 0.0f) << key << " triangle " << t / 3 << " is degenerate";
    const float cosine = (x[0] * n.c[0] + x[1] * n.c[1] + x[2] * n.c[2]) / xl;
    EXPECT_GT(cosine, 0.999f) << key << " triangle " << t / 3;
    if (front)
      EXPECT_GT(n.c[2], 0.0f) << key << " triangle " << t / 3;
    else
      EXPECT_LT(n.c[2], 0.0f) << key << " triangle " << t / 3;
  }
}

TEST_F(GemDataTest, MeshesAreWholeOutwardFacingAndInsideTheTextureSquare) {
  for (const char* key : kFrontKeys) expect_sound_mesh(key, true);
  for (const char* key : kBackKeys) expect_sound_mesh(key, false);
  // Each look has a shape of its own.
  std::vector<VertNorm> shapes;
  for (const char* key : kFrontKeys) {
    const VertNorm m(key);
    for (const VertNorm& other : shapes) EXPECT_FALSE(same_mesh(m, other)) << key;
    shapes.push_back(m);
  }
}

// Lit window pixels, and how many of them lie outside the gem's square.
struct Coverage {
  int lit = 0;
  int outside = 0;
};

class DrawnGem : public GemDataTest {
 protected:
  static constexpr float kScale = 12.0f;  // a gem 9.24 units (37 pixels) across

  Coverage draw(const GemStyle* style) {
    clear(0, 0, 0);
    world_camera();
    glScalef(kScale, kScale, 1.0f);
    Gem::draw_body(Vector2f(0.0f, 0.0f), 0.0f, style);
    Coverage c;
    std::vector<unsigned char> px(64 * 48 * 4);
    GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    const double half = 0.385 * kScale + 0.25;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const unsigned char* p = &px[(y * 64 + x) * 4];
        if (p[0] + p[1] + p[2] <= 30) continue;
        ++c.lit;
        if (std::fabs(centre_x(x)) > half || std::fabs(centre_y(y)) > half) ++c.outside;
      }
    }
    // ORMIK_GEM_SHOTS=<folder> keeps each picture, to look over the art.
    if (const char* dir = std::getenv("ORMIK_GEM_SHOTS")) {
      std::vector<uint32_t> rgba(64 * 48);
      for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = px[i * 4] | px[i * 4 + 1] << 8 | px[i * 4 + 2] << 16 | 0xffu << 24;
      save_png(std::string(dir) + "/" + style->name + ".png", 64, 48, rgba.data());
    }
    return c;
  }

  // Builds and initialises the fourteen styles as loading does, then draws
  // each of them, their ghosts, Goal and Generic; what went wrong, or "".
  // Messages of the loaders go to the standard error stream as they come.
  std::string load_and_draw_every_style() {
    std::ostringstream problems;
    const std::vector<GemStyle>& styles = GemStyle::get_styles();
    LoadGems loader(2);
    for (bool again = true; again;) {
      again = false;
      loader.do_mainthread_cleanup(again);
    }
    if (styles.size() != 14) problems << styles.size() << " styles\n";

    std::vector<const GemStyle*> all;
    for (const GemStyle& s : styles) all.insert(all.end(), {&s, &s.ghost()});
    for (const GemStyle* s : {GemStyle::get_goal(), GemStyle::get_generic()})
      all.insert(all.end(), {s, &s->ghost()});
    for (const GemStyle* s : all) {
      const Coverage c = draw(s);
      if (c.lit < 150) problems << s->name << ": only " << c.lit << " pixels lit\n";
      if (c.outside > 0) problems << s->name << ": " << c.outside << " pixels outside its square\n";
    }
    return problems.str();
  }
};

TEST_F(DrawnGem, EveryStyleLoadsFromTheShippedDataAndDraws) {
  // The style list is built once per process and then kept for good: build
  // it in a process of its own, so that it comes from this data and no
  // other test here sees it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string problems = load_and_draw_every_style();
        std::fputs(problems.c_str(), stderr);
        std::exit(problems.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      testing::Not(testing::ContainsRegex("ERROR|[Mm]issing|[Ff]ail|cannot|[Ee]rror")));
}

}  // namespace

}  // namespace render_gl_gem_data_test

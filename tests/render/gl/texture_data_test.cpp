// The art textures shipped in data/textures: every one that the default
// style sets and the gem bursts name loads through the drawing's own path
// without a message, with the channels its use needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "render/gl/render_fixture.h"
#include "styles/default_styles.h"
#include "styles/paper_stroke_style.h"
#include "styles/style_layer.h"
#include "util/Graphics/Cache.h"
#include "util/Graphics/image/png.h"
#include "world/zone.h"
#include "test_data.h"

namespace render_gl_texture_data_test {

namespace {

using Xforms = std::vector<Matrix<float, 2, 3>>;

// Runs with the repository's data folder as the game data and the current
// directory, as the program does.
class TextureDataTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Graphics::cache().garbage_collect();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(ORMIK_TEST_DATA) / ".." / ".." / "data");
  }
  void TearDown() override {
    Graphics::cache().garbage_collect();
    std::filesystem::current_path(old_);
  }
  std::filesystem::path old_;
};

std::string value(const ParamList& params, const std::string& name) {
  for (const auto& [n, v] : params)
    if (n == name) return v;
  return "";
}

// Two triangles over the window, textured one copy per world unit.
StyleLayer filled(const std::string& texture, const std::string& paper) {
  StyleLayer l;
  l.verts = {{-8, -6}, {8, -6}, {8, 6}, {-8, -6}, {8, 6}, {-8, 6}};
  l.texcoords = l.verts;
  l.colors = {Vector4ub(200, 200, 255, 255)};
  l.texture_file = texture;
  l.paper_texture_file = paper;
  l.mode = paper.empty() ? 0 : 4;
  return l;
}

// A stroke layer as the paper stroke computation makes it, around a square.
std::unique_ptr<StyleLayer> stroked(const std::string& stroke, const std::string& paper) {
  PaperStrokeParams p;
  p.StrokeColor = Vector4f(1, 1, 1, 1);
  p.StrokeWidth = 0.5;
  p.StrokeInset = 0.8;
  p.StrokeTexture = stroke;
  p.StrokeP = Vector<double, 4>(0.1, 0.25, 0.75, 0.9);
  p.PaperTexture = paper;
  PathsPacket packet;
  packet.paths = {{{-4, -4}, {4, -4}, {4, 4}, {-4, 4}}};
  MakePaperStroke job('*', p, {packet});
  return job.compute();
}

// Draws every textured layer the style set of a level name would make, in
// the mode its style gives it; returns the names met.
std::set<std::string> draw_style_set_textures(const std::string& level) {
  std::set<std::string> names;
  std::vector<E_StyleLayer> layers;
  make_default_style(level, layers);
  for (const E_StyleLayer& layer : layers) {
    const std::string type = value(layer.params, "type");
    const std::string paper = value(layer.params, "PaperTexture");
    if (type == "b") {
      const std::string fill = value(layer.params, "FillTexture");
      if (fill.empty()) continue;  // the paper is used only under a fill
      filled(fill, paper).draw(0, 0.0f, Xforms());
      names.insert(fill);
      if (!paper.empty()) names.insert(paper);
    } else if (type == "l") {
      StyleLayer l = filled("", paper);
      l.mode = 3;
      l.blend = 2;
      l.draw(0, 0.0f, Xforms());
      names.insert(paper);
    } else if (type == "s") {
      const std::string stroke = value(layer.params, "StrokeTexture");
      const std::unique_ptr<StyleLayer> l = stroked(stroke, paper);
      EXPECT_FALSE(l->verts.empty()) << level;
      l->draw(0, 0.0f, Xforms());
      names.insert({stroke, paper});
    }
    // Rock colour tables live in e_textures and are read by the rock
    // computation, not by drawing.
  }
  return names;
}

// Lit pixels of a burst disc 8.4 units across at the window's centre.
int draw_burst(uint32_t tick) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glPushMatrix();
  glScalef(12.0f, 12.0f, 1.0f);
  Gem::draw_burst(Vector2f(0.0f, 0.0f), 0.0f, tick, 0.0f, 0);
  glPopMatrix();
  std::vector<unsigned char> px(64 * 48 * 4);
  GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  int lit = 0;
  for (size_t i = 0; i < px.size(); i += 4) lit += px[i] + px[i + 1] + px[i + 2] > 30;
  return lit;
}

TEST_F(TextureDataTest, EveryNamedTextureLoadsWithoutAMessage) {
  // The capture sees what the loaders write: a missing file is reported.
  testing::internal::CaptureStderr();
  filled("no-such-texture", "").draw(0, 0.0f, Xforms());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Texture loading failed"), std::string::npos);

  testing::internal::CaptureStderr();
  std::set<std::string> names = draw_style_set_textures("x-a-textures");
  names.merge(draw_style_set_textures("p-textures"));
  int lit = 0;
  for (uint32_t tick : {0u, 60u, 130u, 200u}) lit += draw_burst(tick);
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(messages, "");

  // The sets were read: the paper set names all of these.
  for (const char* name :
       {"paper", "crumple", "fill-diag", "fill-dots", "fill-wave", "fill-spin", "stroke"})
    EXPECT_TRUE(names.count(name)) << name;
  // The burst shows something of its gradient over its cycle.
  EXPECT_GT(lit, 100);
}

// The PNG colour type from the header: 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA.
int colour_type(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char header[26] = {};
  in.read(header, sizeof header);
  return in ? header[25] : -1;
}

TEST_F(TextureDataTest, EachTextureHasTheChannelsItsUseReads) {
  struct Case {
    const char* name;
    int type;
    bool alpha_spans;  // alpha from clear to opaque: the pattern is in the alpha
  };
  const Case cases[] = {
      {"paper", 0, false},  // a height map, turned into normals on load
      {"crumple", 0, false},  {"fill-diag", 6, true}, {"fill-dots", 6, true},
      {"fill-wave", 6, true}, {"fill-spin", 6, true}, {"stroke", 6, true},
      {"burst-grad", 6, true},
      {"burst-seeds", 6, false},  // four seeds per texel
  };
  for (const Case& c : cases) {
    const std::string file = std::string("textures/") + c.name + ".png";
    EXPECT_EQ(colour_type(file), c.type) << c.name;
    unsigned w = 0, h = 0;
    std::vector<uint32_t> texels;
    ASSERT_TRUE(load_png(file, w, h, texels, false)) << c.name;
    ASSERT_FALSE(texels.empty()) << c.name;
    if (!c.alpha_spans) continue;
    const auto [lo, hi] = std::minmax_element(texels.begin(), texels.end(),
                                              [](uint32_t a, uint32_t b) { return a >> 24 < b >> 24; });
    EXPECT_LT(*lo >> 24, 16u) << c.name;
    EXPECT_GT(*hi >> 24, 240u) << c.name;
  }

  // The burst thresholds each seed channel against its phase: every channel
  // spreads over the whole range.
  unsigned w = 0, h = 0;
  std::vector<uint32_t> seeds;
  ASSERT_TRUE(load_png("textures/burst-seeds.png", w, h, seeds, false));
  for (int shift : {0, 8, 16, 24}) {
    uint32_t lo = 255, hi = 0;
    for (uint32_t t : seeds) {
      lo = std::min(lo, t >> shift & 0xffu);
      hi = std::max(hi, t >> shift & 0xffu);
    }
    EXPECT_LT(lo, 16u) << shift;
    EXPECT_GT(hi, 240u) << shift;
  }
}

// Mean difference of one channel between columns a and b (and, with rows,
// between rows a and b) of an image.
double mean_step(const std::vector<uint32_t>& t, unsigned w, unsigned h, unsigned a, unsigned b,
                 int shift, bool rows) {
  double sum = 0;
  const unsigned n = rows ? w : h;
  for (unsigned i = 0; i < n; ++i) {
    const uint32_t p = rows ? t[a * w + i] : t[i * w + a];
    const uint32_t q = rows ? t[b * w + i] : t[i * w + b];
    sum += std::abs(int(p >> shift & 0xffu) - int(q >> shift & 0xffu));
  }
  return sum / n;
}

TEST_F(TextureDataTest, RepeatingTexturesMeetThemselvesWithoutASeam) {
  // Filled areas repeat these across the world: across the wrap, neighbouring
  // lines of texels differ no more than the most different pair inside.
  struct Case {
    const char* name;
    int shift;  // the channel holding the picture
  };
  for (const Case c : {Case{"paper", 0}, Case{"crumple", 0}, Case{"fill-diag", 24}, Case{"fill-dots", 24},
                       Case{"fill-wave", 24}, Case{"fill-spin", 24}}) {
    unsigned w = 0, h = 0;
    std::vector<uint32_t> t;
    ASSERT_TRUE(load_png(std::string("textures/") + c.name + ".png", w, h, t, false)) << c.name;
    for (bool rows : {false, true}) {
      const unsigned n = rows ? h : w;
      double inside = 0;
      for (unsigned i = 0; i + 1 < n; ++i)
        inside = std::max(inside, mean_step(t, w, h, i, i + 1, c.shift, rows));
      EXPECT_LE(mean_step(t, w, h, n - 1, 0, c.shift, rows), 1.1 * inside + 1.0)
          << c.name << (rows ? " rows" : " columns");
    }
  }

  // A long edge repeats the stroke's middle piece, from a quarter to three
  // quarters of its length: the columns there must continue one another.
  unsigned w = 0, h = 0;
  std::vector<uint32_t> t;
  ASSERT_TRUE(load_png("textures/stroke.png", w, h, t, false));
  ASSERT_EQ(w % 4, 0u);
  EXPECT_LE(mean_step(t, w, h, w / 4, 3 * w / 4, 24, false), 1.0);
  EXPECT_LE(mean_step(t, w, h, w / 4 - 1, 3 * w / 4 - 1, 24, false), 1.0);
}

}  // namespace

}  // namespace render_gl_texture_data_test

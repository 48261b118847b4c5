// Raster computations: the tile grid, the hand-off of tile renders to the
// serving thread, quad cutting and the atlas packing; the ambient style's
// geometry, post-processing and fixes.
#include <gtest/gtest.h>
#include <SDL.h>

#include "style_fixtures.h"
#include "styles/ambient_style.h"
#include "styles/raster.h"
#include "styles/style_layer.h"
#include "styles/style_params.h"

namespace styles_raster_test {

namespace {

using namespace style_test;

constexpr uint32_t Red = 0xff0000ffu;

std::vector<uint32_t> uniform_image(unsigned w, unsigned h, uint32_t px) { return std::vector<uint32_t>(size_t(w) * h, px); }

TEST(Raster, QuadsStartEvery31TexelsAndRepeatTheEdge) {
  std::vector<uint32_t> image = uniform_image(256, 32, Red);
  image[255] = 0xff00ff00u;  // last column of the bottom row differs
  std::vector<RasterGutsCompute::Quad> quads;
  cut_quads(image, Vector2ui(256, 32), Vector2f(0, 0), 256.0f, quads);
  // Columns 0, 31, ..., 248; rows 0 and 31.
  ASSERT_EQ(quads.size(), 18u);
  EXPECT_EQ(quads[8].quad_ll, Vector2ui(248, 0));
  ASSERT_EQ(quads[8].tex.size(), 1024u);
  EXPECT_EQ(quads[8].tex[7], 0xff00ff00u);   // column 255
  EXPECT_EQ(quads[8].tex[31], 0xff00ff00u);  // beyond the image: column 255 again
  EXPECT_EQ(quads[0].tex.size(), 1u);
  EXPECT_EQ(quads[0].box.min, Vector2f(0.5f, 0.5f));
  EXPECT_EQ(quads[0].box.max, Vector2f(31.5f, 31.5f));

  quads.clear();
  cut_quads(uniform_image(256, 256, 0x00ffffffu), Vector2ui(256, 256), Vector2f(0, 0), 1.0f, quads);
  EXPECT_TRUE(quads.empty());
}

// Corners address their atlas cell with one byte a side: a grid past 255
// cells would wrap, so the layer is refused instead.
TEST(Raster, AtlasPastTheCornerBytesLeavesTheLayerEmpty) {
  std::vector<RasterGutsCompute::Quad> quads(256 * 255 + 1);
  for (auto& q : quads) q.tex.assign(2, 7u);  // full quads; never copied
  RasterGutsCompute::QuadRange range;
  range.length = uint32_t(quads.size());
  testing::internal::CaptureStderr();
  auto layer = pack_quads(quads, {range});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("more than 255 a side; the layer is left empty"), std::string::npos) << err;
  EXPECT_TRUE(layer->verts.empty());
  EXPECT_TRUE(layer->texture_data.empty());
  EXPECT_EQ(layer->mode, StyleLayer().mode);
}

TEST(Raster, AtlasGridAndCells) {
  struct Case {
    size_t solid, full;
    unsigned w, h;
  };
  for (const Case c : {Case{0, 0, 0, 0}, Case{1024, 0, 32, 32}, Case{1025, 0, 64, 32}, Case{0, 3, 96, 32},
                       Case{0, 5, 96, 64}, Case{0, 4, 64, 64}}) {
    std::vector<RasterGutsCompute::Quad> quads(c.solid + c.full);
    for (size_t i = 0; i < quads.size(); ++i) {
      quads[i].tex.assign(i < c.solid ? 1 : 1024, uint32_t(i + 1));
      quads[i].box = Box2f(Vector2f(0, 0), Vector2f(1, 1));
    }
    RasterGutsCompute::QuadRange range;
    range.length = uint32_t(quads.size());
    auto layer = pack_quads(quads, {range});
    EXPECT_EQ(layer->texture_size, Vector2ui(c.w, c.h)) << c.solid << " " << c.full;
    EXPECT_EQ(layer->verts.size(), 4 * quads.size());
    EXPECT_EQ(layer->ranges.size(), quads.empty() ? 0u : 1u);
    if (c.solid == 1025) {
      // The 1025th solid quad opens the second cell: texel (32, 0).
      EXPECT_EQ(layer->texture_data[32], 1025u);
      EXPECT_EQ(layer->colors[4 * 1024], Vector4ub(1, 0, 0, 0));
      EXPECT_EQ(layer->colors[4 * 33], Vector4ub(0, 0, 1, 1));  // solid quad 33: texel (1, 1)
    }
    if (c.full == 3) {
      EXPECT_EQ(layer->colors[4 * 2 + 2], Vector4ub(2, 0, 31, 31));
      EXPECT_EQ(layer->texture_data[64], 3u);
    }
  }
}

// A job whose tiles a stand-in renderer paints: opaque red left of x = 0.
struct SplitJob : RasterGutsCompute {
  std::vector<Box2f> packets;
  size_t next = 0;
  explicit SplitJob(std::vector<Box2f> packets) : RasterGutsCompute('f', 1.0f, false), packets(std::move(packets)) {}
  bool next_packet(uint32_t& dynamic_idx, Matrix<double, 2, 3>& transform, Box2f& bounds) override {
    if (next >= packets.size()) return false;
    dynamic_idx = next == 0 ? 0xFFFFFFFFu : uint32_t(next - 1);
    transform = Matrix<double, 2, 3>::identity();
    bounds = packets[next++];
    return true;
  }
  void draw(const Box2f&) override {}
};

void paint_left_half(RasterGutsCompute&, const Box2f& tile_box, uint32_t* tile) {
  const float span = tile_box.max.x - tile_box.min.x;
  for (unsigned y = 0; y < 256; ++y)
    for (unsigned x = 0; x < 256; ++x) tile[y * 256 + x] = tile_box.min.x + (x + 0.5f) * span / 256 < 0 ? Red : 0;
}

// Serves the main-thread hooks from this thread until the job delivers.
std::unique_ptr<StyleLayer> serve(const std::shared_ptr<RasterGutsCompute>& job) {
  enqueue_compute(job);
  std::unique_ptr<StyleLayer> r;
  while (!(r = job->poll())) {
    run_mainthread_hooks();
    SDL_Delay(1);
  }
  return r;
}

StyleDrawing left_half_painter() {
  StyleDrawing d;
  d.render_tile = paint_left_half;
  return d;
}

TEST(Raster, TilesCentredOnTheBoundsAndRenderedThroughTheHandOff) {
  install_style_drawing(left_half_painter());
  // 256 units wide at one pixel per unit: one tile; 257: two, centred.
  auto one = std::make_shared<SplitJob>(std::vector<Box2f>{Box2f(Vector2f(-128, -10), Vector2f(128, 10))});
  auto layer = serve(one);
  EXPECT_EQ(one->tiles, Vector2ui(1, 1));
  EXPECT_EQ(one->origin, Vector2f(-128, -128));
  EXPECT_EQ(layer->mode, 1);
  EXPECT_EQ(layer->disrupt, 1);
  EXPECT_FALSE(layer->verts.empty());
  for (const Vector2f& v : layer->verts) EXPECT_LT(v.x, 32.0f);  // the red half and the quads across x = 0

  auto two = std::make_shared<SplitJob>(
      std::vector<Box2f>{Box2f(Vector2f(-128.5f, 0), Vector2f(128.5f, 0)), Box2f(Vector2f(0, 0), Vector2f(0, 0))});
  layer = serve(two);
  EXPECT_EQ(two->tiles, Vector2ui(1, 1));  // the last packet: zero size, one tile
  // The first packet's quads and the second's, each its own range.
  ASSERT_EQ(layer->ranges.size(), 2u);
  EXPECT_EQ(layer->ranges[0].dynamic_idx, 0xFFFFFFFFu);
  EXPECT_EQ(layer->ranges[1].dynamic_idx, 0u);
  install_headless_style_drawing();
}

TEST(Raster, WithoutGraphicsTheLayerIsEmpty) {
  install_headless_style_drawing();
  testing::internal::CaptureStderr();
  auto job = std::make_shared<SplitJob>(std::vector<Box2f>{Box2f(Vector2f(-1, -1), Vector2f(1, 1))});
  auto layer = serve(job);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(layer->verts.empty());
  EXPECT_EQ(layer->texture_size, Vector2ui(0, 0));
}

// A program that installed no drawing, neither the graphics nor a headless
// one, stops at its first raster computation instead of caching empty art.
TEST(RasterDeathTest, ComputingWithoutAnInstalledDrawingStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto job = std::make_shared<SplitJob>(std::vector<Box2f>{Box2f(Vector2f(-1, -1), Vector2f(1, 1))});
        serve(job);
      },
      "Art styles cannot draw: no style drawing was installed");
}

// Stopping the style threads releases jobs waiting for the main thread
// (nobody serves the hooks here) and jobs still queued, each with an empty
// layer, instead of leaving their owners waiting.
TEST(RasterDeathTest, StoppingReleasesWaitingAndQueuedJobs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_style_drawing(left_half_painter());
        std::vector<std::shared_ptr<SplitJob>> jobs;
        for (int i = 0; i < 5; ++i) {
          jobs.push_back(std::make_shared<SplitJob>(std::vector<Box2f>{Box2f(Vector2f(-1, -1), Vector2f(1, 1))}));
          enqueue_compute(jobs.back());
        }
        for (int i = 0; i < 4; ++i) {
          std::string step;
          float fraction;
          do {
            SDL_Delay(1);
            jobs[i]->get_progress(step, fraction);
          } while (step != "tiles");
        }
        stop_style_threads();
        bool all_empty = true;
        for (auto& job : jobs) {
          auto layer = job->poll();
          all_empty = all_empty && layer && layer->verts.empty();
        }
        std::exit(all_empty ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

AmbientParams ambient_defaults() {
  AmbientParams p;
  ParamDefaulter d;
  p.distribute(d);
  return p;
}

TEST(Ambient, StripAndFanOverTheOutlines) {
  PathsPacket packet;
  packet.paths = {square(0, 0, 1).corners, square(5, 0, 1).corners};
  AmbientParams params = ambient_defaults();
  params.Length = 2.0f;
  MakeAmbient job('*', params, {packet});
  uint32_t idx = 0;
  Matrix<double, 2, 3> t;
  Box2f bounds;
  ASSERT_TRUE(job.next_packet(idx, t, bounds));
  EXPECT_EQ(idx, 0xFFFFFFFFu);
  // Per loop: (L,0), (L,1), four corners twice, (L,1); a joining (L,0) before
  // the second loop; the very last vertex dropped.
  EXPECT_EQ(job.strip.size(), 11u + 12u - 1u);
  EXPECT_EQ(job.strip[0], Vector3f(-1, 1, 0));
  EXPECT_EQ(job.strip[1], Vector3f(-1, 1, 1));
  EXPECT_EQ(job.strip[11], Vector3f(4, 1, 0));
  EXPECT_EQ(job.fan.size(), 5u + 6u);
  EXPECT_EQ(job.fan[5], job.fan[0]);
  EXPECT_EQ(bounds.min, Vector2f(-1.0f - 2.2f, -1.0f - 2.2f));
  EXPECT_EQ(bounds.max, Vector2f(6.0f + 2.2f, 1.0f + 2.2f));
  EXPECT_FALSE(job.next_packet(idx, t, bounds));
}

TEST(Ambient, DilateAveragesTheInsideNeighbours) {
  AmbientParams params = ambient_defaults();
  params.Dilate = 1;
  MakeAmbient job('*', params, {});
  // 3 x 3: the bottom row inside (alpha 255), the rest outside.
  std::vector<uint32_t> image = {0xff000010u, 0xff000020u, 0xff000060u, 0, 0, 0, 0, 0, 0x00000005u};
  job.post(image, Vector2ui(3, 3));
  EXPECT_EQ(image[3], 0xff000018u);  // mean of 0x10 and 0x20
  EXPECT_EQ(image[4], 0xff000030u);  // mean of all three
  EXPECT_EQ(image[8], 0xff000005u);  // untouched, made opaque
  EXPECT_EQ(image[6], 0x00000000u);
  EXPECT_EQ(image[0], 0xff000010u);

  // Shadow: opaque white becomes transparent white.
  params.Dilate = 0;
  params.Glow = false;
  MakeAmbient shadow('*', params, {});
  std::vector<uint32_t> white = {0xffffffffu, 0x00ffffffu, 0x00808080u};
  shadow.post(white, Vector2ui(3, 1));
  EXPECT_EQ(white, (std::vector<uint32_t>{0x00ffffffu, 0x00ffffffu, 0xff808080u}));
}

TEST(Ambient, FixesAndDefaults) {
  AmbientStyleGuts guts;
  Zone zone;
  ParamList in = {{"Length", "-2"}, {"Dilate", "7"}}, out;
  guts.updated(&zone, in, out);
  const ParamList expected = {{"reverse", "0"},
                              {"target", "s"},
                              {"collide", "*"},
                              {"Glow", "1"},
                              {"Length", "0"},
                              {"Dilate", "3"},
                              {"InsideColor", "( 1, 1, 1, 0 )"},
                              {"OutsideColor", "( 1, 1, 1, 0 )"},
                              {"LightColor", "( 1, 1, 1, 1 )"},
                              {"LightTexture", ""}};
  EXPECT_EQ(out, expected);
  // Dilate is kept within three steps either way.
  for (const auto& [given, kept] : {std::pair{"-9", "-3"}, std::pair{"-4", "-3"}, std::pair{"-3", "-3"},
                                    std::pair{"3", "3"}, std::pair{"4", "3"}}) {
    in = {{"Dilate", given}};
    out.clear();
    guts.updated(&zone, in, out);
    EXPECT_EQ(param(out, "Dilate"), kept) << given;
  }
  in = {{"Dilate", "-9"}};
  out.clear();
  EXPECT_TRUE(guts.updated(&zone, in, out));
  // A glow so long that its image would outgrow the atlas is capped.
  in = {{"Length", "1e6"}};
  out.clear();
  EXPECT_TRUE(guts.updated(&zone, in, out));
  EXPECT_EQ(param(out, "Length"), "64");
}

TEST(Ambient, LayerWithoutGraphicsFinishesEmpty) {
  install_headless_style_drawing();
  Zone zone;
  zone.statics = {square(0, 0, 1)};
  E_StyleLayer layer;
  layer.params = {{"type", "a"}, {"Glow", "0"}};
  testing::internal::CaptureStderr();
  const StyleLayer& r = run_layer(layer, zone);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(r.verts.empty());
  EXPECT_EQ(r.mode, 1);
  EXPECT_EQ(r.blend, 2);
}

}  // namespace

}  // namespace styles_raster_test

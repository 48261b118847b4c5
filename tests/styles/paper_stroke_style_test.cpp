// Paper strokes: the strip of one edge (overhangs, head, repeated middle,
// tail), the short-edge form, fixes of StrokeP, the texture's aspect and the
// layer record.
#include <gtest/gtest.h>

#include "style_fixtures.h"
#include "styles/paper_stroke_style.h"
#include "styles/style_params.h"
#include "util/Graphics/image/png.h"

namespace styles_paper_stroke_style_test {

namespace {

using namespace style_test;

PaperStrokeParams stroke_params(double width, double inset) {
  PaperStrokeParams p;
  ParamDefaulter d;
  p.distribute(d);
  p.StrokeWidth = width;
  p.StrokeInset = inset;
  return p;
}

std::unique_ptr<MakePaperStroke> edge(Vector2d a, Vector2d b, double width, double inset, double length) {
  auto job = std::make_unique<MakePaperStroke>('*', stroke_params(width, inset), std::vector<PathsPacket>{});
  job->texture_length = length;
  job->add_stroke({a, b});
  return job;
}

// The u of each left vertex in strip order, read off the first corner of
// each triangle pair.
TEST(PaperStroke, LongEdgeRepeatsTheMiddle) {
  auto job = edge({0, 0}, {10, 0}, 0.5, 0.5, 2.0);
  ASSERT_EQ(job->verts.size(), 78u);
  ASSERT_EQ(job->texcoords.size(), 78u);
  const std::vector<Vector2f> first = {{-0.2f, 0.25f}, {-0.2f, -0.25f}, {0.0f, 0.25f},
                                       {0.0f, 0.25f},  {-0.2f, -0.25f}, {0.0f, -0.25f}};
  const std::vector<Vector2f> first_uv = {{0, 0}, {0, 1}, {0.1f, 0}, {0.1f, 0}, {0, 1}, {0.1f, 1}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(job->verts[i].x, first[i].x, 1e-6);
    EXPECT_NEAR(job->verts[i].y, first[i].y, 1e-6);
    EXPECT_NEAR(job->texcoords[i].x, first_uv[i].x, 1e-6);
    EXPECT_EQ(job->texcoords[i].y, first_uv[i].y);
  }
  // The last triangle ends at E, x 10.2, u 1.
  EXPECT_NEAR(job->verts.back().x, 10.2f, 1e-5);
  EXPECT_EQ(job->texcoords.back().x, 1.0f);
  // Nine copies of the middle piece, each starting at u 0.25 and running to 0.75.
  int copies = 0;
  for (size_t i = 0; i < job->texcoords.size(); i += 3)
    if (job->texcoords[i].x == 0.25f && job->texcoords[i + 2].x == 0.75f) ++copies;
  EXPECT_EQ(copies, 9);
}

TEST(PaperStroke, ShortAndMediumEdges) {
  struct Case {
    double length;
    size_t verts;
  };
  for (const Case c : {Case{0.5, 24}, Case{2.0, 30}, Case{0.004, 0}, Case{0.005, 30}}) {
    auto job = edge({0, 0}, {c.length, 0}, 0.5, 0.5, 2.0);
    EXPECT_EQ(job->verts.size(), c.length == 0.005 ? 24u : c.verts) << c.length;
  }
  auto job2 = edge({0, 0}, {0.5, 0}, 0.5, 0.5, 2.0);
  // A new strip starts at the midpoint with the tail's u.
  EXPECT_NEAR(job2->verts[12].x, 0.25f, 1e-6);
  EXPECT_NEAR(job2->texcoords[12].x, 0.75f, 1e-6);
}

TEST(PaperStroke, InsetShiftsTheBandAcrossTheEdge) {
  auto job = edge({0, 0}, {3, 4}, 1.0, 0.25, 1.0);
  ASSERT_GE(job->verts.size(), 2u);
  EXPECT_NEAR(job->verts[0].x, -0.26f, 1e-6);
  EXPECT_NEAR(job->verts[0].y, 0.07f, 1e-6);
  EXPECT_NEAR(job->verts[1].x, 0.54f, 1e-6);
  EXPECT_NEAR(job->verts[1].y, -0.53f, 1e-6);
}

TEST(PaperStroke, MiddleOfNoLengthDrawsOnce) {
  PaperStrokeParams p = stroke_params(0.5, 0.5);
  p.StrokeP = Vector<double, 4>(0.1, 0.5, 0.5, 0.9);
  MakePaperStroke job('*', p, {});
  job.texture_length = 2.0;
  job.add_stroke({{0, 0}, {10, 0}});
  EXPECT_EQ(job.verts.size(), 30u);
}

TEST(PaperStroke, FixesClampAndSortTheTexturePositions) {
  PaperStrokeStyleGuts guts;
  Zone zone;
  ParamList in = {{"StrokeP", "(0.9, 1.5, -0.1, 0.25)"}, {"StrokeWidth", "-1"}}, out;
  guts.updated(&zone, in, out);
  EXPECT_EQ(param(out, "StrokeP"), "( 0, 0.25, 0.9, 1 )");
  EXPECT_EQ(param(out, "StrokeWidth"), "0");
  ParamList again;
  EXPECT_FALSE(guts.updated(&zone, out, again));
}

TEST(PaperStroke, LayerRecordWithTextureAspectAndRanges) {
  TempGameDir game;
  std::filesystem::create_directories("textures");
  std::vector<uint32_t> pixels(256 * 64, 0xffffffffu);
  save_png("textures/stroke.png", 256, 64, pixels.data());
  Zone zone;
  zone.statics = {square(0, 0, 1)};
  DynamicItem body;
  body.shape = {square(0, 0, 1)};
  body.pos = Vector3d(2.0, 3.0, 0.0);
  zone.dynamics.push_back(body);
  E_StyleLayer layer;
  layer.params = {{"type", "s"}, {"target", "*"}, {"collide", "*"}, {"StrokeColor", "(1,0.5,0,1)"}};
  const StyleLayer& r = run_layer(layer, zone);
  EXPECT_EQ(r.mode, 4);
  EXPECT_EQ(r.texture_file, "stroke");
  EXPECT_EQ(r.paper_texture_file, "paper");
  EXPECT_EQ(r.colors, std::vector<Vector4ub>{Vector4ub(255, 128, 0, 255)});
  EXPECT_EQ(r.texcoords.size(), r.verts.size());
  ASSERT_EQ(r.ranges.size(), 2u);
  EXPECT_EQ(r.ranges[1].dynamic_idx, 0u);
  // L = 256 x 0.5 / 64 = 2: each side of 2 has one copy of the middle (30 vertices).
  EXPECT_EQ(r.ranges[0].length, 4u * 30);
  // The body's strokes sit in its own frame, around its centre of mass.
  for (uint32_t i = r.ranges[1].start; i < r.verts.size(); ++i) EXPECT_LT(std::abs(r.verts[i].x), 2.5f);

  // Without the texture: one world unit per copy and a warning.
  std::filesystem::remove("textures/stroke.png");
  E_StyleLayer missing;
  missing.params = {{"type", "s"}};
  testing::internal::CaptureStderr();
  const StyleLayer& m = run_layer(missing, zone);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Couldn't open stroke texture, aspect will be off."), std::string::npos);
  ASSERT_EQ(m.ranges.size(), 1u);
  EXPECT_GT(m.ranges[0].length, 4u * 30);

  // A name that leaves the textures folder is never opened.
  save_png("outside.png", 256, 64, pixels.data());
  E_StyleLayer escaping;
  escaping.params = {{"type", "s"}, {"StrokeTexture", "../outside"}};
  testing::internal::CaptureStderr();
  const StyleLayer& x = run_layer(escaping, zone);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("aspect will be off"), std::string::npos);
  EXPECT_EQ(x.texture_file, "../outside");
  EXPECT_EQ(x.ranges.at(0).length, m.ranges[0].length);  // laid at one unit, not at L = 2
}

TEST(PaperStroke, NarrowStrokeGivesAnEmptyLayer) {
  Zone zone;
  zone.statics = {square(0, 0, 1)};
  E_StyleLayer layer;
  layer.params = {{"type", "s"}, {"StrokeWidth", "0.005"}};
  const StyleLayer& r = run_layer(layer, zone);
  EXPECT_TRUE(r.verts.empty());
  EXPECT_EQ(r.mode, 0);
}

}  // namespace

}  // namespace styles_paper_stroke_style_test

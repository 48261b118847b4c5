/*
 * Draws each outline segment as a textured strip. The guts clamp and sort the stroke parameters,
 * and each launch hands a copy of them with the packets to a MakePaperStroke job. The job measures
 * the stroke texture's aspect to get one texture length in world units. It then walks every closed
 * loop segment by segment, building a strip whose caps, head, repeated middle and tail take the
 * texture spans set by StrokeP, and transforms the new vertices per packet. All strips share one
 * colour.
 */
#include "styles/paper_stroke_style.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "styles/style_params.h"
#include "util/Graphics/image/png.h"

// [SECTION] Guts

PaperStrokeStyleGuts::PaperStrokeStyleGuts() : params(std::make_unique<PaperStrokeParams>()) {
  ParamDefaulter defaulter;
  params->distribute(defaulter);
}

bool PaperStrokeStyleGuts::updated(const ParamList& in, ParamList& out) {
  ASSERT(params);
  ParamLoader loader(in);
  params->distribute(loader);
  bool result = loader.changed;
  if (params->StrokeWidth < 0.0) {
    params->StrokeWidth = 0.0;
    result = true;
  }
  const Vector<double, 4> read = params->StrokeP;
  Vector<double, 4>& p = params->StrokeP;
  // Each StrokeP entry is clamped to [0,1] and the four are sorted, so p0 <= p1 <= p2 <= p3. For
  // example, (0.9, 0.1, 1.5, -2) becomes (0, 0.1, 0.9, 1) and is reported as a change.
  for (int i = 0; i < 4; ++i) {
    double v = p.c[i] < 1.0 ? p.c[i] : 1.0;  // a NaN becomes 1
    p.c[i] = v > 0.0 ? v : 0.0;
  }
  std::sort(p.c, p.c + 4);
  if (!style_text::same(p, read)) result = true;
  ParamSaver saver(out);
  params->distribute(saver);
  return result;
}

std::shared_ptr<StyleGutsCompute> PaperStrokeStyleGuts::launch(char collide,
                                                               const std::vector<PathsPacket>& packets) {
  ASSERT(params);
  auto job = std::make_shared<MakePaperStroke>(collide, *params, packets);
  enqueue_compute(job);
  return job;
}

// [SECTION] Computation

MakePaperStroke::MakePaperStroke(char collide, const PaperStrokeParams& params,
                                 const std::vector<PathsPacket>& packets)
    : StyleGutsCompute(collide), PaperStrokeParams(params), packets(packets) {}

std::unique_ptr<StyleLayer> MakePaperStroke::compute() {
  auto layer = std::make_unique<StyleLayer>();
  // Widths under 0.01 give an empty layer.
  if (0.01 > StrokeWidth) return layer;

  unsigned w = 0, h = 0;
  std::vector<uint32_t> texels;
  // The name comes from a level text: only a plain name in the textures
  // folder is opened.
  const bool base_name = StrokeTexture.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
                         StrokeTexture.find("..") == std::string::npos;
  if (base_name && load_png("textures/" + StrokeTexture + ".png", w, h, texels, false) && h > 0) {
    // texture_length is the texture's length in world units when its height spans the stroke
    // width: a 256x64 image at width 0.1 gives 0.4.
    texture_length = double(w) * StrokeWidth / double(h);
  } else {
    log_warning() << "Couldn't open stroke texture, aspect will be off." << std::endl;
    texture_length = 1.0;
  }

  for (const PathsPacket& packet : packets) {
    paths = packet.paths;
    const size_t start = verts.size();
    make_strokes();
    const auto& m = packet.transform.m;
    for (size_t i = start; i < verts.size(); ++i) {
      const double x = verts[i].x, y = verts[i].y;
      verts[i] = Vector2f(float(m[0][0] * x + m[0][1] * y + m[0][2]), float(m[1][0] * x + m[1][1] * y + m[1][2]));
    }
    if (verts.size() > start)
      layer->ranges.push_back({uint32_t(start), uint32_t(verts.size() - start), packet.dynamic_idx});
  }

  layer->mode = 4;
  layer->blend = 0;
  layer->disrupt = disrupt();
  layer->verts = std::move(verts);
  layer->texcoords = std::move(texcoords);
  layer->colors = {pack_color(StrokeColor)};
  layer->texture_file = StrokeTexture;
  layer->paper_texture_file = PaperTexture;
  return layer;
}

void MakePaperStroke::make_strokes() {
  set_progress("strokes", 0.0f, &cancel);
  if (cancel) return;
  const size_t n = paths.size();
  for (size_t k = 0; k < n; ++k) {
    const auto& loop = paths[k];
    // The modulo closes each loop by adding the segment from the last point back to the first.
    for (size_t j = 0; j < loop.size(); ++j) add_stroke({loop[j], loop[(j + 1) % loop.size()]});
    set_progress("strokes", float(k) / float(n), &cancel);
    if (cancel) return;
  }
}

// More copies of the middle piece than any level edge needs; a middle
// piece of no length would otherwise ask for endless copies.
constexpr double MaxStrokeRepeats = 100000.0;

void MakePaperStroke::add_stroke(const std::vector<Vector2d>& pts) {
  ASSERT(pts.size() == 2);
  const double W = StrokeWidth, I = StrokeInset, L = texture_length;
  const double p0 = StrokeP.c[0], p1 = StrokeP.c[1], p2 = StrokeP.c[2], p3 = StrokeP.c[3];
  const Vector2d P0 = pts[0], P1 = pts[1];
  const Vector2d delta = P1 - P0;
  const double e = std::sqrt(delta.x * delta.x + delta.y * delta.y);
  // Segments shorter than 1% of the width are dropped, which also keeps the division by e away
  // from zero.
  if (W * 0.01 > e) return;
  const Vector2d d(delta.x / e, delta.y / e);
  const Vector2d n(-d.y, d.x);
  const Vector2d left = n * (W * I);
  const Vector2d right = n * (W * (1.0 - I));

  TriStrip<Vector2f, Vector2f> strip(&verts, &texcoords);
  auto pair = [&](const Vector2d& X, double u) {
    const Vector2d a = X + left;
    const Vector2d b = X - right;
    strip.add(Vector2f(float(a.x), float(a.y)), Vector2f(float(u), 0.0f));
    strip.add(Vector2f(float(b.x), float(b.y)), Vector2f(float(u), 1.0f));
  };
  const Vector2d S = P0 - d * (p0 * L);
  const Vector2d E = P1 + d * ((1.0 - p3) * L);

  // When head and tail together are longer than the edge, the head runs to the midpoint and the
  // tail starts there, with no middle piece.
  if (((p3 - p2) + (p1 - p0)) * L > e) {
    const Vector2d M((P0.x + P1.x) * 0.5, (P0.y + P1.y) * 0.5);
    pair(S, 0.0);
    pair(P0, p0);
    pair(M, p1);
    strip.restart();
    pair(M, p2);
    pair(P1, p3);
    pair(E, 1.0);
    return;
  }
  const Vector2d H = P0 + d * ((p1 - p0) * L);
  const Vector2d T = P1 - d * ((p3 - p2) * L);
  // Fits middle copies into the remaining length, rounded to the nearest count. With StrokeP (0.1,
  // 0.25, 0.75, 0.9), L 0.4 and an edge of 1, head and tail take 0.06 each and (1 - 0.12) / 0.2 +
  // 0.5 = 4.9, giving 4 copies. A middle of zero length gives a non-finite value, which falls back
  // to 1.
  double repeats = (e - ((p1 - p0) + p3 - p2) * L) / ((p2 - p1) * L) + 0.5;
  if (!std::isfinite(repeats)) repeats = 1.0;
  repeats = std::min(std::max(repeats, 0.0), MaxStrokeRepeats);
  const long count = long(repeats);
  pair(S, 0.0);
  pair(P0, p0);
  pair(H, p1);
  if (count >= 2) {
    // Each split ends one middle copy at u = p2 and, after a restart, starts the next copy at p1
    // from the same point.
    for (long i = 1; i < count; ++i) {
      const Vector2d span = T - H;
      const Vector2d X = H + Vector2d(span.x * double(i) / double(count), span.y * double(i) / double(count));
      pair(X, p2);
      strip.restart();
      pair(X, p1);
    }
  }
  pair(T, p2);
  pair(P1, p3);
  pair(E, 1.0);
}

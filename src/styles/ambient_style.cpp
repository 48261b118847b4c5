#include "styles/ambient_style.h"

#include <algorithm>
#include <cmath>

#include "core/assert.h"
#include "styles/style_params.h"

// [SECTION] Guts

AmbientStyleGuts::AmbientStyleGuts() : ambient_params(std::make_unique<AmbientParams>()) {
  ParamDefaulter defaulter;
  ambient_params->distribute(defaulter);
}

bool AmbientStyleGuts::updated(const ParamList& in, ParamList& out) {
  ASSERT(ambient_params);
  ParamLoader loader(in);
  ambient_params->distribute(loader);
  bool result = loader.changed;
  AmbientParams& p = *ambient_params;
  if (p.Length < 0.0f) {
    p.Length = 0.0f;
    result = true;
  }
  // The glow widens the painted image by 1.1 x Length on every side; past
  // this its atlas would outgrow what a layer can address.
  if (p.Length > MaxAmbientLength) {
    p.Length = MaxAmbientLength;
    result = true;
  }
  if (p.Dilate < -3) {
    p.Dilate = -3;
    result = true;
  }
  if (p.Dilate > 3) {
    p.Dilate = 3;
    result = true;
  }
  ParamSaver saver(out);
  p.distribute(saver);
  return result;
}

std::shared_ptr<StyleGutsCompute> AmbientStyleGuts::launch(char collide,
                                                           const std::vector<PathsPacket>& packets) {
  ASSERT(ambient_params);
  auto job = std::make_shared<MakeAmbient>(collide, *ambient_params, packets);
  enqueue_compute(job);
  return job;
}

// [SECTION] Computation

MakeAmbient::MakeAmbient(char collide, const AmbientParams& params, const std::vector<PathsPacket>& packets)
    : RasterGutsCompute(collide, 30.0f, true), AmbientParams(params), packets(packets) {}

bool MakeAmbient::next_packet(uint32_t& dynamic_idx, Matrix<double, 2, 3>& transform, Box2f& bounds) {
  if (packet_index >= packets.size()) return false;
  const PathsPacket& packet = packets[packet_index++];
  dynamic_idx = packet.dynamic_idx;
  transform = packet.transform;
  strip.clear();
  fan.clear();
  bool first_loop = true;
  for (const auto& path : packet.paths) {
    if (path.empty()) continue;
    const Vector2f L(path.back());
    if (!fan.empty()) fan.push_back(fan.front());
    fan.push_back(L);
    for (const Vector2d& p : path) fan.push_back(Vector2f(p));
    if (!first_loop) strip.push_back(Vector3f(L.x, L.y, 0.0f));
    first_loop = false;
    strip.push_back(Vector3f(L.x, L.y, 0.0f));
    strip.push_back(Vector3f(L.x, L.y, 1.0f));
    for (const Vector2d& pd : path) {
      const Vector2f p(pd);
      strip.push_back(Vector3f(p.x, p.y, 0.0f));
      strip.push_back(Vector3f(p.x, p.y, 1.0f));
    }
    strip.push_back(Vector3f(L.x, L.y, 1.0f));
  }
  if (!strip.empty()) strip.pop_back();
  ASSERT(strip.size() % 2 == 0);
  if (strip.empty()) {
    bounds = Box2f(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));
  } else {
    bounds = Box2f(Vector2f(strip[0].x, strip[0].y), Vector2f(strip[0].x, strip[0].y));
    for (const Vector3f& v : strip) bounds.add(Vector2f(v.x, v.y));
  }
  make_wall_quads();
  const float grow = 1.1f * Length;
  bounds.min = bounds.min - Vector2f(grow, grow);
  bounds.max = bounds.max + Vector2f(grow, grow);
  return true;
}

void MakeAmbient::make_wall_quads() {
  wall_tris.clear();
  wall_quads.clear();
  quads_ok = true;
  const size_t n = strip.size();
  if (n < 3) return;
  auto same_xy = [](const Vector3f& p, const Vector3f& q) { return p.x == q.x && p.y == q.y; };
  auto same = [](const Vector3f& p, const Vector3f& q) { return p.x == q.x && p.y == q.y && p.c[2] == q.c[2]; };
  // Triangle t of the strip has corners t, t + 1, t + 2, the first two
  // swapped when t is odd.
  auto push_tri = [&](size_t t) {
    wall_tris.push_back(strip[t % 2 ? t + 1 : t]);
    wall_tris.push_back(strip[t % 2 ? t : t + 1]);
    wall_tris.push_back(strip[t + 2]);
  };
  std::vector<bool> in_quad(n - 2, false);
  for (size_t k = 0; k + 3 < n; ++k) {
    const Vector3f &v0 = strip[k], &v1 = strip[k + 1], &v2 = strip[k + 2], &v3 = strip[k + 3];
    if (!(v0.c[2] == 0.0f && v1.c[2] == 1.0f && v2.c[2] == 0.0f && v3.c[2] == 1.0f && same_xy(v0, v1) && same_xy(v2, v3)))
      continue;
    in_quad[k] = in_quad[k + 1] = true;
    if (same_xy(v0, v2)) continue;  // a zero-length wall covers nothing
    wall_quads.push_back({Vector2f(v0.x, v0.y), Vector2f(v2.x, v2.y), uint32_t(wall_tris.size())});
    push_tri(k);
    push_tri(k + 1);
  }
  for (size_t t = 0; t + 2 < n; ++t) {
    if (in_quad[t]) continue;
    if (!same(strip[t], strip[t + 1]) && !same(strip[t + 1], strip[t + 2]) && !same(strip[t], strip[t + 2])) {
      quads_ok = false;
      return;
    }
  }
}

namespace {

double cross(const Vector2f& u, const Vector2f& v) { return double(u.x) * v.y - double(u.y) * v.x; }

bool boxes_meet(const Box2f& p, const Box2f& q) {
  return p.min.x <= q.max.x && q.min.x <= p.max.x && p.min.y <= q.max.y && q.min.y <= p.max.y;
}

}  // namespace

void MakeAmbient::split_quads(const Box2f& tile_box, const Vector2f& d, std::vector<uint32_t>& shared,
                              std::vector<uint32_t>& alone, Box2f& depth_box) {
  shared.clear();
  alone.clear();
  depth_box = Box2f();
  // Two pixels of slack around every box, far above the rounding of the
  // corners on their way to the screen.
  const float pixel = tile_span / float(RasterTileSize);
  const float slack = 2.0f * pixel;
  // A corner this far from a line (world units) stays on its side of it
  // after rounding.
  const double apart = 0.25 * pixel;
  const double d_len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
  const Box2f tile(tile_box.min - Vector2f(slack, slack), tile_box.max + Vector2f(slack, slack));

  reach.clear();
  for (uint32_t q = 0; q < wall_quads.size(); ++q) {
    const WallQuad& w = wall_quads[q];
    Box2f box;
    box.add(w.a);
    box.add(w.b);
    box.add(w.a + d);
    box.add(w.b + d);
    box.min = box.min - Vector2f(slack, slack);
    box.max = box.max + Vector2f(slack, slack);
    if (!boxes_meet(box, tile)) continue;
    // Its own two triangles may overlap when the quad is too thin for its
    // corners to keep their sides of the diagonal.
    const Vector2f diagonal = w.b - (w.a + d);
    const double diag_len = std::sqrt(double(diagonal.x) * diagonal.x + double(diagonal.y) * diagonal.y);
    const bool thin = std::fabs(cross(w.b - w.a, d)) <= apart * std::max(diag_len, 1e-30);
    reach.push_back({box, q, thin});
    if (thin) depth_box.add(box);
  }
  if (reach.empty()) return;

  // Quads that share an end lie on opposite sides of their common edge when
  // their other ends do; all others are apart when their boxes are.
  auto apart_pair = [&](const WallQuad& p, const WallQuad& q) {
    Vector2f s, u, w;
    const bool aa = p.a == q.a, ab = p.a == q.b, ba = p.b == q.a, bb = p.b == q.b;
    if (int(aa) + int(ab) + int(ba) + int(bb) != 1) return false;
    s = aa || ab ? p.a : p.b;
    u = aa || ab ? p.b : p.a;
    w = aa || ba ? q.b : q.a;
    const double cu = cross(d, u - s), cw = cross(d, w - s);
    const double need = apart * d_len;
    return (cu > need && cw < -need) || (cu < -need && cw > need);
  };
  by_x.resize(reach.size());
  for (uint32_t i = 0; i < reach.size(); ++i) by_x[i] = i;
  std::sort(by_x.begin(), by_x.end(),
            [&](uint32_t i, uint32_t j) { return reach[i].box.min.x < reach[j].box.min.x; });
  for (size_t i = 0; i < by_x.size(); ++i) {
    Reach& p = reach[by_x[i]];
    for (size_t j = i + 1; j < by_x.size(); ++j) {
      Reach& q = reach[by_x[j]];
      if (q.box.min.x > p.box.max.x) break;
      if (!boxes_meet(p.box, q.box)) continue;
      if (apart_pair(wall_quads[p.quad], wall_quads[q.quad])) continue;
      p.shared = true;
      q.shared = true;
      // Pixels both may cover lie in the common part of their boxes.
      depth_box.add(Vector2f(std::max(p.box.min.x, q.box.min.x), std::max(p.box.min.y, q.box.min.y)));
      depth_box.add(Vector2f(std::min(p.box.max.x, q.box.max.x), std::min(p.box.max.y, q.box.max.y)));
    }
  }
  for (const Reach& r : reach) {
    if (r.shared) {
      shared.push_back(r.quad);
    } else {
      alone.push_back(r.quad);
    }
  }
}

bool MakeAmbient::uniform_tile(const Box2f& tile_box, uint32_t& word) {
  if (!quads_ok) return false;
  // A tint with alpha 0 blends to exactly what lies below it.
  for (const Vector4f* tint : {&InsideColor, &OutsideColor}) {
    if (tint->c[3] != 0.0f) return false;
    for (float c : tint->c)
      if (!std::isfinite(c)) return false;
  }
  const float reach = (LightTexture.empty() ? Length : 0.0f) + 2.0f * tile_span / float(RasterTileSize);
  const Box2f near(tile_box.min - Vector2f(reach, reach), tile_box.max + Vector2f(reach, reach));
  for (const WallQuad& w : wall_quads) {
    Box2f wall;
    wall.add(w.a);
    wall.add(w.b);
    if (boxes_meet(wall, near)) return false;
  }
  // No outline comes near: the stencil's winding count is the same over the
  // whole tile, the count at its centre (kept in eight bits).
  const Vector2f c = tile_box.center();
  int winding = 0;
  for (const WallQuad& w : wall_quads) {
    const double side = cross(w.b - w.a, c - w.a);
    if (w.a.y <= c.y && c.y < w.b.y && side > 0.0) ++winding;
    if (w.b.y <= c.y && c.y < w.a.y && side < 0.0) --winding;
  }
  const bool inside = (winding & 0xff) != 0;
  word = (Glow ? 0u : 0x00ffffffu) | (inside ? 0xff000000u : 0u);
  return true;
}

void MakeAmbient::draw(const Box2f& tile_box) {
  const StyleDrawing& drawing = style_drawing();
  ASSERT(drawing.ambient_draw);  // installed with the tile render that calls this
  drawing.ambient_draw(*this, tile_box);
}

void MakeAmbient::post(std::vector<uint32_t>& image, const Vector2ui& image_size) {
  const int w = int(image_size.x), h = int(image_size.y);
  std::vector<size_t> changed;
  for (int d = Dilate; d != 0;) {
    uint32_t changing, giving;
    if (d > 0) {
      --d;
      changing = 0;
      giving = 255;
    } else {
      ++d;
      changing = 255;
      giving = 0;
    }
    changed.clear();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t& px = image[size_t(y) * w + x];
        if ((px >> 24) != changing) continue;
        uint32_t r = 0, g = 0, b = 0, n = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            // Only pixels that had the giving alpha before this ring count:
            // ringed pixels keep their old alpha until the ring ends.
            const uint32_t q = image[size_t(ny) * w + nx];
            if ((q >> 24) != giving) continue;
            r += q & 0xff;
            g += (q >> 8) & 0xff;
            b += (q >> 16) & 0xff;
            ++n;
          }
        }
        if (n == 0) continue;
        px = (px & 0xff000000u) | (r / n) | ((g / n) << 8) | ((b / n) << 16);
        changed.push_back(size_t(y) * w + x);
      }
    }
    for (size_t i : changed) image[i] = (image[i] & 0x00ffffffu) | (giving << 24);
  }
  for (uint32_t& px : image) {
    px |= 0xff000000u;
    if (Glow && px == 0xff000000u) px = 0;
    if (!Glow && px == 0xffffffffu) px = 0x00ffffffu;
  }
}

void MakeAmbient::finish_layer(StyleLayer& layer) { layer.blend = Glow ? 1 : 2; }

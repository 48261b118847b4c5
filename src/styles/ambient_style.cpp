#include "styles/ambient_style.h"

#include <algorithm>

#include "core/assert.h"
#include "styles/style_params.h"

void (*MakeAmbient::gl_draw)(MakeAmbient&, const Box2f&) = nullptr;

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
  const float grow = 1.1f * Length;
  bounds.min = bounds.min - Vector2f(grow, grow);
  bounds.max = bounds.max + Vector2f(grow, grow);
  return true;
}

void MakeAmbient::draw(const Box2f& tile_box) {
  if (gl_draw) gl_draw(*this, tile_box);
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

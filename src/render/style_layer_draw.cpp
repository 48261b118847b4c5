/*
 * Pure helpers with no GL calls. One turns a column-major modelview matrix into camera vectors and
 * a light direction. The other turns a one-byte height map into a three-byte gradient image.
 */
#include "render/style_layer_draw.h"

#include <cmath>

#include "core/vector.h"

PaperCam paper_cam_values(const float m[16]) {
  const double a = m[0], b = m[4], x = m[12];
  const double c = m[1], d = m[5], y = m[13];
  double i00 = 1, i01 = 0, i02 = 0, i10 = 0, i11 = 1, i12 = 0;
  const double det = a * d - b * c;
  // Inverts the matrix's 2-D affine part, and a singular one leaves the identity. For example,
  // scale 2 with an x shift of 10 gives i00 = 0.5 and i02 = -5, so cam_x = (0.05, 0).
  if (det != 0.0) {
    i00 = d / det;
    i01 = -b / det;
    i10 = -c / det;
    i11 = a / det;
    i02 = -(i00 * x + i01 * y);
    i12 = -(i10 * x + i11 * y);
  }
  PaperCam cam;
  cam.cam_x = {float(i00 * 0.1), float(i10 * 0.1)};
  cam.cam_y = {float(i01 * 0.1), float(i11 * 0.1)};
  cam.cam_at = {float(i02 * 0.1), float(i12 * 0.1)};
  // Light from the screen's upper left, towards the viewer.
  const Vector3f L = normalized(Vector3f(-1.0f, 1.0f, 2.0f));
  const Vector2f ux = normalized(Vector2f(cam.cam_x[0], cam.cam_x[1]));
  const Vector2f uy = normalized(Vector2f(cam.cam_y[0], cam.cam_y[1]));
  const Vector2f l = ux * L.x + uy * L.y;
  cam.light_dir = {l.x, l.y, L.c[2]};
  return cam;
}

std::vector<uint8_t> bump_to_normal(uint32_t w, uint32_t h, const uint8_t* px) {
  std::vector<uint8_t> out(size_t(w) * h * 3);
  auto at = [&](uint32_t x, uint32_t y) { return int(px[size_t(y) * w + x]); };
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t up = (y + 1) % h, down = (y + h - 1) % h;
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t right = (x + 1) % w, left = (x + w - 1) % w;
      uint8_t* o = &out[(size_t(y) * w + x) * 3];
      // Central differences wrap at the edges and are halved and offset: 200 to the right and 100
      // to the left give 177, and outputs span 0 to 254.
      o[0] = uint8_t((at(right, y) - at(left, y)) / 2 + 127);
      o[1] = uint8_t((at(x, up) - at(x, down)) / 2 + 127);
      o[2] = uint8_t(at(x, y));
    }
  }
  return out;
}

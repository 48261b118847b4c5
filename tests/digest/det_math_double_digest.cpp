// "detmath-double": det_sin and det_cos over 2^16 arguments covering every
// exponent and sign, and a dense run of angles a level may hold (the inputs
// of the independent model's test).
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/det_math.h"
#include "core/sha1.h"
#include "digest/digest.h"

namespace {

std::string det_math_double() {
  Sha1 sha;
  sha.init();
  auto hash = [&sha](double x) {
    const double v[2] = {det_sin(x), det_cos(x)};
    for (double d : v) {
      const uint64_t b = std::isnan(d) ? 0x7FF8000000000000u : std::bit_cast<uint64_t>(d);
      uint8_t le[8];
      for (int i = 0; i < 8; ++i) le[i] = uint8_t(b >> (8 * i));
      sha.update(le, 8);
    }
  };
  for (uint64_t i = 0; i < (1u << 16); ++i)
    hash(std::bit_cast<double>((i << 48) | ((i * 0x9E3779B97F4A7C15u) & 0xFFFFFFFFFFFFu)));
  for (int i = -20000; i <= 20000; ++i) hash(i * 0.000785);
  uint8_t digest[20];
  sha.final(digest);
  return sha1_hex(digest);
}

}  // namespace

ORMIK_DIGEST("detmath-double", det_math_double);

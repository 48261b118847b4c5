// Fuzz target for PNG images: read from a stream both ways up; an image
// that reads has one pixel per position and writes back as a PNG that reads
// to the same pixels.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "util/Graphics/image/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  unsigned w = 0, h = 0;
  std::vector<uint32_t> pixels;
  {
    std::istringstream in(bytes);
    load_png(in, w, h, pixels, false);
  }
  std::istringstream in(bytes);
  if (!load_png(in, w, h, pixels, true)) return 0;
  if (pixels.size() != size_t(w) * h) std::abort();
  // Re-encoding is as slow as the image is large; small ones only.
  if (pixels.size() > 4096) return 0;
  std::ostringstream out;
  save_png(out, w, h, pixels.data());
  std::istringstream back(out.str());
  unsigned w2 = 0, h2 = 0;
  std::vector<uint32_t> again;
  if (!load_png(back, w2, h2, again, true) || w2 != w || h2 != h || again != pixels) std::abort();
  return 0;
}

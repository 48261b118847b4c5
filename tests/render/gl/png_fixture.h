#pragma once
// Image files for the drawing tests: RGBA through the program's writer and
// single-channel grey (bump maps) written here with libpng.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "util/Graphics/image/png.h"

inline void write_grey_png(const std::string& path, unsigned w, unsigned h,
                           const std::vector<uint8_t>& grey) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (unsigned y = 0; y < h; ++y) png_write_row(png, grey.data() + size_t(y) * w);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// A w x h RGBA image of one colour (r in the lowest byte).
inline void write_rgba_png(const std::string& path, unsigned w, unsigned h, uint32_t rgba) {
  const std::vector<uint32_t> px(size_t(w) * h, rgba);
  save_png(path, w, h, px.data());
}

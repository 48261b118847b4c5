#include "util/Graphics/image/png.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "core/assert.h"
#include "core/log.h"
#include "core/regular_file.h"

namespace {

// Every message is one line of the error log, which keeps lines from other
// threads whole.
void report(const char* line) { log_error() << line << std::endl; }

void check(bool cond, const char* text) {
  if (!cond) assert_failed(text, __FILE__, __LINE__);
}

// The library jumps out of these through png_error, so they hold nothing
// that needs destruction.
void user_read_data(png_structp png, png_bytep data, png_size_t length) {
  std::istream* from = static_cast<std::istream*>(png_get_io_ptr(png));
  check(from != nullptr, "from");
  from->read(reinterpret_cast<char*>(data), std::streamsize(length));
  if (from->bad() || from->fail()) png_error(png, "Error reading.");
}

void user_write_data(png_structp png, png_bytep data, png_size_t length) {
  std::ostream* to = static_cast<std::ostream*>(png_get_io_ptr(png));
  check(to != nullptr, "to");
  to->write(reinterpret_cast<const char*>(data), std::streamsize(length));
  if (to->bad() || to->fail()) png_error(png, "Error writing.");
}

void user_flush_data(png_structp png) {
  std::ostream* to = static_cast<std::ostream*>(png_get_io_ptr(png));
  check(to != nullptr, "to");
  to->flush();
  if (to->bad() || to->fail()) png_error(png, "Error flushing.");
}

}  // namespace

bool load_png(std::istream& from, unsigned& w, unsigned& h, std::vector<uint32_t>& data,
              bool flip) {
  w = 0;
  h = 0;
  data.clear();

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    report("  cannot alloc read struct.");
    return false;
  }
  png_set_read_fn(png, &from, user_read_data);
  png_infop info = png_create_info_struct(png);
  if (!info) {
    report("  cannot alloc info struct.");
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    report("  png interal error.");
    png_destroy_read_struct(&png, &info, nullptr);
    std::vector<uint32_t>().swap(data);
    return false;
  }

  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int color_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);

  // Sizes come from the file: refuse absurd ones before any buffer exists.
  const size_t pixels = size_t(width) * size_t(height);
  if (pixels > MaxPngPixels) {
    log_error() << "  png too large: " << width << "x" << height << "." << std::endl;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if (!(color_type & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  if (bit_depth < 8) png_set_packing(png);
  if (bit_depth == 16) png_set_strip_16(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const size_t rowbytes = png_get_rowbytes(png, info);
  check(rowbytes == size_t(width) * sizeof(uint32_t), "rowbytes == w*sizeof(uint32_t)");

  // The buffer grows with the rows the data really holds, so a file that
  // declares a huge image but ends early costs no more than its rows.
  // Interlaced images visit every row in their first pass; later passes
  // fill in rows already there.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 j = 0; j < height; ++j) {
      if (pass == 0) data.resize(size_t(j + 1) * width);
      png_read_row(png, reinterpret_cast<png_bytep>(data.data() + size_t(j) * width), nullptr);
    }
  }
  if (flip) {
    for (png_uint_32 j = 0; j < height / 2; ++j)
      std::swap_ranges(data.begin() + ptrdiff_t(size_t(j) * width), data.begin() + ptrdiff_t(size_t(j + 1) * width),
                       data.begin() + ptrdiff_t(size_t(height - 1 - j) * width));
  }

  png_destroy_read_struct(&png, &info, nullptr);
  w = width;
  h = height;
  return true;
}

bool load_png(const std::string& filename, unsigned& w, unsigned& h, std::vector<uint32_t>& data,
              bool flip) {
  RegularFileIn file(filename);
  if (!file) {
    report("  cannot open file.");
    return false;
  }
  return load_png(file, w, h, data, flip);
}

void save_png(std::ostream& to, unsigned w, unsigned h, const uint32_t* data) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    report("Can't create write struct.");
    return;
  }
  png_set_write_fn(png, &to, user_write_data, user_flush_data);
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    report("Can't craete info pointer");
    return;
  }
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    delete[] rows;
    report("Error writing png.");
    return;
  }

  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);

  // The array is bottom-up; a PNG starts with its top row.
  rows = new png_bytep[h];
  for (unsigned i = 0; i < h; ++i)
    rows[i] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(data) + size_t(h - 1 - i) * w);
  png_write_image(png, rows);
  png_write_end(png, nullptr);

  png_destroy_write_struct(&png, &info);
  delete[] rows;
}

void save_png(const std::string& filename, unsigned w, unsigned h, const uint32_t* data) {
  // A file that did not open fails the first write, which reports it.
  std::ofstream file(filename, std::ios::binary | std::ios::trunc);
  save_png(file, w, h, data);
}

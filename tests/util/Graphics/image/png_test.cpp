/*
 * Tests load_png and save_png, reading from strings and files and writing to streams and files.
 * make_png uses libpng itself to build PNGs in any colour type, depth and interlace mode, and can
 * cut the data off after some rows. load wraps load_png over an istringstream. Pixels come back as
 * 32-bit words, with red in the low byte as built by rgba. The tests cover palette and bit-depth
 * conversion, row order with and without flip, error messages, and the state of the outputs on
 * failure, including limits on memory use.
 */
#include "util/Graphics/image/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

#include "core/stderr_capture.h"

namespace util_Graphics_image_png_test {

namespace {

// Red goes in the low byte and alpha in the high byte: rgba(1,2,3,4) is 0x04030201.
uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// libpng write callback. The io pointer is the ostream handed to png_set_write_fn.
void write_to_stream(png_structp png, png_bytep data, png_size_t len) {
  static_cast<std::ostream*>(png_get_io_ptr(png))->write(reinterpret_cast<char*>(data), len);
}
// The ostringstream already holds everything written, so there is nothing to flush.
void flush_stream(png_structp) {}

// A PNG in any colour type and depth, written by the library itself; rows
// are packed bytes, top row first, as the file stores them.
struct PngSpec {
  unsigned w, h;
  int bit_depth, color_type;
  // One vector per image row, packed at the spec's bit depth and colour type. An interlaced image
  // still lists plain rows.
  std::vector<std::vector<uint8_t>> rows;
  std::vector<png_color> palette{};
  std::vector<uint8_t> palette_alpha{};  // tRNS for palette images
  bool trns_color = false;               // tRNS for grey / RGB images
  png_color_16 trans{};
  bool interlaced = false;
  // When set, make_png stops after the given rows and writes no end chunk, so the image data ends
  // early.
  bool cut_after_rows = false;  // the data stops after the given rows
};

std::string make_png(const PngSpec& s) {
  std::ostringstream out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng longjmps here on any write error. The test is marked failed and an empty string comes
  // back.
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "could not build test PNG";
    png_destroy_write_struct(&png, &info);
    return "";
  }
  png_set_write_fn(png, &out, write_to_stream, flush_stream);
  png_set_IHDR(png, info, s.w, s.h, s.bit_depth, s.color_type, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  if (!s.palette_alpha.empty())
    png_set_tRNS(png, info, s.palette_alpha.data(), int(s.palette_alpha.size()), nullptr);
  if (s.trns_color) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&s.trans));
  png_write_info(png, info);
  // For Adam7, png_set_interlace_handling returns the pass count. Every pass is fed all rows, and
  // libpng picks out each pass's pixels itself.
  const int passes = s.interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (const auto& row : s.rows) png_write_row(png, row.data());
  if (s.cut_after_rows) {
    // The flush pushes the compressed rows out into the stream, so the cut string contains them.
    png_write_flush(png);
    const std::string cut = out.str();
    png_destroy_write_struct(&png, &info);
    return cut;
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out.str();
}

bool load(const std::string& bytes, unsigned& w, unsigned& h, std::vector<uint32_t>& px,
          bool flip = false) {
  std::istringstream in(bytes);
  return load_png(in, w, h, px, flip);
}

}  // namespace

TEST(Png, PaletteTransparencyBecomesAlpha) {
  // 2x1 image using palette indices 0 and 1. With no tRNS chunk, every entry is opaque.
  PngSpec s{2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1}}, {{10, 20, 30}, {40, 50, 60}}, {}};
  unsigned w, h;
  std::vector<uint32_t> px;
  ASSERT_TRUE(load(make_png(s), w, h, px));
  EXPECT_EQ(px, (std::vector<uint32_t>{rgba(10, 20, 30, 255), rgba(40, 50, 60, 255)}));

  // A one-entry tRNS gives index 0 an alpha of 128. Index 1 lies past the tRNS entries and stays
  // at 255.
  s.palette_alpha = {128};  // only the first entry has a tRNS value
  ASSERT_TRUE(load(make_png(s), w, h, px));
  EXPECT_EQ(px, (std::vector<uint32_t>{rgba(10, 20, 30, 128), rgba(40, 50, 60, 255)}));
}

TEST(Png, OneBitGreyExpandsToOpaqueBlackAndWhite) {
  // Pixels 1 0 1 packed into the high bits of one byte.
  PngSpec s{3, 1, 1, PNG_COLOR_TYPE_GRAY, {{0xA0}}};
  unsigned w, h;
  std::vector<uint32_t> px;
  ASSERT_TRUE(load(make_png(s), w, h, px));
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(px, (std::vector<uint32_t>{rgba(255, 255, 255, 255), rgba(0, 0, 0, 255),
                                       rgba(255, 255, 255, 255)}));
}

TEST(Png, SixteenBitKeepsHighBytes) {
  // Each 16-bit channel is stored big-endian and only its high byte is kept: 0x1234 becomes 0x12,
  // 0x5678 becomes 0x56, and so on.
  PngSpec s{1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}}};
  unsigned w, h;
  std::vector<uint32_t> px;
  ASSERT_TRUE(load(make_png(s), w, h, px));
  EXPECT_EQ(px, (std::vector<uint32_t>{rgba(0x12, 0x56, 0x9A, 0xDE)}));
}

TEST(Png, RgbTransparencyIsNotApplied) {
  PngSpec s{2, 1, 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3, 4, 5, 6}}};
  // The transparent colour (1,2,3) equals the first pixel, yet that pixel loads with alpha 255.
  s.trns_color = true;
  s.trans.red = 1;
  s.trans.green = 2;
  s.trans.blue = 3;
  unsigned w, h;
  std::vector<uint32_t> px;
  ASSERT_TRUE(load(make_png(s), w, h, px));
  EXPECT_EQ(px, (std::vector<uint32_t>{rgba(1, 2, 3, 255), rgba(4, 5, 6, 255)}));
}

TEST(Png, FlipChoosesRowOrder) {
  // Top row red, bottom row blue.
  PngSpec s{1, 2, 8, PNG_COLOR_TYPE_RGB, {{255, 0, 0}, {0, 0, 255}}};
  const std::string bytes = make_png(s);
  unsigned w, h;
  std::vector<uint32_t> px;
  // Without flip the top row comes first. With flip the bottom row does.
  ASSERT_TRUE(load(bytes, w, h, px, false));
  EXPECT_EQ(px.front(), rgba(255, 0, 0, 255));
  ASSERT_TRUE(load(bytes, w, h, px, true));
  EXPECT_EQ(px.front(), rgba(0, 0, 255, 255));
}

TEST(Png, SaveThenLoadFlippedGivesTheSameArray) {
  const unsigned w = 3, h = 2;
  std::vector<uint32_t> px;
  for (unsigned i = 0; i < w * h; ++i)
    px.push_back(rgba(uint8_t(i), uint8_t(10 * i), 7, uint8_t(255 - i)));
  std::ostringstream out;
  // save_png writes the array's first row as the file's bottom row, so loading with flip returns
  // the array unchanged.
  save_png(out, w, h, px.data());
  unsigned rw = 99, rh = 99;
  std::vector<uint32_t> back;
  ASSERT_TRUE(load(out.str(), rw, rh, back, true));
  EXPECT_EQ(rw, w);
  EXPECT_EQ(rh, h);
  EXPECT_EQ(back, px);
  // Unflipped, the file's first row is the array's last.
  ASSERT_TRUE(load(out.str(), rw, rh, back, false));
  // With w = 3, px[3] is the first pixel of the array's second, and last, row.
  EXPECT_EQ(back[0], px[3]);
}

TEST(Png, TruncatedDataFailsCleanly) {
  std::vector<uint32_t> px(64 * 64, rgba(1, 2, 3, 4));
  // Varying each pixel keeps the compressed data from collapsing to a few bytes, so half the file
  // ends inside the image data.
  for (size_t i = 0; i < px.size(); ++i) px[i] ^= uint32_t(i * 2654435761u);
  std::ostringstream out;
  save_png(out, 64, 64, px.data());
  const std::string cut = out.str().substr(0, out.str().size() / 2);
  StderrCapture capture;
  unsigned w = 5, h = 5;
  std::vector<uint32_t> back(3);
  EXPECT_FALSE(load(cut, w, h, back));
  const std::string err = capture.text();
  // The expected text must match the loader's message exactly as it is written.
  EXPECT_NE(err.find("  png interal error.\n"), std::string::npos) << err;
  // On a failed stream load the outputs are reset: both sizes become 0 and the pixel vector is
  // emptied, even though it held 3 entries beforehand.
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
  EXPECT_TRUE(back.empty());
}

TEST(Png, AbsurdSizeIsRefusedBeforeAllocating) {
  // Signature, an IHDR claiming 60000 x 60000 RGBA, then an empty IDAT.
  auto chunk = [](const char* type, const std::string& body) {
    std::string c;
    const uint32_t len = uint32_t(body.size());
    for (int i = 3; i >= 0; --i) c += char(len >> (8 * i));
    std::string typed = std::string(type, 4) + body;
    c += typed;
    const uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
    for (int i = 3; i >= 0; --i) c += char(crc >> (8 * i));
    return c;
  };
  std::string ihdr;
  for (uint32_t v : {60000u, 60000u})
    for (int i = 3; i >= 0; --i) ihdr += char(v >> (8 * i));
  // IHDR's remaining bytes are bit depth 8, colour type 6 (RGBA), then compression, filter and
  // interlace method, all 0.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  const std::string bytes =
      std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "");
  StderrCapture capture;
  unsigned w, h;
  std::vector<uint32_t> px;
  EXPECT_FALSE(load(bytes, w, h, px));
  EXPECT_NE(capture.text().find("  png too large: 60000x60000.\n"), std::string::npos);
  EXPECT_EQ(w, 0u);
  EXPECT_TRUE(px.empty());
  // A capacity of zero shows nothing was reserved for the 60000x60000 pixels before the size was
  // refused.
  EXPECT_EQ(px.capacity(), 0u);
}

TEST(Png, InterlacedLoadsAsPlain) {
  // 9x7 RGBA. Each pixel is (x, y, x*y, 200+x), so every pixel differs from its neighbours.
  PngSpec s{9, 7, 8, PNG_COLOR_TYPE_RGB_ALPHA, {}};
  for (unsigned y = 0; y < s.h; ++y) {
    s.rows.emplace_back();
    for (unsigned x = 0; x < s.w; ++x)
      for (uint8_t v : {uint8_t(x), uint8_t(y), uint8_t(x * y), uint8_t(200 + x)}) s.rows.back().push_back(v);
  }
  for (bool flip : {false, true}) {
    unsigned w = 0, h = 0, iw = 0, ih = 0;
    std::vector<uint32_t> plain, interlaced;
    ASSERT_TRUE(load(make_png(s), w, h, plain, flip));
    PngSpec i = s;
    i.interlaced = true;
    ASSERT_TRUE(load(make_png(i), iw, ih, interlaced, flip));
    EXPECT_EQ(iw, w);
    EXPECT_EQ(ih, h);
    EXPECT_EQ(interlaced, plain);
    // The pixel at x=2, y=0 is (2, 0, 0, 202). With flip, row 0 becomes the last of 7 rows and
    // lands at index 9*6+2.
    EXPECT_EQ(plain[flip ? 9 * 6 + 2 : 2], rgba(2, 0, 0, 202));
  }
}

TEST(Png, HugeImageWhoseDataEndsCostsOnlyItsRows) {
  // 16384 x 16384 RGBA declared, two rows of data: a gigabyte if the whole
  // image were made before its rows arrive.
  PngSpec s{16384, 16384, 8, PNG_COLOR_TYPE_RGB_ALPHA, {}};
  // Two rows of value 7, against a declared size of 16384*16384*4 bytes, which is 1 GiB.
  s.rows.assign(2, std::vector<uint8_t>(16384 * 4, 7));
  s.cut_after_rows = true;
  const std::string bytes = make_png(s);
  ASSERT_FALSE(bytes.empty());
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  StderrCapture capture;
  unsigned w, h;
  std::vector<uint32_t> px;
  EXPECT_FALSE(load(bytes, w, h, px));
  getrusage(RUSAGE_SELF, &after);
  EXPECT_NE(capture.text().find("  png interal error.\n"), std::string::npos);
  EXPECT_TRUE(px.empty());
  // ru_maxrss is the peak resident size. Peak growth must stay under 64*1024 of its units, noted
  // here as kilobytes, about 64 MiB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // kilobytes
}

TEST(Png, FileForms) {
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-png_test_file.png";
  const uint32_t px[2] = {rgba(1, 2, 3, 4), rgba(5, 6, 7, 8)};
  // The path forms mirror the stream forms: a round trip with flip returns both pixels in order.
  save_png(path, 1, 2, px);
  unsigned w, h;
  std::vector<uint32_t> back;
  ASSERT_TRUE(load_png(path, w, h, back, true));
  EXPECT_EQ(back, (std::vector<uint32_t>{px[0], px[1]}));
  std::remove(path.c_str());

  StderrCapture capture;
  w = 7;
  // The file has just been removed, so opening fails. Unlike a failed stream decode, this leaves w
  // untouched.
  EXPECT_FALSE(load_png(path, w, h, back, true));
  // The directory does not exist, so writing fails with "Error writing png.".
  save_png(::testing::TempDir() + "no-such-dir/x.png", 1, 2, px);
  const std::string err = capture.text();
  EXPECT_NE(err.find("  cannot open file.\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Error writing png.\n"), std::string::npos) << err;
  EXPECT_EQ(w, 7u);  // untouched when the file does not open
}

}  // namespace util_Graphics_image_png_test

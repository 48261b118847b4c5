/*
 * Turns PNG files into OpenGL textures and shares them through the graphics cache. get_texture
 * builds a key from the file name and flags and, on a miss, constructs a CachedTexture. Its reload
 * picks the reader by extension and sets up libpng inside a PngLoad. read_png then sizes and fills
 * the pixel buffer, pad_image extends it when padding is asked for, and the callback may rework it
 * before the upload with mipmaps. PngLoad's destructor releases whatever an early return or a
 * libpng error leaves behind.
 */
#include "util/Graphics/Texture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/regular_file.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/image/png.h"

namespace Graphics {

namespace {

// Requests the non-power-of-two extension during static initialisation, before any texture is
// read; read_png only asks have() afterwards.
const bool npot_requested = [] {
  GL_ARB_texture_non_power_of_two_NAMESPACE::request();
  return true;
}();

// Smallest power of two not below v (1 for 0 and 1).
uint64_t next_power_of_two(uint64_t v) {
  // Doubles until reaching v: 300 gives 1, 2, ... 256, 512, so 512.
  uint64_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Text after the last dot with ASCII capitals folded, so "a.PNG" gives "png"; a name without a dot
// gives an empty extension, which reload refuses.
std::string lower_extension(const std::string& filename) {
  size_t dot = filename.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : filename.substr(dot + 1);
  for (char& ch : ext) {
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  }
  return ext;
}

// Everything a load holds that must be released however it ends. Lives in
// the caller of the function that sets the recovery point, so a long jump
// never leaves its values indeterminate.
struct PngLoad {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* pixels = nullptr;
  png_bytep* rows = nullptr;
  uint32_t width = 0, height = 0;
  uint32_t tex_w = 0, tex_h = 0;
  size_t pixel_bytes = 0;
  GLenum format = 0;

  // The libpng structs go before the file they read from; reload nulls each field it releases
  // early so nothing is freed twice.
  ~PngLoad() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) fclose(file);
    delete[] pixels;
    delete[] rows;
  }
};

// failed means read_png has already logged the reason; library_error means libpng jumped back and
// the caller logs it.
enum class ReadResult { ok, failed, library_error };

// Reads the header and the rows into load.pixels; the texture's size,
// flags and messages as CachedTexture::reload describes.
ReadResult read_png(PngLoad& load, bool pad, bool flip) {
  // libpng long-jumps here on any error; returning library_error lets the caller's PngLoad release
  // what was allocated so far.
  if (setjmp(png_jmpbuf(load.png))) return ReadResult::library_error;

  png_init_io(load.png, load.file);
  png_read_info(load.png, load.info);
  load.width = png_get_image_width(load.png, load.info);
  load.height = png_get_image_height(load.png, load.info);

  // A 300 x 200 image gives a 512 x 256 texture when padding; without pad the image's own size is
  // kept, with only a warning when the extension is absent.
  uint64_t tex_w = next_power_of_two(load.width);
  uint64_t tex_h = next_power_of_two(load.height);
  if (!pad && (tex_w != load.width || tex_h != load.height)) {
    if (!GL_ARB_texture_non_power_of_two_NAMESPACE::have()) {
      log_error() << "WARNING: trying to load texture of size " << load.width << " x "
                  << load.height << ", but non-power-of-two textures not supported." << std::endl;
    }
    tex_w = load.width;
    tex_h = load.height;
  }
  // The sizes come from the file: refused before anything is allocated.
  if (tex_w * tex_h > MaxPngPixels) {
    log_error() << "  image too large (" << load.width << " x " << load.height << ")." << std::endl;
    return ReadResult::failed;
  }
  load.tex_w = uint32_t(tex_w);
  load.tex_h = uint32_t(tex_h);

  const int color_type = png_get_color_type(load.png, load.info);
  const int bit_depth = png_get_bit_depth(load.png, load.info);
  // Palette entries become RGB, and sub-byte or 16-bit samples become 8-bit, so every channel is
  // one byte.
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(load.png);
  if (bit_depth < 8) png_set_packing(load.png);
  if (bit_depth == 16) png_set_strip_16(load.png);
  png_read_update_info(load.png, load.info);
  const size_t row_bytes = png_get_rowbytes(load.png, load.info);

  size_t bytes = 0;
  // Read after the transforms are applied, so the channel count fixes both the GL format and the
  // bytes per pixel.
  switch (png_get_color_type(load.png, load.info)) {
    case PNG_COLOR_TYPE_GRAY:
      load.format = GL_LUMINANCE;
      bytes = 1;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      load.format = GL_LUMINANCE_ALPHA;
      bytes = 2;
      break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_PALETTE:
      load.format = GL_RGB;
      bytes = 3;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      load.format = GL_RGBA;
      bytes = 4;
      break;
    default:
      log_error() << "  unknown color format." << std::endl;
      break;
  }
  // An RGB image 300 pixels wide must have 900-byte rows; this guarantees each image row fits the
  // first width columns of a texture row.
  if (bytes == 0 || row_bytes != bytes * load.width) {
    log_error() << "  color format problem. (rowbytes: " << row_bytes << " w:" << load.width << ")"
                << std::endl;
    return ReadResult::failed;
  }
  load.pixel_bytes = bytes;

  // Texture rows are tightly packed, tex_w pixels each; reload sets unpack alignment to 1 to
  // match.
  const size_t tex_row = size_t(load.tex_w) * bytes;
  load.pixels = new uint8_t[tex_row * load.tex_h];
  load.rows = new png_bytep[load.tex_h];
  // Without flip the image fills the buffer's last rows, upright in
  // OpenGL's bottom-up order; with flip its top row is the buffer's first.
  for (uint32_t j = 0; j < load.tex_h; ++j) {
    // With tex_h 256 and height 200 and no flip, rows[0] is buffer row 255, and libpng fills only
    // rows[0..199], so the image occupies buffer rows 255 down to 56.
    const uint32_t row = flip ? j : load.tex_h - 1 - j;
    load.rows[j] = load.pixels + size_t(row) * tex_row;
  }
  png_read_image(load.png, load.rows);
  return ReadResult::ok;
}

// Repeats the last column into the columns beyond the image and the image's
// bottom row into the rows beyond it. Without flip the image sits in the
// buffer's last rows, so the spare rows are the first ones.
void pad_image(PngLoad& load, bool flip) {
  const size_t bytes = load.pixel_bytes;
  const size_t tex_row = size_t(load.tex_w) * bytes;
  // The buffer row of the first stored image row: 56 in the 256/200 example without flip, 0 with
  // flip.
  const uint32_t first = flip ? 0 : load.tex_h - load.height;
  for (uint32_t j = first; j < first + load.height; ++j) {
    uint8_t* row = load.pixels + size_t(j) * tex_row;
    const uint8_t* last = row + size_t(load.width - 1) * bytes;
    // Copies the last pixel across the spare columns; it does nothing when width equals tex_w.
    for (uint32_t i = load.width; i < load.tex_w; ++i)
      std::memcpy(row + size_t(i) * bytes, last, bytes);
  }
  // The image's bottom row as stored (height-1 with flip, first without); each spare row copies it
  // whole, including the columns just padded.
  const uint32_t bottom = flip ? load.height - 1 : first;
  const uint8_t* source = load.pixels + size_t(bottom) * tex_row;
  for (uint32_t j = 0; j < load.tex_h; ++j) {
    if (j >= first && j < first + load.height) continue;
    std::memcpy(load.pixels + size_t(j) * tex_row, source, tex_row);
  }
}

// For "a.png" with pad, no flip and no callback this gives "texture:Pf:0:a.png".
std::string texture_key(const std::string& filename, bool pad, bool flip, bool callback) {
  std::string key = "texture:";
  key += pad ? 'P' : 'p';
  key += flip ? 'F' : 'f';
  key += callback ? ":1:" : ":0:";
  key += filename;
  return key;
}

}  // namespace

CachedTexture::CachedTexture(const std::string& filename_, bool pad_, bool flip_,
                             PixelCallback callback_)
    : CachableItem(TEXTURE_ID), filename(filename_), pad(pad_), flip(flip_), callback(callback_) {
  // Set before reload, so any failed step leaves it false for get_texture to see.
  loaded = false;
  reload();
}

CachedTexture::~CachedTexture() {
  // Only a completed upload owns a name; deleting it needs the context current.
  if (loaded && obj != 0) {
    glDeleteTextures(1, &obj);
    obj = 0;
  }
}

void CachedTexture::reload() {
  const std::string ext = lower_extension(filename);
  // JPEG is recognised only to report that it can't be read.
  if (ext == "jpeg" || ext == "jpg") {
    log_error() << "Not compiled with jpeg support." << std::endl;
    return;
  }
  if (ext != "png") {
    log_error() << "  unknown image type." << std::endl;
    return;
  }
  PngLoad load;
  load.file = fopen_regular_file(filename);
  if (!load.file) {
    log_error() << "  cannot open file." << std::endl;
    return;
  }
  load.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!load.png) {
    log_error() << "  cannot alloc read struct." << std::endl;
    return;
  }
  load.info = png_create_info_struct(load.png);
  if (!load.info) {
    log_error() << "  cannot alloc info struct." << std::endl;
    return;
  }
  // load outlives read_png's setjmp frame, so every way out frees through the destructor.
  const ReadResult read = read_png(load, pad, flip);
  if (read == ReadResult::library_error) log_error() << "  png interal error." << std::endl;
  if (read != ReadResult::ok) return;
  // tex_size is set again after the callback, which may change the dimensions.
  size = Vector2ui(load.width, load.height);
  tex_size = Vector2ui(load.tex_w, load.tex_h);
  // The reader's resources are released early and their fields nulled; the pixels stay for the
  // upload and go with load at return.
  png_destroy_read_struct(&load.png, &load.info, nullptr);
  load.png = nullptr;
  load.info = nullptr;
  fclose(load.file);
  load.file = nullptr;
  delete[] load.rows;
  load.rows = nullptr;

  // Zero-size images skip padding, since pad_image reads column width-1.
  if (pad && load.width != 0 && load.height != 0) pad_image(load, flip);

  uint32_t width = load.tex_w, height = load.tex_h;
  GLint internal_format = GLint(load.format);
  GLenum format = load.format;
  // The callback may swap load.pixels; the destructor's delete[] then frees the replacement, hence
  // the header's new[] rule.
  if (callback && !callback(width, height, load.pixels, internal_format, format)) {
    log_error() << "  error processing " << filename << "." << std::endl;
    return;
  }
  tex_size = Vector2ui(width, height);

  glGenTextures(1, &obj);
  glBindTexture(GL_TEXTURE_2D, obj);
  // Set before glTexImage2D so the upload itself builds every level the trilinear filter samples.
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Alignment 1 suits tightly packed rows such as an odd-width RGB image; the push and pop restore
  // the caller's pixel store.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internal_format, GLsizei(width), GLsizei(height), 0, format,
               GL_UNSIGNED_BYTE, load.pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  glPopClientAttrib();
  loaded = true;
  gl_errors("CachedTexture::reload()");
}

CacheRef<CachedTexture> get_texture(const std::string& filename, bool pad, bool flip,
                                    PixelCallback callback) {
  const std::string key = texture_key(filename, pad, flip, callback != nullptr);
  // A hit is returned as it is, without reloading.
  CachableItem* item = cache().get(key);
  if (!item) {
    auto* texture = new CachedTexture(filename, pad, flip, callback);
    if (!texture->loaded) {
      log_error() << "Texture loading failed for " << filename << "." << std::endl;
      delete texture;
      return CacheRef<CachedTexture>();
    }
    cache().add(key, texture);
    item = texture;
  }
  // The id check is what makes the static_cast below valid for whatever item the key returned.
  if (item->id != TEXTURE_ID) {
    log_error() << "Item with key '" << key << "' isn't a texture." << std::endl;
    return CacheRef<CachedTexture>();
  }
  return CacheRef<CachedTexture>(static_cast<CachedTexture*>(item));
}

}  // namespace Graphics

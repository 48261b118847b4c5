/*
 * Loads a texture font file into glyph records, per-glyph quads and a two-channel image, uploads
 * that image as a texture, and draws strings with immediate-mode quads. texfont_load reads through
 * FontReader, which tracks the bytes left so each count is checked before anything is allocated.
 * Each failure goes through fail, which frees the partial font and records a message for
 * texfont_error_string. Lookups index by_code with the code minus first_code, and texfont_glyph
 * falls back to the other letter case, then the space, then an empty quad. Drawing moves the
 * current matrix by each glyph's advance, and escape sequences colour the fancy strings.
 */
#include "util/Graphics/TexFont.h"

#include <GL/glu.h>

#include <cctype>
#include <cstdio>
#include <new>

#include "core/log.h"
#include "core/regular_file.h"

namespace {

const char* last_error = "";

constexpr uint32_t kByteOrderMark = 0x12345678;
constexpr uint32_t kSwappedMark = 0x78563412;
constexpr size_t kGlyphRecordBytes = 12;
constexpr char kEscape = 27;
// Far beyond any font texture, and beyond what graphics cards take.
constexpr int32_t kMaxSide = 16384;

uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

// Reads the file front to back and knows how many bytes are left, so every
// count from the file is checked against what can really follow.
class FontReader {
 public:
  explicit FontReader(FILE* file) : file_(file) {
    // If seeking or telling fails, remaining_ stays 0. Every later count check then fails, and the
    // load ends with a premature end of file.
    if (fseek(file_, 0, SEEK_END) == 0) {
      long end = ftell(file_);
      if (end >= 0) remaining_ = uint64_t(end);
    }
    rewind(file_);
  }
  ~FontReader() { fclose(file_); }

  bool bytes(void* to, size_t n) {
    if (fread(to, 1, n, file_) != n) return false;
    // Clamps at zero, so reading more than the measured size never wraps the count.
    remaining_ = remaining_ >= n ? remaining_ - n : 0;
    return true;
  }
  bool u32(uint32_t& v) {
    if (!bytes(&v, 4)) return false;
    // With swap set, a value written in the other byte order is reversed: bytes read as 0x78563412
    // become 0x12345678.
    if (swap) v = swap32(v);
    return true;
  }
  bool i32(int32_t& v) {
    uint32_t u = 0;
    if (!u32(u)) return false;
    v = int32_t(u);
    return true;
  }
  uint64_t remaining() const { return remaining_; }

  bool swap = false;

 private:
  FILE* file_;
  uint64_t remaining_ = 0;
};

// Little-endian helpers over a record as it lies in the file.
uint16_t raw16(const uint8_t* p, bool little_endian_file) {
  // Takes two bytes in the file's own order. In a little-endian file the bytes 0x34 0x12 give
  // 0x1234.
  return little_endian_file ? uint16_t(p[0] | (p[1] << 8)) : uint16_t((p[0] << 8) | p[1]);
}

TexFont* fail(TexFont* font, const char* why) {
  last_error = why;
  // Frees whatever the partial font holds. A null font is accepted, since deleting null does
  // nothing.
  delete font;
  return nullptr;
}

bool host_is_little_endian() {
  const uint16_t probe = 1;
  // The first byte of the value 1 is 1 only on a little-endian host.
  return *reinterpret_cast<const uint8_t*>(&probe) == 1;
}

TexGlyphQuad make_quad(const TexGlyphInfo& g, int32_t tex_w, int32_t tex_h) {
  const float w = float(tex_w), h = float(tex_h);
  // Each edge is shifted by half a texel. For a texture 256 wide and a glyph at x 16 with width 8,
  // s runs from 16.5/256 to 24.5/256.
  const float sx = 0.5f / w, sy = 0.5f / h;
  const float left = float(g.x) / w + sx;
  const float right = float(g.x + g.width) / w + sx;
  const float bottom = float(g.y) / h + sy;
  const float top = float(g.y + g.height) / h + sy;
  // Vertex positions are in texel units from the pen position, shifted by the glyph's x and y
  // offsets.
  const GLshort x0 = g.xoffset, y0 = g.yoffset;
  const GLshort x1 = GLshort(g.xoffset + g.width), y1 = GLshort(g.yoffset + g.height);
  TexGlyphQuad q;
  // Corners go bottom-left, bottom-right, top-right, top-left. draw_quad and the colour escapes
  // depend on this order.
  q.corner[0] = {{left, bottom}, {x0, y0}};
  q.corner[1] = {{right, bottom}, {x1, y0}};
  q.corner[2] = {{right, top}, {x1, y1}};
  q.corner[3] = {{left, top}, {x0, y1}};
  q.advance = float(g.advance);
  return q;
}

const TexGlyphQuad* own_glyph(const TexFont* font, int c) {
  // Codes outside first_code to first_code + code_count - 1 give nullptr. So do codes inside that
  // range that no record in the file has.
  if (c < font->first_code || c - font->first_code >= font->code_count) return nullptr;
  return font->by_code[size_t(c - font->first_code)];
}

// Stands in when even the space is missing: draws nothing, moves nothing.
const TexGlyphQuad kNoGlyph = {};

// Bytes an escape sequence starting with this letter takes, escape included.
int escape_length(char letter) {
  // Each length is the escape, the letter and 3 bytes per colour. 'M' carries one colour (5
  // bytes), 'T' and 'L' carry two (8), and 'F' carries four (14). Any other letter uses only the
  // escape byte, so that letter is then measured and drawn as text.
  switch (letter) {
    case 'M':
      return 5;
    case 'T':
    case 'L':
      return 8;
    case 'F':
      return 14;
    default:
      return 1;
  }
}

void draw_quad(const TexGlyphQuad& q, const GLubyte* const colours[4]) {
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    // Without colours the current colour stays in force; otherwise corner i takes colours[i].
    if (colours) glColor3ubv(colours[i]);
    glTexCoord2fv(q.corner[i].t);
    glVertex2sv(q.corner[i].v);
  }
  glEnd();
}

}  // namespace

TexFont* texfont_load(const std::string& path) {
  FILE* file = fopen_regular_file(path);
  if (!file) {
    last_error = "file open failed.";
    return nullptr;
  }
  FontReader in(file);
  // The nothrow form turns an allocation failure into an error result instead of an exception.
  TexFont* font = new (std::nothrow) TexFont();
  if (!font) return fail(nullptr, "out of memory.");

  uint8_t magic[4];
  if (!in.bytes(magic, 4) || magic[0] != 0xff || magic[1] != 't' || magic[2] != 'x' ||
      magic[3] != 'f') {
    return fail(font, "not a texture font file.");
  }
  uint32_t mark = 0;
  if (!in.u32(mark) || (mark != kByteOrderMark && mark != kSwappedMark)) {
    return fail(font, "not a texture font file.");
  }
  // A mark read as kSwappedMark was written in the other byte order, so every later 32-bit value
  // is reversed.
  in.swap = mark == kSwappedMark;
  // The file is little-endian when the host is little-endian and no swap is needed, or when the
  // host is big-endian and a swap is. This steers the 16-bit record fields, which are decoded
  // without FontReader.
  const bool little_endian_file = host_is_little_endian() != in.swap;

  int32_t format = 0;
  if (!in.i32(format) || !in.i32(font->width) || !in.i32(font->height) || !in.i32(font->ascent) ||
      !in.i32(font->descent) || !in.i32(font->glyph_count)) {
    return fail(font, "premature end of file.");
  }
  // A texture has texels, and no more a side than any texture can hold.
  if (font->glyph_count < 0 || font->width <= 0 || font->height <= 0 || font->width > kMaxSide ||
      font->height > kMaxSide) {
    return fail(font, "not a texture font file.");
  }
  // Every lookup falls back to some glyph, so a font needs at least one.
  if (font->glyph_count == 0) return fail(font, "font has no glyphs.");
  // Checked before the record buffer is allocated, so a huge glyph count in a short file fails
  // without allocating. For example, 1000 glyphs need 12000 more bytes.
  if (uint64_t(font->glyph_count) * kGlyphRecordBytes > in.remaining()) {
    return fail(font, "premature end of file.");
  }

  std::vector<uint8_t> records(size_t(font->glyph_count) * kGlyphRecordBytes);
  if (!in.bytes(records.data(), records.size())) return fail(font, "premature end of file.");
  font->glyphs.resize(size_t(font->glyph_count));
  for (size_t i = 0; i < font->glyphs.size(); ++i) {
    // Record layout: bytes 0-1 hold the code, 2 the width, 3 the height, 4 to 6 the signed x
    // offset, y offset and advance, and 8-9 and 10-11 the glyph's texel position. Byte 7 is not
    // read.
    const uint8_t* r = records.data() + i * kGlyphRecordBytes;
    TexGlyphInfo& g = font->glyphs[i];
    g.c = raw16(r, little_endian_file);
    g.width = r[2];
    g.height = r[3];
    g.xoffset = int8_t(r[4]);
    g.yoffset = int8_t(r[5]);
    g.advance = int8_t(r[6]);
    g.x = int16_t(raw16(r + 8, little_endian_file));
    g.y = int16_t(raw16(r + 10, little_endian_file));
  }

  font->quads.reserve(font->glyphs.size());
  // The start values lie beyond the other end of the 16-bit range, so the first record sets both
  // ends. Codes 32 to 126 give first_code 32 and code_count 95.
  int32_t lowest = 0xffff, highest = 0;
  for (const TexGlyphInfo& g : font->glyphs) {
    font->quads.push_back(make_quad(g, font->width, font->height));
    if (g.c < lowest) lowest = g.c;
    if (g.c > highest) highest = g.c;
  }
  font->first_code = lowest;
  font->code_count = highest - lowest + 1;
  // by_code points into quads, so quads must not grow or move once this table is filled.
  font->by_code.assign(size_t(font->code_count), nullptr);
  // In file order, so a later record with the same code wins.
  for (size_t i = 0; i < font->glyphs.size(); ++i) {
    font->by_code[size_t(font->glyphs[i].c - lowest)] = &font->quads[i];
  }

  const uint64_t texels = uint64_t(font->width) * uint64_t(font->height);
  if (format == 0) {
    if (texels > in.remaining()) return fail(font, "premature end of file.");
    std::vector<uint8_t> coverage(texels);
    if (!in.bytes(coverage.data(), coverage.size())) return fail(font, "premature end of file.");
    // Each coverage byte fills both the luminance and the alpha of one two-byte texel.
    font->image.resize(size_t(texels) * 2);
    for (size_t i = 0; i < coverage.size(); ++i) {
      font->image[2 * i] = coverage[i];
      font->image[2 * i + 1] = coverage[i];
    }
  } else if (format == 1) {
    // Rows are padded to whole bytes, so a width of 10 gives a stride of 2.
    const uint64_t stride = (uint64_t(font->width) + 7) / 8;
    if (stride * uint64_t(font->height) > in.remaining()) {
      return fail(font, "premature end of file.");
    }
    std::vector<uint8_t> bits(size_t(stride * uint64_t(font->height)));
    if (!in.bytes(bits.data(), bits.size())) return fail(font, "premature end of file.");
    font->image.assign(size_t(texels) * 2, 0);
    for (int32_t row = 0; row < font->height; ++row) {
      for (int32_t col = 0; col < font->width; ++col) {
        // Bits are taken lowest first within each byte. A set bit gives a fully covered texel, and
        // the rest stay 0 from the assign.
        if (bits[size_t(row) * stride + size_t(col / 8)] & (1u << (col % 8))) {
          const size_t at = (size_t(row) * size_t(font->width) + size_t(col)) * 2;
          font->image[at] = 255;
          font->image[at + 1] = 255;
        }
      }
    }
  }
  // A success leaves last_error as it was, so texfont_error_string still reports the previous
  // failure.
  return font;
}

const char* texfont_error_string() { return last_error; }

void texfont_unload(TexFont* font) { delete font; }

GLuint texfont_establish_texture(TexFont* font, GLuint name, bool mipmaps) {
  // A name the font already holds is reused, and the name argument is then ignored. Otherwise a
  // nonzero name is adopted instead of generating one.
  if (font->texture == 0) {
    if (name != 0) {
      font->texture = name;
    } else {
      glGenTextures(1, &font->texture);
    }
  }
  // The texture stays bound on return, and the caller's previous binding is not restored.
  glBindTexture(GL_TEXTURE_2D, font->texture);
  // A font of unknown format has no image: the texture stays without one.
  if (!font->image.empty()) {
    // Rows are 2 * width bytes, which the default alignment of 4 would
    // overrun for odd widths; the caller's pixel-store state comes back.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (mipmaps) {
      // Internal format GL_ALPHA keeps only the alpha of each two-byte texel.
      gluBuild2DMipmaps(GL_TEXTURE_2D, GL_ALPHA, font->width, font->height, GL_LUMINANCE_ALPHA,
                        GL_UNSIGNED_BYTE, font->image.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, font->width, font->height, 0, GL_LUMINANCE_ALPHA,
                   GL_UNSIGNED_BYTE, font->image.data());
    }
    glPopClientAttrib();
  }
  return font->texture;
}

void texfont_bind(const TexFont* font) { glBindTexture(GL_TEXTURE_2D, font->texture); }

void texfont_string_metrics(const TexFont* font, const char* text, int len, int* width, int* ascent,
                            int* descent) {
  int w = 0;
  for (int i = 0; i < len;) {
    if (text[i] == kEscape) {
      // A sequence cut off by the end of the text ends it.
      i += i + 1 < len ? escape_length(text[i + 1]) : 1;
      continue;
    }
    // As in drawing, each byte is taken as signed, so bytes from 128 up become negative codes
    // (0xE9 gives -23). These are measured through texfont_glyph's fallbacks, which also log them.
    w += int(texfont_glyph(font, static_cast<signed char>(text[i]))->advance);
    ++i;
  }
  *width = w;
  *ascent = font->ascent;
  *descent = font->descent;
}

bool texfont_has_glyph(const TexFont* font, int c) { return own_glyph(font, c) != nullptr; }

const TexGlyphQuad* texfont_glyph(const TexFont* font, int c) {
  // A match in the other letter case returns without logging. When that also fails, the code is
  // logged and the space, or else kNoGlyph, is returned.
  if (const TexGlyphQuad* q = own_glyph(font, c)) return q;
  // Case tables are only defined on byte values.
  if (c >= 0 && c <= 255 && c >= font->first_code && c - font->first_code < font->code_count) {
    const TexGlyphQuad* other = nullptr;
    if (std::islower(c)) {
      other = own_glyph(font, std::toupper(c));
    } else if (std::isupper(c)) {
      other = own_glyph(font, std::tolower(c));
    }
    if (other) return other;
  }
  // Codes that are not printable ASCII appear as a space in the message, with the number beside
  // them.
  const char shown = c >= 0 && c <= 127 && std::isprint(c) ? char(c) : ' ';
  log_error() << "texfont: tried to access unavailable font character \"" << shown << "\" (" << c
              << ")" << std::endl;
  if (const TexGlyphQuad* space = own_glyph(font, ' ')) return space;
  return &kNoGlyph;
}

void texfont_render_glyph(const TexFont* font, int c) {
  const TexGlyphQuad* q = texfont_glyph(font, c);
  draw_quad(*q, nullptr);
  // Moves the current matrix by the advance so the next glyph starts after this one. The caller's
  // matrix is left moved.
  glTranslatef(q->advance, 0.f, 0.f);
}

void texfont_render_string(const TexFont* font, const char* text, int len) {
  // Escape bytes are drawn as glyphs here; only the fancy variant reads them.
  for (int i = 0; i < len; ++i) texfont_render_glyph(font, static_cast<signed char>(text[i]));
}

void texfont_render_fancy_string(const TexFont* font, const char* text, int len) {
  const GLubyte* bytes = reinterpret_cast<const GLubyte*>(text);
  const GLubyte* colours[4] = {nullptr, nullptr, nullptr, nullptr};
  bool mono = true;
  for (int i = 0; i < len;) {
    if (text[i] == kEscape) {
      // An escape as the last byte ends the text, and that byte is not drawn.
      if (i + 1 >= len) break;
      const char letter = text[i + 1];
      const int n = escape_length(letter);
      // A sequence cut off by the end of the text is not honoured.
      if (i + n > len) break;
      // The colour pointers point into text itself, at 3 bytes per colour after the escape and the
      // letter.
      const GLubyte* c = bytes + i + 2;
      switch (letter) {
        case 'M':
          // Sets one current colour that every glyph uses until a 'T', 'L' or 'F' switches to
          // per-corner colours.
          glColor3ubv(c);
          mono = true;
          break;
        case 'T':
          // Corners 0 and 1 form the bottom edge, so the first colour goes to the bottom and the
          // second to the top. 'L' below splits left from right in the same way.
          colours[0] = colours[1] = c;
          colours[2] = colours[3] = c + 3;
          mono = false;
          break;
        case 'L':
          colours[0] = colours[3] = c;
          colours[1] = colours[2] = c + 3;
          mono = false;
          break;
        case 'F':
          for (int k = 0; k < 4; ++k) colours[k] = c + 3 * k;
          mono = false;
          break;
        default:
          break;
      }
      i += n;
      continue;
    }
    const int code = static_cast<signed char>(text[i]);
    if (mono) {
      texfont_render_glyph(font, code);
    } else {
      const TexGlyphQuad* q = texfont_glyph(font, code);
      // Per-corner colours are sent with each vertex, so afterwards the current colour is the last
      // corner's.
      draw_quad(*q, colours);
      glTranslatef(q->advance, 0.f, 0.f);
    }
    ++i;
  }
}

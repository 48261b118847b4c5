#pragma once
// Fonts stored as texture-font files (TXF): one texture holds every glyph
// and each glyph is a textured quad. Loading touches no OpenGL; making the
// texture and drawing run on the main thread with the context current.
//
// Text is taken byte by byte as signed 8-bit codes, so bytes from 128 up are
// never in a font. In the metrics and the fancy renderer, escape (27)
// followed by "M" r g b, "T" or "L" with two colours, or "F" with four sets
// colours; an escape followed by anything else is skipped alone.
#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

// One glyph record as the file holds it (in the reader's byte order).
struct TexGlyphInfo {
  uint16_t c;
  uint8_t width, height;
  int8_t xoffset, yoffset;  // quad's left and bottom edges from pen and baseline
  int8_t advance;
  int16_t x, y;  // glyph's left column and bottom row in the texture
};

struct TexGlyphVertex {
  GLfloat t[2];
  GLshort v[2];
};

// A glyph ready to draw: corners counter-clockwise from bottom left.
struct TexGlyphQuad {
  TexGlyphVertex corner[4];
  GLfloat advance;
};

struct TexFont {
  GLuint texture = 0;  // 0 until texfont_establish_texture
  int32_t width = 0, height = 0;
  int32_t ascent = 0, descent = 0;
  int32_t glyph_count = 0;
  int32_t first_code = 0;
  int32_t code_count = 0;
  // Two bytes a texel (luminance, alpha: both the coverage), rows in the
  // file's order; empty when the file's format is unknown.
  std::vector<uint8_t> image;
  std::vector<TexGlyphInfo> glyphs;
  std::vector<TexGlyphQuad> quads;           // one per record
  std::vector<const TexGlyphQuad*> by_code;  // code - first_code -> quad or null
};

// The font in the file, or null with texfont_error_string() telling why.
// Files in either byte order load alike. Counts and sizes are checked
// against the file's length before anything is allocated.
TexFont* texfont_load(const std::string& path);
const char* texfont_error_string();
// Frees the font; its GL texture is left alone.
void texfont_unload(TexFont* font);

// Makes the font's GL_ALPHA texture (under name when the font has none yet
// and name is not 0, else under a new name), every mip level when asked.
// Leaves it bound; changes no filter or wrap mode. Returns its name.
GLuint texfont_establish_texture(TexFont* font, GLuint name, bool mipmaps);
void texfont_bind(const TexFont* font);

// Width in font units (each advance truncated), skipping escapes; ascent and
// descent are the font's.
void texfont_string_metrics(const TexFont* font, const char* text, int len, int* width, int* ascent,
                            int* descent);

// The quad to draw for a code: its own, else the other case of a letter,
// else (reported as unavailable) the space's. Never null.
const TexGlyphQuad* texfont_glyph(const TexFont* font, int c);
bool texfont_has_glyph(const TexFont* font, int c);

// Draws one glyph at the origin and moves the model-view matrix by its
// advance.
void texfont_render_glyph(const TexFont* font, int c);
// Every byte as a glyph, escapes included.
void texfont_render_string(const TexFont* font, const char* text, int len);
// With the colour escapes.
void texfont_render_fancy_string(const TexFont* font, const char* text, int len);

// Fuzz target for texture-font files (TXF), read from a file of this
// process's own; a font that loads is measured on a few strings, escapes
// included, and its glyphs are looked up. Nothing here draws, so no GL
// context is made.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "util/Graphics/TexFont.h"

namespace {

std::string font_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  font_path = fuzz::private_home() + "/font.txf";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_file(font_path, data, size);
  TexFont* font = texfont_load(font_path);
  if (!font) {
    if (!texfont_error_string()) std::abort();
    return 0;
  }
  for (const std::string& text :
       {std::string("Hello, world!"), std::string("\x1bM\x01\x02\x03x\x1bT"),
        std::string("\x7f\x80\xff\t\n"), std::string("\x1b")}) {
    int width = 0, ascent = 0, descent = 0;
    texfont_string_metrics(font, text.data(), int(text.size()), &width, &ascent, &descent);
  }
  // Drawing takes every byte of a text as a signed code.
  for (int c = -128; c < 128; ++c) {
    texfont_has_glyph(font, c);
    if (!texfont_glyph(font, c)) std::abort();
  }
  texfont_unload(font);
  return 0;
}

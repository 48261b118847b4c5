// Fuzz target for the mesh-font cache: a font that reads is used as text
// is: a few strings mapped through its trie to glyphs and laid out.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Scene/font_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<Scene::Font> font = Scene::read_mesh_font(in);
  if (!font) return 0;
  font->update_bounds();
  for (const char* text :
       {"", "Hello, world!", "fi ffl AV", "\xc3\xa9t\xc3\xa9 \xe2\x86\x90 10:02"}) {
    const std::vector<Scene::Char> chars = Scene::Font::to_chars(text);
    const std::vector<Scene::GlyphIndex> glyphs = font->to_glyphs(chars);
    Vector2f pen(0.0f, 0.0f);
    font->get_mesh(glyphs, &pen);
  }
  return 0;
}

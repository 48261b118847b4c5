#pragma once
// Mesh fonts: one coloured triangle mesh per glyph and an encoding trie from
// sequences of code points to glyphs, so that one glyph may stand for several
// code points (a ligature, or a key name in the key-cap font). Glyphs are one
// unit high with the baseline at y = 0 and y up; the pen starts at x = 0.
// A font only grows: looking up a code point it lacks adds a placeholder
// glyph showing the code point's value in binary, so text always renders.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Scene/mesh.h"
#include "core/box.h"
#include "core/vector.h"

namespace Scene {

using Char = uint32_t;  // a code point

struct GlyphIndex {
  uint32_t idx = 0;

  bool operator==(const GlyphIndex& o) const { return idx == o.idx; }
  template <typename OP>
  void distribute(OP& op) {
    op("idx", &idx);
  }
};

struct GlyphIndexHash {
  size_t operator()(const GlyphIndex& g) const { return std::hash<uint32_t>()(g.idx); }
};

struct Glyph {
  Mesh mesh;  // in glyph units
  Vector2f advance = Vector2f(1.0f, 0.0f);
  // Pen step used instead of advance when the glyph of that index comes next.
  std::unordered_map<GlyphIndex, Vector2f, GlyphIndexHash> special_advance;

  template <typename OP>
  void distribute(OP& op) {
    op("mesh", &mesh);
    op("advance", &advance);
    op("special_advance", &special_advance);
  }
};

// A node of the encoding trie. Every node has its own map of extensions,
// made with the node; it is never null.
struct EncTable {
  EncTable();

  std::vector<GlyphIndex> glyphs;  // for the sequence ending here; the first is used
  std::shared_ptr<std::unordered_map<Char, EncTable>> extensions;

  template <typename OP>
  void distribute(OP& op) {
    op("glyphs", &glyphs);
    op("extensions", extensions.get());
  }
};

class Font {
 public:
  // UTF-8 to code points. Stray continuation bytes and the bytes 0xFE and
  // 0xFF are reported on the information stream and skipped; an unfinished
  // sequence is dropped.
  static std::vector<Char> to_chars(const std::string& s);

  // Longest match through the trie; a code point without any glyph gets a
  // placeholder glyph (added to the font) and stands for itself.
  std::vector<GlyphIndex> to_glyphs(const std::vector<Char>& chars);

  // The node for a sequence (the root for an empty one); a missing node is
  // made when create is set, else null.
  EncTable* get_table(const std::vector<Char>& chars, bool create);

  void add_generic_glyph(Char c);

  // Lays the glyphs along a line. With size the pen starts at *size and its
  // end is written back (unchanged for an empty list); else it starts at 0.
  Mesh get_mesh(const std::vector<GlyphIndex>& glyphs, Vector2f* size);

  void update_bounds();

  // A glyph drawn as character art (see to_mesh), entered under c.
  void add_art_glyph(char c, const std::string& art);

  template <typename OP>
  void distribute(OP& op) {
    op("glyphs", &glyphs);
    op("enc", &enc);
  }

  std::vector<Glyph> glyphs;
  Box2f bounds = Box2f(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));  // not stored
  EncTable enc;  // the root; its own glyphs are never looked up
};

// Character art into a white glyph mesh: rows of 0.2-unit cells, each row
// ended by a newline; 'x' and 'X' are filled, '.' and '_' empty; the one 'X'
// or '_' sits on the baseline at the glyph's left edge. width receives the
// number of columns from the marker to the end of the longest row.
Mesh to_mesh(const std::string& art, int& width);

// The built-in font of the printable ASCII characters, made on first use.
Font* default_font();

}  // namespace Scene

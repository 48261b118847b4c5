/*
 * Turns text into coloured triangle meshes through a mesh font: to_chars decodes UTF-8 bytes into
 * code points, to_glyphs walks the encoding trie rooted at enc for the longest sequence that has a
 * glyph, and get_mesh places the chosen glyph meshes along a pen line. A code point with no entry
 * gets a placeholder glyph from add_generic_glyph, so to_glyphs can grow the font's glyph list.
 * Art glyphs come from to_mesh through add_art_glyph, and default_font builds the built-in ASCII
 * font once from the art table. The font-wide bounds cover only the glyphs present at the last
 * update_bounds call.
 */
#include "Scene/font.h"

#include <algorithm>
#include <map>

#include "core/assert.h"
#include "core/log.h"

namespace Scene {

// Each node makes its own map, so extensions is never null; a copied EncTable holds the same
// shared_ptr and so shares one map with the original.
EncTable::EncTable() : extensions(std::make_shared<std::unordered_map<Char, EncTable>>()) {}

std::vector<Char> Font::to_chars(const std::string& s) {
  std::vector<Char> out;
  uint32_t v = 0;
  int left = -1;  // continuation bytes still expected; -1 when no sequence is open
  // Lead bytes are told apart by range: below 0x80 is ASCII, 0x80 to 0xBF continue a sequence, and
  // each higher range opens a sequence expecting one to five more bytes.
  for (unsigned char b : s) {
    if (b < 0x80) {
      out.push_back(b);
      // An ASCII byte closes any open sequence, so a partly read code point is dropped.
      left = -1;
    } else if (b < 0xC0) {
      if (left < 0) {
        log_info() << "Encountered an unexpected continuation byte (" << unsigned(b)
                   << ") decoding string." << std::endl;
        continue;
      }
      // Each continuation byte adds six bits; for "é" (C3 A9), C3 sets v = 3 and left = 1, then A9
      // gives 3 * 64 + 0x29 = 233, U+00E9.
      v = v * 64 + (b & 0x3F);
      if (--left == 0) {
        out.push_back(v);
        left = -1;
      }
    } else if (b < 0xE0) {
      // A new lead byte replaces v and left, so an unfinished earlier sequence is lost without a
      // message.
      v = b & 0x1F, left = 1;
    } else if (b < 0xF0) {
      v = b & 0x0F, left = 2;
    } else if (b < 0xF8) {
      v = b & 0x07, left = 3;
    } else if (b < 0xFC) {
      // The five- and six-byte forms are accepted as well, giving values of up to 31 bits.
      v = b & 0x03, left = 4;
    } else if (b < 0xFE) {
      v = b & 0x01, left = 5;
    } else {
      log_info() << "Encountered an invalid byte (" << unsigned(b) << ") decoding string."
                 << std::endl;
    }
  }
  return out;
}

std::vector<GlyphIndex> Font::to_glyphs(const std::vector<Char>& chars) {
  std::vector<GlyphIndex> out;
  size_t p = 0;
  while (p < chars.size()) {
    const EncTable* table = &enc;
    size_t length = 0;
    uint32_t match = 0;
    // The walk goes as deep as the trie has children, but length only records nodes that hold
    // glyphs; with glyphs at "ff" and "ffi", the input "ffx" matches two code points.
    for (size_t q = p; q < chars.size(); ++q) {
      auto f = table->extensions->find(chars[q]);
      if (f == table->extensions->end()) break;
      table = &f->second;
      if (!table->glyphs.empty()) {
        length = q - p + 1;
        match = table->glyphs[0].idx;
      }
    }
    // No node on the path held a glyph, not even the one for chars[p]; that node is therefore
    // missing or empty, which is what add_generic_glyph asserts.
    if (length == 0) {
      const Char c = chars[p];
      add_generic_glyph(c);
      ASSERT(enc.extensions->count(c));
      ASSERT((*enc.extensions)[c].glyphs.size());
      match = (*enc.extensions)[c].glyphs[0].idx;
      length = 1;
    }
    ASSERT(match < glyphs.size());
    out.push_back(GlyphIndex{match});
    // length is at least 1 here, so the loop always moves forward and ends.
    p += length;
  }
  return out;
}

// Returned pointers stay usable after later insertions, because references to unordered_map
// elements survive rehashing.
EncTable* Font::get_table(const std::vector<Char>& chars, bool create) {
  EncTable* table = &enc;
  for (Char c : chars) {
    auto f = table->extensions->find(c);
    if (f == table->extensions->end()) {
      if (!create) return nullptr;
      f = table->extensions->emplace(c, EncTable()).first;
    }
    table = &f->second;
  }
  return table;
}

void Font::add_generic_glyph(Char c) {
  auto table = enc.extensions->find(c);
  if (table == enc.extensions->end()) table = enc.extensions->emplace(c, EncTable()).first;
  ASSERT(table != enc.extensions->end());
  ASSERT(table->second.glyphs.empty());
  // The index is taken before emplace_back, so it names the glyph that is about to be added.
  table->second.glyphs.push_back(GlyphIndex{uint32_t(glyphs.size())});
  glyphs.emplace_back();
  Glyph& glyph = glyphs.back();
  // The placeholder square is 1 unit wide; an advance of 1.1 leaves a 0.1 gap before the next
  // glyph.
  glyph.advance = Vector2f(1.1f, 0.0f);

  // A white square with the code point's 32 bits as black triangles: eight
  // hexadecimal digits in four columns of 2x2 cells and two rows, lowest
  // digit at the bottom left.
  Mesh& mesh = glyph.mesh;
  const Vector<uint8_t, 4> white(255, 255, 255, 255), black(0, 0, 0, 255);
  mesh.verts.push_back(Vert{white, Vector2f(0.0f, 0.0f)});
  mesh.verts.push_back(Vert{white, Vector2f(1.0f, 0.0f)});
  mesh.verts.push_back(Vert{white, Vector2f(1.0f, 1.0f)});
  mesh.verts.push_back(Vert{white, Vector2f(0.0f, 1.0f)});
  mesh.triangles.push_back(Vector3ui(0, 1, 2));
  mesh.triangles.push_back(Vector3ui(0, 2, 3));
  for (uint32_t i = 0; i < 8; ++i) {
    for (uint32_t j = 0; j < 4; ++j) {
      // Bit j of hex digit i; in its 2x2 cell, j % 2 gives the column and j / 2 the row.
      if (!(c & (1u << (4 * i + j)))) continue;
      // Each digit spans two cells plus a one-cell gap, so four digits fill 11 columns; for 'A'
      // (0x41), bit 6 is digit 1, cell (0, 1), which puts the triangle at x = 3/11, y = 0.2.
      const float x = float((j % 2) + 3 * (i % 4)) / 11.0f;
      // Digits 0 to 3 use rows 0 and 1 and digits 4 to 7 use rows 3 and 4; a triangle is 0.2 high,
      // so the top row reaches y = 1.
      const float y = float((j / 2) + 3 * (i / 4)) / 5.0f;
      // New vertices follow the existing ones, so the triangle's indices start at base.
      const unsigned base = unsigned(mesh.verts.size());
      mesh.verts.push_back(Vert{black, Vector2f(x, y)});
      mesh.verts.push_back(Vert{black, Vector2f(x + 1.0f / 11.0f, y)});
      mesh.verts.push_back(Vert{black, Vector2f(x + 1.0f / 22.0f, y + 0.2f)});
      mesh.triangles.push_back(Vector3ui(base, base + 1, base + 2));
    }
  }
  mesh.compute_bounds();
  ASSERT(mesh.valid());
}

// Before each glyph after the first, the pen moves by the previous glyph's special advance for
// this glyph, or else by that glyph's advance; with two glyphs of advance (1, 0) and a null size,
// they sit at x = 0 and x = 1, and the end pen is 2.
Mesh Font::get_mesh(const std::vector<GlyphIndex>& list, Vector2f* size) {
  Mesh mesh;
  Vector2f pen = size ? *size : Vector2f(0.0f, 0.0f);
  const Glyph* prev = nullptr;
  for (auto match = list.begin(); match != list.end(); ++match) {
    ASSERT(match->idx < glyphs.size());
    const Glyph& glyph = glyphs[match->idx];
    if (prev) {
      auto special = prev->special_advance.find(*match);
      pen += special != prev->special_advance.end() ? special->second : prev->advance;
    }
    const unsigned base = unsigned(mesh.verts.size());
    // Each glyph's vertices are copied and shifted by the pen, and its triangle indices are offset
    // by base so they point at those copies.
    for (const Vert& v : glyph.mesh.verts) mesh.verts.push_back(Vert{v.color, v.pos + pen});
    for (const Vector3ui& t : glyph.mesh.triangles)
      mesh.triangles.push_back(Vector3ui(t.c[0] + base, t.c[1] + base, t.c[2] + base));
    prev = &glyph;
  }
  // An empty list gives an empty mesh with zero bounds and leaves *size untouched.
  if (!prev) return mesh;
  pen += prev->advance;
  mesh.compute_bounds();
  ASSERT(mesh.valid());
  if (size) *size = pen;
  return mesh;
}

// The result is the union of the glyph meshes' own bounds, in glyph units at pen 0, which relies
// on each mesh's bounds having been computed; glyphs with no vertices are skipped, and a zero box
// is used when none has any.
void Font::update_bounds() {
  bool any = false;
  for (const Glyph& g : glyphs) {
    if (g.mesh.verts.empty()) continue;
    if (!any) {
      bounds = g.mesh.bounds;
      any = true;
    } else {
      bounds.add(g.mesh.bounds);
    }
  }
  if (!any) bounds = Box2f(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));
}

// Each filled cell at (col, row) becomes two triangles over a unit square; the corners map shares
// vertices between neighbouring cells.
Mesh to_mesh(const std::string& art, int& width) {
  Mesh mesh;
  std::map<std::pair<int, int>, unsigned> corners;  // grid point -> vertex
  const Vector<uint8_t, 4> white(255, 255, 255, 255);
  auto corner = [&](int x, int y) {
    auto f = corners.find({x, y});
    if (f != corners.end()) return f->second;
    const unsigned index = unsigned(mesh.verts.size());
    mesh.verts.push_back(Vert{white, Vector2f(float(x), float(y))});
    corners.emplace(std::make_pair(x, y), index);
    return index;
  };
  // Columns count from 1 and rows go down from 0 with each newline, so later rows lie lower.
  int col = 1, row = 0, longest = 0;
  int marker_col = 1, marker_row = 0;
  for (char ch : art) {
    if (ch == '\n') {
      // col - 1 is the length of the row just ended.
      longest = std::max(longest, col - 1);
      col = 1;
      --row;
      continue;
    }
    // If there are several markers, the last one wins; if there are none, the origin stays at
    // column 1 of the first row.
    if (ch == 'X' || ch == '_') marker_col = col, marker_row = row;
    if (ch == 'x' || ch == 'X') {
      const unsigned ll = corner(col, row), lr = corner(col + 1, row);
      const unsigned ur = corner(col + 1, row + 1), ul = corner(col, row + 1);
      mesh.triangles.push_back(Vector3ui(ll, lr, ur));
      mesh.triangles.push_back(Vector3ui(ll, ur, ul));
    }
    ++col;
  }
  // A last row with no newline still counts toward the longest row.
  longest = std::max(longest, col - 1);
  for (Vert& v : mesh.verts)
    v.pos = (v.pos - Vector2f(float(marker_col), float(marker_row))) * 0.2f;
  mesh.compute_bounds();
  ASSERT(mesh.valid());
  // For 'A', whose rows are 4 long with the marker in column 1, width = 4 + 1 - 1 = 4.
  width = longest + 1 - marker_col;
  return mesh;
}

void Font::add_art_glyph(char c, const std::string& art) {
  Glyph glyph;
  int width = 0;
  glyph.mesh = to_mesh(art, width);
  // One empty column is added as spacing, so 'A' advances (4 + 1) / 5 = 1.0.
  glyph.advance = Vector2f(float(width + 1) / 5.0f, 0.0f);
  // The cast through unsigned char maps bytes of 0x80 and above to 128 to 255 rather than to
  // wrapped negative values.
  EncTable* table = get_table({Char(static_cast<unsigned char>(c))}, true);
  // An existing entry is not replaced; to_glyphs uses only the first glyph at a node.
  table->glyphs.push_back(GlyphIndex{uint32_t(glyphs.size())});
  glyphs.push_back(std::move(glyph));
}

namespace {

// A pixel font with 5-row capitals and digits, small letters mostly 4 rows
// high with taller ascenders (wider where a letter needs it); rows below the
// marker row are descenders. The small x stands a row taller, with bold
// diagonals, so that it is not taken for s or y, and so does v, apart from
// u; w's strokes are joined by a bar above its two feet, so that it stays
// one letter when drawn large; r and y are three columns, so that "ry" is
// not read as "rey" nor y as g; P's bowl is square, apart from f; o is
// square, apart from c and e; m's top runs across, so that "rm" is not read
// as "rn".
const struct {
  char c;
  const char* art;
} builtin_art[] = {
    {' ', "...\n...\n...\n...\n_..\n"},
    {'!', "x\nx\nx\n.\nX\n"},
    {'"', "x.x\nx.x\n...\n...\n_..\n"},
    {'#', ".x.x.\nxxxxx\n.x.x.\nxxxxx\n_x.x.\n"},
    {'$', ".xx\nxx.\n.x.\n.xx\nXx.\n"},
    {'%', "x.x\n..x\n.x.\nx..\nX.x\n"},
    {'&', ".x.\nx.x\n.x.\nx.x\n_xx\n"},
    {'\'', "x\nx\n.\n.\n_\n"},
    {'(', ".x\nx.\nx.\nx.\n_x\n"},
    {')', "x.\n.x\n.x\n.x\nX.\n"},
    {'*', "x.x\n.x.\nx.x\n...\n_..\n"},
    {'+', "...\n.x.\nxxx\n.x.\n_..\n"},
    {',', "X\nx\n"},
    {'-', "xxx\n...\n_..\n"},
    {'.', "X\n"},
    {'/', "..x\n..x\n.x.\nx..\nX..\n"},
    {'0', "xxx\nx.x\nx.x\nx.x\nXxx\n"},
    {'1', ".x.\nxx.\n.x.\n.x.\nXxx\n"},
    {'2', "xxx\n..x\nxxx\nx..\nXxx\n"},
    {'3', "xxx\n..x\n.xx\n..x\nXxx\n"},
    {'4', "x.x\nx.x\nxxx\n..x\n_.x\n"},
    {'5', "xxx\nx..\nxxx\n..x\nXxx\n"},
    {'6', "xxx\nx..\nxxx\nx.x\nXxx\n"},
    {'7', "xxx\n..x\n..x\n.x.\n_x.\n"},
    {'8', "xxx\nx.x\nxxx\nx.x\nXxx\n"},
    {'9', "xxx\nx.x\nxxx\n..x\nXxx\n"},
    {':', "x\n.\nX\n"},
    {';', "x\n.\nX\nx\n"},
    {'<', "..x\n.x.\nx..\n.x.\n_.x\n"},
    {'=', "xxx\n...\nxxx\n...\n_..\n"},
    {'>', "x..\n.x.\n..x\n.x.\nX..\n"},
    {'?', "xxx\n..x\n.x.\n...\n_x.\n"},
    {'@', ".xxx.\nx...x\nx.xxx\nx....\n_xxx.\n"},
    {'A', ".xx.\nx..x\nxxxx\nx..x\nX..x\n"},
    {'B', "xxx.\nx..x\nxxx.\nx..x\nXxx.\n"},
    {'C', ".xx\nx..\nx..\nx..\n_xx\n"},
    {'D', "xx.\nx.x\nx.x\nx.x\nXx.\n"},
    {'E', "xxx\nx..\nxxx\nx..\nXxx\n"},
    {'F', "xxx\nx..\nxxx\nx..\nX..\n"},
    {'G', ".xx\nx..\nx.x\nx.x\n_xx\n"},
    {'H', "x.x\nx.x\nxxx\nx.x\nX.x\n"},
    {'I', "xxx\n.x.\n.x.\n.x.\nXxx\n"},
    {'J', "..x\n..x\n..x\nx.x\n_x.\n"},
    {'K', "x..x\nx.x.\nxx..\nx.x.\nX..x\n"},
    {'L', "x..\nx..\nx..\nx..\nXxx\n"},
    {'M', "x...x\nxx.xx\nx.x.x\nx...x\nX...x\n"},
    {'N', "x...x\nxx..x\nxxx.x\nx.xxx\nX..xx\n"},
    {'O', ".xx.\nx..x\nx..x\nx..x\n_xx.\n"},
    {'P', "xxxx\nx..x\nxxxx\nx...\nX...\n"},
    {'Q', ".x.\nx.x\nx.x\nxx.\n_xx\n"},
    {'R', "xx.\nx.x\nxx.\nx.x\nX.x\n"},
    {'S', ".xx\nx..\n.x.\n..x\nXx.\n"},
    {'T', "xxx\n.x.\n.x.\n.x.\n_x.\n"},
    {'U', "x..x\nx..x\nx..x\nx..x\n_xx.\n"},
    {'V', "x.x\nx.x\nx.x\nx.x\n_x.\n"},
    {'W', "x...x\nx...x\nx.x.x\nx.x.x\n_x.x.\n"},
    {'X', "x.x\nx.x\n.x.\nx.x\nX.x\n"},
    {'Y', "x.x\nx.x\n.x.\n.x.\n_x.\n"},
    {'Z', "xxx\n..x\n.x.\nx..\nXxx\n"},
    {'[', "xx\nx.\nx.\nx.\nXx\n"},
    {'\\', "x..\nx..\n.x.\n..x\n_.x\n"},
    {']', "xx\n.x\n.x\n.x\nXx\n"},
    {'^', ".x.\nx.x\n...\n...\n_..\n"},
    {'_', "Xxx\n"},
    {'`', "x.\n.x\n..\n..\n_.\n"},
    {'a', ".xx.\n...x\n.xxx\nx..x\n_xxx\n"},
    {'b', "x...\nx...\nxxx.\nx..x\nx..x\nXxx.\n"},
    {'c', ".xxx\nx...\nx...\n_xxx\n"},
    {'d', "...x\n...x\n.xxx\nx..x\nx..x\n_xxx\n"},
    {'e', ".xx.\nxxxx\nx...\n_xxx\n"},
    {'f', "..xx\n.x..\nxxxx\n.x..\n.x..\n_x..\n"},
    {'g', ".xxx\nx..x\nx..x\n_xxx\n...x\nxxx.\n"},
    {'h', "x...\nx...\nxxx.\nx..x\nx..x\nX..x\n"},
    {'i', "x\n.\nx\nx\nx\nX\n"},
    {'j', "..x\n...\n..x\n..x\n_.x\nx.x\n.x.\n"},
    {'k', "x...\nx...\nx..x\nx.x.\nxxx.\nX..x\n"},
    {'l', "x\nx\nx\nx\nx\nX\n"},
    {'m', "xxxx.\nx.x.x\nx.x.x\nX.x.x\n"},
    {'n', "xxx.\nx..x\nx..x\nX..x\n"},
    {'o', "xxxx\nx..x\nx..x\nXxxx\n"},
    {'p', "xxx.\nx..x\nx..x\nXxx.\nx...\nx...\n"},
    {'q', ".xxx\nx..x\nx..x\n_xxx\n...x\n...x\n"},
    {'r', "x.x\nxx.\nx..\nX..\n"},
    {'s', ".xxx\nxx..\n..xx\nXxx.\n"},
    {'t', ".x..\nxxxx\n.x..\n.x..\n_.xx\n"},
    {'u', "x..x\nx..x\nx..x\n_xxx\n"},
    {'v', "x...x\nx...x\n.x.x.\n.x.x.\n_.x..\n"},
    {'w', "x...x\nx.x.x\nxxxxx\n_x.x.\n"},
    {'x', "xx.xx\n.xxx.\n..x..\n.xxx.\nXx.xx\n"},
    {'y', "x.x\nx.x\nx.x\n_xx\n..x\nxx.\n"},
    {'z', "xxxx\n..x.\n.x..\nXxxx\n"},
    {'{', ".x\n.x\nx.\n.x\n_x\n"},
    {'|', "x\nx\nx\nx\nX\n"},
    {'}', "x.\nx.\n.x\nx.\nX.\n"},
    {'~', ".x.x\nx.x.\n....\n....\n_...\n"},
};

}  // namespace

Font* default_font() {
  // The static local is initialised once, even with concurrent first calls, and every caller gets
  // the same pointer.
  static Font* font = [] {
    Font* f = new Font();
    for (const auto& g : builtin_art) f->add_art_glyph(g.c, g.art);
    // Bounds are computed only after every art glyph has been added.
    f->update_bounds();
    return f;
  }();
  return font;
}

}  // namespace Scene

/*
 * Lays out marked-up text as a coloured triangle mesh inside a box. Splitter scans the text into
 * Chunks, each a run of glyphs with one font, one colour and an optional leading line break.
 * Chunk::set places the glyphs with a shared pen in layout units, wraps at spaces, and records
 * where each line's vertices start. typeset_mesh scales the result, retries at a smaller height
 * when the text is too tall, justifies each line and aligns the whole block. It may then put a
 * panel behind the text, remap the colours and add a shadow outline.
 */
#include "sprites/typeset.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <set>

#include "Scene/font.h"
#include "Scene/font_load.h"
#include "core/assert.h"
#include "core/log.h"

// Exactly one horizontal justification flag, and at most one vertical and one horizontal alignment
// flag.
void TypesetParams::assert_valid() const {
  ASSERT(((justify & JustifyLeft) ? 1 : 0) + ((justify & JustifyCenter) ? 1 : 0) +
             ((justify & JustifyRight) ? 1 : 0) ==
         1);
  ASSERT(((justify & AlignTop) ? 1 : 0) + ((justify & AlignMiddle) ? 1 : 0) +
             ((justify & AlignBottom) ? 1 : 0) <=
         1);
  ASSERT(((justify & AlignLeft) ? 1 : 0) + ((justify & AlignCenter) ? 1 : 0) +
             ((justify & AlignRight) ? 1 : 0) <=
         1);
}

namespace {

using Scene::Font;
using Scene::GlyphIndex;
using Scene::Mesh;
using Scene::Vert;

struct FontInfo {
  explicit FontInfo(Font* f) : font(f) {
    ASSERT(font);
    // Every glyph the font gives for the space character counts as a break point in Chunk::set.
    const Scene::EncTable* table = font->get_table({0x20}, true);
    if (table->glyphs.empty())
      log_error() << "Space character has no glyph. Line breaking isn't going to work well."
                  << std::endl;
    for (const GlyphIndex& g : table->glyphs) spaces.insert(g.idx);
  }
  Font* font;
  std::set<uint32_t> spaces;
};

// One run of glyphs that share a font and a colour; newline makes the run start a fresh line
// first.
struct Chunk {
  FontInfo* info = nullptr;
  std::string color;  // empty, or three hexadecimal digits
  bool newline = false;
  std::vector<GlyphIndex> glyphs;

  void set(Mesh& mesh, Vector2f& pen, float max_width, std::vector<size_t>& line_starts,
           bool wrap) const;
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_color(const std::string& s) {
  return s.size() == 3 && hex_value(s[0]) >= 0 && hex_value(s[1]) >= 0 && hex_value(s[2]) >= 0;
}

void new_line(Mesh& mesh, Vector2f& pen, std::vector<size_t>& line_starts) {
  // Moves the pen down 1.25 units and back to the left edge; the new line's vertices begin at the
  // current vertex count.
  pen = Vector2f(0.0f, pen.c[1] - 1.25f);
  line_starts.push_back(mesh.verts.size());
}

void Chunk::set(Mesh& mesh, Vector2f& pen, float max_width, std::vector<size_t>& line_starts,
                bool wrap) const {
  ASSERT(info);
  const Font& font = *info->font;
  // Where the current line may be broken: the counts to cut back to, and the
  // glyph to go on with.
  bool have_break = false;
  size_t space_first_vert = 0, space_first_triangle = 0, resume = 0;
  // A chunk that starts mid-line may be broken before its first glyph: resume 0 restarts the whole
  // chunk on the next line, cutting back to where the chunk began.
  if (pen.c[0] != 0.0f) {
    have_break = true;
    space_first_vert = mesh.verts.size();
    space_first_triangle = mesh.triangles.size();
    resume = 0;
  }
  if (newline) {
    have_break = false;
    new_line(mesh, pen, line_starts);
  }
  const bool recolor = color.size() == 3;
  Vector<uint8_t, 4> rgba(0, 0, 0, 255);
  // Each hex digit times 17 spans 0 to 255: 'f' gives 255 and '8' gives 136.
  if (recolor)
    for (int i = 0; i < 3; ++i) rgba.c[i] = uint8_t(hex_value(color[i]) * 17);

  const Scene::Glyph* prev = nullptr;
  for (size_t k = 0; k < glyphs.size(); ++k) {
    const GlyphIndex g = glyphs[k];
    // Records the counts from before the space, so cutting back drops the space and everything
    // after it.
    if (info->spaces.count(g.idx)) {
      have_break = true;
      space_first_vert = mesh.verts.size();
      space_first_triangle = mesh.triangles.size();
      resume = k + 1;  // the space itself is dropped at a break
    }
    // The first glyph on a line takes no advance; later glyphs use the pair-specific advance when
    // the previous glyph has one.
    if (prev) {
      auto special = prev->special_advance.find(g);
      pen += special != prev->special_advance.end() ? special->second : prev->advance;
    }
    const GlyphIndex* at = &g;
    ASSERT(at->idx < info->font->glyphs.size());
    const Scene::Glyph& glyph = font.glyphs[g.idx];
    const unsigned base = unsigned(mesh.verts.size());
    float right = 0.0f;
    for (const Vert& v : glyph.mesh.verts) {
      const Vector2f p = v.pos + pen;
      mesh.verts.push_back(Vert{recolor ? rgba : v.color, p});
      right = std::max(right, p.c[0]);
    }
    for (const Vector3ui& t : glyph.mesh.triangles)
      mesh.triangles.push_back(Vector3ui(t.c[0] + base, t.c[1] + base, t.c[2] + base));
    // With max_width 10 and "ab cd", where 'd' crosses 10: the space set resume 3 and the counts
    // after "ab". The cut removes " cd", k becomes 2, and the next pass sets 'c' at x 0 on a new
    // line.
    if (wrap && right > max_width) {
      if (!have_break) {
        // Without a break point, the overflowing glyph stays where it was set and the next glyph
        // begins the new line.
        log_warning() << "Bad line break." << std::endl;
      } else {
        ASSERT(space_first_vert <= mesh.verts.size());
        ASSERT(space_first_triangle <= mesh.triangles.size());
        mesh.verts.resize(space_first_vert);
        mesh.triangles.resize(space_first_triangle);
        k = resume - 1;  // wraps to resume - 1 + 1 when resume is 0
      }
      have_break = false;
      new_line(mesh, pen, line_starts);
      prev = nullptr;
      continue;
    }
    prev = &glyph;
  }
  // Leaves the pen after the last glyph so that the next chunk continues from there; an empty
  // chunk leaves the pen where it was.
  if (prev) pen += prev->advance;
}

// Splits the text into chunks; see the markup rules in the header.
class Splitter {
 public:
  Splitter(const std::string& text, FontInfo* text_font, FontInfo* key_font)
      : text_(text), text_font_(text_font), key_font_(key_font) {}

  std::list<Chunk> run() {
    size_t t = 0, open = 0;
    int depth = 0;
    for (size_t i = 0; i < text_.size(); ++i) {
      const char c = text_[i];
      // Braces nest and only the outermost pair ends an escape; a stray '}' at depth 0 is plain
      // text.
      if (c == '{') {
        if (depth++ == 0) open = i;
      } else if (c == '}' && depth > 0) {
        if (--depth > 0) continue;
        add(text_font_, text_.substr(t, open - t), newline_);
        t = i + 1;
        const size_t literal = escape(text_.substr(open + 1, i - open - 1));
        newline_ = false;
        if (literal > 0) {
          if (literal >= text_.size() - i - 1) break;  // the rest is plain
          // Skipping ahead keeps the literal characters out of brace and newline handling, and
          // they stay in the plain text that starts at t: "{pre:2}{}x" sets "{}x" as text.
          i += literal;
        }
      } else if (c == '\n' && depth == 0) {
        add(text_font_, text_.substr(t, i - t), newline_);
        t = i + 1;
        newline_ = true;
      }
    }
    if (t < text_.size()) add(text_font_, text_.substr(t), newline_);
    return std::move(chunks_);
  }

 private:
  void add(FontInfo* info, const std::string& text, bool newline) {
    Chunk chunk;
    chunk.info = info;
    chunk.color = color_;
    chunk.newline = newline;
    chunk.glyphs = info->font->to_glyphs(Font::to_chars(text));
    chunks_.push_back(std::move(chunk));
  }

  // Applies one escape; returns how many following characters are literal.
  size_t escape(const std::string& body) {
    const size_t colon = body.find(':');
    const std::string name = body.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : body.substr(colon + 1);
    if (name == "col") {
      // An empty argument returns to the font's own vertex colours.
      if (arg.empty() || is_color(arg))
        color_ = arg;
      else
        log_warning() << "Unknown color target '" << arg << "'" << std::endl;
    } else if (name == "key") {
      const auto glyphs = key_font_->font->to_glyphs(Font::to_chars(arg));
      // A key name must give exactly one control-font glyph; otherwise it is shown as "[name]" in
      // the text font.
      if (glyphs.size() == 1) {
        Chunk chunk;
        chunk.info = key_font_;
        chunk.color = color_;
        chunk.glyphs = glyphs;
        chunks_.push_back(std::move(chunk));
      } else {
        log_warning() << "Key name '" << arg << "' doesn't map to a single glyph in control font."
                      << std::endl;
        add(text_font_, "[" + arg + "]", false);
      }
    } else if (name == "pre") {
      // Base 0 accepts decimal, 0x hexadecimal and leading-0 octal; anything else reads as 0 and
      // makes no characters literal.
      const uint32_t count = uint32_t(std::strtoull(arg.c_str(), nullptr, 0));
      if (count == 0) {
        log_warning() << "Escape pre with un-number-like target '" << arg << "'" << std::endl;
      }
      return count;
    } else {
      log_warning() << "Mysterious escape '" << name << "' used in typeset_sprite." << std::endl;
      add(text_font_, "{?" + name + ":" + arg + "?}", false);
    }
    return 0;
  }

  const std::string& text_;
  FontInfo* text_font_;
  FontInfo* key_font_;
  std::string color_;
  bool newline_ = false;
  std::list<Chunk> chunks_;
};

void move_all(Mesh& mesh, float dx, float dy) {
  for (Vert& v : mesh.verts) v.pos += Vector2f(dx, dy);
}

uint8_t recolor_channel(uint8_t c, float dark, float light) {
  // Maps 0 to 255*dark and 255 to 255*light along a straight line, then clamps: with dark 0.2 and
  // light 1, 0 becomes 51.
  const int v = int(float(c) * (light - dark) + 255.0f * dark);
  return uint8_t(std::clamp(v, 0, 255));
}

}  // namespace

Scene::Mesh typeset_mesh(const std::string& text, const TypesetParams& params) {
  params.assert_valid();
  // A window a pixel wide leaves no room: nothing is set.
  if (!(params.height > 0.0) || !(params.box.min.x < params.box.max.x) ||
      !(params.box.min.y < params.box.max.y))
    return Mesh();
  ASSERT(blank_check_font());
  ASSERT(control_font());
  FontInfo text_font(blank_check_font());
  FontInfo key_font(control_font());

  const std::list<Chunk> chunks = Splitter(text, &text_font, &key_font).run();
  Mesh mesh;
  Vector2f pen(0.0f, -1.0f);  // the first baseline one unit below the top
  // Box width over height: a box 200 wide at height 20 allows 10 units per line.
  const float max_width = float((params.box.max.x - params.box.min.x) / params.height);
  // line_starts begins at 0, gains an entry for each new line and one at the end, so each
  // neighbouring pair bounds one line's vertices.
  std::vector<size_t> line_starts = {0};
  for (const Chunk& chunk : chunks) chunk.set(mesh, pen, max_width, line_starts, params.wrap);
  line_starts.push_back(mesh.verts.size());
  const float scale = float(params.height);
  for (Vert& v : mesh.verts) v.pos *= scale;
  mesh.compute_bounds();

  const Box2d& box = params.box;
  // Text that is too tall is set again at three quarters of the height, repeatedly, for example
  // 20, then 15, then 11.25, until it fits.
  if (mesh.bounds.max.c[1] - mesh.bounds.min.c[1] > box.max.y - box.min.y) {
    log_info() << "Need to shrink to fit." << std::endl;
    TypesetParams smaller = params;
    smaller.height = params.height * 0.75;
    return typeset_mesh(text, smaller);
  }

  for (size_t l = 0; l + 1 < line_starts.size(); ++l) {
    const size_t from = line_starts[l], to = line_starts[l + 1];
    if (from >= to) continue;
    float lmin = mesh.verts[from].pos.c[0], lmax = lmin;
    for (size_t i = from; i < to; ++i) {
      lmin = std::min(lmin, mesh.verts[i].pos.c[0]);
      lmax = std::max(lmax, mesh.verts[i].pos.c[0]);
    }
    // Left justification puts the line's pen origin, not its leftmost vertex, at box.min.x; centre
    // and right use the measured extent of the line.
    double dx = box.min.x;
    if (params.justify_center())
      dx = (box.min.x + box.max.x) * 0.5 - (double(lmin) + double(lmax)) * 0.5;
    else if (params.justify_right())
      dx = box.max.x - lmax;
    // The y shift puts the first baseline one height below the top of the box.
    for (size_t i = from; i < to; ++i)
      mesh.verts[i].pos += Vector2f(float(dx), float(box.max.y));
  }
  mesh.compute_bounds();

  const Box2f& b = mesh.bounds;
  double dx = 0.0, dy = 0.0;
  // assert_valid allows at most one flag per axis, so at most one shift per axis applies; with
  // none, the text stays where justification put it.
  if (params.align_right()) dx = box.max.x - b.max.c[0];
  if (params.align_center()) dx = (box.min.x + box.max.x) * 0.5 - (b.min.c[0] + b.max.c[0]) * 0.5;
  if (params.align_left()) dx = box.min.x - b.min.c[0];
  if (params.align_top()) dy = box.max.y - b.max.c[1];
  if (params.align_middle()) dy = (box.min.y + box.max.y) * 0.5 - (b.min.c[1] + b.max.c[1]) * 0.5;
  if (params.align_bottom()) dy = box.min.y - b.min.c[1];
  if (dx != 0.0 || dy != 0.0) {
    move_all(mesh, float(dx), float(dy));
    mesh.compute_bounds();
  }

  // Only panel 1 draws a panel. r is the box, or the text's bounds when panel_fits_text is set.
  // White corners sit at padding plus border and at padding, and black corners sit at padding.
  if (params.panel == 1) {
    Box2d r = box;
    if (params.panel_fits_text) r = Box2d(Vector2d(mesh.bounds.min), Vector2d(mesh.bounds.max));
    const double p = params.panel_padding, q = params.panel_padding + params.panel_border;
    const unsigned base = unsigned(mesh.verts.size());
    const Vector<uint8_t, 4> white(255, 255, 255, 255), black(0, 0, 0, 255);
    auto corners = [&](double g, const Vector<uint8_t, 4>& color) {
      mesh.verts.push_back(Vert{color, Vector2f(float(r.min.x - g), float(r.min.y - g))});
      mesh.verts.push_back(Vert{color, Vector2f(float(r.max.x + g), float(r.min.y - g))});
      mesh.verts.push_back(Vert{color, Vector2f(float(r.max.x + g), float(r.max.y + g))});
      mesh.verts.push_back(Vert{color, Vector2f(float(r.min.x - g), float(r.max.y + g))});
    };
    corners(q, white);
    corners(p, white);
    corners(p, black);
    static const unsigned panel_tris[10][3] = {{0, 1, 4}, {4, 1, 5}, {1, 2, 5}, {5, 2, 6},
                                               {2, 3, 6}, {6, 3, 7}, {3, 0, 7}, {7, 0, 4},
                                               {8, 9, 10}, {8, 10, 11}};
    std::vector<Vector3ui> tris;
    for (const auto& t : panel_tris) tris.push_back(Vector3ui(base + t[0], base + t[1], base + t[2]));
    // The panel triangles go ahead of the text triangles in the list; their vertices come after
    // the text vertices, hence the base offset.
    mesh.triangles.insert(mesh.triangles.begin(), tris.begin(), tris.end());
    mesh.compute_bounds();
  }

  // Runs after the panel is added, so panel colours and every alpha channel are remapped too.
  for (Vert& v : mesh.verts)
    for (int i = 0; i < 4; ++i)
      v.color.c[i] = recolor_channel(v.color.c[i], params.dark_color.c[i], params.light_color.c[i]);

  const uint8_t alpha = uint8_t(int(params.outline_alpha * 256.0f * 0.125f) & 0xff);
  if (alpha != 0) {
    const size_t n = mesh.verts.size(), m = mesh.triangles.size();
    // Each copy is offset by a tenth of the height along one of eight compass directions.
    const float o = float(0.1 * params.height);
    const float s = std::sqrt(0.5f);
    const Vector2f dirs[8] = {Vector2f(0.0f, -1.0f), Vector2f(-s, -s), Vector2f(-1.0f, 0.0f),
                              Vector2f(-s, s),       Vector2f(0.0f, 1.0f), Vector2f(s, s),
                              Vector2f(1.0f, 0.0f),  Vector2f(s, -s)};
    std::vector<Vector3ui> tris;
    for (unsigned k = 0; k < 8; ++k) {
      for (size_t i = 0; i < n; ++i)
        mesh.verts.push_back(
            Vert{Vector<uint8_t, 4>(0, 0, 0, alpha), mesh.verts[i].pos + dirs[k] * o});
      // Copy k's vertices start at (k+1)*n: with n 4, copy 2 uses vertices 12 to 15.
      const unsigned shift = unsigned((k + 1) * n);
      for (size_t i = 0; i < m; ++i) {
        const Vector3ui& t = mesh.triangles[i];
        tris.push_back(Vector3ui(t.c[0] + shift, t.c[1] + shift, t.c[2] + shift));
      }
    }
    // The original triangles come after all eight outline copies in the list.
    tris.insert(tris.end(), mesh.triangles.begin(), mesh.triangles.end());
    mesh.triangles = std::move(tris);
    mesh.compute_bounds();
  }
  return mesh;
}

#include "Scene/font_load.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "Scene/mesh_check.h"
#include "core/assert.h"
#include "core/binary_data.h"
#include "core/game_data.h"
#include "core/loader.h"
#include "core/log.h"
#include "geometry/svg_mesh.h"

namespace Scene {

namespace {

// SVG's y axis points down, glyph space's up.
Transform2d flip() {
  Transform2d t = Transform2d::identity();
  t.m[1][1] = -1.0;
  return t;
}

void doing(const std::string& text) { log_info() << "Doing '" << text << "':" << std::endl; }
void doing_advance(const std::string& text) {
  log_info() << "Doing advance '" << text << "':" << std::endl;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

void make_glyph(const SVG::Node& group, Font& font) {
  const std::string text = group.label.substr(5);
  bool have_box = false;
  Box2d box;
  Glyph glyph;
  // Each geometry child is meshed alone, under its own transform but never
  // the glyph group's, and appended in order.
  for (const SVG::Node& child : group.children) {
    if (Loadable::quitting()) return;
    if (child.label != "unit:") {
      SVG::node_to_mesh(flip(), child, glyph.mesh, nullptr, nullptr);
      continue;
    }
    if (have_box) {
      doing(text);
      log_warning() << "  Found two boxes for glyph." << std::endl;
      continue;
    }
    if (SVG::bound_node(flip(), child, box, nullptr, nullptr)) {
      have_box = true;
    } else {
      doing(text);
      log_warning() << "  Box was empty." << std::endl;
    }
  }
  if (!have_box) {
    doing(text);
    log_error() << "  No box for glyph." << std::endl;
    return;
  }
  const double height = box.max.y - box.min.y;
  if (!(height > 0.0)) {
    doing(text);
    log_error() << "  Basic box for glyph has zero height." << std::endl;
    return;
  }
  if (glyph.mesh.triangles.empty() && text != " ") {
    doing(text);
    log_info() << "  Note: no geometry for this glyph." << std::endl;
  }
  const float s = float(1.0 / height);
  const Vector2f origin(float(box.min.x), float(box.min.y));
  for (Vert& v : glyph.mesh.verts) v.pos = (v.pos - origin) * s;
  glyph.mesh.compute_bounds();
  glyph.advance = Vector2f(float((box.max.x - box.min.x) / height), 0.0f);
  // A unit box far smaller than the glyph's shapes scales them past what a
  // float holds; such a glyph cannot be drawn or laid out.
  if (!glyph.mesh.valid() || !finite_positions(glyph.mesh) ||
      !std::isfinite(glyph.advance.c[0])) {
    doing(text);
    log_error() << "  Glyph is out of range for its unit box." << std::endl;
    return;
  }

  const uint32_t index = uint32_t(font.glyphs.size());
  font.glyphs.push_back(std::move(glyph));
  EncTable* table = font.get_table(Font::to_chars(text), true);
  if (!table->glyphs.empty()) {
    doing(text);
    log_info() << "  duplicate glyph." << std::endl;
  }
  table->glyphs.push_back(GlyphIndex{index});
}

}  // namespace

void find_glyphs(const SVG::Node& node, Font& font) {
  // At shutdown the rest is skipped; the caller then keeps no font.
  if (Loadable::quitting()) return;
  if (!starts_with(node.label, "font:")) {
    for (const SVG::Node& child : node.children) find_glyphs(child, font);
    return;
  }
  make_glyph(node, font);
}

void find_advances(const SVG::Node& node, Font& font) {
  if (!starts_with(node.label, "adv:")) {
    for (const SVG::Node& child : node.children) find_advances(child, font);
    return;
  }
  const std::string text = node.label.substr(4);
  if (!text.empty()) {
    doing_advance(text);
    log_warning() << "  Only the default advance is supported at the moment." << std::endl;
    return;
  }
  Box2d box;
  if (!SVG::bound_node(flip(), node, box, nullptr, nullptr)) {
    doing_advance(text);
    log_info() << "  Advance is empty." << std::endl;
    return;
  }
  const double height = box.max.y - box.min.y;
  if (!(height > 0.0)) {
    log_error() << "  Basic box for advance has zero height." << std::endl;
    return;
  }
  const float extra = float((box.max.x - box.min.x) / height);
  for (Glyph& g : font.glyphs) g.advance.c[0] += extra;
}

std::unique_ptr<Font> load_svg_font(std::istream& in) {
  SVG::Document doc;
  if (!SVG::load(in, doc)) {
    log_info() << "SVG loading fails." << std::endl;
    return nullptr;
  }
  auto font = std::make_unique<Font>();
  find_glyphs(doc.root, *font);
  // A font cut short by quitting must not become a cache.
  if (Loadable::quitting()) return nullptr;
  find_advances(doc.root, *font);
  font->update_bounds();
  if (font->glyphs.empty()) {
    log_error() << "Loaded SVG font has no glyphs." << std::endl;
    return nullptr;
  }
  return font;
}

void write_mesh_font(const Font& font, std::ostream& out) {
  WriteData op(out);
  op("font", &font);
}

namespace {

// Glyph indices in the trie must name glyphs of the font; a damaged cache
// could hold any number.
bool trie_in_range(const EncTable& table, size_t glyphs) {
  for (const GlyphIndex& g : table.glyphs)
    if (g.idx >= glyphs) return false;
  for (const auto& entry : *table.extensions)
    if (!trie_in_range(entry.second, glyphs)) return false;
  return true;
}

}  // namespace

std::unique_ptr<Font> read_mesh_font(std::istream& in) {
  auto font = std::make_unique<Font>();
  ReadData op(in);
  op("font", font.get());
  if (!op.errors.empty()) {
    log_error() << "Error reading mf font:\n" << read_errors_summary(op.errors) << std::endl;
    return nullptr;
  }
  // The cache keeps no bounds; the glyph meshes get theirs back here. What
  // layout relies on is checked: indices in range, numbers finite.
  for (Glyph& g : font->glyphs) {
    g.mesh.compute_bounds();
    bool finite = std::isfinite(g.advance.c[0]) && std::isfinite(g.advance.c[1]);
    for (const auto& special : g.special_advance)
      finite = finite && std::isfinite(special.second.c[0]) && std::isfinite(special.second.c[1]);
    if (!g.mesh.valid() || !finite_positions(g.mesh) || !finite) {
      log_error() << "Error reading mf font:\nGlyph mesh or advance out of range." << std::endl;
      return nullptr;
    }
  }
  if (!trie_in_range(font->enc, font->glyphs.size())) {
    log_error() << "Error reading mf font:\nEncoding names a glyph the font lacks." << std::endl;
    return nullptr;
  }
  font->update_bounds();
  return font;
}

namespace {

// Builds the cache from the source; returns the cache as read afterwards
// (or, when the build failed, null so that the caller keeps the old one).
bool regenerate(const std::string& name, std::istream& source, uint64_t source_time,
                std::unique_ptr<std::istream>& cache) {
  const GamePath cache_path(P_GAME, "fonts", name);
  log_warning() << "Regenerating font " << name << " from SVG." << std::endl;
  std::unique_ptr<Font> built = load_svg_font(source);
  if (!built) {
    if (!Loadable::quitting()) log_error() << " Error loading font " << name << " for regeneration." << std::endl;
    return false;
  }
  cache.reset();
  {
    // Written aside and renamed over the old cache, so that a failed write
    // never leaves a cut-short cache behind.
    GameData::SaveFile out(cache_path);
    bool saved = false;
    if (out.is_open()) {
      write_mesh_font(*built, out.stream());
      saved = out.commit();
    }
    if (!saved) {
      log_error() << " Error creating mf cache for " << name << " during regeneration."
                  << std::endl;
      // This run still gets the font, read from what the cache would hold.
      std::ostringstream bytes(std::ios::out | std::ios::binary);
      write_mesh_font(*built, bytes);
      cache = std::make_unique<std::istringstream>(std::move(bytes).str(),
                                                   std::ios::in | std::ios::binary);
      return true;
    }
  }
  built.reset();
  uint64_t cache_time = 0;
  cache = GameData::read(cache_path, &cache_time);
  if (cache && cache_time <= source_time)
    log_warning() << " After regen, mf font " << name << " is still younger." << std::endl;
  return true;
}

}  // namespace

std::unique_ptr<Font> load_font(const std::string& name) {
  uint64_t source_time = 0, cache_time = 0;
  std::unique_ptr<std::istream> source =
      GameData::read(GamePath(P_GAME, "e_fonts", name + ".svg"), &source_time);
  std::unique_ptr<std::istream> cache = GameData::read(GamePath(P_GAME, "fonts", name), &cache_time);
  bool rebuilt = false;
  if (source && (!cache || cache_time <= source_time))
    rebuilt = regenerate(name, *source, source_time, cache);
  if (!cache) {
    if (!Loadable::quitting()) log_error() << "Missing font '" << name << "'" << std::endl;
    return nullptr;
  }
  std::unique_ptr<Font> font = read_mesh_font(*cache);
  if (!font && source && !rebuilt) {
    // A cache newer than its source that cannot be read is built again.
    source->clear();
    source->seekg(0);
    if (regenerate(name, *source, source_time, cache) && cache) font = read_mesh_font(*cache);
  }
  return font;
}

}  // namespace Scene

namespace {

std::vector<LoadableFont*>& loadable_fonts() {
  static std::vector<LoadableFont*> list;
  return list;
}

Scene::Font* font_named(const char* name) {
  for (LoadableFont* f : loadable_fonts())
    if (f->name == name) return f->font.get();
  return nullptr;
}

}  // namespace

LoadableFont::LoadableFont(unsigned phase, const std::string& name, bool deferred)
    : Loadable(phase, deferred), name(name) {
  loadable_fonts().push_back(this);
}

LoadableFont::~LoadableFont() {
  auto& list = loadable_fonts();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void LoadableFont::do_threaded_loading() { pending_font = Scene::load_font(name); }

void LoadableFont::do_mainthread_cleanup(bool& again) {
  again = false;
  font = std::move(pending_font);
  if (!font) {
    log_error() << "ERROR: missing font '" << name << "'." << std::endl;
    // Other threads may still run: leave without running the destructors
    // of objects they use.
    std::_Exit(1);
  }
}

Scene::Font* blank_check_font() { return font_named("blank_check"); }
Scene::Font* control_font() { return font_named("control"); }

/*
 * Caches laid-out text meshes by font and string, so repeated draws skip layout. The first use
 * creates the map and registers sweep as a frame hook. get_mesh clears an entry's stale mark on
 * each request, and each sweep erases marked entries and marks the rest. An entry therefore lasts
 * as long as it is asked for at least once between sweeps.
 */
#include <functional>
#include <unordered_map>
#include <utility>

#include "Scene/text_draw.h"
#include "core/assert.h"
#include "core/frame_hooks.h"

namespace {

struct Key {
  Scene::Font* font;
  std::string text;
  bool operator==(const Key& o) const { return font == o.font && text == o.text; }
};

struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<std::string>()(k.text) ^ (std::hash<const void*>()(k.font) * 31);
  }
};

struct Entry {
  Scene::Mesh mesh;
  Vector2f size;
  bool stale = false;
};

using TextCache = std::unordered_map<Key, Entry, KeyHash>;

// Entries not asked for since the last sweep go; the rest wait for the next.
void sweep(void* arg) {
  TextCache& cache = *static_cast<TextCache*>(arg);
  for (auto e = cache.begin(); e != cache.end();) {
    if (e->second.stale) {
      e = cache.erase(e);
    } else {
      e->second.stale = true;
      ++e;
    }
  }
}

TextCache& text_cache() {
  static TextCache* cache = [] {
    auto* c = new TextCache(10);
    add_frame_hook(sweep, c);
    return c;
  }();
  return *cache;
}

}  // namespace

const Scene::Mesh& get_mesh(Scene::Font* font, const std::string& text, Vector2f* size) {
  ASSERT(font);
  TextCache& cache = text_cache();
  Key key{font, text};
  auto f = cache.find(key);
  if (f == cache.end()) {
    Entry entry;
    entry.size = Vector2f(0.0f, 0.0f);
    entry.mesh = font->get_mesh(font->to_glyphs(Scene::Font::to_chars(text)), &entry.size);
    // An unordered_map keeps references to its elements valid through rehashing, so the returned
    // mesh lasts until sweep erases the entry.
    f = cache.emplace(std::move(key), std::move(entry)).first;
    ASSERT(f != cache.end());
  }
  f->second.stale = false;
  if (size) *size = f->second.size;
  return f->second.mesh;
}

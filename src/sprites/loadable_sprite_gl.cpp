/*
 * Builds mesh sprites from sprite data (by name, from SVG or from a stream), writes them back, and
 * runs the loader's two steps for LoadableSprite. The threaded step loads the picture, adds any
 * template boxes it lacks, and falls back to the placeholder when loading fails. Under the shared
 * lock, it compares the picture with each earlier loaded sprite of equal bake size; on a match it
 * drops its own copy and records that sprite as its twin. The main-thread clean-up copies the
 * twin's handle, registers by name, and buffers and bakes only sprites that are not twins, asking
 * to be called again while a bake is unfinished.
 */
#include "sprites/loadable_sprite.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/frame_budget.h"
#include "core/log.h"
#include "sprites/sprite_cache.h"
#include "sprites/svg_sprite.h"

namespace {

MeshSprite* make_sprite(const SpriteData& data) {
  auto* sprite = new MeshSprite(data.mesh);
  sprite->boxes = data.boxes;
  return sprite;
}

// Sizes are checked before the byte comparisons (12 bytes per element, as the static_assert pins),
// then bounds and each box's name, position, right and up.
bool same_sprite(const MeshSprite& a, const MeshSprite& b) {
  static_assert(sizeof(Scene::Vert) == 12 && sizeof(Vector<unsigned int, 3>) == 12);
  const Scene::Mesh &m = a.mesh, &n = b.mesh;
  if (m.verts.size() != n.verts.size() || m.triangles.size() != n.triangles.size()) return false;
  if (!m.verts.empty() && std::memcmp(m.verts.data(), n.verts.data(), m.verts.size() * 12) != 0)
    return false;
  if (!m.triangles.empty() &&
      std::memcmp(m.triangles.data(), n.triangles.data(), m.triangles.size() * 12) != 0)
    return false;
  if (!(m.bounds == n.bounds) || a.boxes.size() != b.boxes.size()) return false;
  return std::equal(a.boxes.begin(), a.boxes.end(), b.boxes.begin(), [](const auto& x, const auto& y) {
    return x.first == y.first && x.second.pos == y.second.pos && x.second.right == y.second.right &&
           x.second.up == y.second.up;
  });
}

// The sprites loaded so far with a picture of their own, in load order.
// Written by the threaded steps, and by destructors once the loader is gone.
struct LoadedSprites {
  std::mutex lock;
  std::vector<const LoadableSprite*> sprites;
};
LoadedSprites& sprites_loaded() {
  static auto* l = new LoadedSprites();  // kept to the end: sprites die at exit
  return *l;
}

}  // namespace

MeshSprite* LoadableSprite::load_svg_mesh_sprite(std::istream& in,
                                                 const std::vector<std::string>& sel,
                                                 std::vector<std::string>* missing_sel) {
  SpriteData data;
  if (!load_svg_sprite(in, sel, missing_sel, data)) return nullptr;
  return make_sprite(data);
}

MeshSprite* load_sprite(const std::string& name) {
  SpriteData data;
  if (!load_sprite_data(name, data)) return nullptr;
  return make_sprite(data);
}

MeshSprite* read_mesh_sprite(std::istream& in) {
  SpriteData data;
  if (!read_sprite_data(in, data)) return nullptr;
  return make_sprite(data);
}

void write_mesh_sprite(const MeshSprite& sprite, std::ostream& out) {
  SpriteData data;
  data.boxes = sprite.boxes;
  data.mesh = sprite.mesh;
  write_sprite_data(data, out);
}

std::map<std::string, SpriteRef>& loaded_sprites() {
  // Kept to the end: sprites are never released after the context is gone.
  static auto* sprites = new std::map<std::string, SpriteRef>();
  return *sprites;
}

LoadableSprite::LoadableSprite(unsigned phase, const std::string& name,
                               const BlankSprite& placeholder, bool register_by_name,
                               const Vector2f& bake_size, bool deferred)
    : Loadable(phase, deferred),
      name(name),
      placeholder(placeholder),
      register_by_name(register_by_name),
      bake_size(bake_size) {
  // Set after the copy, so the template's own count is not carried over.
  this->placeholder.refcount = 1;
}

LoadableSprite::~LoadableSprite() {
  {
    LoadedSprites& l = sprites_loaded();
    const std::lock_guard<std::mutex> hold(l.lock);
    // Taken out under the lock, so no later threaded step compares against a destroyed sprite.
    l.sprites.erase(std::remove(l.sprites.begin(), l.sprites.end(), this), l.sprites.end());
  }
  // The bake is dropped before the handle, as a MeshBake needs its sprite alive until it ends.
  baking.reset();
  sprite.set(nullptr);
}

void LoadableSprite::do_threaded_loading() {
  MeshSprite* loaded = load_sprite(name);
  if (!loaded) {
    // A failed load is not added to the list, so no later sprite can take the placeholder as its
    // twin.
    sprite.set(&placeholder);
    return;
  }
  for (const auto& [box_name, box] : placeholder.boxes) {
    // Boxes the picture has keep their own values; the template only fills missing names.
    if (loaded->boxes.count(box_name)) continue;
    loaded->boxes.emplace(box_name, box);
    log_warning() << "Using template box for " << box_name << "." << std::endl;
  }
  LoadedSprites& l = sprites_loaded();
  const std::lock_guard<std::mutex> hold(l.lock);
  for (const LoadableSprite* earlier : l.sprites) {
    // Only this thread sets an earlier sprite's handle, and the main thread
    // changes neither its mesh nor its boxes.
    const auto* mesh = static_cast<const MeshSprite*>(earlier->sprite.ref);
    // The bake size must match too: the same picture with another bake size is kept and baked on
    // its own.
    if (earlier->bake_size == bake_size && same_sprite(*mesh, *loaded)) {
      delete loaded;
      twin = earlier;
      return;
    }
  }
  sprite.set(loaded);
  l.sprites.push_back(this);
}

void LoadableSprite::do_mainthread_cleanup(bool& again) {
  again = false;
  // Done on every call, including the calls that continue this sprite's own bake.
  if (twin) sprite = twin->sprite;
  if (baking) {
    // A large bake goes on over loading frames.
    again = !baking->step(kFrameBudgetMs);
    if (!again) baking.reset();
    return;
  }
  // emplace keeps an existing entry, so the first sprite registered under a name keeps it.
  if (register_by_name) loaded_sprites().emplace(name, sprite);
  if (twin) return;
  if (auto* mesh = dynamic_cast<MeshSprite*>(sprite.ref)) {
    mesh->buffer();
    // Both components must be above 0: (0.5, 0) is buffered but never baked.
    if (bake_size.c[0] > 0.0f && bake_size.c[1] > 0.0f) {
      baking = std::make_unique<MeshBake>(*mesh, bake_size.c[0], bake_size.c[1], kBakeTilePx);
      again = !baking->step(kFrameBudgetMs);
      if (!again) baking.reset();
    }
  } else {
    log_warning() << "Trying to bake a sprite with no meshiness" << std::endl;
  }
}

#include "sprites/loadable_sprite.h"

#include "core/log.h"
#include "sprites/sprite_cache.h"
#include "sprites/svg_sprite.h"

namespace {

MeshSprite* make_sprite(const SpriteData& data) {
  auto* sprite = new MeshSprite(data.mesh);
  sprite->boxes = data.boxes;
  return sprite;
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
  this->placeholder.refcount = 1;
}

LoadableSprite::~LoadableSprite() {
  baking.reset();
  sprite.set(nullptr);
}

void LoadableSprite::do_threaded_loading() {
  MeshSprite* loaded = load_sprite(name);
  if (!loaded) {
    sprite.set(&placeholder);
    return;
  }
  for (const auto& [box_name, box] : placeholder.boxes) {
    if (loaded->boxes.count(box_name)) continue;
    loaded->boxes.emplace(box_name, box);
    log_warning() << "Using template box for " << box_name << "." << std::endl;
  }
  sprite.set(loaded);
}

void LoadableSprite::do_mainthread_cleanup(bool& again) {
  again = false;
  if (baking) {
    // A large bake goes on over loading frames.
    again = !baking->step(kBakeSliceMs);
    if (!again) baking.reset();
    return;
  }
  if (register_by_name) loaded_sprites().emplace(name, sprite);
  if (auto* mesh = dynamic_cast<MeshSprite*>(sprite.ref)) {
    mesh->buffer();
    if (bake_size.c[0] > 0.0f && bake_size.c[1] > 0.0f) {
      baking = std::make_unique<MeshBake>(*mesh, bake_size.c[0], bake_size.c[1], kBakeTilePx);
      again = !baking->step(kBakeSliceMs);
      if (!again) baking.reset();
    }
  } else {
    log_warning() << "Trying to bake a sprite with no meshiness" << std::endl;
  }
}

#include "sprites/mesh_sprite.h"
#include "sprites/typeset.h"
#include "util/Graphics/Graphics.h"

SpriteRef typeset_sprite(const std::string& text, const TypesetParams& params) {
  auto* sprite = new MeshSprite(typeset_mesh(text, params));
  SpriteRef ref(sprite);
  if (params.bake_scale > 0.0) {
    // The share of the window the sprite covers at that scale, with x from
    // -aspect to aspect and y from -1 to 1.
    const Box2f& b = sprite->mesh.bounds;
    const double aspect = Graphics::screen_aspect();
    const double w = (double(b.max.c[0] - b.min.c[0]) * params.bake_scale) / (2.0 * aspect);
    const double h = params.bake_scale * double(b.max.c[1] - b.min.c[1]) * 0.5;
    sprite->bake(float(w), float(h));
  }
  return ref;
}

#pragma once
// Mesh sprites: a coloured triangle mesh drawn straight from memory, from
// buffer objects once buffered, or as one textured quad once baked into a
// mip-mapped texture of eight jittered passes (smooth edges without
// multisampling). Framebuffer::baking decides whether baking happens and
// draw_baked_sprites (F5) whether baked pictures are drawn. Buffering and
// baking refuse, with a message, to run off the main thread; a sprite that
// dies off the main thread or after the context only forgets its GL names.
#include <cstdint>

#include "Scene/mesh.h"
#include "core/box.h"
#include "core/vector.h"
#include "sprites/sprite.h"

class MeshSprite : public Sprite {
 public:
  // Copies the mesh, bounds included (the caller keeps them right).
  explicit MeshSprite(const Scene::Mesh& mesh);
  ~MeshSprite() override;

  void draw() override;
  // The triangles with their vertex colours, under the current blending.
  void draw_mesh();
  void buffer();
  void unbuffer();
  // Renders the mesh into a texture sized for the given fractions of the
  // window; always leaves the sprite buffered.
  void bake(float width_fraction, float height_fraction);
  void unbake();

  Scene::Mesh mesh;
  uint32_t vertex_buffer = 0;
  uint32_t triangle_buffer = 0;
  uint64_t index_count = 0;
  uint32_t baked = 0;
  Vector2ui baked_size = Vector2ui(0u, 0u);
  Box2f baked_box = Box2f(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));
};

// Sums over all baked textures and buffer objects, kept to catch double
// releases. Main thread only.
extern int32_t baked_pixels;
extern uint64_t buffered_bytes;

bool is_main_thread();

#pragma once
// Mesh sprites: a coloured triangle mesh drawn straight from memory, from
// buffer objects once buffered, or as one textured quad once baked into a
// mip-mapped texture of eight jittered passes (smooth edges without
// multisampling). Framebuffer::baking decides whether baking happens and
// draw_baked_sprites (F5) whether baked pictures are drawn. Buffering and
// baking refuse, with a message, to run off the main thread; a sprite that
// dies off the main thread or after the context only forgets its GL names.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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

// Fills the box around a mesh sprite (its bounds grown by pad on each side)
// with the colour, as a ground for text over busy art. A sprite that is not
// a mesh, or an empty one, gets none.
void draw_ground_behind(const Sprite* sprite, float pad, float r, float g, float b, float a);

// A bake done a part at a time, for bakes too large for one frame: the
// texture is rendered in square tiles of tile_px pixels, a pass at a time,
// and its mipmaps a level (a large one a band of rows) at a time (tile_px 0:
// one tile, all levels at once); a texture of many megabytes first has its
// memory readied a piece at a time (the driver's clear of it is then
// quick where the first touch of fresh memory is slow, as it is under
// virtualisation). step works for about budget_ms (below 0: to the end) and answers
// true once the sprite is baked. Tiles and bands only clip: every pixel
// gets the same passes in the same order as in one render, so the picture
// does not depend on the tiles or the budget. The sprite must outlive the
// bake and stay unchanged meanwhile; a bake dropped unfinished frees what it
// made and leaves the sprite unbaked.
class MeshBake {
 public:
  MeshBake(MeshSprite& sprite, float width_fraction, float height_fraction, int tile_px);
  ~MeshBake();
  MeshBake(const MeshBake&) = delete;
  MeshBake& operator=(const MeshBake&) = delete;

  bool step(double budget_ms);

 private:
  void render_pass(int x, int y, int w, int h, int pass);
  void set_edges();
  bool make_level(int l, int& row);
  void finish_whole();
  void finish_in_parts();
  void finish();
  void release_warm();

  MeshSprite& sprite;
  int width = 0, height = 0, tile = 0;
  int next_tile = 0, next_pass = 0, tiles_x = 0, tiles_y = 0;
  bool in_parts = false;
  int levels = 0, next_level = 0, next_row = 0;  // mipmap levels, when in parts
  bool done = false;
  uint32_t accum = 0, result = 0;
  uint32_t fb_accum = 0, fb_result = 0;
  std::vector<std::pair<void*, size_t>> warm;  // memory readied for the texture
  size_t warm_bytes = 0, warm_goal = 0;
};

// Sums over all baked textures and buffer objects, kept to catch double
// releases. Main thread only.
extern int32_t baked_pixels;
extern uint64_t buffered_bytes;

bool is_main_thread();

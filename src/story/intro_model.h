#pragma once
// The animations of the two start-up intros as plain data: the maker
// intro's beams of cells that flood each letter of the maker's name, and
// the product intro's letters cut from the product-name sprite by colour,
// each trailing a tail that wanders along a random closed curve. Drawing is
// in intro_gl.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "Scene/mesh.h"
#include "core/box.h"
#include "core/random.h"
#include "core/vector.h"

namespace Sound {
class SampleNode;
}

// A packed 0xRRGGBB colour as RGB in 0..1.
Vector3f hex_to_rgb(int rgb);

// ---- Maker intro ----

struct BeamCell {
  bool lit;  // a cell of the letter (not of the path to or from it)
  int32_t x, y;
  int32_t order;  // lights at the beam's start + order * 0.035 s
};

// One letter: a beam enters from the upper left, floods the letter from a
// random entrance and leaves towards the lower right from a random exit.
struct Beam {
  // grid: rows of the letter, top row first, "x" marking its cells.
  Beam(MT19937& rng, std::string grid, float start, Sound::SampleNode& sound,
       const Vector3f& color);

  void draw_cells(float t) const;
  void draw_letter(bool halo, float t) const;

  float start;
  Sound::SampleNode* sound;
  std::vector<BeamCell> cells;
  Vector3f color;
};

// The five letters of the maker's name on their common 13 by 5 grid.
extern const char* const MakerLetters[5];

// ---- Product intro ----

// One letter of the product name.
struct Letter {
  Letter(MT19937& rng, const std::vector<Vector2f>& triangles, const std::vector<Vector2f>& outline,
         float start, Sound::SampleNode& sound, const Vector3f& color);

  // One 0.01 s step of the tail.
  void update();
  void draw() const;            // the tail
  void draw_all_bands() const;  // the tail as every band of the strip
  void draw_fill() const;  // the letter
  // What draw and draw_fill cover, in the sprite's units.
  Box2f extent() const;

  std::vector<Vector2f> triangles;
  std::vector<Vector2f> outline;  // relative to anchor
  std::vector<Vector3f> spine;    // (x, y, width factor), the first at anchor
  std::vector<Vector2f> path;     // closed: the first point repeated last
  float phase[3];
  float speed[3];
  float start;
  Sound::SampleNode* sound;
  Vector3f color;
  Vector2f anchor;
  float clock = 0.0f;
};

// The path sampled at v (wrapping every 1).
Vector2f sample_path(const std::vector<Vector2f>& path, float v);

// A letter's share of the product-name mesh: one colour's triangles and
// their boundary loop.
struct LetterShape {
  int number;  // 0 to 4: which letter of the name, so which start and sound
  std::vector<Vector2f> triangles;
  std::vector<Vector2f> outline;
  Vector3f color;
};

// Splits the mesh by the colour of each triangle's first vertex and returns
// up to five groups, leftmost first, with their boundaries (groups without a
// boundary give no shape). Reports a bin count other than five and
// boundaries of more than one loop.
std::vector<LetterShape> letters_from_mesh(const Scene::Mesh& mesh);

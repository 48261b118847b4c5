#pragma once
// The box-art screen: the product's title letters top right with their
// mirror image top left, over two mirror-image spirals along which random
// people and vehicles stream out of the centre, grow, make one turn and
// leave at the top. It animates until quit. Main thread only.
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/matrix.h"
#include "core/random.h"
#include "core/vector.h"
#include "sprites/sprite.h"
#include "story/intro_model.h"
#include "util/Basis/Screen.h"

// One figure on a spiral.
struct SpiralObject {
  Vector2d rot = Vector2d(0.0, 1.0);  // x axis of the figure: direction times scale
  Vector2d pos = Vector2d(0.0, 0.0);  // its bottom centre, view units
  double extent = 1.0;                // along the curve: 0.5 a person, 2.85 a vehicle
  Transform2d xform = Transform2d::identity();  // sprite into the figure's frame
  SpriteRef sprite;
};

// What both spirals draw their figures from, shared for the process.
struct SpiralState {
  MT19937 rng = MT19937(0xabc123eeu);
  int32_t people_until_vehicle = 3;
};
SpiralState& spiral_state();
// The spiral, built from the window's aspect on first use.
const std::vector<Vector3d>& box_curve();

// Emits the figures `distance` has room for and places every figure along
// the curve, dropping those past its end.
void update_spiral(std::deque<SpiralObject>& objects, double& distance,
                   std::unique_ptr<SpiralObject>& pending);

class BoxShot : public Basis::Screen {
 public:
  explicit BoxShot(const std::vector<Letter>& letters);
  ~BoxShot() override;

  void update(float elapsed) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;

  std::vector<Letter> letters;
  float letter_clock = 0.0f;
  double distance_1 = 0.0, distance_2 = 0.0;
  std::deque<SpiralObject> spiral_1, spiral_2;  // front: the newest
  std::unique_ptr<SpiralObject> pending_1, pending_2;
};

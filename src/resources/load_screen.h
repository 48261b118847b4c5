#pragma once
// The loading screen: a full-window layer shown while the program waits for
// a load phase or for any condition a caller supplies. It keeps the screen
// behind it updating and drawing, dims it, and draws a glowing line that
// morphs through the letters L, O, A, D, I, N, G over a small line-drawn
// word "loading". The line is a least-squares fit of the current letter by
// a weighted sum of drifting Lissajous curves, refined a little each frame,
// so it wobbles and settles as curves fade in and out. The screen quits on
// the first update at which its predicate holds and ignores all input.
// Main thread only.
#include <functional>
#include <vector>

#include "core/vector.h"
#include "util/Basis/Screen.h"

class LoadScreen : public Basis::Screen {
 public:
  // One Lissajous curve of the fit.
  struct Particle {
    Vector2f freq;        // frequencies along x and y, the grid position
    Vector2f offset;      // phase in turns, kept in (-1, 1)
    Vector2f velocity;    // drift of offset in turns per second
    float life = 0.0f;    // seconds fully present
    float alpha = 0.0f;   // presence; negative delays the first rise
    float weight = 0.0f;  // coefficient in the fitted line, within +-alpha

    // New offset, velocity and life; alpha and weight 0; freq kept.
    void reset();
  };

  // Allows the phase and waits until it is loaded.
  LoadScreen(unsigned int phase, Basis::Screen* behind);
  // Waits until pred holds (asked once per update).
  LoadScreen(std::function<bool()> pred, Basis::Screen* behind);
  ~LoadScreen() override;

  void update(float dt) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;

  std::function<bool()> pred;
  Basis::Screen* behind = nullptr;  // borrowed; may be null
  std::vector<Vector2f> circle;     // the unit circle at n points
  std::vector<Particle> particles;
  unsigned figure = 0;                         // current letter
  float figure_time = 2.0f;                    // seconds before the next letter
  std::vector<std::vector<Vector2f>> figures;  // the seven letters at n points
  double fade = 0.0;                           // fade-in, 0 to 1

  // The fitted line of this frame (n points); refines the weights.
  std::vector<Vector2f> fit_line();

 private:
  void init(Basis::Screen* behind);
};

// Resamples the closed outline pts (at least 2 points) at func.size()
// equally spaced points along it, the first at pts[0], after mapping each
// point p to (p - centre) / scale with centre_scale = (centre x, centre y,
// scale). drawing_space: pts is a start point and relative moves, y down.
void make_linefunc(std::vector<Vector2f> pts, std::vector<Vector2f>& func, Vector3f centre_scale,
                   bool drawing_space);

// Two values rand() / 2^31, each in [0, 1).
Vector2f rand_vec2();

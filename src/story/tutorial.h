#pragma once
// The tutorial: six steps on the practice zone "x-t-move" that teach the
// rocket keys and time control. Each step has a caption shown in a framed
// panel at the bottom and decides which keys move time and how, what
// control the vehicle gets and whether the future path and the time glyph
// are shown. The onward key moves on, the backward key back, the quit key
// (or onward on the last step) leaves. The practice run restarts whenever a
// step begins and whenever the run ends. Main thread only; the simulation
// runs on its own thread, one tick at a time.
#include <SDL.h>

#include <array>
#include <memory>
#include <string>

#include "audio/play_sound.h"
#include "sim/futures.h"
#include "sim/sim_thread.h"
#include "sim/time_control.h"
#include "sprites/sprite.h"
#include "story/tutorial_model.h"
#include "util/Basis/Screen.h"

class Tutorial;

// One step. The base reads the vehicle keys and the full time keys and
// shows both the future path and the time glyph.
class TutorialState {
 public:
  // A step that takes the vehicle keys shows what each of them does in a
  // line above its caption.
  explicit TutorialState(const std::string& caption_text, bool vehicle_keys = true);
  virtual ~TutorialState();
  virtual void init(Tutorial* tut);
  virtual bool shows_future() const { return true; }
  virtual bool shows_time() const { return true; }
  virtual void update(Tutorial*, double) {}
  virtual Control get_next_control(Tutorial* tut);
  // Called with mul 1 and dir 0.
  virtual void get_mul_dir(Tutorial* tut, double& mul, double& dir);
  void fit_zone_over_caption(Tutorial* tut);
  // The top of what the step shows at the bottom: its key line, else its
  // caption (view units).
  double top() const;

  SpriteRef caption;
  SpriteRef keys;  // the key line, or none
  std::unique_ptr<TutorialState> next;
  TutorialState* prev = nullptr;
};

class Tutorial : public Basis::Screen {
 public:
  Tutorial();
  ~Tutorial() override;

  void update(float dt) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;

  // Starts a practice run in the named zone from its first portal. False,
  // reported, when no such zone is loaded.
  bool set_zone(const std::string& name);
  void next_state();
  void previous_state();
  // The pose shown now, between view_from and view_to.
  TutorialView shown_view() const;
  // The window pixels (x0, y0, x1, y1, y up) inside the practice level's
  // walls in the pose shown now: what is drawn for the run stays inside.
  std::array<int, 4> zone_frame() const;

  TutorialView view_from;
  double transition = 0.0;
  TutorialView view_to;
  double acc = 0.0;
  std::unique_ptr<SimThread> sim_thread;
  std::unique_ptr<TreePtRef> at;
  Futures futures;
  PlaySound play_sound;
  TimeIndicator time_indicator;
  SpriteRef next_legend, leave_legend, back_legend, quit_legend;
  SpriteRef old_caption, old_keys;
  TutorialState* current_state = nullptr;
  std::unique_ptr<TutorialState> states;
  // The practice zone is not loaded: the tutorial ends at its first update.
  bool missing_zone = false;

  // The practice zone's name.
  static const char* const ZoneName;
};

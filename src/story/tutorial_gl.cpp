/*
 * Runs the tutorial screen. Six step objects, chained from states with raw prev links, choose the
 * captions, the control and the time rate. Tutorial holds one practice run on a simulation thread.
 * update turns elapsed time times the rate into 0.01 s ticks, stepped back with to_previous or
 * forward by applying the step's control and waiting, and feeds the sounds and futures. draw shows
 * the run, then the legends and the captions sliding between steps. Each step's init restarts the
 * run and sets the target pose.
 */
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "audio/background_music.h"
#include "core/assert.h"
#include "core/config.h"
#include "core/log.h"
#include "play/time_glyph.h"
#include "render/draw_info.h"
#include "render/flames.h"
#include "render/gem_style.h"
#include "render/wheel.h"
#include "sim/draw_state.h"
#include "sim/start.h"
#include "sprites/mesh_sprite.h"
#include "sprites/typeset.h"
#include "story/tutorial.h"
#include "teams/team.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLTexture.h"
#include "util/Graphics/Graphics.h"
#include "world/zone.h"

const char* const Tutorial::ZoneName = "x-t-move";

namespace {

std::string key_name(SDL_Scancode code) { return "{key:" + scancode_name(code) + "}"; }

// Bottom-aligned in a box whose foot is at y = -0.87, so longer captions grow upwards; the panel
// is sized to the text.
SpriteRef typeset_caption(const std::string& text) {
  const double a = Graphics::screen_aspect();
  TypesetParams p;
  p.height = 0.07;
  p.box = Box2d(Vector2d(0.1 - a, -0.87), Vector2d(a - 0.1, -0.2));
  p.justify = JustifyLeft | AlignBottom | AlignCenter;
  p.wrap = true;
  p.dark_color = Vector4f(0, 0, 0, 0);
  p.light_color = Vector4f(1, 1, 1, 1);
  p.panel = 1;
  p.panel_fits_text = true;
  p.panel_border = 0.01;
  p.panel_padding = 0.02;
  p.bake_scale = 1.0;
  return typeset_sprite(text, p);
}

// A line of light text without a panel, standing at the bottom of `box`.
SpriteRef typeset_legend(const std::string& text, uint32_t justify, const Box2d& box) {
  TypesetParams p;
  p.height = 0.07;
  p.box = box;
  p.justify = AlignBottom | justify;
  p.wrap = true;
  p.dark_color = Vector4f(0, 0, 0, 0);
  p.light_color = Vector4f(1, 1, 1, 1);
  p.bake_scale = 1.0;
  return typeset_sprite(text, p);
}

// A key legend along the window's foot.
SpriteRef typeset_legend(const std::string& text, uint32_t justify) {
  const double a = Graphics::screen_aspect();
  return typeset_legend(text, justify,
                        Box2d(Vector2d(0.035 - a, -0.985), Vector2d(a - 0.035, -0.5)));
}

double caption_top(const SpriteRef& caption) {
  // Only mesh sprites have bounds here, and the assert stops on any other kind. The result is in
  // the overlay's view units.
  const auto* mesh = dynamic_cast<const MeshSprite*>(caption.ref);
  ASSERT(mesh);
  return mesh->mesh.bounds.max.y;
}

// What each vehicle key does, in one centred line standing just above the
// caption's panel.
SpriteRef typeset_keys(double above) {
  // The box starts 0.03 above `above` and the line is bottom-aligned, so it stands 0.03 over the
  // caption's panel.
  const double a = Graphics::screen_aspect();
  return typeset_legend(key_name(key_fore) + " forward    " + key_name(key_aft) + " backward    " +
                            key_name(key_up) + " nose up    " + key_name(key_down) + " nose down",
                        JustifyCenter,
                        Box2d(Vector2d(0.1 - a, above + 0.03), Vector2d(a - 0.1, above + 0.5)));
}

// ---- The six steps ----

class IntroState : public TutorialState {
 public:
  IntroState()
      : TutorialState(
            "In Ormik, you control a vehicle equipped to journey through time and space.\n"
            "This tutorial will introduce the basic vehicle controls.\n",
            false) {}
  bool shows_future() const override { return false; }
  bool shows_time() const override { return false; }
  // Time stands still in this step (dir 0), so this fixed control reaches only the thrust
  // indicator and the futures' priority, not the run.
  Control get_next_control(Tutorial*) override { return Control::from_packed(4); }
  void get_mul_dir(Tutorial*, double& mul, double& dir) override {
    mul = 1;
    dir = 0;
  }
};

class MoveState : public TutorialState {
 public:
  MoveState()
      : TutorialState("Let's start without time control.\nYou may activate the vehicle's rockets using " +
                      key_name(key_fore) + ", " + key_name(key_aft) + ", " + key_name(key_up) +
                      ", and " + key_name(key_down) +
                      ".\nGive it a try; when you've got the feel of it, press " +
                      key_name(key_onward) + " to move on.") {}
  bool shows_future() const override { return false; }
  bool shows_time() const override { return false; }
  // Time runs forward at normal speed, whatever time keys are held.
  void get_mul_dir(Tutorial*, double& mul, double& dir) override {
    mul = 1;
    dir = 1;
  }
};

class FutureState : public TutorialState {
 public:
  FutureState()
      : TutorialState(
            "This path shows the trajectory the vehicle will take if you keep holding the same "
            "control keys.\nNotice how it helps you aim jumps.\n") {}
  bool shows_time() const override { return false; }
  void get_mul_dir(Tutorial*, double& mul, double& dir) override {
    mul = 1;
    dir = 1;
  }
};

class TimeModState : public TutorialState {
 public:
  TimeModState()
      : TutorialState("I have partially re-enabled time control.\nYou can speed up time by holding " +
                      key_name(key_time_turbo) + ", or slow it down by holding " +
                      key_name(key_time_slow) +
                      ".\nNotice how the play/pause indicator changes to reflect the current "
                      "speed of time.\n") {}
  void get_mul_dir(Tutorial* tut, double& mul, double& dir) override {
    // The speed comes from the turbo and slow keys. dir is set to 1 whatever the keys gave, so the
    // past and future keys do not change the direction here.
    TutorialState::get_mul_dir(tut, mul, dir);
    dir = 1;
  }
};

class TimeState : public TutorialState {
 public:
  TimeState()
      : TutorialState("I have fully enabled time control.\nTime will not move without your "
                      "say-so.\nGrant it leave to flow backward or forward by holding " +
                      key_name(key_past) + " or " + key_name(key_future) +
                      ", respectively.\nUse the future path to plan which control keys to hold "
                      "down before moving time.") {}
};

class FinalState : public TutorialState {
 public:
  FinalState()
      : TutorialState("This concludes the tutorial.\nPlay the basic challenge files to gain "
                      "further familiarity with the capabilities of the vehicle.\nPress " +
                      key_name(key_onward) + " to exit.") {}
};

}  // namespace

// ---- Steps ----

TutorialState::TutorialState(const std::string& caption_text, bool vehicle_keys)
    : caption(typeset_caption(caption_text)) {
  // The initializer list has already typeset caption, so its top can place the key line.
  if (vehicle_keys) keys = typeset_keys(caption_top(caption));
}

double TutorialState::top() const { return caption_top(keys.ref ? keys : caption); }

TutorialState::~TutorialState() = default;

void TutorialState::init(Tutorial* tut) {
  // With no zone, the run and view_to stay as they are, and update then ends the screen.
  if (!tut->set_zone(Tutorial::ZoneName)) return;
  fit_zone_over_caption(tut);
}

void TutorialState::fit_zone_over_caption(Tutorial* tut) {
  ASSERT(tut->at);
  double top = this->top();
  // The extra 0.12 leaves room for the time glyph, which draw places 0.06 above top.
  if (shows_time()) top += 0.12;
  tut->view_to = fit_zone_view(tut->at->get_zone().border, top, Graphics::screen_aspect());
}

Control TutorialState::get_next_control(Tutorial* tut) {
  const bool mirrored = tut->at && tut->at->get_world_state().mirrored();
  return Control::from_packed(control_from_keys(is_key_down(key_fore), is_key_down(key_aft),
                                                is_key_down(key_up), is_key_down(key_down),
                                                mirrored));
}

void TutorialState::get_mul_dir(Tutorial*, double& mul, double& dir) {
  time_from_keys(is_key_down(key_time_turbo), is_key_down(key_time_slow), is_key_down(key_past),
                 is_key_down(key_future), mul, dir);
}

// ---- The screen ----

Tutorial::Tutorial() {
  auto chain = [](std::vector<std::unique_ptr<TutorialState>> list) {
    // Back to front, each state moves into its predecessor's next before that predecessor is moved
    // in turn. Front to back would read an entry already moved from. An empty list would make
    // size() - 1 wrap.
    for (size_t i = list.size() - 1; i > 0; --i) list[i - 1]->next = std::move(list[i]);
    return std::move(list[0]);
  };
  std::vector<std::unique_ptr<TutorialState>> list;
  list.push_back(std::make_unique<IntroState>());
  list.push_back(std::make_unique<MoveState>());
  list.push_back(std::make_unique<FutureState>());
  list.push_back(std::make_unique<TimeModState>());
  list.push_back(std::make_unique<TimeState>());
  list.push_back(std::make_unique<FinalState>());
  states = chain(std::move(list));
  // The prev links are raw and point into the chain that states owns.
  for (TutorialState* s = states.get(); s->next; s = s->next.get()) s->next->prev = s;
  current_state = states.get();
  current_state->init(this);
  // No slide at the start: both ends of the blend are the first step's pose.
  view_from = view_to;
  transition = 0.0;
  next_legend = typeset_legend(key_name(key_onward) + " next", JustifyRight);
  leave_legend = typeset_legend(key_name(key_onward) + " leave", JustifyRight);
  back_legend = typeset_legend(key_name(key_backward) + " back", JustifyLeft);
  quit_legend = typeset_legend(key_name(key_quit) + " leave", JustifyCenter);
}

Tutorial::~Tutorial() {
  // The futures were given at, and at was built on the sim thread, so each is released before what
  // it was given.
  states.reset();
  futures.retarget(nullptr);
  at.reset();
  sim_thread.reset();
}

bool Tutorial::set_zone(const std::string& name) {
  const Zone* zone = nullptr;
  for (const Zone* z : Zone::all_zones)
    if (z->name == name) {
      zone = z;
      break;
    }
  // A zone without portals cannot start, because the run begins at portal 0. missing_zone limits
  // the error to one report.
  if (!zone || zone->portals.empty()) {
    if (!missing_zone)
      log_error() << "The tutorial needs the zone '" << name << "', which is not loaded."
                  << std::endl;
    missing_zone = true;
    return false;
  }
  Start start;
  start.zone = zone;
  start.portal = 0;
  start.world_state = WorldState(0, false);
  // The old run is released in the destructor's order; the old thread goes only when fresh
  // replaces it.
  futures.retarget(nullptr);
  at.reset();
  auto fresh = std::make_unique<SimThread>(start);
  sim_thread = std::move(fresh);
  at = std::make_unique<TreePtRef>(sim_thread.get());
  futures.retarget(at.get());
  acc = 0.0;
  play_sound.set_gems(zone->gems);
  return true;
}

TutorialView Tutorial::shown_view() const { return blend_views(view_from, view_to, transition); }

std::array<int, 4> Tutorial::zone_frame() const {
  if (!at) return {0, 0, 0, 0};
  // The level's walls stand a margin of 10 inside its border box.
  const Box2d& b = at->get_zone().border;
  const Box2d walls(b.min + Vector2d(10.0, 10.0), b.max - Vector2d(10.0, 10.0));
  return window_rect(shown_view(), walls, Graphics::screen_x, Graphics::screen_y);
}

void Tutorial::next_state() {
  if (!current_state || !current_state->next) {
    Basis::quit(this);
    return;
  }
  old_caption = current_state->caption;
  old_keys = current_state->keys;
  current_state = current_state->next.get();
  // Starting from the pose shown now, a switch made mid-slide goes on from there rather than from
  // the old target.
  view_from = shown_view();
  // transition falls from 1 to 0 over 0.75 s in update; a dt of 0.25 takes it to about 0.67.
  transition = 1.0;
  current_state->init(this);
}

void Tutorial::previous_state() {
  if (!current_state || !current_state->prev) return;
  old_caption = current_state->caption;
  old_keys = current_state->keys;
  current_state = current_state->prev;
  view_from = shown_view();
  transition = 1.0;
  current_state->init(this);
}

void Tutorial::handle_event(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN) return;
  const SDL_Scancode code = event.key.keysym.scancode;
  // The quit key is tested first, so it wins if it is also the onward or backward key.
  if (code == key_quit) Basis::quit(this);
  else if (code == key_onward) next_state();
  else if (code == key_backward) previous_state();
}

void Tutorial::update(float dt) {
  if (missing_zone || !at) {
    Basis::quit(this);
    return;
  }
  BackgroundMusic::fade_to(at->get_zone().music);
  ASSERT(current_state);
  current_state->update(this, dt);
  transition = std::max(0.0, transition - dt / 0.75);

  double mul = 1.0, dir = 0.0;
  current_state->get_mul_dir(this, mul, dir);
  double rate = mul * dir;
  time_indicator.update(dt, mul, dir);
  // acc holds rate-scaled time not yet turned into 0.01 s ticks.
  acc += dt * rate;

  bool stepped = false, went_back = false;
  // Backward steps leave acc between -0.01 and 0. At tick 0 stepping stops, and acc and rate are
  // zeroed so the sound sees time halted.
  while (acc < -0.01) {
    acc += 0.01;
    if (at->get_tick() == 0) {
      acc = 0.0;
      rate = 0.0;
      break;
    }
    at->to_previous();
    ASSERT(!at->computing());
    stepped = went_back = true;
  }
  if (!went_back) {
    // Forward steps run while acc is positive and leave it in (-0.01, 0]. A rate of 2 with dt
    // 0.016 adds 0.032: four ticks, ending at -0.008.
    while (acc > 0.0) {
      acc -= 0.01;
      if (at->get_status() != STATUS_PLAYING) {
        acc = 0.0;
        rate = 0.0;
        break;
      }
      // The previous tick's control is read first, so a thrust sound starts only when a thrust
      // changes to a nonzero value.
      const Control prev = at->extract_prev_control();
      const Control c = current_state->get_next_control(this);
      at->apply_control({ControlRun(c, 1)}, 0);
      // wait blocks until the sim thread has computed this tick, so each pass of the loop is
      // exactly one tick.
      at->wait();
      ASSERT(!at->computing());
      const uint32_t tick = at->get_tick();
      if (c.get_up_down_thrust() != prev.get_up_down_thrust() && c.get_up_down_thrust() != 0)
        play_sound.add_omk_on_front(tick);
      if (c.get_fore_aft_thrust() != prev.get_fore_aft_thrust() && c.get_fore_aft_thrust() != 0)
        play_sound.add_omk_on_back(tick);
      std::vector<Impulse> impulses;
      at->extract_delta_impulses(impulses);
      for (const Impulse& imp : impulses) {
        // Each side of an impulse whose kind is 1 adds a wheel hit, flagged by whether its index
        // is 0.
        if (imp.a_kind == 1) play_sound.add_wheel_hit(tick, imp.a_index == 0, imp.normal_impulse);
        if (imp.b_kind == 1) play_sound.add_wheel_hit(tick, imp.b_index == 0, imp.normal_impulse);
      }
      stepped = true;
    }
  }
  if (at->get_status() != STATUS_PLAYING) {
    // However the run stopped playing, it restarts from portal 0 and the pose is refitted.
    current_state->init(this);  // the run ended: start it again
    stepped = true;
  }
  // The futures are retargeted only when the tick moved or the run restarted.
  if (stepped) futures.retarget(at.get());
  futures.prioritize_control(current_state->get_next_control(this));

  DrawState ds;
  // Since acc stays within [-0.01, 0], the fraction (0.01 + acc) / 0.01 lies in 0..1; for example,
  // acc -0.004 gives 0.6.
  at->extract_draw_state(ds, float((0.01 + acc) / 0.01));
  std::vector<GemSoundInfo> gems;
  for (const GemState& g : ds.gems) {
    GemSoundInfo info;
    // A gem counts as taken from its activation tick on, and is then placed where it was
    // activated.
    const bool taken = ds.current_tick >= g.activated_tick;
    info.present = !taken;
    const Vector3f& p = taken ? g.activated_pos : g.body.pos;
    info.pos = to_view_units(view_to, Vector2d(p.x, p.y));
    gems.push_back(info);
  }
  const double a = Graphics::screen_aspect(), s = view_to.scale;
  const Vector2d& up = view_to.up;
  const Vector3f& fw = ds.front_wheel.body.pos;
  const Vector3f& bw = ds.back_wheel.body.pos;
  // Sound follows the target pose view_to, not the sliding one. The second vector is up turned a
  // quarter clockwise and scaled by a * s, the half-width that draw's projection shows.
  play_sound.update(at->get_tick(), float(acc), float(rate),
                    Vector2f(float(view_to.center.x), float(view_to.center.y)),
                    Vector2f(float(a * s * up.y), float(-a * s * up.x)),
                    to_view_units(view_to, Vector2d(fw.x, fw.y)), ds.up_down_thrust,
                    to_view_units(view_to, Vector2d(bw.x, bw.y)), ds.fore_aft_thrust, gems);
}

void Tutorial::draw() {
  Framebuffer::output().bind();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  const double a = Graphics::screen_aspect();
  if (at) {
    const TutorialView v = shown_view();
    Vector2d up = v.up;
    const double len = length(up);
    // A zero up falls back to (1, 0) instead of dividing by zero.
    up = len == 0.0 ? Vector2d(1.0, 0.0) : up / len;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The visible area spans -a·scale to a·scale across and -scale to scale upwards.
    glScaled(1.0 / (a * v.scale), 1.0 / v.scale, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Column-major, the first two columns are (up.y·flip, up.x) and (-up.x·flip, up.y). They turn
    // up towards the screen's up and mirror x when flip is -1; up (0, 1) with flip 1 gives the
    // identity.
    const GLdouble m[16] = {up.y * v.flip, up.x, 0, 0, -up.x * v.flip, up.y, 0, 0,
                            0,             0,    1, 0, 0,              0,    0, 1};
    glMultMatrixd(m);
    glTranslated(-v.center.x, -v.center.y, 0);

    DrawState ds;
    at->extract_draw_state(ds, float((0.01 + acc) / 0.01));
    const Zone& zone = at->get_zone();
    const Control control = current_state->get_next_control(this);
    DrawInfo info;
    info.fade = 1.0f;
    info.portal = nullptr;
    info.sub_tick = float(acc);
    info.mirrored = at->get_world_state().mirrored();
    SpriteRef car = Team::current ? Team::current->car_sprite : SpriteRef();
    info.car = car;
    info.draw_car = true;
    for (const Gem& g : zone.gems)
      if (g.collectable()) info.gem_styles[&g] = GemStyle::get_goal();
    if (current_state->shows_future()) {
      info.callback = [this, car, control] {
        std::vector<WheelPair> trail;
        futures.trail_history(at->get_tick(), float(acc), control, trail);
        draw_trail(car, trail, futures_tint(), Futures::tint_offset(), Futures::tint_step());
      };
    }
    zone.draw(info, &ds);
    // The flames and smoke stay inside the level's frame.
    const std::array<int, 4> f = zone_frame();
    const Framebuffer::Rect frame{f[0], f[1], f[2], f[3]};
    Framebuffer::set_scissor(&frame);
    draw_thrust_indicator(control, Vector2f(ds.front_wheel.body.pos.x, ds.front_wheel.body.pos.y),
                          Vector2f(ds.back_wheel.body.pos.x, ds.back_wheel.body.pos.y));
    draw_smoke(at.get(), float(acc),
               Vector3f(float(v.center.x), float(v.center.y), float(v.scale)), 1.0f);
    Framebuffer::set_scissor(nullptr);
  }

  // The overlay uses plain view units: x from -a to a, y from -1 to 1.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(1.0 / a, 1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1, 1, 1, 1);
  if (current_state) {
    if (current_state->shows_time())
      draw_time_indicator(time_indicator, 0.0, current_state->top() + 0.01 + 0.05, 0.1);
    glColor4f(1, 1, 1, 1);
    // On the last step the onward legend reads leave, because onward then quits.
    quit_legend.ref->draw();
    if (current_state->prev) back_legend.ref->draw();
    (current_state->next ? next_legend : leave_legend).ref->draw();

    // u eases transition: 1 right after a switch, 0.5 at the middle, 0 at rest. An offset of -1.5
    // - top puts a caption's top at -1.5, below the window's foot at -1. So the old caption slides
    // down out of view while the new one rises into place.
    const double u = 0.5 - 0.5 * std::cos(M_PI * transition);
    if (old_caption.ref) {
      const double top = caption_top(old_caption);
      glPushMatrix();
      glTranslated(0, (1 - u) * (-1.5 - top), 0);
      old_caption.ref->draw();
      if (old_keys.ref) old_keys.ref->draw();
      glPopMatrix();
    }
    const double top = caption_top(current_state->caption);
    glPushMatrix();
    glTranslated(0, u * (-1.5 - top), 0);
    current_state->caption.ref->draw();
    if (current_state->keys.ref) current_state->keys.ref->draw();
    glPopMatrix();
  }
  Framebuffer::output().resolve_screen();
  Graphics::gl_errors("draw");
}

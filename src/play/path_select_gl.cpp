// The path-select overlay's behaviour: building its tree from the store's
// paths, the keys and clicks, and the frame that moves the play screen's
// cursor along the selected path.
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

#include "core/config.h"
#include "core/log.h"
#include "play/path_select.h"
#include "play/play.h"
#include "sim/path_store.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"

namespace {

// A static object whose constructor runs at load time and calls require for the shader object,
// framebuffer object and separate blend extensions.
struct RequireExtensions {
  RequireExtensions() {
    GL_ARB_shader_objects_NAMESPACE::require();
    GL_ARB_framebuffer_object_NAMESPACE::require();
    GL_EXT_blend_func_separate_NAMESPACE::require();
  }
} require_extensions;

}  // namespace

// Must be built in MODE_DIRECT while no other path-select overlay exists; build_tree has to come
// before update_paths, which applies runs() from the built selection, and assign_portal_colors
// sets shown_portal_colors before the first draw.
PathSelectOverlay::PathSelectOverlay(Play* p) : play(p) {
  ASSERT(play && "play");
  ASSERT(play->mode == MODE_DIRECT && "play->mode == MODE_DIRECT");
  ASSERT(!play->path_select_overlay);
  play->mode = MODE_PATH_SELECT;
  play->path_select_overlay = this;
  play->camera_pan_return = play->camera_pan;
  play->log_zoom_target = 0.0f;
  build_tree();
  update_paths();
  // Grid lines every tick, fading to one line every 16 as the chart shrinks.
  time_grid.set(
      Vector2ui(256u, 1u),
      [](uint32_t level, const Vector2ui& size, GLTexture::Pixels& data) {
        for (uint32_t i = 0; i < size[0]; ++i) {
          uint8_t a = 0;
          // Below the full width each level adds a half line midway between full lines: at width
          // 16 one full line and one half line per 16 ticks, at width 8 one faint line, narrower
          // levels none.
          if (size[0] == 8) {
            a = i == 0 ? 128 : 0;
          } else if (size[0] >= 16) {
            if (i % 16 == 0)
              a = 255;
            else if (level > 0 && i % 16 == 8)
              a = 128;
          }
          data[i] = Vector4ub(255, 255, 255, a);
        }
      },
      [] {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Trilinear minification blends these levels as the ruler squeezes ticks together.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      });
  Graphics::gl_errors("Texture Setup.");
  assign_portal_colors();
  build_key_help();
}

// Undoes the constructor's registration; the owner destroys the overlay after it reports done.
PathSelectOverlay::~PathSelectOverlay() {
  ASSERT(play->mode == MODE_PATH_SELECT && play->path_select_overlay == this);
  play->mode = MODE_DIRECT;
  play->path_select_overlay = nullptr;
  until_path.reset();
  full_path.reset();
}

void PathSelectOverlay::build_tree() {
  const Start& start = play->sim_thread->start;
  // The current run joins the zone's stored paths from the same portal and world state in one
  // tree.
  const PathPtr run(play->extract_path());
  build(run, PathsDB::get_zone_paths(start.zone), start.portal, start.world_state,
        start.zone->mirror_agnostic());
}

// full_path holds the whole selected path, until_path the part up to the cursor; reset_at makes
// the next update copy until_path into play->at even if their ticks already agree.
void PathSelectOverlay::update_paths() {
  SimThread* sim = play->sim_thread.get();
  full_path = std::make_unique<TreePtRef>(sim);
  full_path->apply_control(runs(), 1);
  until_path = std::make_unique<TreePtRef>(sim);
  until_path->apply_control(runs(tick), 1);
  reset_at = true;
}

uint32_t PathSelectOverlay::get_portal() const { return lit_portal(play->sim_thread->start.portal); }

std::vector<const Gem*> PathSelectOverlay::get_gems() const {
  // Gives at most one gem: the zone's first whose front or back is COLLECT.
  if (!gem_before_cursor()) return {};
  for (const Gem& g : play->sim_thread->start.zone->gems)
    if (g.front_type == Gem::COLLECT || g.back_type == Gem::COLLECT) return {&g};
  return {};
}

void PathSelectOverlay::handle_event(const SDL_Event& event, bool& done) {
  done = false;
  ASSERT(play && "play");
  ASSERT(play->at && "play->at");
  const bool down = event.type == SDL_KEYDOWN;
  const SDL_Scancode k = down ? event.key.keysym.scancode : SDL_SCANCODE_UNKNOWN;
  // Closing retargets the futures at the cursor's state and marks a result pending, so play goes
  // on from the selected tick.
  if (down && (k == key_quit || k == key_mode_toggle || k == key_select)) {
    done = true;
    play->futures.retarget(play->at.get());
    play->camera_pan_return = play->camera_pan;
    play->log_zoom_target = 0.0f;
    play->result_pending = true;
    return;
  }
  if (down && k == key_keys) {
    play->show_keys = !play->show_keys;
    return;
  }
  if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
    const uint32_t p = play->mouse_over_portal();
    // The value mouse_over_portal gives when no portal is under the mouse; a click there does
    // nothing.
    if (p == 0xFFFFFFFF) return;
    // Paths are rebuilt only when select_fastest_to reports a selection.
    if (select_fastest_to(p)) update_paths();
    return;
  }
  // Camera mouse handling comes before the keys; any other non-key event ends here.
  if (play->handle_camera_mouse(event)) return;
  if (!down) return;
  if (k == key_path_up) {
    path_up();
    update_paths();
  } else if (k == key_path_down) {
    path_down();
    update_paths();
  } else if (k == key_past) {
    // Resetting the hold means running time with key_time_slow begins only 0.3 s after the key
    // press.
    past_hold = 0.0;
    step_past(is_key_down(key_time_slow));
    update_paths();
  } else if (k == key_future) {
    future_hold = 0.0;
    step_future(is_key_down(key_time_slow));
    update_paths();
  }
}

void PathSelectOverlay::update(float elapsed, bool& done) {
  done = false;
  ASSERT(play && "play");
  update_shown_portal_colors();
  play->update_portal_fades(elapsed);
  tint_phase = std::fmod(tint_phase + double(elapsed), 1.0);
  // While until_path is still computing, the cursor and play->at stay put and only the camera and
  // sound move.
  if (until_path->computing()) {
    play->update_camera_and_sound(elapsed, 0.0);
    return;
  }
  if (play->at->get_tick() != until_path->get_tick() || reset_at) {
    reset_at = false;
    // play->at gets its own copy of until_path and waits for it, so both agree on the tick the
    // assert checks.
    play->at = std::make_unique<TreePtRef>(*until_path);
    play->at->wait();
    play->tick_acc = 0.0;
    play->result_pending = true;
    ASSERT(play->at->get_tick() == until_path->get_tick());
    if (until_path->get_tick() != tick) {
      // A recorded path that does not replay as recorded here (another
      // team's, or one from the mirrored state) ends early: the cursor
      // stops where the run really ended.
      log_info() << "Selected path ends at tick " << until_path->get_tick() << ", not " << tick << "."
                 << std::endl;
      tick = until_path->get_tick();
      tick_mode = TICK_FREE;
    }
  }

  // Holding key_time_slow with key_future or key_past for over 0.3 s runs time at d = ±1; with
  // both held, past wins because it is set last.
  int d = 0;
  if (is_key_down(key_time_slow)) {
    if (is_key_down(key_future)) {
      future_hold += elapsed / 0.3;
      if (future_hold > 1.0) {
        future_hold = 1.0;
        d = 1;
      }
    } else {
      future_hold = 0.0;
    }
    if (is_key_down(key_past)) {
      past_hold += elapsed / 0.3;
      if (past_hold > 1.0) {
        past_hold = 1.0;
        d = -1;
      }
    } else {
      past_hold = 0.0;
    }
  }
  // tick_acc is in seconds at 0.01 s per tick, 100 ticks per second; at d = 0 the remainder is
  // kept.
  play->tick_acc += double(elapsed) * d;
  // Stepping back needs a full tick's debt, and stops at tick 0 with the debt cleared.
  while (play->tick_acc < -0.01) {
    play->tick_acc += 0.01;
    if (play->at->get_tick() == 0) {
      play->tick_acc = 0.0;
      break;
    }
    play->at->to_previous();
    until_path->to_previous();
    --tick;
  }
  // Stepping forward rounds up: 0.016 gives two ticks and leaves −0.004, which stays above −0.01
  // and so never triggers a backward step.
  while (play->tick_acc > 0.0) {
    play->tick_acc -= 0.01;
    // Stops running once the simulation is no longer playing.
    if (play->at->get_status() != STATUS_PLAYING) {
      play->tick_acc = 0.0;
      break;
    }
    // Each forward step feeds the selected path's control at the cursor to play and to until_path,
    // waiting on it so the two stay at the same tick.
    const Control c = control_for_step();
    play->tick_with_sound(c);
    until_path->apply_control({ControlRun(c, 1)}, 1);
    until_path->wait();
    ASSERT(!until_path->computing() && "!until_path->computing()");
    ++tick;
  }
  play->update_camera_and_sound(elapsed, d);
}

// [SECTION] Colours and key help

Vector4ub hex_to_rgba(uint32_t hex) {
  // 0x11223344 gives red 0x11, green 0x22, blue 0x33, alpha 0x44.
  return Vector4ub(uint8_t(hex >> 24), uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex));
}

void PathSelectOverlay::assign_portal_colors() {
  static const uint32_t palette[9] = {0xff6041ff, 0xf2ff0aff, 0xb1ffaaff, 0x3031ffff, 0xff61d8ff,
                                      0xfcb100ff, 0x10de00ff, 0x45d8ffff, 0x9a1bc5ff};
  const size_t n = play->sim_thread->start.zone->portals.size();
  portal_colors.clear();
  bool random = false;
  for (size_t i = 0; i < n; ++i) {
    // The first nine portals take the fixed palette; any more get a random opaque colour with each
    // channel from 128 to 255.
    if (i < 9) {
      portal_colors.push_back(hex_to_rgba(palette[i]));
    } else {
      const uint8_t r = uint8_t(128 + rand() % 128);
      const uint8_t g = uint8_t(128 + rand() % 128);
      const uint8_t b = uint8_t(128 + rand() % 128);
      portal_colors.push_back(Vector4ub(r, g, b, 255));
      random = true;
    }
  }
  if (random) log_warning() << "Using some random portal colors. Ugliness is possible." << std::endl;
  // Each j swaps with a random index from j to n − 1, so which portal gets which colour changes
  // with each overlay; with no portals the loop does not run and never takes a modulo of zero.
  for (size_t j = 0; j < n; ++j) std::swap(portal_colors[j], portal_colors[j + size_t(rand()) % (n - j)]);
  shown_portal_colors = portal_colors;
}

void PathSelectOverlay::update_shown_portal_colors() {
  // Rebuilt every frame: the hovered portal turns white at its own alpha, and every other portal
  // except the selected path's exit fades to alpha 136.
  shown_portal_colors = portal_colors;
  const uint32_t X = current_root ? selected_path(current_root).exit_portal : TreeNone;
  const uint32_t H = play->mouse_over_portal();
  for (size_t i = 0; i < shown_portal_colors.size(); ++i) {
    if (i == H) {
      shown_portal_colors[i][0] = shown_portal_colors[i][1] = shown_portal_colors[i][2] = 255;
    } else if (i != X) {
      shown_portal_colors[i][3] = 136;
    }
  }
}

// Built once in the constructor, from the keys bound at that time; both texts sit right-aligned at
// the top, 0.01 inside the window.
void PathSelectOverlay::build_key_help() {
  const auto K = [](SDL_Scancode c) { return scancode_name(c); };
  const double a = Graphics::screen_aspect();
  TypesetParams params;
  params.height = 0.07;
  params.box = Box2d(Vector2d(0.01 - a, -0.99), Vector2d(a - 0.01, 0.99));
  params.justify = JustifyRight | AlignTop;
  keys_hint = PromptOverlay::typeset("show keys {key:" + K(key_keys) + "}", params);
  keys_help = PromptOverlay::typeset(
      "select {key:" + K(key_path_up) + "}{key:" + K(key_path_down) +
          "}\njump time to start, gem, or end {key:" + K(key_past) + "}{key:" + K(key_future) +
          "}\nrun time {key:" + K(key_time_slow) + "} + {key:" + K(key_past) + "}{key:" +
          K(key_future) + "}\nleave {key:" + K(key_mode_toggle) + "}\nhide keys{key:" + K(key_keys) + "}",
      params);
}

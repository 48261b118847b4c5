/*
 * Input and frame hooks with the Basis hook signatures: key repeats are swallowed, F12 marks a
 * screenshot that a swap hook saves once the frame is drawn, and F5 toggles baked sprites unless
 * f5_passes_to is the top screen. The shot state is shared through file-level flags. report_fps
 * logs the mean compute time at most once a second.
 */
#include "util/Basis/ProgramHooks.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/game_data.h"
#include "core/log.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/image/png.h"

namespace {

bool screenshot_pending = false;
unsigned screenshot_counter = 0;

bool is_key_down_of(const SDL_Event& event, SDL_Keycode key) {
  return event.type == SDL_KEYDOWN && event.key.keysym.sym == key;
}

std::string screenshot_name(unsigned n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04u", n);
  return std::string("ormik") + digits + ".png";
}

}  // namespace

// Returning true consumes the event, so screens see only the first press and release of a held
// key.
bool filter_key_repeat(const SDL_Event& event, void*) {
  return (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.repeat != 0;
}

bool take_screenshot(const SDL_Event& event, void*) {
  if (!is_key_down_of(event, SDLK_F12)) return false;
  // Taken once the frame is drawn: between frames the back buffer holds
  // nothing defined.
  screenshot_pending = true;
  return true;
}

const Basis::Screen* f5_passes_to = nullptr;

bool toggle_baked_sprites(const SDL_Event& event, void*) {
  if (!is_key_down_of(event, SDLK_F5)) return false;
  // While that screen is on top, F5 goes on to it instead of toggling.
  if (f5_passes_to && !Basis::layers.empty() && Basis::layers.back().screen == f5_passes_to) return false;
  draw_baked_sprites = !draw_baked_sprites;
  log_info() << (draw_baked_sprites ? "Drawing baked sprites." : "Not drawing baked sprites.")
             << std::endl;
  return true;
}

void save_pending_screenshot(void*) {
  if (!screenshot_pending) return;
  screenshot_pending = false;

  static std::vector<uint32_t> pixels;
  const unsigned width = static_cast<unsigned>(Graphics::screen_x);
  const unsigned height = static_cast<unsigned>(Graphics::screen_y);
  pixels.resize(size_t(width) * height);
  // Read from the window, whatever framebuffer the frame drew through.
  namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;
  if (!fbo::have()) fbo::require();
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // RGBA rows are always a multiple of 4 bytes, so rows land packed in the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, Graphics::screen_x, Graphics::screen_y, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());

  GamePath path;
  // The counter persists between shots, so existing files are skipped once and later shots
  // continue after the last number used.
  do {
    path = GamePath(P_USER, "screenshots", screenshot_name(screenshot_counter));
    ++screenshot_counter;
  } while (path.exists());

  GameData::SaveFile file(path);
  // The pending flag is already cleared, so a file that fails to open drops the shot without a
  // retry.
  if (!file.is_open()) return;
  save_png(file.stream(), width, height, pixels.data());
  file.commit();
}

void report_fps(void*) {
  static uint32_t last = SDL_GetTicks();
  const uint32_t now = SDL_GetTicks();
  // last moves on whether or not reporting is on.
  if (now - last <= 1000) return;
  if (debug_report_fps) {
    log_info() << "Compute takes " << Basis::frame_compute_ms
               << "ms per frame == " << (1000.0 / Basis::frame_compute_ms) << " fps." << std::endl;
  }
  last = now;
}

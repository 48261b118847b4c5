#include "util/Graphics/Framebuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

#include "core/assert.h"
#include "core/config.h"
#include "core/frame_hooks.h"
#include "core/log.h"
#include "core/trace.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"

namespace Framebuffer {

int configured_samples = 0;

namespace {

namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;

struct RequireFramebufferObjects {
  RequireFramebufferObjects() { fbo::require(); }
} require_framebuffer_objects;

std::unique_ptr<FB> output_ptr;
std::unique_ptr<FB> scratch1_ptr;
std::unique_ptr<FB> scratch2_ptr;
bool baking_on = false;

void make_targets_later(void*);
void make_scratch1();
void make_scratch2();

// Partial redraw: the kept copy of the picture shown and the frame's state.
GLuint kept_fb = 0, kept_rb = 0;
bool kept_broken = false;      // the copy could not be made: frames are whole
bool kept_warm = false;        // a picture has gone into the copy
const void* kept_owner = nullptr;
bool kept_valid = false;
uint64_t shown = 0;            // pictures shown so far
uint64_t kept_at = 0;          // the one that is kept
bool keeping = false;          // this frame is kept
const void* keeping_owner = nullptr;
bool clipping = false;         // this frame draws the output inside clip only
Rect clip;
int scratch_margin = -1;       // and the scratch targets inside scratch_clip
Rect scratch_clip;
bool shown_clipped = false;    // the last picture shown was drawn inside clip
bool scissor_wanted = false;   // what drawing code asked for
Rect wanted;
GLuint bound_fb = 0;           // the draw framebuffer last bound here

Rect whole_window() { return Rect{0, 0, Graphics::screen_x, Graphics::screen_y}; }

void apply_scissor() {
  const Rect* c = nullptr;
  if (clipping && output_ptr && bound_fb == output_ptr->fb) c = &clip;
  else if (clipping && scratch_margin >= 0 && bound_fb != 0 &&
           ((scratch1_ptr && bound_fb == scratch1_ptr->fb) || (scratch2_ptr && bound_fb == scratch2_ptr->fb)))
    c = &scratch_clip;
  if (!scissor_wanted && !c) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  Rect r = scissor_wanted ? wanted : whole_window();
  if (c) r = intersect(r, *c);
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.x0, r.y0, std::max(0, r.x1 - r.x0), std::max(0, r.y1 - r.y0));
}

void drop_kept() {
  if (kept_fb) fbo::glDeleteFramebuffers(1, &kept_fb), kept_fb = 0;
  if (kept_rb) fbo::glDeleteRenderbuffers(1, &kept_rb), kept_rb = 0;
  kept_broken = false;
  kept_warm = false;
  kept_valid = false;
  keeping = clipping = scissor_wanted = false;
}

// The kept copy, made on first use: one sample, the window's size, and RGB8
// as the output is (a multisampled blit may not change the format).
bool make_kept() {
  if (kept_fb) return true;
  if (kept_broken) return false;
  const trace::Span span("kept picture");
  fbo::glGenRenderbuffers(1, &kept_rb);
  fbo::glBindRenderbuffer(GL_RENDERBUFFER, kept_rb);
  fbo::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, Graphics::screen_x, Graphics::screen_y);
  fbo::glBindRenderbuffer(GL_RENDERBUFFER, 0);
  fbo::glGenFramebuffers(1, &kept_fb);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept_fb);
  fbo::glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, kept_rb);
  const bool ok = fbo::glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  bound_fb = 0;
  Graphics::gl_errors("kept picture");
  if (!ok) {
    drop_kept();
    kept_broken = true;
    log_warning() << "No kept picture: idle screens are drawn whole." << std::endl;
  }
  return ok;
}

void blit(const Rect& r) {
  fbo::glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// The end of a kept frame: the drawn part goes into the kept copy, and the
// copy to the window unless the window is the output (it then holds the
// whole picture already).
void resolve_kept(GLuint from) {
  glDisable(GL_SCISSOR_TEST);
  const Rect r = clipping ? clip : whole_window();
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept_fb);
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  if (!r.empty()) blit(r);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  if (from != 0) {
    fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, kept_fb);
    blit(whole_window());
  }
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glEnable(GL_BLEND);
  bound_fb = 0;
  kept_owner = keeping_owner;
  kept_valid = true;
  kept_warm = true;
  shown_clipped = clipping;
  kept_at = ++shown;
  keeping = clipping = scissor_wanted = false;
  Graphics::gl_errors("FB::resolve_screen");
}

GLuint make_depth_stencil(unsigned samples) {
  GLuint rb = 0;
  fbo::glGenRenderbuffers(1, &rb);
  fbo::glBindRenderbuffer(GL_RENDERBUFFER, rb);
  fbo::glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_STENCIL,
                                        Graphics::screen_x, Graphics::screen_y);
  fbo::glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return rb;
}

// Gives target a multisampled colour renderbuffer and its framebuffer, with
// the colour and its depth_rb attached.
void make_multisampled_colour(FB& target, unsigned samples, GLenum format) {
  fbo::glGenRenderbuffers(1, &target.color_rb);
  fbo::glBindRenderbuffer(GL_RENDERBUFFER, target.color_rb);
  fbo::glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, Graphics::screen_x,
                                        Graphics::screen_y);
  fbo::glBindRenderbuffer(GL_RENDERBUFFER, 0);
  fbo::glGenFramebuffers(1, &target.fb);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fb);
  fbo::glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 target.color_rb);
  fbo::glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                 GL_RENDERBUFFER, target.depth_rb);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

GLuint make_texture(bool alpha) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, Graphics::screen_x, Graphics::screen_y,
               0, alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

void blit_window_rect() {
  fbo::glBlitFramebuffer(0, 0, Graphics::screen_x, Graphics::screen_y, 0, 0, Graphics::screen_x,
                         Graphics::screen_y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// One driver allocation towards the target FB(flags, samples, share) makes,
// its depth and stencil first (the driver clears each allocation, which
// takes long for a large one); true once the target is whole.
bool make_piece(FB& target, int flags, unsigned samples) {
  const bool alpha = flags & FB_NEED_ALPHA;
  if (!target.depth_rb) {
    target.depth_rb = make_depth_stencil(samples);
    return false;
  }
  if (samples == 0) {
    // Draws straight into a texture of its own.
    target.share = nullptr;
    target.tex = make_texture(alpha);
    fbo::glGenFramebuffers(1, &target.fb);
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fb);
    fbo::glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                target.tex, 0);
    fbo::glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                   GL_RENDERBUFFER, target.depth_rb);
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    return true;
  }
  const bool own_texture = (flags & FB_NEED_TEXTURE) && !target.share;
  if (!target.fb) {
    make_multisampled_colour(target, samples, alpha ? GL_RGBA8 : GL_RGB8);
    return !own_texture;
  }
  target.tex = make_texture(alpha);
  fbo::glGenFramebuffers(1, &target.tex_fb);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.tex_fb);
  fbo::glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.tex,
                              0);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  return true;
}

void dump_attachment(GLenum attachment, const char* name) {
  Graphics::gl_errors(std::string("Before dumping info for ") + name);
  GLint type = GL_NONE;
  fbo::glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  Graphics::gl_errors(std::string("Getting attachment type for ") + name);
  if (type != GL_NONE) {
    std::cout << "  " << name << ":\n";
    const struct {
      GLenum pname;
      const char* label;
    } sizes[] = {
        {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, "red"},
        {GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, "green"},
        {GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, "blue"},
        {GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, "alpha"},
        {GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, "depth"},
        {GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, "stencil"},
    };
    for (const auto& s : sizes) {
      GLint bits = 0;
      fbo::glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, s.pname, &bits);
      if (bits != 0) std::cout << "    " << s.label << " bits: " << bits << "\n";
    }
    GLint component = 0;
    fbo::glGetFramebufferAttachmentParameteriv(
        GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &component);
    std::cout << "    component type: ";
    switch (component) {
      case GL_FLOAT:
        std::cout << "floating-point";
        break;
      case GL_INT:
        std::cout << "signed integer";
        break;
      case GL_UNSIGNED_INT:
        std::cout << "unsigned integer";
        break;
      case GL_UNSIGNED_NORMALIZED:
        std::cout << "unsigned fixed-point";
        break;
      case GL_INDEX:
        std::cout << "index";
        break;
      default:
        std::cout << "unknown ( 0x" << std::hex << component << std::dec << " )";
        break;
    }
    std::cout << "\n";
  }
  Graphics::gl_errors(std::string("After dumping info for ") + name);
}

// Describes the bound draw framebuffer on standard output.
void dump_bound(const char* name) {
  if (!debug_verbose_fb_init) return;
  GLint binding = 0, sample_buffers = 0, samples = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &binding);
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sample_buffers);
  glGetIntegerv(GL_SAMPLES, &samples);
  const bool is_fbo = binding != 0;
  std::cout << "Framebuffer '" << name << "' is " << (is_fbo ? "a FBO:" : "the screen:") << "\n"
            << "  sample buffers: " << sample_buffers << "\n"
            << "  samples: " << samples << "\n";
  if (is_fbo) {
    dump_attachment(GL_COLOR_ATTACHMENT0, "COLOR_ATTACHMENT0");
    dump_attachment(GL_DEPTH_ATTACHMENT, "DEPTH_ATTACHMENT");
    dump_attachment(GL_STENCIL_ATTACHMENT, "STENCIL_ATTACHMENT");
    dump_attachment(GL_DEPTH_STENCIL_ATTACHMENT, "DEPTH_STENCIL_ATTACHMENT");
  } else {
    dump_attachment(GL_FRONT_LEFT, "FRONT_LEFT");
    dump_attachment(GL_FRONT_RIGHT, "FRONT_RIGHT");
    dump_attachment(GL_BACK_LEFT, "BACK_LEFT");
    dump_attachment(GL_BACK_RIGHT, "BACK_RIGHT");
    dump_attachment(GL_DEPTH, "DEPTH");
    dump_attachment(GL_STENCIL, "STENCIL");
  }
  std::cout << std::flush;
}

void dump_sdl_sizes() {
  const struct {
    SDL_GLattr attr;
    const char* label;
  } sizes[] = {
      {SDL_GL_RED_SIZE, "red"},     {SDL_GL_GREEN_SIZE, "green"}, {SDL_GL_BLUE_SIZE, "blue"},
      {SDL_GL_ALPHA_SIZE, "alpha"}, {SDL_GL_DEPTH_SIZE, "depth"}, {SDL_GL_STENCIL_SIZE, "stencil"},
  };
  log_warning() << "Also, according to SDL, the screen has:" << std::endl;
  for (const auto& s : sizes) {
    int bits = 0;
    SDL_GL_GetAttribute(s.attr, &bits);
    if (bits != 0) log_warning() << "  " << s.label << " bits: " << bits << std::endl;
  }
}

// What init leaves to the frames after it: made a piece a frame by the
// frame hook make_targets_later (the scratch targets at once by a first
// use). Invariants: the hook is registered exactly while hook_on holds, and
// hook_on holds while anything is left (a waiting output, a missing scratch
// target, the kept copy or its first picture, a warm-up step); next_output
// is set only while the window is the output; output_whole only with
// next_output; next_scratch only while scratch1 or scratch2 is missing, and
// it is made with samples. reset_all() is the one way back to nothing.
struct Making {
  // Of a waiting output and of the scratch targets; 0: no antialiasing.
  unsigned samples = 0;
  // The multisampled output being made, while the window is the output.
  std::unique_ptr<FB> next_output;
  // next_output is complete: it becomes the output at its next step.
  bool output_whole = false;
  // The scratch target being made: scratch1, then scratch2.
  std::unique_ptr<FB> next_scratch;
  // Until it holds, the scratch targets wait (unless used).
  std::function<bool()> scratch_wait;
  // The driver's ways built so far (warm_one): the first kFirstWarmSteps
  // before the first pictures, the others by the hook.
  int warm_steps_done = 0;
  bool hook_on = false;
  // Frames the hook has let pass; it starts making after a few.
  int frames_waited = 0;
};
Making making;

constexpr int kFirstWarmSteps = 3;
constexpr int kWarmSteps = 5;

void stop_targets_hook() {
  if (!making.hook_on) return;
  making.hook_on = false;
  remove_frame_hook(make_targets_later, nullptr);
}

void reset_all() {
  stop_targets_hook();
  drop_kept();
  making = Making{};
  output_ptr.reset();
  scratch1_ptr.reset();
  scratch2_ptr.reset();
}

// Frames shown before the hook makes its first piece: the first picture
// comes first.
constexpr int kFramesBeforeTargets = 2;

bool targets_done() {
  return !making.next_output && scratch1_ptr && scratch2_ptr && kept_warm &&
         making.warm_steps_done >= kWarmSteps;
}

// A throwaway texture of w x h with its mipmaps made by the driver.
void throwaway_mipmaps(int w, int h) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  fbo::glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &tex);
}

// A throwaway copy between two small textures.
void throwaway_blit() {
  GLuint tex[2] = {0, 0}, fbs[2] = {0, 0};
  glGenTextures(2, tex);
  fbo::glGenFramebuffers(2, fbs);
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, tex[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbs[i]);
    fbo::glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex[i], 0);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  const NoScissor whole;
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, fbs[0]);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbs[1]);
  fbo::glBlitFramebuffer(0, 0, 4, 4, 0, 0, 2, 2, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  bound_fb = 0;
  fbo::glDeleteFramebuffers(2, fbs);
  glDeleteTextures(2, tex);
}

// The driver's ways, one a call: the first pictures need the copy and the
// mipmaps of square textures; baked labels, later, small uneven levels.
void warm_one() {
  const trace::Span span("driver warm-up");
  switch (making.warm_steps_done++) {
    case 0:
      throwaway_blit();
      break;
    case 1:
      throwaway_mipmaps(2, 2);
      break;
    case 2:
      throwaway_mipmaps(128, 128);
      break;
    case 3:
      throwaway_mipmaps(3, 2);
      break;
    default:
      throwaway_mipmaps(6, 4);
      break;
  }
  // Built now, not when the driver next has to wait.
  glFinish();
  Graphics::gl_errors("driver warm-up");
}

// The kept copy's first picture, unseen: the driver's first copy into it
// takes far longer than later ones.
void warm_kept() {
  if (!kept_warm && make_kept()) {
    const NoScissor whole;
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept_fb);
    fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, output_ptr->fb);
    blit(whole_window());
    fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    bound_fb = 0;
    Graphics::gl_errors("kept picture");
  }
  kept_warm = true;
}

// One allocation of the next scratch target (scratch1, then scratch2, which
// resolves into scratch1's texture). A target the driver cannot complete
// ends the program as a failed start would have (a driver running out of
// memory; other threads may run, so no destructors run). The start is not
// whole without it: the start-up marker is saved set again, so the next
// start takes the conservative settings instead of failing alike.
void make_scratch_piece() {
  const bool first = !scratch1_ptr;
  if (!making.next_scratch) {
    making.next_scratch = std::make_unique<FB>(FB_SCREEN, 0, nullptr);
    if (!first) making.next_scratch->share = scratch1_ptr.get();
  }
  if (!make_piece(*making.next_scratch, FB_NEED_ALPHA | FB_NEED_TEXTURE, making.samples)) return;
  const char* name = first ? "scratch1" : "scratch2";
  if (!making.next_scratch->check()) {
    log_warning() << "Failed to allocate " << name << " framebuffer." << std::endl;
    log_error() << "Could not initialize framebuffers, not continuing." << std::endl;
    debug_startup_paranoia = true;
    save_config();
    std::_Exit(1);
  }
  Graphics::gl_errors("fb init");
  making.next_scratch->bind();
  dump_bound(name);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  (first ? scratch1_ptr : scratch2_ptr) = std::move(making.next_scratch);
  if (targets_done()) stop_targets_hook();
}

// A first use makes what is left of the target at once.
void make_scratch1() {
  while (!scratch1_ptr) make_scratch_piece();
}

void make_scratch2() {
  while (!scratch2_ptr) make_scratch_piece();
}

// Whether mesh sprites bake: exactly when there is no antialiasing, unless
// a debug setting forces it.
bool bakes(bool antialiased) {
  if (debug_force_no_baking) return false;
  return debug_force_baking || !antialiased;
}

// The driver could not make the multisampled output: everything runs as
// with antialiasing 0, the window the output, the scratch targets (again,
// should a use have made them already) single-sampled, and sprites baked.
// configured_samples keeps the setting init ran with: the player changed
// nothing, and a restart would meet the same driver.
void without_antialiasing() {
  making.next_output.reset();
  making.output_whole = false;
  making.samples = 0;
  making.next_scratch.reset();
  scratch1_ptr.reset();
  scratch2_ptr.reset();
  glDisable(GL_MULTISAMPLE);
  baking_on = bakes(false);
}

// The multisampled output a piece a frame. Once complete it replaces the
// window as the output, in the frame after its last piece (the driver's
// first drawing into it is slow too); should the driver fail it, frames
// stay on the window, without antialiasing.
void make_output_piece() {
  FB& next = *making.next_output;
  if (!make_piece(next, 0, making.samples)) return;
  bound_fb = 0;
  Graphics::gl_errors("fb init");
  if (next.check()) {
    making.output_whole = true;
  } else {
    log_warning() << "Failed to allocate output framebuffer; drawing without antialiasing."
                  << std::endl;
    without_antialiasing();
  }
}

void use_output() {
  output_ptr = std::move(making.next_output);
  making.output_whole = false;
  // The kept picture was of the window's frames.
  kept_valid = false;
  output_ptr->bind();
  dump_bound("output");
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  bound_fb = 0;
}

// The waiting output's next step: a piece, or once whole, into use.
void output_step() {
  const trace::Span span(making.output_whole ? "output in use" : "output piece");
  if (making.output_whole) {
    use_output();
  } else {
    make_output_piece();
  }
}

// A frame hook: after the first frames, one allocation a frame: the output
// first, then, once they may start and again after a few frames, the
// scratch targets.
void make_targets_later(void*) {
  if (!making.next_output && making.scratch_wait) {
    if (!making.scratch_wait()) {
      making.frames_waited = 0;
      return;
    }
    making.scratch_wait = nullptr;
  }
  if (++making.frames_waited <= kFramesBeforeTargets) return;
  // Each of these takes long: nothing else long shares its frame.
  claim_frame();
  if (making.next_output) {
    output_step();
  } else if (!scratch1_ptr || !scratch2_ptr) {
    const trace::Span span("scratch piece");
    make_scratch_piece();
  } else if (!kept_fb && !kept_broken) {
    make_kept();
  } else if (!kept_warm) {
    const trace::Span span("kept picture warm");
    warm_kept();
  } else {
    warm_one();
  }
  if (targets_done()) stop_targets_hook();
}

}  // namespace

bool first_frames_step() {
  if (making.warm_steps_done < kFirstWarmSteps) warm_one();
  // The output's pieces share the lighter calls.
  if (making.next_output && making.warm_steps_done >= 2) output_step();
  return making.warm_steps_done < kFirstWarmSteps || making.next_output;
}

const char* status_name(GLenum status) {
  switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      return "FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      return "FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
      return "FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
      return "FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
      return "FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    case GL_FRAMEBUFFER_UNDEFINED:
      return "FRAMEBUFFER_UNDEFINED";
    default:
      return "unknown framebuffer error";
  }
}

FB::FB(int flags, unsigned samples, const FB* share_with) : share(share_with) {
  if (share) ASSERT(flags & FB_NEED_TEXTURE);
  if (flags & FB_SCREEN) {
    ASSERT(samples == 0);
    ASSERT(!(flags & FB_NEED_TEXTURE));
    ASSERT(!(flags & FB_NEED_ALPHA));
    return;
  }
  while (!make_piece(*this, flags, samples)) {
  }
  Graphics::gl_errors("FB::FB");
}

FB::~FB() {
  if (fb) fbo::glDeleteFramebuffers(1, &fb), fb = 0;
  if (depth_rb) fbo::glDeleteRenderbuffers(1, &depth_rb), depth_rb = 0;
  if (color_rb) fbo::glDeleteRenderbuffers(1, &color_rb), color_rb = 0;
  if (tex_fb) fbo::glDeleteFramebuffers(1, &tex_fb), tex_fb = 0;
  if (tex) glDeleteTextures(1, &tex), tex = 0;
  Graphics::gl_errors("FB::~FB");
}

void FB::bind() const {
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
  bound_fb = fb;
  if (clipping || scissor_wanted) apply_scissor();
}

void FB::resolve_to_texture2d() const {
  const GLuint share_tex = share ? share->tex_fb : tex_fb;
  if (!share_tex) {
    ASSERT(!share);
    return;
  }
  ASSERT(fb && "can't resolve from screen to texture2d");
  const bool blend = glIsEnabled(GL_BLEND);
  glDisable(GL_BLEND);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, share_tex);
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
  blit_window_rect();
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  bound_fb = 0;
  if (blend) glEnable(GL_BLEND);
  Graphics::gl_errors("FB::resolve_to_texture2d");
}

void FB::bind_texture2d() const {
  if (share) {
    share->bind_texture2d();
    return;
  }
  ASSERT(tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  Graphics::gl_errors("FB::bind_texture2d");
}

void FB::resolve_screen() const {
  if (keeping && this == output_ptr.get()) {
    resolve_kept(fb);
    return;
  }
  ++shown;
  shown_clipped = false;
  if (!fb) return;
  bound_fb = 0;
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
  glDisable(GL_BLEND);
  blit_window_rect();
  glEnable(GL_BLEND);
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  Graphics::gl_errors("FB::resolve_screen");
}

bool FB::check() const {
  if (!fb) return true;
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
  bool ok = check_complete();
  if (tex_fb) {
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, tex_fb);
    if (ok) ok = check_complete();
  }
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  return ok;
}

bool check_complete() {
  const GLenum status = fbo::glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  if (status == GL_FRAMEBUFFER_UNSUPPORTED) {
    log_warning() << "Unsupported fb format." << std::endl;
    return false;
  }
  // Drivers differ in what they accept; start-up fails cleanly rather than
  // stopping the program.
  log_warning() << "Incomplete fb: " << status_name(status) << "." << std::endl;
  return false;
}

bool init() {
  reset_all();
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  configured_samples = static_cast<int>(window_aa_samples);
  int samples = std::min(static_cast<int>(window_aa_samples), static_cast<int>(max_samples));

  GLint window_sample_buffers = 0, window_samples = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &window_sample_buffers);
  glGetIntegerv(GL_SAMPLES, &window_samples);
  if (window_sample_buffers) {
    samples = window_samples;
    log_warning() << "AA forced on window; setting samples to " << samples
                  << " to match; config settings WILL BE IGNORED." << std::endl;
  }
  log_warning() << "Using " << samples << " samples for antialiasing; MAX_SAMPLES is "
                << max_samples << "; you can configure this value in ormik.conf" << std::endl;
  if (samples <= 3) {
    log_warning() << "Using fewer than four samples for antialiasing generally isn't pretty."
                  << std::endl;
  }

  // The first frames go to the window; a multisampled output is made over
  // the frames after, a piece a frame, and then takes over.
  making.samples = samples >= 2 ? unsigned(samples) : 0u;
  output_ptr = std::make_unique<FB>(FB_SCREEN, 0, nullptr);
  if (making.samples) {
    glEnable(GL_MULTISAMPLE);
    making.next_output = std::make_unique<FB>(FB_SCREEN, 0, nullptr);
  } else {
    glDisable(GL_MULTISAMPLE);
  }
  baking_on = bakes(making.samples > 0);
  if (debug_force_no_baking && debug_force_baking)
    log_warning() << "debug.force-no-baking overrides debug.force-baking" << std::endl;

  const bool complete = output_ptr->check();
  if (!complete) log_warning() << "Failed to allocate output framebuffer." << std::endl;
  Graphics::gl_errors("fb init");
  if (!complete) {
    reset_all();
    return false;
  }

  output_ptr->bind();
  dump_bound("output");
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  dump_bound("screen");
  if (debug_verbose_fb_init) dump_sdl_sizes();
  // The scratch targets only serve drawing zones, which the first frames
  // never do: they are made a piece a frame after the first frames (making a
  // large target takes long, the driver clears its memory), or at once by
  // their first use; so is a multisampled output that waits.
  making.hook_on = true;
  making.frames_waited = 0;
  add_frame_hook(make_targets_later, nullptr);
  return true;
}

void make_scratch_after(std::function<bool()> ready) {
  if (making.hook_on && !(scratch1_ptr && scratch2_ptr)) making.scratch_wait = std::move(ready);
}

void deinit() { reset_all(); }

bool output_pending() { return making.next_output != nullptr; }

const FB& output() {
  ASSERT(output_ptr);
  return *output_ptr;
}
const FB& scratch1() {
  if (!scratch1_ptr) make_scratch1();
  ASSERT(scratch1_ptr);
  return *scratch1_ptr;
}
const FB& scratch2() {
  if (!scratch2_ptr) make_scratch2();
  ASSERT(scratch2_ptr);
  return *scratch2_ptr;
}

bool baking() { return baking_on; }

Rect unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return Rect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Rect intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  if (r.empty()) r = Rect{};
  return r;
}

bool begin_frame(const void* owner, bool idle, const Rect& dirty, int margin) {
  keeping = clipping = scissor_wanted = false;
  if (!idle || !output_ptr || !make_kept()) return false;
  keeping = true;
  keeping_owner = owner;
  if (!kept_valid || kept_owner != owner || kept_at != shown) return false;
  clipping = true;
  clip = intersect(dirty, whole_window());
  scratch_margin = margin;
  scratch_clip = clip.empty() ? clip
                              : intersect(Rect{clip.x0 - margin, clip.y0 - margin, clip.x1 + margin, clip.y1 + margin},
                                          whole_window());
  glDisable(GL_SCISSOR_TEST);
  if (output_ptr->fb == 0) {
    // The window is drawn into: it starts from the kept picture, since its
    // back buffer holds nothing certain after a swap.
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, kept_fb);
    blit(whole_window());
    fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    bound_fb = 0;
  }
  return true;
}

bool last_frame_clipped(Rect* c) {
  if (shown_clipped && c) *c = clip;
  return shown_clipped;
}

void set_scissor(const Rect* r) {
  scissor_wanted = r != nullptr;
  if (r) wanted = *r;
  apply_scissor();
}

NoScissor::NoScissor() : was_on(glIsEnabled(GL_SCISSOR_TEST)) {
  glGetIntegerv(GL_SCISSOR_BOX, box);
  glDisable(GL_SCISSOR_TEST);
}

NoScissor::~NoScissor() {
  glScissor(box[0], box[1], box[2], box[3]);
  if (was_on) glEnable(GL_SCISSOR_TEST);
}

}  // namespace Framebuffer

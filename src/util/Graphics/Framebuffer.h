#pragma once
// Render targets of the window's size. Every screen draws into output() and
// copies it to the window with resolve_screen(); scratch1() and scratch2()
// hold effects that draw into a texture and then sample it. Main thread only.
#include <GL/gl.h>

namespace Framebuffer {

enum : int {
  FB_SCREEN = 1,        // the window itself: nothing is made
  FB_NEED_ALPHA = 2,    // RGBA8 colour, else RGB8
  FB_NEED_TEXTURE = 4,  // must be resolvable into a texture
};

// One render target, sized to the window when made. Owns its GL names.
class FB {
 public:
  // share: a partner whose texture this target resolves into (multisampled
  // only; needs FB_NEED_TEXTURE).
  FB(int flags, unsigned samples, const FB* share);
  ~FB();
  FB(const FB&) = delete;
  FB& operator=(const FB&) = delete;

  // Makes this the draw framebuffer; read framebuffer and viewport untouched.
  void bind() const;
  // Makes the picture available in the (own or partner's) texture; leaves the
  // window bound for drawing and blending as it was.
  void resolve_to_texture2d() const;
  // Binds the texture to GL_TEXTURE_2D on the active unit.
  void bind_texture2d() const;
  // Copies the picture to the window's back buffer; leaves the window bound
  // for drawing and blending on.
  void resolve_screen() const;
  // Whether the framebuffer objects are complete.
  bool check() const;

  GLuint fb = 0;        // drawn into; 0 is the window
  GLuint depth_rb = 0;  // depth and stencil
  GLuint color_rb = 0;  // multisampled colour
  const FB* share = nullptr;
  GLuint tex_fb = 0;  // the texture as only attachment: where resolves go
  GLuint tex = 0;
};

// Builds the three targets for the window and decides baking. False (with
// every target gone) when a target is not usable.
bool init();
void deinit();

const FB& output();
const FB& scratch1();
const FB& scratch2();

// Whether mesh sprites are baked into textures.
bool baking();
// window.aa-samples as it was at init; a changed value needs a restart.
extern int configured_samples;

// Whether the bound draw framebuffer is complete. An incomplete one is
// reported and answers false.
bool check_complete();
// The name of an incomplete framebuffer status, for messages.
const char* status_name(GLenum status);

}  // namespace Framebuffer

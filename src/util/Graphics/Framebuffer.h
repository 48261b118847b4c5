#pragma once
// Render targets of the window's size. Every screen draws into output() and
// copies it to the window with resolve_screen(); scratch1() and scratch2()
// hold effects that draw into a texture and then sample it. Main thread only.
#include <GL/gl.h>

#include <functional>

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

// Starts the targets for the window and decides baking. False (with every
// target gone) when the output is not usable. The first frames draw into
// the window; a multisampled output is made over the frames after them
// (first_frames_step, then a frame hook) and takes over once whole, and the
// scratch targets come after it, or at once on first use. Should the driver
// fail the multisampled output, everything runs as without antialiasing.
bool init();
// Whether a multisampled output is still being made (the window is the
// output meanwhile).
bool output_pending();
// The scratch targets are then made, an allocation a frame, only a few
// frames after ready holds (asked once a frame); a first use still makes
// them at once. Forgotten by the next init.
void make_scratch_after(std::function<bool()> ready);
void deinit();

const FB& output();
const FB& scratch1();
const FB& scratch2();

// What the first pictures need, made behind the black frames that come
// before them, a piece a call: the driver's way of copying between targets
// and its ways of making mipmaps, which it builds on first use (tens of
// milliseconds each; built here on throwaway textures), and a multisampled
// output that waits. False once nothing is left. The driver's ways that
// later pictures need are built later, a frame each, after the scratch
// targets. Leaves the window bound.
bool first_frames_step();

// Whether mesh sprites are baked into textures.
bool baking();
// window.aa-samples as it was at init (kept when the driver fails the
// multisampled output and frames go without antialiasing); a setting that
// differs from it needs a restart.
extern int configured_samples;

// Whether the bound draw framebuffer is complete. An incomplete one is
// reported and answers false.
bool check_complete();
// The name of an incomplete framebuffer status, for messages.
const char* status_name(GLenum status);

// ---- Partial redraw ----
// A screen that stands idle may redraw only the parts of the window that
// can change: the picture shown is kept in a single-sample copy, a frame
// draws the output clipped to its dirty rectangle, copies that rectangle
// into the copy and shows the copy. Anything else shown in between (another
// screen's frame) makes the next frame whole again.

// Window pixels, GL's y up; x1 and y1 are not in it.
struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};
Rect unite(const Rect& a, const Rect& b);
Rect intersect(const Rect& a, const Rect& b);

// Called by a screen's draw before it binds the output. When idle, the
// frame is kept; when the picture shown last is owner's own kept frame, the
// frame changes only inside dirty (which must hold everything that differs
// from that frame): drawing into the output is clipped to it and true is
// returned. Otherwise the frame is drawn whole and false is returned. The
// frame ends with the output's resolve_screen. With a margin of 0 or more,
// drawing into scratch1 and scratch2 is clipped too, to dirty grown by that
// many pixels: enough for every lookup of a scratch picture that lands in
// dirty to read a pixel drawn in this frame.
bool begin_frame(const void* owner, bool idle, const Rect& dirty, int margin = -1);
// Whether the last frame shown was drawn inside a clip, and which.
bool last_frame_clipped(Rect* clip);
// Clips drawing (the scissor) to r, or lifts the clip with null; while the
// output is bound the frame clip applies too. Drawing code uses this, not
// the scissor itself.
void set_scissor(const Rect* r);

// Lifts the scissor while something is baked into a target of its own and
// puts it back afterwards.
class NoScissor {
 public:
  NoScissor();
  ~NoScissor();
  NoScissor(const NoScissor&) = delete;
  NoScissor& operator=(const NoScissor&) = delete;

 private:
  GLboolean was_on;
  GLint box[4];
};

}  // namespace Framebuffer

#pragma once
// What the editor modes' drawing shares: the GL drawing of the mode
// services, one file per mode (root_mode_gl.cpp, prompt_gl.cpp, ...), and
// small immediate-mode helpers. Only the editor's *_gl.cpp files include it.
#include <GL/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/background_music.h"
#include "core/vector.h"
#include "editor/mode_services.h"
#include "editor/show_modes.h"
#include "world/screens/claims_view.h"
#include "sprites/sprite.h"
#include "util/Graphics/Font.h"
#include "util/Graphics/Graphics.h"

namespace edit_draw {

inline void vertex(const Vector2d& v) { glVertex2d(v.x, v.y); }

inline void line(const Vector2d& a, const Vector2d& b) {
  glBegin(GL_LINES);
  vertex(a);
  vertex(b);
  glEnd();
}

inline void loop(const std::vector<Vector2d>& pts) {
  glBegin(GL_LINE_LOOP);
  for (const Vector2d& p : pts) vertex(p);
  glEnd();
}

inline void rect_loop(const Vector2d& lo, const Vector2d& hi) {
  loop({lo, Vector2d(hi.x, lo.y), hi, Vector2d(lo.x, hi.y)});
}

inline Vector2d unit_or_x(const Vector2d& v) {
  double l = length(v);
  return l == 0.0 ? Vector2d(1.0, 0.0) : v / l;
}

inline double aspect_now() { return Graphics::screen_aspect(); }

// The prompt's texture font, or null when it cannot be loaded. A font that
// failed to load is not asked for again (one message, not one a frame).
inline const Graphics::CachedFont* font() {
  static Graphics::CacheRef<Graphics::CachedFont> f;
  static bool tried = false;
  if (!tried) f = Graphics::get_font("default.txf");
  tried = true;
  return f.ref;
}

// Side types as the zone build makes them.
inline uint8_t side_type(bool collide, const std::string& name) {
  if (collide) return 0;
  if (name == "burst") return 1;
  if (name == "charge") return 2;
  return 3;
}

inline void quad(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d) {
  glVertex2f(a.x, a.y);
  glVertex2f(b.x, b.y);
  glVertex2f(c.x, c.y);
  glVertex2f(d.x, d.y);
}

inline void color3(const Vector3f& c, float alpha = 1.0f) { glColor4f(c.c[0], c.c[1], c.c[2], alpha); }

template <typename V>
void draw_vertex_editor(const std::vector<V>& pts, const std::vector<bool>& selected) {
  glColor3f(0.2f, 1.0f, 0.5f);
  glBegin(GL_LINE_LOOP);
  for (const V& p : pts) glVertex2d(p.c[0], p.c[1]);
  glEnd();
  glPointSize(3.0f);
  glBegin(GL_POINTS);
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i < selected.size() && selected[i]) glColor3f(0.92f, 0.85f, 0.2f);
    else glColor3f(0.4f, 0.4f, 0.45f);
    glVertex2d(pts[i].c[0], pts[i].c[1]);
  }
  glEnd();
  glPointSize(1.0f);
}

}  // namespace edit_draw

// The modes' drawing under OpenGL; each mode's part lives beside the mode.
class GLModeServices : public ModeServices {
 public:
  void draw_world(IFMRoot& root, IFModeController* con, unsigned above) override;
  void draw_screen(IFMRoot& root, IFModeController* con, unsigned above) override;
  void draw_screen(IFMPrompt& p, IFModeController* con, unsigned above) override;
  void draw_screen(IFMData& d, IFModeController* con, unsigned above) override;
  void draw_world(IFMPoly& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMArcPoly& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMMove& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMPaint& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMSim& m, IFModeController* con, unsigned above) override;
  void draw_screen(IFMSim& m, IFModeController* con, unsigned above) override;
  void draw_screen(IFMColor& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMMaterial& m, IFModeController* con, unsigned above) override;
  void draw_screen(IFMMaterial& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMClaims& m, IFModeController*, unsigned) override { m.claims_view->draw_world(); }
  void draw_screen(IFMClaims& m, IFModeController*, unsigned) override { m.claims_view->draw_screen(); }
  void draw_world(IFMDecomp& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMPlanarMap& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMGemTest& m, IFModeController* con, unsigned above) override;
  void play(Edit& edit, std::unique_ptr<Zone> zone, unsigned portal, bool keep_name) override;
  void music(const std::string& name) override { BackgroundMusic::fade_to(name); }

 private:
  // The editor's keys, typeset for the window's aspect when first shown.
  SpriteRef empty_level_help;
  double help_aspect = 0.0;
};

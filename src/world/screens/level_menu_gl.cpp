// The level menu screen: its frame, keys, launches and drawing.
#include <GL/gl.h>

#include <cmath>

#include "Scene/font_load.h"
#include "audio/background_music.h"
#include "core/assert.h"
#include "core/config.h"
#include "core/log.h"
#include "play/play.h"
#include "render/draw_info.h"
#include "sim/path_store.h"
#include "sim/start.h"
#include "sprites/key_legend.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"
#include "world/screens/level_menu.h"

namespace {

// The default run_play hands the play screen to Basis::run as an ordinary screen, which returns
// once it quits.
void run_play_screen(Play& play) { Basis::run(&play, nullptr); }

// The view turn as a GL matrix, times scale.
void mult_turn(const LevelMenuView& view, float scale) {
  // c and n are the scaled cosine and sine; the array is column-major, so a point (x, y) becomes
  // scale times (flip (c x + n y), -n x + c y), the same turn as LevelMenuView::turn.
  const float c = std::cos(view.angle) * scale, n = std::sin(view.angle) * scale;
  const float m[16] = {view.flip * c, -n, 0, 0, view.flip * n, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glMultMatrixf(m);
}

}  // namespace

void (*LevelMenu::run_play)(Play& play) = run_play_screen;

// Angle 0 and flip 1 are the unturned, unmirrored view; update then eases them toward the claims
// view's world state.
LevelMenu::LevelMenu() {
  ASSERT(!Zone::all_zones.empty());
  claims_view = std::make_unique<ClaimsView>(Zone::all_zones[0]);
  camera = level_menu_frame(*Zone::all_zones[0]);
  angle = 0.0f;
  flip = 1.0f;
}

LevelMenu::~LevelMenu() {
  BackgroundMusic::fade_to("");
  claims_view.reset();
}

const Zone& LevelMenu::zone() const { return *Zone::all_zones[current_zone]; }

// The camera jumps straight to the new zone's frame instead of easing. Gravity, mirroring and the
// portal and gem selection live in the claims view, so replacing it resets them to what a new view
// holds.
void LevelMenu::select_zone(uint32_t index) {
  current_zone = index;
  camera = level_menu_frame(zone());
  claims_view = std::make_unique<ClaimsView>(&zone());
}

LevelMenuSelection LevelMenu::selection() const {
  return LevelMenuSelection{claims_view->state, claims_view->from, claims_view->to,
                            claims_view->gems};
}

// The target starts as the current camera, so only a selected traversal in the claims view changes
// it; ease then moves the camera, turn and mirroring toward it.
void LevelMenu::update(float elapsed) {
  BackgroundMusic::fade_to("possible");
  Vector3f target = camera;
  claims_view->update(elapsed, claims_view->state, target);
  ease(elapsed, target, claims_view->state);
}

// WHAT is a Start or a recorded Path, whichever Play::launch is given.
template <typename WHAT>
void LevelMenu::play(const WHAT& what) {
  BackgroundMusic::fade_to("");
  auto screen = std::make_unique<Play>();
  screen->launch(what);
  // Blocks until the play screen quits; the menu then starts from the play screen's last view and
  // eases back, and reload_paths lets paths recorded during the run show at once.
  run_play(*screen);
  const Vector2f centre = screen->view_centre();
  camera = Vector3f(centre.x, centre.y, screen->half_height());
  claims_view->reload_paths();
}

// The play screen needs the start portal to exist; without it the menu
// says so and stays.
void LevelMenu::launch() {
  // from is a plain index into the zone's portals; the claims view does not guarantee it is in
  // range.
  if (claims_view->from >= zone().portals.size()) {
    log_warning() << "Zone " << zone().name << " has no portal " << unsigned(claims_view->from)
                  << " to launch from." << std::endl;
    return;
  }
  play(Start{&zone(), claims_view->from, claims_view->state});
}

void LevelMenu::replay_best() {
  // With no matching path best is null and the key does nothing.
  const PathPtr best = level_menu_best_path(PathsDB::get_all_paths(), zone(), selection());
  if (best) play(*best);
}

// The legend is cleared and refilled on each call, so what it shows comes from the last call,
// which in a normal frame is the empty event that draw sends.
void LevelMenu::handle_event(const SDL_Event& event) {
  KeyLegend& legend = key_legend();
  if (legend.handle_event(event)) return;
  legend.reset();
  legend.add_keys(key_menu_up, key_menu_down, "Select 'from' portal");
  legend.add_keys(key_menu_left, key_menu_right, "Select 'to' portal");
  // An event the claims view uses stops here, so the arrows and its edit keys never also reach the
  // menu's own keys.
  if (claims_view->handle_event(event)) return;

  const bool down = event.type == SDL_KEYDOWN;
  // For any other event type the code is UNKNOWN and pressed is always false, so the key fields of
  // the event union are read only for key presses.
  const SDL_Scancode code = down ? event.key.keysym.scancode : SDL_SCANCODE_UNKNOWN;
  auto pressed = [&](SDL_Scancode k) { return down && code == k; };

  legend.add_key(key_quit, "Quit to team menu");
  if (pressed(key_quit)) {
    Basis::quit(this);
    return;
  }
  legend.add_key(key_select, "Launch");
  if (pressed(key_select)) launch();

  legend.add_keys(key_menu_prev_zone, key_menu_next_zone, "Select Zone");
  const uint32_t n = static_cast<uint32_t>(Zone::all_zones.size());
  // Adding n - 1 instead of subtracting 1 keeps the unsigned sum from wrapping: with n = 3, zone 0
  // steps back to (0 + 2) % 3 = 2.
  if (pressed(key_menu_prev_zone)) select_zone((current_zone + n - 1) % n);
  if (pressed(key_menu_next_zone)) select_zone((current_zone + 1) % n);

  legend.add_keys(key_menu_prev_gravity, key_menu_next_gravity, "Select Gravity");
  WorldState& s = claims_view->state;
  // Gravity has 8 directions; + 7 mod 8 steps back one, so direction 0 becomes 7. Mirroring is
  // kept.
  if (pressed(key_menu_prev_gravity)) s = WorldState((s.gravity_dir() + 7) % 8, s.mirrored());
  if (pressed(key_menu_next_gravity)) s = WorldState((s.gravity_dir() + 1) % 8, s.mirrored());

  legend.add_key(key_menu_mirror, "Toggle Mirroring");
  if (pressed(key_menu_mirror)) s = WorldState(s.gravity_dir(), !s.mirrored());

  // The L key is fixed here and does not appear in the key legend.
  if (down && event.key.keysym.sym == SDLK_l) replay_best();
}

void LevelMenu::draw_paths() {
  const Zone& z = zone();
  // The gem bits depend only on the zone, so they are computed once per frame and shared by every
  // path.
  const std::vector<uint8_t> bits = level_menu_gem_bits(z);
  const LevelMenuSelection sel = selection();
  const Vector3f front(0.9f, 0.9f, 0.9f), back(0.4f, 0.4f, 0.4f);
  for (const PathPtr& p : PathsDB::get_all_paths()) {
    if (p->zone != &z) continue;
    // Paths that make the selected traversal are drawn at full alpha and the rest at one tenth.
    const float bright = level_menu_path_matches(*p, z, sel, bits) ? 1.0f : 0.1f;
    ValidationInfo info;
    Path::poll_validation(p, info);
    for (const PathPass& pass : level_menu_path_passes(info)) {
      // Resimulated passes draw the validation's frames and the others draw the path's own
      // recorded frames.
      const std::vector<ApproxFrame>& frames =
          pass.resimulated ? info.approx_frames : p->approx_frames;
      glColor4f(pass.color.c[0], pass.color.c[1], pass.color.c[2], pass.alpha * bright);
      // The quad strip joins each frame's front and back wheel, filling the band the wheels swept;
      // the two line strips then trace each wheel on its own.
      glBegin(GL_QUAD_STRIP);
      for (const ApproxFrame& f : frames) {
        glVertex2f(f.front_wheel.x, f.front_wheel.y);
        glVertex2f(f.back_wheel.x, f.back_wheel.y);
      }
      glEnd();
      glColor4f(front.c[0], front.c[1], front.c[2], 0.5f * bright);
      glBegin(GL_LINE_STRIP);
      for (const ApproxFrame& f : frames) glVertex2f(f.front_wheel.x, f.front_wheel.y);
      glEnd();
      glColor4f(back.c[0], back.c[1], back.c[2], 0.5f * bright);
      glBegin(GL_LINE_STRIP);
      for (const ApproxFrame& f : frames) glVertex2f(f.back_wheel.x, f.back_wheel.y);
      glEnd();
    }
  }
}

void LevelMenu::draw_title() {
  Scene::Font* font = blank_check_font();
  // Without the font the title is left out.
  if (!font) return;
  const std::vector<Scene::GlyphIndex> glyphs =
      font->to_glyphs(Scene::Font::to_chars(level_menu_title(zone(), claims_view->state)));
  const Scene::Mesh mesh = font->get_mesh(glyphs, nullptr);
  glPushMatrix();
  glTranslatef(0.0f, 0.75f, 0.0f);
  glScalef(0.07f, 0.07f, 1.0f);
  // Applied after the scale, so the shift is in glyph units: the text's horizontal midpoint lands
  // on x = 0.
  glTranslatef(-0.5f * (mesh.bounds.min.x + mesh.bounds.max.x), 0.0f, 0.0f);
  glColor3f(0.7f, 0.7f, 0.7f);
  glBegin(GL_TRIANGLES);
  for (const auto& t : mesh.triangles)
    for (int i = 0; i < 3; ++i) glVertex2f(mesh.verts[t.c[i]].pos.x, mesh.verts[t.c[i]].pos.y);
  glEnd();
  glPopMatrix();
}

void LevelMenu::draw_gravity_arrow() {
  const float wh = static_cast<float>(Graphics::screen_x) / static_cast<float>(Graphics::screen_y);
  glPushMatrix();
  // The screen view spans -wh to wh across, so this is 0.15 in from the left edge and near the
  // top. The shape is 6 units tall, 0.2 on screen, and turned like the view, so it shows where the
  // selected gravity points.
  glTranslatef(0.15f - wh, 0.85f, 0.0f);
  mult_turn(*this, 1.0f / 30.0f);
  glColor3f(1.0f, 0.3f, 0.3f);
  // Red right half; mirroring flips it to the other side, so the colours show whether the view is
  // mirrored.
  glBegin(GL_TRIANGLE_FAN);
  for (auto [x, y] :
       {std::pair{0.0f, 3.0f}, {2.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -3.0f}, {0.0f, -3.0f}})
    glVertex2f(x, y);
  glEnd();
  glColor3f(0.8f, 0.8f, 0.8f);
  glBegin(GL_TRIANGLE_FAN);
  for (auto [x, y] :
       {std::pair{0.0f, 3.0f}, {-2.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -3.0f}, {0.0f, -3.0f}})
    glVertex2f(x, y);
  glEnd();
  glPopMatrix();
}

void LevelMenu::draw() {
  Framebuffer::output().bind();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  // Depth too: the gem engines test it.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  // Vertices are moved to the camera centre, turned, then scaled so that the camera's half height
  // s fills -1 to 1 up and a s fills -1 to 1 across.
  const float a = aspect(), s = camera.c[2];
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(1.0f / (a * s), 1.0f / s, 1.0f);
  mult_turn(*this, 1.0f);
  glTranslatef(-camera.c[0], -camera.c[1], 0.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  DrawInfo info;
  // The zone is drawn mirrored to match the selected state, on top of the flip already in the
  // projection.
  info.mirrored = claims_view->state.mirrored();
  zone().draw(info, nullptr);
  draw_paths();
  claims_view->draw_world();

  // Second pass in screen units, -a to a across and -1 to 1 up, the space draw_screen and the
  // title expect.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(1.0f / a, 1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  draw_title();
  claims_view->draw_screen();
  draw_gravity_arrow();

  // A zeroed event is no key press, so this only rebuilds the key legend before it is drawn.
  SDL_Event none{};
  handle_event(none);
  key_legend().draw();

  Graphics::gl_errors("draw");
  Framebuffer::output().resolve_screen();
}

void run_level_menu() {
  if (Zone::all_zones.empty()) {
    log_warning() << "No levels are loaded, so there is no level menu to show." << std::endl;
    return;
  }
  LevelMenu menu;
  Basis::run(&menu, nullptr);
}

// Drawing the play screen: the world pass (the zone with the vehicle, the
// neighbour zones through the portals, path select or the exhaust, the
// best-route and result markers) and the screen pass (times, gem rows,
// travel fade, key help or the overlay), then the resolve to the window.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "Scene/text_draw.h"
#include "core/config.h"
#include "core/log.h"
#include "core/ticks.h"
#include "play/idle_pace.h"
#include "play/lab.h"
#include "play/path_select.h"
#include "play/play.h"
#include "play/time_glyph.h"
#include "render/draw_info.h"
#include "render/flames.h"
#include "render/gem_style.h"
#include "render/gl_util.h"
#include "render/portal_view.h"
#include "render/zone_geometry.h"
#include "render/wheel.h"
#include "sim/path_store.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "teams/team.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLTexture.h"
#include "util/Graphics/Graphics.h"
#include "world/world.h"

namespace {

Vector2d perp(const Vector2d& v) { return Vector2d(-v[1], v[0]); }
Vector2d up_of(const PortalSide& p) { return DirectionVectors[p.up_dir % Directions]; }
// The middle of the portal's mouth.
Vector2d mouth(const PortalSide& p) { return p.pos + perp(up_of(p)) * (PortalSize[0] / 2.0); }

// Local x to (v.y, -v.x), local y to v.
void mult_frame(const Vector2d& v) {
  // Matrices are column-major, so the first four values are the image of local x and the next four
  // the image of local y; for v = (0, 1) the frame is the identity.
  const GLdouble m[16] = {v[1], -v[0], 0, 0, v[0], v[1], 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glMultMatrixd(m);
}

// [SECTION] Portal glimmer

// The vertex shader widens each diamond by up to this factor (the noise's
// alpha at most 1).
#define GLIMMER_WIDENING 1.5
// Two levels so the argument is macro-expanded before it is stringized: TEXT_OF(GLIMMER_WIDENING)
// yields "1.5", where a single level would yield the macro's name.
#define TEXT_OF(x) TEXT_OF_(x)
#define TEXT_OF_(x) #x
// The same widening as the shader text, for glimmer_reach on the CPU side.
constexpr double GlimmerWidening = GLIMMER_WIDENING;

// The vertex's w picks the noise row (one per slice) and ofs the column; the noise alpha scales
// only x, and the colour's alpha is multiplied by the vertex's z weight and by fade. The colour
// travels to the fragment shader in gl_TexCoord[0].
const char* glimmer_vs =
    "uniform sampler2D tex;\n"
    "uniform float ofs;\n"
    "uniform float fade;\n"
    "void main() {\n"
    "\tfloat amt = texture2D(tex, vec2(ofs, gl_Vertex.w)).a;\n"
    "\tgl_Position = gl_ModelViewProjectionMatrix * vec4(gl_Vertex.x * " TEXT_OF(GLIMMER_WIDENING) " * amt, gl_Vertex.y, 0.0, 1.0);\n"
    "\tgl_TexCoord[0] = vec4(gl_Color.rgb, gl_Color.a * gl_Vertex.z * fade);\n"
    "}\n";
// Writes the interpolated colour and weighted alpha as they come.
const char* glimmer_fs =
    "void main() { \n"
    "\tgl_FragColor = gl_TexCoord[0];\n"
    "} \n";

// Half a diagonal of a glimmer diamond.
const double GlimmerDiamond = PortalSize[1] * 0.07;

// How far the glimmer reaches from the mouth: across the portal (the widest
// diamond) and along it (the outer slices' far corners).
Vector2d glimmer_reach() { return Vector2d(GlimmerDiamond * GlimmerWidening, 0.5 * PortalSize[1] + GlimmerDiamond); }

// 32 slices along the portal, each a diamond of four triangles.
const std::vector<Vector4f>& glimmer_verts() {
  // Built once, on the first call, and shared by every portal.
  static const std::vector<Vector4f> verts = [] {
    std::vector<Vector4f> v;
    for (int k = 0; k < 32; ++k) {
      // The slice's centre as a fraction of the length: k = 0 gives 0.015625 and k = 31 gives
      // 0.984375. These are also the centres of the 32 texture rows, so each slice reads a single
      // row of the noise.
      const float w = (float(k) + 0.5f) * 0.03125f;
      // Spreads the slices over the portal's length, centred on the mouth.
      const float y = float(w * PortalSize[1] - 0.5 * PortalSize[1]);
      const float d = float(GlimmerDiamond);
      // z is the alpha weight: 1 at the centre, 0.2 at the points along the portal and 0 at the
      // side points, which are the only ones with x not zero and so the only ones the shader
      // widens.
      const Vector4f C(0, y, 1, w), R(d, y, 0, w), T(0, y + d, 0.2f, w), L(-d, y, 0, w), B(0, y - d, 0.2f, w);
      // A fan of four triangles around C: 12 vertices per slice, 384 in all.
      for (const Vector4f& p : {C, R, T, C, T, L, C, L, B, C, B, R}) v.push_back(p);
    }
    return v;
  }();
  return verts;
}

// The chosen file's pulsing box, this many times the box's own size.
constexpr double ChosenBoxGrowth = 1.1;

// The gem rows of the screen pass: the journey's above the run's, both at
// this scale, spaced and swaying as draw_times_and_gem_rows draws them.
constexpr float JourneyGemRowY = 0.955f, RunGemRowY = 0.875f, GemRowScale = 0.1f;

// The window rows the gem rows cover (both full width): down to the run row
// less a gem's reach, the corner of its mesh square, and a few pixels.
Framebuffer::Rect gem_rows_rect(int width, int height) {
  // The lowest screen y a run-row gem can reach.
  const double low = RunGemRowY - GemRowScale * GemMeshHalfSide * std::sqrt(2.0);
  // Screen y in [-1, 1] to a pixel row: low = 0.8 on a 1000-pixel window gives 1.8 * 0.5 * 1000 -
  // 3 = 897, and the rect runs from there to the top.
  return Framebuffer::Rect{0, int((1.0 + low) * 0.5 * height) - 3, width, height};
}

}  // namespace

// The glimmer noise: rows of random alphas, each smeared twice toward its
// end, wrapping from the row's last texel to its first.
void glimmer_level(uint32_t, const Vector2ui& size, std::vector<Vector4ub>& data) {
  // A fixed seed, so the texture is the same every time it is built.
  std::mt19937 gen(0x11ff22ee);
  for (auto& px : data) {
    // Maps the draw onto [-0.3, 1.0); about 0.3 / 1.3 of the texels fall below zero and get alpha
    // 0, and the rest are squared, so v = 0.5 gives int(0.25 * 255 + 0.5) = 64.
    const float v = float(gen()) * float(1.0 / 4294967296.0) * 1.3f + 0.0f - 0.3f;
    int alpha = 0;
    if (v >= 0.0f) alpha = std::min(255, int(v * v * 255.0f + 0.5f));
    px = Vector4ub(255, 255, 255, uint8_t(alpha));
  }
  // Each pass carries a value that halves at every texel and raises any texel below it. A row 200,
  // 0, 0 ending in 0 becomes 200, 100, 50, and the second pass starts from the row's last texel,
  // so a bright end spills into the start.
  for (uint32_t y = 0; y < size[1]; ++y) {
    Vector4ub* row = &data[size_t(y) * size[0]];
    for (int pass = 0; pass < 2; ++pass) {
      unsigned e = row[size[0] - 1][3];
      for (uint32_t x = 0; x < size[0]; ++x) {
        e /= 2;
        if (row[x][3] < e) row[x][3] = uint8_t(e);
        e = row[x][3];
      }
    }
  }
}

// The program and the 256 x 32 texture are made on the first call and kept in statics. Later calls
// only place the diamonds at the target portal's mouth and draw.
static void draw_glimmer(const PortalSide& to_portal, float glimmer_offset, float fade) {
  static Graphics::ProgramObjectRef prog;
  static GLTexture tex;
  if (!prog.ref) prog = Graphics::get_program(glimmer_vs, glimmer_fs, 1);
  ASSERT(prog.ref && "glimmer_prog.ref");
  if (!tex.name)
    tex.set(Vector2ui(256u, 32u), GLTexture::LevelFunction(glimmer_level), [] {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    });
  const auto& verts = glimmer_verts();
  glPushMatrix();
  const Vector2d m = mouth(to_portal);
  glTranslated(m[0], m[1], 0.0);
  // Local y runs along the target portal's up direction, the axis the slices were laid out on.
  mult_frame(up_of(to_portal));
  render_gl::use(prog);
  render_gl::set1i(prog, "tex", 0);
  // Adding the portal's x gives portals at different places different columns of the noise, so
  // they don't flicker in step.
  render_gl::set1f(prog, "ofs", float(glimmer_offset + to_portal.pos[0]));
  render_gl::set1f(prog, "fade", fade);
  glBindTexture(GL_TEXTURE_2D, tex.name);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(4, GL_FLOAT, 16, verts.data());
  // First a half-transparent dark layer, then a white one at ofs + 0.01 (about 2.6 texels along
  // the 256-wide rows), so each diamond has a slightly different-sized dark edge.
  glColor4f(0, 0, 0, 0.5f);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
  render_gl::set1f(prog, "ofs", float(glimmer_offset + to_portal.pos[0] + 0.01));
  glColor4f(1, 1, 1, 1);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
  glDisableClientState(GL_VERTEX_ARRAY);
  // Leaves no texture or program bound for the drawing that follows.
  glBindTexture(GL_TEXTURE_2D, 0);
  render_gl::use_none();
  glPopMatrix();
}

// The looks of the gems: goals in a single level, the world's styles (ghosts
// for gems taken earlier in the journey) otherwise.
static std::unordered_map<const Gem*, const GemStyle*> gem_styles_for(const Play& play, const Zone& zone) {
  // Gems without an entry get no style from the map.
  std::unordered_map<const Gem*, const GemStyle*> styles(10);
  // In a single level only the collectable gems get a style, and every one of them gets the goal
  // style.
  if (play.is_single_level()) {
    for (const Gem& g : zone.gems)
      if (g.collectable()) styles[&g] = GemStyle::get_goal();
    return styles;
  }
  // Without a team or world the map stays empty.
  if (!Team::current || !Team::current->world) return styles;
  const World& world = *Team::current->world;
  for (const Gem& g : zone.gems) {
    auto f = world.gem_styles.find(&g);
    if (f == world.gem_styles.end()) continue;
    ASSERT(f->second && "f->second");
    // A linear search through the journey's gems for each gem of the zone.
    const bool ghost = std::find(play.journey_gems.begin(), play.journey_gems.end(), &g) != play.journey_gems.end();
    styles[&g] = ghost ? &f->second->ghost() : f->second;
  }
  return styles;
}

// Both flags start true and are cleared only by a stored path or claim with strictly fewer ticks,
// so a tie still counts as best or par. result_pending is cleared first, so draw_result_marker
// runs this once per result.
void Play::update_result_flags() {
  const std::unique_ptr<Path> path = extract_path();
  result_pending = false;
  result_team_best = true;
  result_par = true;
  DrawState state;
  // Extracted only to learn the exit portal the run ended at.
  at->extract_draw_state(state, 1.0f);
  const uint32_t exit = state.exit_portal;
  const Start& start = sim_thread->start;
  // The team's stored paths with the same start and exit.
  for (const PathPtr& q : PathsDB::get_paths_to(paths_name(Team::current), start, exit))
    if (q->ticks < path->ticks) result_team_best = false;
  // A claim counts only under the same gravity, and also under the same mirroring unless the zone
  // ignores mirroring.
  const bool agnostic = start.zone->mirror_agnostic();
  for (const Claim& c : start.zone->claims) {
    if (c.state.gravity_dir() != start.world_state.gravity_dir()) continue;
    if (!agnostic && c.state.mirrored() != start.world_state.mirrored()) continue;
    if (c.from == start.portal && c.to == exit && c.ticks < path->ticks) result_par = false;
  }
}

// Names the box of the chosen item: for challenge_choice (2, 4) that is "file-2-4.box", checked
// against the size of a_zones. Returns false for other choices, for an empty column, or when the
// sprite has no box of that name.
bool Play::chosen_box(const Sprite& S, SpriteBox& B) const {
  std::string box;
  if (lab_choice == Vector2ui(0u, 0u)) {
    box = "lab-memory-" + memory_choice + ".box";
  } else if (lab_choice == Vector2ui(0u, 1u)) {
    // Column 0 lists the C zones, 1 the B zones and 2 the A zones.
    const std::vector<Zone*>* vec[3] = {&Zone::c_zones, &Zone::b_zones, &Zone::a_zones};
    ASSERT(challenge_choice[0] < 3 && "challenge_choice.x < 3");
    // An empty column has no file to mark.
    if (challenge_choice[1] >= vec[challenge_choice[0]]->size()) return false;
    box = "file-" + std::to_string(challenge_choice[0]) + "-" + std::to_string(challenge_choice[1]) + ".box";
  } else {
    return false;
  }
  bool found = false;
  B = S.get_box(box, &found);
  return found;
}

void Play::draw_lab_highlights() {
  const SpriteRef S = lab_screen_sprite(*this, false, false);
  // "recall" stands for any choice not named below, such as those in column 2.
  const char* name = "recall";
  if (lab_choice == Vector2ui(0u, 0u)) name = "memories";
  else if (lab_choice == Vector2ui(1u, 0u)) name = "computer";
  else if (lab_choice == Vector2ui(0u, 1u)) name = "challenge";
  else if (lab_choice == Vector2ui(1u, 1u)) name = "play";
  // With an overlay up nothing is highlighted.
  if (overlay) return;
  // With the computer closed the chosen box gets an outline and the labels are drawn; with it
  // open, only the chosen file pulses.
  if (!computer_open) {
    const SpriteBox B = S.ref->get_box(name);
    glColor3f(1, 1, 1);
    glBegin(GL_LINE_LOOP);
    for (const Vector2d& v : {B.pos - B.right - B.up, B.pos + B.right - B.up, B.pos + B.right + B.up,
                              B.pos - B.right + B.up})
      glVertex2d(v[0], v[1]);
    glEnd();
    const ComputerLabels& L = computer_labels();
    const auto lit = [this](unsigned x, unsigned y) { return lab_choice == Vector2ui(x, y); };
    std::vector<SpriteRef> labels;
    if (has_journey()) {
      // The recall label lights for any row of column 2.
      labels.push_back(lab_choice[0] == 2 ? L.recall_label_lit : L.recall_label);
      labels.push_back(lit(1, 1) ? L.continue_label_lit : L.continue_label);
    } else {
      labels.push_back(lit(1, 1) ? L.start_label_lit : L.start_label);
    }
    labels.push_back(lit(0, 0) ? L.memories_label_lit : L.memories_label);
    labels.push_back(lit(1, 0) ? L.computer_label_lit : L.computer_label);
    labels.push_back(lit(0, 1) ? L.challenge_label_lit : L.challenge_label);
    glColor4f(1, 1, 1, 1);
    for (const SpriteRef& l : labels)
      if (l.ref) l.ref->draw();
    return;
  }
  SpriteBox B;
  if (!chosen_box(*S.ref, B)) return;
  // Alpha swings between 0.1 and 0.3, 15 cycles per unit of screen_phase.
  glColor4f(1, 1, 1, float(0.2 + 0.1 * std::sin(2.0 * M_PI * 15.0 * screen_phase)));
  // The same growth begin_lab_frame uses for the redraw rect, so the pulse stays inside it.
  const Vector2d r = B.right * ChosenBoxGrowth, u = B.up * ChosenBoxGrowth;
  glBegin(GL_QUADS);
  for (const Vector2d& v : {B.pos - r - u, B.pos + r - u, B.pos + r + u, B.pos - r + u}) glVertex2d(v[0], v[1]);
  glEnd();
  glColor4f(1, 1, 1, 1);
}

void Play::draw_readout(const FutureInfo& fi) {
  // Put under a SpriteRef at once; the parts are added through the raw pointer.
  auto* M = new MultiSprite();
  SpriteRef hold(M);
  Transform2d T = Transform2d::identity();
  // Moves the origin to the right edge (x = aspect) and the bottom (y = -1) of the screen view.
  T.m[0][2] = Graphics::screen_aspect();
  T.m[1][2] = -1.0;
  const auto add = [M](const SpriteRef& s, const Transform2d& t, const std::string& prefix) {
    if (s.ref) M->add_sprite(s, t, prefix);
  };
  if (fi.settled) {
    add(play_sprite("computer-paper"), T, "");
    // No target gives "norec", a target with no gems "rec", and a target with gems "recgem".
    const SpriteRef msg = play_sprite(!fi.target_portal ? "computer-message-norec"
                                      : fi.gems.empty() ? "computer-message-rec"
                                                        : "computer-message-recgem");
    if (msg.ref) add(msg, box_transform(msg.ref->get_box("box"), M->get_box("message"), 6, 6, BoxUp), "message.");
    if (fi.target_portal) {
      // Splits par_ticks from the lowest digit up, with bases 10, 10, 10, 6, 10, 10. For 1234: 4
      // goes to h1, 3 to h10, 2 to s1, 1 % 6 = 1 to s10, then 0 and 0.
      uint32_t t = fi.par_ticks;
      const std::pair<const char*, uint32_t> places[] = {{"message.h1", 10}, {"message.h10", 10}, {"message.s1", 10},
                                                         {"message.s10", 6},  {"message.m1", 10},  {"message.m10", 10}};
      for (auto [box, base] : places) {
        const SpriteRef digit = play_sprite("computer-message-" + std::to_string(t % base));
        t /= base;
        if (digit.ref) add(digit, box_transform(digit.ref->get_box("box"), M->get_box(box), 0, 0, BoxUp), ".");
      }
    }
  }
  // The body is added whether or not the readout has settled.
  add(play_sprite("computer-body"), T, "");
  std::vector<SpriteRef> possible;
  // Collects lab-computer-l-1, -2, ... and stops at the first number that isn't loaded.
  for (int n = 1;; ++n) {
    auto& m = loaded_sprites();
    auto f = m.find("lab-computer-l-" + std::to_string(n));
    if (f == m.end()) break;
    possible.push_back(f->second);
  }
  // With fewer than two variants the lights are left out. Otherwise each of the five lights takes
  // the variant at computer_lights[k - 1] modulo the count.
  if (possible.size() >= 2) {
    for (int k = 1; k <= 5; ++k) {
      const SpriteRef& l = possible[computer_lights[size_t(k - 1)] % possible.size()];
      if (l.ref)
        add(l, box_transform(l.ref->get_box("box"), M->get_box("l" + std::to_string(k)), 4, 4, 0), ".");
    }
  }
  glColor4f(1, 1, 1, 1);
  M->draw();
}

// The partial redraw is used only in the lab, in direct mode, with no overlay or cutscene and this
// screen on top. Every other frame starts as a full redraw of the window.
void Play::begin_lab_frame() {
  const int W = Graphics::screen_x, H = Graphics::screen_y;
  const Framebuffer::Rect window{0, 0, W, H};
  if (!(in_lab() && mode == MODE_DIRECT && !overlay && cutscene_queue.empty() && is_top_screen(this))) {
    Framebuffer::begin_frame(this, false, window);
    return;
  }
  // A snapshot of everything whose change needs the whole window redrawn; it is compared with the
  // one from the last frame.
  LabLook look;
  look.centre = view_centre();
  look.half_height = half_height();
  look.up = camera_up;
  look.mirror = camera_mirror;
  look.lab_choice = lab_choice;
  look.challenge_choice = challenge_choice;
  look.computer_open = computer_open;
  look.computer = paths_computer != nullptr;
  look.memory_choice = memory_choice;
  std::copy(challenge_scroll, challenge_scroll + 3, look.challenge_scroll);
  look.journey_gems = journey_gems.size();
  look.journey_ticks = journey_ticks;
  look.zone = &at->get_zone();
  look.team = Team::current;
  look.journey = has_journey();
  for (const SpriteRef& k : key_help_choice()) look.key_help.push_back(k.ref);

  // What moves by itself: each portal's glimmer, glow and view, the lights
  // when they changed, the chosen file's pulse and the gem rows.
  Mat4 proj, mv;
  // Reads the matrices set_world_view loaded, so the rects below are in window pixels of the world
  // pass.
  glGetFloatv(GL_PROJECTION_MATRIX, proj.data());
  glGetFloatv(GL_MODELVIEW_MATRIX, mv.data());
  const Mat4 mvp = mat4_mul(proj, mv);
  const auto rect = [&](const std::vector<Vector2d>& world) {
    const PixelRect r = window_rect(world, mvp, W, H, RippleReach, 3);
    return Framebuffer::Rect{r.x0, r.y0, r.x1, r.y1};
  };
  const auto corners = [](const Vector2d& at, const Vector2d& a, const Vector2d& b) {
    return std::vector<Vector2d>{at - a - b, at + a - b, at + a + b, at - a + b};
  };
  Framebuffer::Rect moving;
  const Zone& zone = at->get_zone();
  // Portals past the end of portal_fades count as fully faded in; all fades are capped at 1.
  std::vector<float> fades(zone.portals.size(), 1.0f);
  const Vector2d glimmer = glimmer_reach(), glow = portal_glow_reach();
  for (size_t i = 0; i < zone.portals.size(); ++i) {
    const PortalSide& p = zone.portals[i];
    const Vector2d u = up_of(p);
    // The glimmer moves every frame, so its reach is always redrawn.
    moving = Framebuffer::unite(moving, rect(corners(mouth(p), perp(u) * glimmer[0], u * glimmer[1])));
    if (i < portal_fades.size()) fades[i] = std::min(portal_fades[i].fade, 1.0f);
    // An unchanged fade needs neither its glow nor its view redrawn.
    if (i < drawn_fades.size() && fades[i] == drawn_fades[i]) continue;
    // A changed fade: the glow and flares, and the view.
    moving = Framebuffer::unite(moving, rect(corners(mouth(p), perp(u) * glow[0], u * glow[1])));
    const PixelRect o = portal_window_rect(p, fades[i], mvp, W, H, RippleReach);
    moving = Framebuffer::unite(moving, Framebuffer::Rect{o.x0, o.y0, o.x1, o.y1});
    // The rect at the last drawn fade is added too, so the area a shrinking view leaves is
    // cleared.
    if (i < drawn_fades.size()) {
      const PixelRect d = portal_window_rect(p, drawn_fades[i], mvp, W, H, RippleReach);
      moving = Framebuffer::unite(moving, Framebuffer::Rect{d.x0, d.y0, d.x1, d.y1});
    }
  }
  if (computer_lights != drawn_lights)
    for (const SpriteBox& b : lab_light_boxes()) moving = Framebuffer::unite(moving, rect(corners(b.pos, b.right, b.up)));
  SpriteBox chosen;
  if (computer_open && chosen_box(*lab_screen_sprite(*this, false, false).ref, chosen))
    moving = Framebuffer::unite(moving,
                                rect(corners(chosen.pos, chosen.right * ChosenBoxGrowth, chosen.up * ChosenBoxGrowth)));
  // The gem rows sway, so they are redrawn whenever there is any journey gem or collectable gem.
  bool gems = !journey_gems.empty();
  for (const Gem& g : zone.gems) gems = gems || g.collectable();
  if (gems) moving = Framebuffer::unite(moving, gem_rows_rect(W, H));

  // With an unchanged look, this frame's moving parts and the last frame's are redrawn, so things
  // that moved away are wiped too; any change to the look redraws the whole window.
  const Framebuffer::Rect dirty = look == drawn_look ? Framebuffer::unite(moving, drawn_moving) : window;
  // A scratch picture is read up to the disruption's ripple away from where
  // it lands.
  const int margin = int(std::ceil(RippleReach * double(H) / (2.0 * double(half_height())))) + 4;
  Framebuffer::begin_frame(this, true, dirty, margin);
  // Kept for the next frame's comparison.
  drawn_look = look;
  drawn_lights = computer_lights;
  drawn_fades = std::move(fades);
  drawn_moving = moving;
}

// The world view is set first, since begin_lab_frame reads its matrices. The order is world pass,
// screen pass, then the resolve.
void Play::draw() {
  ASSERT(at && "at");
  const Vector3f view = set_world_view();
  begin_lab_frame();
  Framebuffer::output().bind();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  const Zone& zone = at->get_zone();
  const bool lab = &zone == lab_zone();
  const World* world = Team::current ? Team::current->world.get() : nullptr;
  draw_zone_and_vehicle(zone, lab);
  // Single levels draw no portals or neighbour zones.
  if (!is_single_level() && world) draw_portals(zone, *world, lab);
  if (lab) draw_lab_highlights();
  if (!lab) draw_path_select_or_smoke(view);
  FutureInfo fi;
  // fi is filled only by draw_best_route_marker, and draw_readout reads it under the same
  // condition.
  const bool asked = !is_single_level() && !lab && paths_computer;
  if (asked) draw_best_route_marker(fi);
  // The result marker shows once the run is no longer playing, won or lost.
  if (!lab && mode == MODE_DIRECT && at->get_status() != STATUS_PLAYING) draw_result_marker();

  // From here on, y runs over [-1, 1] and x over [-aspect, aspect].
  set_screen_view();
  draw_times_and_gem_rows(zone, world, lab);
  if (debug_draw_zone_filename && !lab) {
    glColor4f(1, 1, 1, 0.7f);
    draw_text("\"" + zone.name + "\"", Vector2f(0.0f, 0.927f), TextCentered, nullptr, 0.063f);
  }
  // Under the path select overlay the readout is hidden.
  if (asked && !path_select_overlay) draw_readout(fi);
  if (mode == MODE_DIRECT && !lab) draw_time_indicator(time_indicator, 0.0, -0.95, 0.08);
  draw_travel_tint();
  glColor4f(1, 1, 1, 1);
  // The overlay takes the place of the key help.
  if (overlay) {
    overlay->draw();
  } else {
    draw_key_help();
  }
  Framebuffer::output().resolve_screen();
  Graphics::gl_errors("draw");
}

void Play::draw_key_help() const {
  for (const SpriteRef& s : key_help_choice()) {
    if (!s.ref) continue;
    // The save notice carries its own panel.
    if (s.ref != save_notice.ref) draw_ground_behind(s.ref, 0.02f, 0.05f, 0.06f, 0.07f, 0.72f);
    glColor4f(1, 1, 1, 1);
    s.ref->draw();
  }
}

// During a travel through a portal the view eases toward the portal's mouth, and the half height
// toward 10, by travel_fade. For r = 6 at a fade of 0.5, r becomes 8. Returns the centre and the
// half height.
Vector3f Play::set_world_view() const {
  Vector2f c = view_centre();
  float r = half_height();
  if ((mode == MODE_TRAVEL_OUT || mode == MODE_TRAVEL_IN) && travel_portal) {
    const Vector2f target(mouth(*travel_portal));
    c += (target - c) * float(travel_fade);
    r += (10.0f - r) * float(travel_fade);
  }
  const float asp = aspect();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A half height of r maps to 1 on screen, and aspect times r across.
  glScalef(1.0f / (asp * r), 1.0f / r, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  Vector2f u = camera_up;
  const float ul = length(u);
  // A zero camera_up falls back to (1, 0).
  u = ul == 0.0f ? Vector2f(1.0f, 0.0f) : u / ul;
  const float m = camera_mirror;
  // A rotation that takes camera_up to screen up (u * u gives 1 in y and 0 in x); camera_mirror
  // scales screen x, so -1 mirrors the view.
  const GLfloat view_m[16] = {u[1] * m, u[0], 0, 0, -u[0] * m, u[1], 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glMultMatrixf(view_m);
  glTranslatef(-c[0], -c[1], 0.0f);
  return Vector3f(c[0], c[1], r);
}

void Play::set_screen_view() const {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(1.0f / aspect(), 1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void Play::draw_zone_and_vehicle(const Zone& zone, bool lab) {
  DrawState ds;
  // The interpolation factor is 1 at tick_acc 0 and grows by 1 for each 0.01 of tick_acc.
  at->extract_draw_state(ds, float((0.01 + tick_acc) / 0.01));
  DrawInfo info = zone_draw_info(zone, lab);
  if (lab) park_lab_car(ds, info);
  if ((mode == MODE_TRAVEL_OUT || mode == MODE_TRAVEL_IN) && travel_portal) place_travelling_wheels(ds);
  zone.draw(info, &ds);
  // The thrust indicator is drawn only while driving outside the lab.
  if (mode == MODE_DIRECT && !lab)
    draw_thrust_indicator(control, Vector2f(ds.front_wheel.body.pos[0], ds.front_wheel.body.pos[1]),
                          Vector2f(ds.back_wheel.body.pos[0], ds.back_wheel.body.pos[1]));
}

DrawInfo Play::zone_draw_info(const Zone& zone, bool lab) {
  DrawInfo info;
  info.sub_tick = float(tick_acc);
  info.mirrored = at->get_world_state().mirrored();
  SpriteRef car = Team::current ? Team::current->car_sprite : SpriteRef();
  // Path select draws its path through the zone's callback; otherwise, in direct mode with no
  // video queued (or with video_draw_future set), the futures trail is drawn.
  if (path_select_overlay) {
    info.callback = [this] { path_select_overlay->draw_path_in_world(); };
  } else if (!lab && mode == MODE_DIRECT && (video_queue.empty() || video_draw_future)) {
    // Made once, when the team looks can build a car, and used when there is no current team.
    static SpriteRef no_team_car;
    if (!no_team_car.ref && Team::looks.car) no_team_car = Team::looks.car("");
    const SpriteRef trail_car = Team::current ? car : no_team_car;
    info.callback = [this, trail_car] {
      std::vector<WheelPair> trail;
      futures.trail_history(at->get_tick(), float(tick_acc), control, trail);
      draw_trail(trail_car, trail, futures_tint(), Futures::tint_offset(), Futures::tint_step());
    };
  }
  info.car = car;
  info.gem_styles = gem_styles_for(*this, zone);
  return info;
}

void Play::park_lab_car(DrawState& ds, DrawInfo& info) {
  const SpriteBox B = lab_screen_box(*this, "car");
  // Unit length, with (1, 0) for a zero vector.
  const auto n = [](Vector2d v) {
    const double l = length(v);
    return l == 0.0 ? Vector2d(1.0, 0.0) : v / l;
  };
  // The wheels sit one unit apart about the box centre along its right, on its bottom edge and
  // lifted a quarter unit, whatever the size of the box.
  const Vector2d f = B.pos + n(B.right) * 0.5 - B.up + n(B.up) * 0.25;
  const Vector2d b = B.pos - n(B.right) * 0.5 - B.up + n(B.up) * 0.25;
  ds.front_wheel.body.pos = Vector3f(float(f[0]), float(f[1]), 0.0f);
  ds.back_wheel.body.pos = Vector3f(float(b[0]), float(b[1]), 0.0f);
  // With a journey under way the car itself is not drawn.
  if (has_journey()) info.draw_car = false;
  info.extra = lab_screen_sprite(*this, true, paths_computer != nullptr);
}

void Play::place_travelling_wheels(DrawState& ds) const {
  ASSERT(!is_single_level() && "!is_single_level()");
  Vector2d p = perp(up_of(*travel_portal));
  // Travelling in flips the direction, and so does having a previous cursor, so the two together
  // cancel.
  if (mode == MODE_TRAVEL_IN) p = -p;
  if (travel_prev_at) p = -p;
  const Vector2d mm = mouth(*travel_portal);
  const float tf = float(travel_fade);
  for (int w = 0; w < 2; ++w) {
    Vector3f& pos = (w == 0 ? ds.front_wheel : ds.back_wheel).body.pos;
    // Wraps the spin into (-2π, 2π), so easing it to 0 unwinds less than a full turn.
    pos[2] = std::fmod(pos[2], float(2.0 * M_PI));
    const Vector2d t = w == 0 ? mm + p * 0.5 : mm - p * 0.5;
    // Eased by travel_fade: at 0 the wheels stay put, at 1 they sit half a unit either side of the
    // mouth with a spin of 0.
    pos[0] += (float(t[0]) - pos[0]) * tf;
    pos[1] += (float(t[1]) - pos[1]) * tf;
    pos[2] += (0.0f - pos[2]) * tf;
  }
}

// Two passes: first every portal's glimmer, then the neighbour zones.
void Play::draw_portals(const Zone& zone, const World& world, bool lab) {
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < zone.portals.size(); ++i) {
      const PortalSide* p = &zone.portals[i];
      auto f = world.connections.find(p);
      // An unconnected portal in the lab uses the connection of the world's start side; the lab
      // has exactly one portal.
      if (f == world.connections.end() && lab) {
        ASSERT(zone.portals.size() == 1 && "zone->portals.size() == 1");
        f = world.connections.find(&world.start_side);
      }
      if (f == world.connections.end()) {
        log_warning() << "Disconnected portal" << std::endl;
        continue;
      }
      const Zone* to_zone = f->second.zone;
      const PortalSide* to_portal = f->second.side;
      const bool flip = f->second.flip;
      // A link with no zone leads back to the start side and is drawn as the lab, through its only
      // portal.
      if (!to_zone) {
        ASSERT(to_portal == &world.start_side && "to_portal == &world->start_side");
        to_zone = lab_zone();
        to_portal = &to_zone->portals[0];
      }
      ASSERT(to_portal && "to_portal");
      glPushMatrix();
      const Vector2d mp = mouth(*p);
      glTranslated(mp[0], mp[1], 0.0);
      // Into this portal's frame, then the inverse of the target's. The flipped case uses (12 -
      // up_dir) % 8, which is (4 - up_dir) mod 8, so up_dir 1 gives 3; the unflipped case mirrors
      // x and uses (8 - 1) % 8 = 7.
      mult_frame(up_of(*p));
      if (flip) {
        mult_frame(DirectionVectors[(12 - to_portal->up_dir) % 8]);
      } else {
        glScaled(-1.0, 1.0, 1.0);
        mult_frame(DirectionVectors[(8 - to_portal->up_dir % 8) % 8]);
      }
      // Moves the target's mouth to the origin, so it lands on this portal's mouth.
      const Vector2d mt = mouth(*to_portal);
      glTranslated(-mt[0], -mt[1], 0.0);
      if (pass == 0)
        draw_glimmer(*to_portal, glimmer_offset, float(1.0 - travel_fade));
      else
        draw_neighbour(i, *to_zone, *to_portal, flip);
      glPopMatrix();
      Graphics::gl_errors("draw");
    }
}

void Play::draw_neighbour(size_t i, const Zone& to_zone, const PortalSide& to_portal, bool flip) {
  const Zone& zone = at->get_zone();
  ASSERT(zone.portals.size() == portal_fades.size() && "zone->portals.size() == portal_fades.size()");
  DrawInfo n;
  float fade = portal_fades[i].fade;
  // During travel, the travelled portal's view eases toward 1 and the others toward 0: a fade of
  // 0.4 at travel 0.5 gives 0.7 and 0.2.
  if (mode == MODE_TRAVEL_OUT || mode == MODE_TRAVEL_IN) {
    if (&zone.portals[i] == travel_portal)
      fade += (1.0f - fade) * float(travel_fade);
    else
      fade -= fade * float(travel_fade);
  }
  n.fade = std::min(fade, 1.0f);
  n.portal = &to_portal;
  // Without a flip the neighbour is drawn through the x mirror of draw_portals, so its mirroring
  // is inverted.
  n.mirrored = flip ? at->get_world_state().mirrored() : !at->get_world_state().mirrored();
  n.gem_styles = gem_styles_for(*this, to_zone);
  if (&to_zone == lab_zone()) n.extra = lab_screen_sprite(*this, true, paths_computer != nullptr);
  // A view faded out completely is not drawn.
  if (n.fade > 0.0f) to_zone.draw(n, nullptr);
}

// view: the centre and half height of the world view.
void Play::draw_path_select_or_smoke(const Vector3f& view) {
  if (mode == MODE_PATH_SELECT) {
    ASSERT(path_select_overlay && "path_select_overlay");
    path_select_overlay->draw_in_world();
    return;
  }
  // The exhaust fades out over the first 0.75 of the travel: at 0.375 it is half strength, and
  // from 0.75 on it is gone.
  const float s = 1.0f - float(travel_fade) / 0.75f;
  if (s > 0.0f) draw_smoke(at.get(), float(tick_acc), view, s);
}

void Play::draw_best_route_marker(FutureInfo& fi) {
  const Start& start = sim_thread->start;
  // Fills fi from the start portal for the current world state and journey gems.
  paths_computer->best_from(&start.zone->portals[start.portal], at->get_world_state(), journey_gems, fi);
  SpriteRef marker = play_sprite("computer-message-marker");
  if (!fi.target_portal || !marker.ref) return;
  const Vector2d uu = up_of(*fi.target_portal);
  // The marker sways across the target portal by 0.1, three cycles per unit of screen_phase; its
  // up is 1.5 times the portal's.
  SpriteBox B(fi.target_portal->pos + perp(uu) * (0.1 * std::cos(2.0 * M_PI * 3.0 * screen_phase)), perp(uu),
              uu * 1.5);
  const Transform2d T = box_transform(marker.ref->get_box("portal"), B, 4, 4, BoxRight | BoxUp);
  glPushMatrix();
  // The 2 x 3 affine transform as a column-major GL matrix, with the translation taken from column
  // 2.
  const GLdouble tm[16] = {T.m[0][0], T.m[1][0], 0, 0, T.m[0][1], T.m[1][1], 0, 0,
                           0, 0, 1, 0, T.m[0][2], T.m[1][2], 0, 1};
  glMultMatrixd(tm);
  marker.ref->draw();
  glPopMatrix();
}

void Play::draw_result_marker() {
  // The flags are worked out once per result, on the first frame it is shown.
  if (result_pending) update_result_flags();
  const char* name = nullptr;
  if (at->get_status() == STATUS_WON)
    name = result_team_best && result_par ? "marker-wonbestpar"
           : result_team_best             ? "marker-wonbest"
           : result_par                   ? "marker-wonpar"
                                          : "marker-won";
  else
    name = at->get_tick() == TickLimit ? "marker-losttime" : "marker-lost";
  SpriteRef marker = play_sprite(name);
  if (!marker.ref) return;
  DrawState own;
  at->extract_draw_state(own, 1.0f);
  const WorldState ws = at->get_world_state();
  // Up is against gravity.
  const Vector2f uu = -Vector2f(DirectionVectors[ws.gravity_dir()]);
  Vector2f pos((own.front_wheel.body.pos[0] + own.back_wheel.body.pos[0]) / 2.0f,
               (own.front_wheel.body.pos[1] + own.back_wheel.body.pos[1]) / 2.0f);
  // The marker sits 0.275 above the midpoint of the wheels.
  pos += uu * 0.275f;
  Vector2f x(uu[1], -uu[0]);
  // Under mirroring the marker's x axis is flipped too.
  if (ws.mirrored()) x = -x;
  const GLfloat mm[16] = {x[0], x[1], 0, 0, uu[0], uu[1], 0, 0, 0, 0, 1, 0, pos[0], pos[1], 0, 1};
  glPushMatrix();
  glMultMatrixf(mm);
  marker.ref->draw();
  glPopMatrix();
}

void Play::draw_times_and_gem_rows(const Zone& zone, const World* world, bool lab) {
  const float asp = aspect();
  // Screen text fades out over the first half of a travel: 0.25 gives 0.5.
  const float a = std::max(0.0f, 1.0f - 2.0f * float(travel_fade));
  if (is_single_level()) {
    glColor4f(1, 1, 1, a);
    draw_text(ticks_to_string(at->get_tick(), DontColor), Vector2f(0.01f - asp, 0.92f), TextLeft, nullptr, 0.07f);
    return;
  }
  const uint32_t shown = mode == MODE_PATH_SELECT ? path_select_overlay->get_tick() : at->get_tick();
  Vector2f pen(0.0f, 0.0f);
  // In the lab the "+" and run time are drawn with alpha 0, but they still move the pen, so the
  // journey time keeps the same x.
  glColor4f(1, 1, 1, lab ? 0.0f : a);
  draw_text("+", Vector2f(0.01f - asp, 0.84f), TextLeft, &pen, 0.07f);
  draw_text(ticks_to_string(shown, DontColor), pen, TextLeft, &pen, 0.07f);
  glColor4f(1, 1, 1, a);
  draw_text(ticks_to_string(journey_ticks, DontColor), Vector2f(pen[0], 0.92f), TextLeft, &pen, 0.07f);

  // Returns null without a world or without a style; the ghost is used only when asked for and the
  // gem is in the journey.
  const auto style_of = [&](const Gem* g, bool ghost) -> const GemStyle* {
    if (!world) return nullptr;
    auto f = world->gem_styles.find(g);
    if (f == world->gem_styles.end() || !f->second) return nullptr;
    const bool in_journey = std::find(journey_gems.begin(), journey_gems.end(), g) != journey_gems.end();
    return ghost && in_journey ? &f->second->ghost() : f->second;
  };
  // The run's gems in the order they were taken.
  std::vector<std::pair<uint32_t, const GemStyle*>> run_gems;
  if (mode == MODE_PATH_SELECT) {
    // Path select gems all get key 0, so the stable sort keeps the overlay's order.
    for (const Gem* g : path_select_overlay->get_gems()) run_gems.emplace_back(0u, style_of(g, true));
  } else {
    DrawState own;
    at->extract_draw_state(own, 1.0f);
    // Only collectable gems activated by the current tick, within both lists' lengths.
    for (size_t i = 0; i < own.gems.size() && i < zone.gems.size(); ++i)
      if (zone.gems[i].collectable() && own.gems[i].activated_tick <= at->get_tick())
        run_gems.emplace_back(own.gems[i].activated_tick, style_of(&zone.gems[i], true));
  }
  // Stable, so gems taken on the same tick keep zone order.
  std::stable_sort(run_gems.begin(), run_gems.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  pen[0] += 0.02f;
  const auto row = [&](float y, size_t count, const auto& style_at) {
    glPushMatrix();
    glTranslatef(pen[0] + 0.035f, y, 0.0f);
    glScalef(GemRowScale, GemRowScale, 1.0f);
    for (size_t i = 0; i < count; ++i) {
      // 0.77 gem units apart, or 0.077 of screen height after the scale: the third gem sits at
      // 1.54.
      const float x = float(double((float(i) * 1.1f) * 2.0f) * 0.35);
      // The sway's phase follows x, so the row ripples rather than bobbing as one.
      Gem::draw_body(Vector2f(x, 0.0f), 0.2f * std::cos(float(2.0 * M_PI * screen_phase) + x), style_at(i));
    }
    glPopMatrix();
  };
  // Nothing is drawn for an empty journey, since the count is 0; the run row is skipped when
  // empty.
  row(JourneyGemRowY, journey_gems.size(), [&](size_t i) { return style_of(journey_gems[i], false); });
  if (!run_gems.empty()) row(RunGemRowY, run_gems.size(), [&](size_t i) { return run_gems[i].second; });
}

// The fade of a travel without a portal (quitting, going back): a tint over
// the whole screen.
void Play::draw_travel_tint() const {
  // Only a travel without a portal is tinted; travels through a portal fade the views instead.
  if ((mode != MODE_TRAVEL_OUT && mode != MODE_TRAVEL_IN) || travel_portal) return;
  const float asp = aspect();
  glColor4f(0.2f, 0.0f, 0.2f, float(travel_fade));
  glBegin(GL_QUADS);
  // The quad overshoots the screen by 0.1 on every side.
  glVertex2f(-asp - 0.1f, -1.1f);
  glVertex2f(asp + 0.1f, -1.1f);
  glVertex2f(asp + 0.1f, 1.1f);
  glVertex2f(-asp - 0.1f, 1.1f);
  glEnd();
}

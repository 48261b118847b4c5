/*
 * Drives and draws both intros with fixed-function GL. Intro owns one sound per beam, plays each
 * sound when its clock crosses that beam's start, and draws cells, then halos, then letter bodies,
 * then a closing veil. IntroOrmik builds its letters from a mesh sprite, steps them in fixed 0.01
 * s ticks and draws every tail before any fill. menu_letters passes the same letters on by raw
 * pointer.
 */
#include <GL/gl.h>

#include <chrono>
#include <cmath>

#include "audio/game_sound.h"
#include "core/assert.h"
#include "core/log.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "story/intro.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"

namespace {

// Wall-clock seconds seed the generators, so beam paths and letter wanders differ between runs.
uint32_t seconds_now() {
  return uint32_t(std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count());
}

void square(float x, float y, float h) {
  glVertex2f(x - h, y - h);
  glVertex2f(x + h, y - h);
  glVertex2f(x + h, y + h);
  glVertex2f(x - h, y + h);
}

void white_veil(float alpha) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1, 1, 1, alpha);
  glBegin(GL_QUADS);
  square(0, 0, 1.1f);
  glEnd();
}

// Dividing x by the aspect ratio keeps view units square, and one clip unit spans scale world
// units; with Intro's scale of 10 the view shows 20 grid units top to bottom, centred on (7, 1).
void set_view(float aspect, const Vector2f& centre, float scale) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(1.0f / aspect, 1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(1.0f / scale, 1.0f / scale, 1.0f);
  glTranslatef(-centre.x, -centre.y, 0.0f);
}

}  // namespace

std::unique_ptr<Sound::SampleNode> intro_sound(const std::string& name) {
  LoadableSample* res = LoadableSample::find(name);
  // A missing sample gives a node with a null sample, and that node is still connected to both
  // buses.
  auto node = std::make_unique<Sound::SampleNode>(res ? res->sample : nullptr);
  Sound::connect(node.get(), "out", &GameSound::left_bus, "a");
  Sound::connect(node.get(), "out", &GameSound::right_bus, "a");
  return node;
}

// ---- Maker intro ----

void Beam::draw_cells(float t) const {
  glBegin(GL_QUADS);
  for (const BeamCell& c : cells) {
    // Each cell starts 0.035 s after the previous order, fades in over 0.7 s and, unless lit,
    // fades out between 0.7 and 1.05 s; with start 0.7 and order -4, b = t - 0.56, so the cell is
    // fully shown at t = 0.56.
    const float b = t - start - float(c.order) * 0.035f;
    float alpha;
    if (b < -0.7f) continue;
    if (b < 0.0f) alpha = (b + 0.7f) / 0.7f;
    else if (c.lit || b < 0.7f) alpha = 1.0f;
    else if (b < 1.05f) alpha = (1.05f - b) / 0.35f;
    else continue;
    glColor4f(color.x, color.y, color.c[2], alpha);
    square(float(c.x), float(c.y), 0.5f);
  }
  glEnd();
}

void Beam::draw_letter(bool halo, float t) const {
  const float s = t - start;
  if (s < 0.0f) return;
  glBegin(GL_QUADS);
  for (const BeamCell& c : cells) {
    if (!c.lit) continue;
    // For 0.175 s after start the halo grows from half-size 0.5 to 0.6 in the beam's colour while
    // the body goes from white to black; afterwards the halo is drawn with alpha 0 and the body
    // stays black.
    if (s < 0.175f) {
      if (halo) {
        glColor4f(color.x, color.y, color.c[2], 1.0f);
        square(float(c.x), float(c.y), 0.5f + s * 0.1f / 0.175f);
      } else {
        const float g = (0.175f - s) / 0.175f;
        glColor4f(g, g, g, 1.0f);
        square(float(c.x), float(c.y), 0.5f);
      }
    } else if (halo) {
      glColor4f(color.x, color.y, color.c[2], 0.0f);
      square(float(c.x), float(c.y), 0.5f);
    } else {
      glColor4f(0, 0, 0, 1);
      square(float(c.x), float(c.y), 0.5f);
    }
  }
  glEnd();
}

Intro::Intro() {
  static const char* const samples[5] = {"intro-plenk-p", "intro-plenk-l", "intro-plenk-e",
                                         "intro-plenk-n", "intro-plenk-k"};
  static const int colors[5] = {0xFF5B00, 0x6EFF00, 0x00FFC3, 0x0008FF, 0xFF00D4};
  static const float starts[5] = {0.7f, 1.4f, 1.75f, 2.1f, 2.8f};
  for (const char* s : samples) sounds.push_back(intro_sound(s));
  MT19937 rng(seconds_now());
  // Each beam keeps a reference to sounds[i], so the sound nodes must outlive the beams, which is
  // why the destructor clears beams first.
  for (int i = 0; i < 5; ++i)
    beams.emplace_back(rng, MakerLetters[i], starts[i], *sounds[i], hex_to_rgb(colors[i]));
}

Intro::~Intro() {
  beams.clear();
  sounds.clear();
}

void Intro::update(float dt) {
  // A sound plays in the one frame whose interval (time, time + dt] holds its start.
  for (const Beam& b : beams)
    if (b.start > time && b.start <= time + dt) b.sound->play(1.0f, 1.0f);
  time += dt;
  if (time >= 5.6f) Basis::quit(this);
}

void Intro::handle_event(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) Basis::quit(this);
}

void Intro::draw() {
  Framebuffer::output().bind();
  set_view(aspect(), view_center, view_scale);
  glClearColor(1, 1, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // Cells, then halos, then bodies, so every letter body sits over every halo and every beam cell.
  for (const Beam& b : beams) b.draw_cells(time);
  for (const Beam& b : beams) b.draw_letter(true, time);
  for (const Beam& b : beams) b.draw_letter(false, time);
  // The veil rises from 0 at 4.9 s to 1 at 5.6 s, the time at which update quits.
  if (time >= 4.9f) white_veil((time - 4.9f) / 0.7f);
  Framebuffer::output().resolve_screen();
}

// ---- Product intro ----

namespace {

// While clock is under 1 the tail blends from white to the letter's colour; for 0.175 s after
// start it moves toward grey by a half-cosine amount, and after that it stays a fifth of the way
// to grey.
Vector3f tail_color(const Letter& l) {
  if (l.clock < 1.0f) return Vector3f(1, 1, 1) + (l.color - Vector3f(1, 1, 1)) * l.clock;
  const float s = l.clock - l.start;
  const Vector3f grey(0.5f, 0.5f, 0.5f);
  if (s < 0.0f) return l.color;
  if (s < 0.175f) return l.color + (grey - l.color) * ((1 - std::cos(float(M_PI) * s / 0.175f)) * 0.2f);
  return l.color + (grey - l.color) * 0.2f;
}

// Twice the signed area of a closed loop, positive when counter-clockwise.
float loop_area2(const std::vector<Vector2f>& loop) {
  float a = 0.0f;
  for (size_t i = 0; i < loop.size(); ++i) a += cross(loop[i], loop[(i + 1) % loop.size()]);
  return a;
}

// True when the letter's triangles, all turning the same way, cover exactly
// the inside of its outline (one boundary loop, no hole left out).
bool triangles_fill_outline(const Letter& l) {
  const float outline2 = loop_area2(l.outline);
  if (outline2 == 0.0f) return false;
  float sum = 0.0f;
  bool pos = false, neg = false;
  // Each cross product is twice the triangle's signed area; a mix of signs means a mix of
  // windings.
  for (size_t t = 0; t + 2 < l.triangles.size(); t += 3) {
    const float a = cross(l.triangles[t + 1] - l.triangles[t], l.triangles[t + 2] - l.triangles[t]);
    pos = pos || a > 0.0f;
    neg = neg || a < 0.0f;
    sum += a;
  }
  if (pos && neg) return false;
  // The summed area must match the outline's area to within a relative 1e-4.
  return std::fabs(std::fabs(sum) - std::fabs(outline2)) <= 1e-4f * std::fabs(outline2);
}

// The tail's rings: every spine point's copy of the outline, ring by ring.
std::vector<Vector2f> tail_rings(const Letter& l, size_t extra) {
  // Ring s starts at index s * n; the extra slots after the rings are left for the caller to fill.
  std::vector<Vector2f> verts(l.spine.size() * l.outline.size() + extra);
  auto v = verts.begin();
  for (const Vector3f& p : l.spine)
    for (const Vector2f& q : l.outline) *v++ = Vector2f(p.x + p.c[2] * q.x, p.y + p.c[2] * q.y);
  ASSERT(v == verts.end() - std::ptrdiff_t(extra));
  return verts;
}

void draw_indexed(GLenum mode, const std::vector<Vector2f>& verts, const std::vector<unsigned>& inds) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(Vector2f), verts.data());
  glDrawElements(mode, GLsizei(inds.size()), GL_UNSIGNED_INT, inds.data());
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void Letter::draw_all_bands() const {
  if (spine.size() < 2) return;
  const std::vector<Vector2f> verts = tail_rings(*this, 0);
  const size_t n = outline.size();
  // Each band is n + 1 index pairs, the last pair closing the loop at j = 0, and all bands run as
  // one strip; with n = 4, band 0 ends 0, 4 and band 1 begins 4, 8, so the joining triangles (0,
  // 4, 4) and (4, 4, 8) are degenerate and draw nothing.
  std::vector<unsigned> inds((spine.size() - 1) * (n + 1) * 2);
  auto i = inds.begin();
  for (size_t s = 0; s + 1 < spine.size(); ++s) {
    for (size_t j = 0; j < n; ++j) {
      *i++ = unsigned(s * n + j);
      *i++ = unsigned((s + 1) * n + j);
    }
    *i++ = unsigned(s * n);
    *i++ = unsigned((s + 1) * n);
  }
  ASSERT(i == inds.end());
  const Vector3f c = tail_color(*this);
  glColor3f(c.x, c.y, c.c[2]);
  draw_indexed(GL_TRIANGLE_STRIP, verts, inds);
}

// The tail is the area that the outline sweeps as it slides from ring to
// ring, each ring a scaled copy of the outline, down to the last ring of
// width 0. A point inside some ring but outside the first was crossed by an
// edge moving outwards, and every point of the tail lies inside some ring;
// so the first ring's inside and the quads of the edges moving outwards
// cover the same area as every band, with half the triangles and far less
// overdraw.
void Letter::draw() const {
  if (spine.size() < 2) return;
  // The cheaper cover needs the tail to shrink to nothing, the triangles to fill the outline
  // exactly, and no ring of negative width.
  bool trim = spine.back().c[2] == 0.0f && triangles_fill_outline(*this);
  for (const Vector3f& p : spine) trim = trim && p.c[2] >= 0.0f;
  if (!trim) {
    draw_all_bands();
    return;
  }
  const size_t n = outline.size();
  const size_t rings = spine.size() * n;
  std::vector<Vector2f> verts = tail_rings(*this, triangles.size());
  // The first ring's inside: the letter's own triangles on the first ring.
  const Vector3f& p0 = spine[0];
  for (size_t t = 0; t < triangles.size(); ++t) {
    // The triangles are in mesh coordinates while the outline was shifted by anchor, so each
    // triangle point is shifted the same way before it is scaled onto the first ring.
    const Vector2f q = triangles[t] - anchor;
    verts[rings + t] = Vector2f(p0.x + p0.c[2] * q.x, p0.y + p0.c[2] * q.y);
  }
  std::vector<unsigned> inds;
  inds.reserve(triangles.size() + (spine.size() - 1) * n * 3);
  for (size_t t = 0; t < triangles.size(); ++t) inds.push_back(unsigned(rings + t));
  const float turn = loop_area2(outline) > 0.0f ? 1.0f : -1.0f;
  for (size_t s = 0; s + 1 < spine.size(); ++s) {
    const Vector2f move(spine[s + 1].x - spine[s].x, spine[s + 1].y - spine[s].y);
    const float grow = spine[s + 1].c[2] - spine[s].c[2];
    for (size_t j = 0; j < n; ++j) {
      const size_t k = (j + 1) % n;
      // The whole edge moves along its normal by the same amount.
      const Vector2f edge = outline[k] - outline[j];
      const Vector2f d = move + outline[j] * grow;
      // Edges moving inwards or along themselves sweep no area beyond the rings, so they are
      // skipped.
      if (turn * cross(d, edge) <= 0.0f) continue;
      const unsigned a0 = unsigned(s * n + j), a1 = unsigned(s * n + k);
      const unsigned b0 = unsigned((s + 1) * n + j), b1 = unsigned((s + 1) * n + k);
      // The strip's own split of the quad.
      inds.insert(inds.end(), {a0, b0, a1, b0, a1, b1});
    }
  }
  const Vector3f c = tail_color(*this);
  glColor3f(c.x, c.y, c.c[2]);
  draw_indexed(GL_TRIANGLES, verts, inds);
}

void Letter::draw_fill() const {
  Vector3f c = color;
  const Vector3f white(1, 1, 1);
  // The fill fades in from white over the first second; for 0.175 s after start it flashes toward
  // white along a full cosine, peaking 60% of the way there at s = 0.0875.
  if (clock < 1.0f) {
    c = white + (color - white) * clock;
  } else {
    const float s = clock - start;
    if (s >= 0.0f && s < 0.175f)
      c = color + (white - color) * ((1 - std::cos(2 * float(M_PI) * s / 0.175f)) * 0.3f);
  }
  glColor3f(c.x, c.y, c.c[2]);
  glBegin(GL_TRIANGLES);
  for (const Vector2f& p : triangles) glVertex2f(p.x, p.y);
  glEnd();
}

MenuLetters menu_letters(IntroOrmik& intro) {
  // The closures keep a raw pointer, so the intro must outlive them; they step the letters, draw
  // the tails, draw the fills and return the union of the letters' extents.
  IntroOrmik* of = &intro;
  return MenuLetters{[of] {
                       for (Letter& l : of->letters) l.update();
                     },
                     [of] {
                       for (auto l = of->letters.rbegin(); l != of->letters.rend(); ++l) l->draw();
                     },
                     [of] {
                       for (auto l = of->letters.rbegin(); l != of->letters.rend(); ++l) l->draw_fill();
                     },
                     [of] {
                       Box2f box;
                       for (const Letter& l : of->letters) box.add(l.extent());
                       return box;
                     }};
}

IntroOrmik::IntroOrmik() {
  static const char* const samples[5] = {"intro-ormik-o", "intro-ormik-r", "intro-ormik-m",
                                         "intro-ormik-i", "intro-ormik-k"};
  // Indexed by the shape's number, 0 to 4, as letters_from_mesh assigns it.
  static const float starts[5] = {1.7f, 2.4f, 2.75f, 3.1f, 3.8f};
  for (const char* s : samples) sounds.push_back(intro_sound(s));
  MT19937 rng(seconds_now());
  auto& reg = loaded_sprites();
  auto it = reg.find("intro-ormik");
  const auto* mesh = it == reg.end() ? nullptr : dynamic_cast<const MeshSprite*>(it->second.ref);
  // Without the sprite, letters stays empty: no letter is drawn and no sound plays, but the screen
  // still runs until it quits.
  if (!mesh) {
    log_warning() << "No ormik sprite -> boring intro" << std::endl;
    return;
  }
  ASSERT(mesh->mesh.valid());
  for (const LetterShape& shape : letters_from_mesh(mesh->mesh))
    letters.emplace_back(rng, shape.triangles, shape.outline, starts[shape.number],
                         *sounds[shape.number], shape.color);
}

IntroOrmik::~IntroOrmik() {
  letters.clear();
  sounds.clear();
}

void IntroOrmik::update(float dt) {
  acc += dt;
  int steps = 0;
  // Runs whole 0.01 s ticks until acc is no longer positive, so the letters run up to one tick
  // ahead; from acc 0, a dt of 0.016 gives two ticks and leaves acc at -0.004.
  while (acc > 0.0f) {
    acc -= 0.01f;
    ++steps;
  }
  for (Letter& l : letters) {
    if (l.sound && l.start > time && l.start <= time + dt) l.sound->play(1.0f, 1.0f);
    for (int i = 0; i < steps; ++i) l.update();
  }
  time += dt;
  if (time >= 5.5f && !hold) Basis::quit(this);
}

void IntroOrmik::handle_event(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) Basis::quit(this);
}

void IntroOrmik::draw() {
  Framebuffer::output().bind();
  set_view(aspect(), view_center, view_scale);
  glClearColor(1, 1, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // Every tail is drawn before any fill, so no tail covers a letter.
  for (auto l = letters.rbegin(); l != letters.rend(); ++l) l->draw();
  for (auto l = letters.rbegin(); l != letters.rend(); ++l) l->draw_fill();
  Framebuffer::output().resolve_screen();
}

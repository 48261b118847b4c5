/*
 * Shows a loading screen until its completion test holds, updating and drawing any screen behind
 * it. Over that screen it fades in a dark veil, a glowing closed line that takes the shape of
 * seven letter outlines in turn, and a word below. The line is a weighted sum of curves, one per
 * particle. Each curve pairs a cosine and a sine at the particle's two grid frequencies, and
 * fit_line re-solves the weights every frame to approach the current letter. init builds the
 * circle table, particles and resampled letters, all with the same sample count n, which fit_line
 * indexes together.
 */
#include "resources/load_screen.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/assert.h"
#include "core/config.h"
#include "core/loader.h"
#include "core/log.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"

namespace {

// Letter outlines in a drawing space with y down: a start point, then
// relative moves; each outline closes back to its start.
const std::vector<Vector2f> kLetters[7] = {
    // L
    {{1123.1587f, 1158.585f},
     {19.1305f, 85.2174f},
     {-20.8696f, 455.6522f},
     {269.5652f, 20.8695f},
     {-5.2174f, -59.1304f},
     {-219.1304f, -5.2174f},
     {10.4348f, -500.8695f}},
    // O
    {{1411.8544f, 1455.9762f},
     {1.7391f, 276.5218f},
     {140.8696f, -24.3479f},
     {13.913f, -252.1739f},
     {-126.9565f, -10.4348f},
     {24.3478f, 231.3044f},
     {60.8696f, -5.2174f},
     {-1.7392f, -196.5217f},
     {-102.6086f, -17.3914f}},
    // A
    {{1644.8978f, 1275.1067f},
     {-59.1304f, 460.8695f},
     {53.9131f, 1.7391f},
     {10.4347f, -213.913f},
     {85.2174f, -3.4783f},
     {-57.3913f, -114.7826f},
     {-10.4348f, 99.1305f},
     {36.5218f, 19.1304f},
     {43.4782f, 248.6957f},
     {46.9566f, -24.3479f},
     {-93.9131f, -446.9565f}},
    // D
    {{1803.1587f, 1422.9327f},
     {24.3478f, 313.0435f},
     {142.6087f, -36.5217f},
     {29.5653f, -128.6957f},
     {-24.3479f, -149.5652f},
     {-153.0434f, 20.8696f},
     {34.7826f, 248.6956f},
     {71.3043f, -212.1739f},
     {-12.1739f, 180.8696f}},
    // I
    {{2070.9849f, 1431.6284f},
     {-40.0f, 281.7391f},
     {69.5652f, -3.4782f},
     {-41.7391f, -379.1305f},
     {36.5217f, -34.7826f},
     {-20.8695f, 144.3478f}},
    // N
    {{2147.5066f, 1422.9327f},
     {36.5218f, 283.4783f},
     {55.6522f, -5.2174f},
     {-48.6957f, -200.0f},
     {40.0f, -50.4348f},
     {59.1304f, -5.2174f},
     {12.174f, 29.5653f},
     {34.7826f, 219.1304f},
     {27.826f, -1.7391f},
     {-53.913f, -302.6087f},
     {-69.5652f, 10.4347f},
     {-57.3913f, 45.2174f},
     {-3.4783f, -33.0434f}},
    // G
    {{2434.4631f, 1405.5414f},
     {-48.6957f, 147.8261f},
     {52.1739f, 109.5652f},
     {64.3479f, -6.9565f},
     {24.3478f, 217.3914f},
     {-125.2174f, -33.0436f},
     {6.9565f, 50.4349f},
     {161.7391f, 26.0869f},
     {-41.7391f, -537.3913f}},
};

// The word "loading" as one open polyline on a grid of 5 units, y down,
// baseline at 0.
const float kWord[][2] = {
    {-50, 0},   {-65, 0},   {-65, -20}, {-60, -20}, {-60, -5},  {-50, -5},  {-50, 0},   {-45, 0},
    {-45, -15}, {-30, -15}, {-30, 0},   {-45, 0},   {-40, -5},  {-40, -10}, {-35, -10}, {-35, -5},
    {-40, -5},  {-30, 0},   {-25, 0},   {-25, -20}, {-10, -20}, {-10, 0},   {-15, 0},   {-15, -5},
    {-20, -5},  {-20, 0},   {-25, 0},   {-20, -10}, {-20, -15}, {-15, -15}, {-15, -10}, {-20, -10},
    {-10, 0},   {-5, 0},    {10, 0},    {10, -20},  {5, -20},   {5, -15},   {-5, -15},  {-5, 0},
    {5, -5},    {5, -10},   {0, -10},   {0, -5},    {5, -5},    {10, 0},    {15, 0},    {15, -20},
    {20, -20},  {20, 0},    {15, 0},    {25, 0},    {30, 0},    {30, -10},  {35, -10},  {35, 0},
    {40, 0},    {40, -15},  {30, -15},  {30, -20},  {25, -20},  {25, 0},    {50, 5},    {50, 10},
    {60, 10},   {60, -15},  {45, -15},  {45, 0},    {50, -5},   {50, -10},  {55, -10},  {55, -5},
    {50, -5},   {45, 0},    {55, 0},    {55, 5},    {50, 5},
};

// Built on the first draw of any loading screen and kept for later ones.
const std::vector<Vector2f>& word_polyline() {
  static const std::vector<Vector2f> word = [] {
    std::vector<Vector2f> w;
    for (const auto& p : kWord) w.emplace_back(p[0], p[1]);
    return w;
  }();
  return word;
}

// rand() returns an int, so with 32-bit int it stays below 2^31 and the result lies in [0, 1).
float rand_unit() { return float(rand()) / 2147483648.0f; }

// Remainder by 1 with the sign of the dividend.
float wrap_turn(float v) { return std::fmod(v, 1.0f); }

}  // namespace

// x and y are drawn in separate statements so x comes first. As arguments of a single call, their
// order would be unspecified.
Vector2f rand_vec2() {
  const float x = rand_unit();
  const float y = rand_unit();
  return Vector2f(x, y);
}

void LoadScreen::Particle::reset() {
  // The offset lies in [0, 1) and the velocity in [-0.5, 0.5) on each axis, and life runs 5 to 10
  // seconds. Weight restarts at 0.
  offset = rand_vec2();
  velocity = rand_vec2() - Vector2f(0.5f, 0.5f);
  life = 5.0f + 5.0f * rand_unit();
  alpha = 0.0f;
  weight = 0.0f;
}

void make_linefunc(std::vector<Vector2f> pts, std::vector<Vector2f>& func, Vector3f c,
                   bool drawing_space) {
  // Letters arrive as a start point plus relative moves. The prefix sum makes them absolute, then
  // y is negated to point up.
  if (drawing_space) {
    for (size_t k = 1; k < pts.size(); ++k) pts[k] += pts[k - 1];
    for (Vector2f& p : pts) p.y = -p.y;
    c.y = -c.y;
  }
  const Vector2f centre(c.x, c.y);
  // c.z is the scale. With centre (1850, 1560) and scale 600, the L's start (1123.16, 1158.59)
  // maps to about (-1.21, 0.67).
  const float inv_scale = 1.0f / c.c[2];
  for (Vector2f& p : pts) p = (p - centre) * inv_scale;
  ASSERT(pts.size() >= 2);
  ASSERT(func.size());

  // The last segment runs from the final point back to the first, so total is the closed
  // perimeter.
  const size_t m = pts.size();
  std::vector<float> len(m);
  float total = 0.0f;
  for (size_t k = 0; k < m; ++k) {
    const Vector2f d = pts[(k + 1) % m] - pts[k];
    len[k] = std::sqrt(d.x * d.x + d.y * d.y);
    total += len[k];
  }
  const float step = total / float(func.size());
  size_t s = 0;
  float t = 0.0f;
  // s and t carry over between samples: t is the arc length into segment s. For a perimeter of 10
  // and 100 samples, sample 25 lands at arc length 2.5.
  for (Vector2f& out : func) {
    // Bounded by one lap, so a degenerate outline cannot spin.
    for (size_t guard = 0; t > len[s] && guard < m; ++guard) {
      t -= len[s];
      s = (s + 1) % m;
    }
    const Vector2f& a = pts[s];
    // A zero-length segment is its own start.
    out = len[s] > 0.0f ? a + (pts[(s + 1) % m] - a) * (t / len[s]) : a;
    t += step;
  }
}

LoadScreen::LoadScreen(unsigned int phase, Basis::Screen* behind) {
  Loadable::allow_phase(phase);
  pred = [phase] { return Loadable::phase_done(phase); };
  init(behind);
}

LoadScreen::LoadScreen(std::function<bool()> pred, Basis::Screen* behind) : pred(std::move(pred)) {
  init(behind);
}

LoadScreen::~LoadScreen() = default;

void LoadScreen::init(Basis::Screen* behind_screen) {
  ASSERT(pred);
  behind = behind_screen;
  fade = 0.0;

  const bool simple = graphics_simple_load_screen;
  // n is the sample count shared by the circle table, every curve, every letter and the fitted
  // line.
  const size_t n = simple ? 4 : 100;
  circle.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const float theta = (float(k) / float(n)) * 2.0f * 3.1415927f;
    circle[k] = Vector2f(std::cos(theta), std::sin(theta));
  }

  const int grid = simple ? 1 : 8;
  particles.clear();
  for (int i = 1; i <= grid; ++i) {
    for (int j = 1; j <= grid; ++j) {
      Particle p;
      p.freq = Vector2f(float(i), float(j));
      p.reset();
      // Drawn after the particle's own: the curves appear one diagonal of
      // the grid after another.
      const float r = rand_unit();
      // Particle (1, 1) starts with alpha between -2 and 0, and particle (8, 8) between -30 and
      // -28. update raises alpha by 1 per second, so each diagonal arrives about two seconds after
      // the one before.
      p.alpha = -2.0f * (r + float(i) + float(j) - 2.0f);
      particles.push_back(p);
    }
  }

  figure = 0;
  figure_time = 2.0f;
  figures.clear();
  for (const auto& letter : kLetters) {
    std::vector<Vector2f> func(n);
    make_linefunc(letter, func, Vector3f(1850.0f, 1560.0f, 600.0f), true);
    figures.push_back(std::move(func));
  }
}

void LoadScreen::update(float dt) {
  ASSERT(pred);
  if (behind) behind->update(dt);
  // What follows the loading draws with the output it will keep.
  if (pred() && !Framebuffer::output_pending()) {
    Basis::quit(this);
    return;
  }
  // fade reaches 1 after two seconds. draw's veil is full at fade 0.25, and the word appears from
  // fade 0.5.
  fade = std::min(1.0, fade + 0.5 * dt);
  figure_time -= dt;
  if (figure_time <= 0.0f) {
    figure = (figure + 1) % 7;
    figure_time = 2.0f;
  }
  for (Particle& p : particles) {
    // A live particle raises alpha to 1 first, which covers its negative start delay, and only
    // then spends life. After that, alpha falls, and once it is below 0 the particle is reset.
    if (p.life > 0.0f) {
      if (p.alpha < 1.0f)
        p.alpha = std::min(1.0f, p.alpha + dt);
      else
        p.life -= dt;
    } else {
      p.alpha -= dt;
    }
    p.offset += p.velocity * dt;
    // fmod keeps the sign, so an offset may lie anywhere in (-1, 1). fit_line brings the phase
    // back into [0, 1) itself.
    p.offset = Vector2f(wrap_turn(p.offset.x), wrap_turn(p.offset.y));
    if (p.life <= 0.0f && p.alpha < 0.0f) p.reset();
  }
}

void LoadScreen::handle_event(const SDL_Event&) {}

std::vector<Vector2f> LoadScreen::fit_line() {
  const size_t n = circle.size();
  const size_t count = particles.size();

  // The curves, sampled through the circle table.
  std::vector<std::vector<Vector2f>> curves(count, std::vector<Vector2f>(n));
  for (size_t p = 0; p < count; ++p) {
    const Particle& part = particles[p];
    for (int d = 0; d < 2; ++d) {
      for (size_t k = 0; k < n; ++k) {
        // For example, with n = 100, freq 3 and offset 0, sample 10 has phase 0.3, so u is 30 and
        // it reads circle entry 30.
        const float s = float(k) * (part.freq.c[d] / float(n)) + part.offset.c[d];
        float m = std::fmod(s, 1.0f);
        if (m < 0.0f) m += 1.0f;
        const float u = float(n) * m;
        const float whole = std::floor(u);
        // The clamp keeps c within the table if m rounds to 1 in float. The next entry wraps to 0.
        const size_t c = size_t(std::clamp(whole, 0.0f, float(n - 1)));
        const float f = u - whole;
        const float a = circle[c].c[d];
        curves[p][k].c[d] = a + f * (circle[(c + 1) % n].c[d] - a);
      }
    }
  }

  // The target: the letter, blending into the next in its last second.
  std::vector<Vector2f> target = figures[figure];
  // figure_time counts down from 2. In the last second the target moves linearly from this letter
  // at 1 to the next at 0.
  if (figure_time < 1.0f) {
    const std::vector<Vector2f>& next = figures[(figure + 1) % 7];
    for (size_t k = 0; k < n; ++k) target[k] = next[k] + (target[k] - next[k]) * figure_time;
  }

  auto dot = [n](const std::vector<Vector2f>& a, const std::vector<Vector2f>& b) {
    float sum = 0.0f;
    for (size_t k = 0; k < n; ++k) sum += a[k].x * b[k].x + a[k].y * b[k].y;
    return sum;
  };
  // gram holds the dot products between curves, and rhs holds each curve's dot product with the
  // target; together they form the least-squares normal equations. The matrix is symmetric, so it
  // is filled once and mirrored.
  std::vector<float> gram(count * count);
  std::vector<float> rhs(count);
  for (size_t p = 0; p < count; ++p) {
    for (size_t q = p; q < count; ++q)
      gram[p * count + q] = gram[q * count + p] = dot(curves[p], curves[q]);
    rhs[p] = dot(target, curves[p]);
  }

  // Two Gauss-Seidel sweeps from last frame's weights: the line settles over
  // frames instead of jumping to each frame's exact fit.
  for (int sweep = 0; sweep < 2; ++sweep) {
    for (size_t p = 0; p < count; ++p) {
      const float diag = gram[p * count + p];
      // A zero diagonal means every sample of the curve is zero. That particle keeps last frame's
      // weight.
      if (diag == 0.0f) {
        log_warning() << "This isn't going to work out." << std::endl;
        continue;
      }
      float x = rhs[p];
      for (size_t q = 0; q < count; ++q)
        if (q != p) x -= gram[p * count + q] * particles[q].weight;
      x /= diag;
      Particle& part = particles[p];
      // Later p in the same sweep use this weight at once. Each weight is limited to [-alpha,
      // alpha] and is 0 while alpha is negative, so a fading particle leaves the line smoothly.
      part.weight = part.alpha < 0.0f ? 0.0f : std::min(part.alpha, std::max(-part.alpha, x));
    }
  }

  std::vector<Vector2f> line(n, Vector2f(0.0f, 0.0f));
  for (size_t p = 0; p < count; ++p)
    for (size_t k = 0; k < n; ++k) line[k] += curves[p][k] * particles[p].weight;
  return line;
}

void LoadScreen::draw() {
  const Framebuffer::FB& out = Framebuffer::output();
  out.bind();
  // The screen behind may bind another target, so the output is bound again before drawing over
  // it.
  if (behind) {
    behind->draw();
    out.bind();
  } else {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  const float aspect = Basis::Screen::aspect();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // After this, x spans ±aspect and y spans ±1 at equal unit lengths.
  glScalef(1.0f / aspect, 1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  const float a = float(std::min(1.0, 4.0 * fade));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.0f, 0.0f, 0.0f, 0.5f * a);
  glBegin(GL_QUADS);
  glVertex2f(-1.1f * aspect, -1.1f);
  glVertex2f(1.1f * aspect, -1.1f);
  glVertex2f(1.1f * aspect, 1.1f);
  glVertex2f(-1.1f * aspect, 1.1f);
  glEnd();

  const std::vector<Vector2f> line = fit_line();
  const size_t n = line.size();

  // Glow: a soft band on both sides of each segment.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glBegin(GL_TRIANGLES);
  for (size_t k = 0; k < n; ++k) {
    const Vector2f& A = line[k];
    const Vector2f& B = line[(k + 1) % n];
    const Vector2f D = B - A;
    const Vector2f M = (A + B) * 0.5f;
    // Q is the normal at ten times the segment's length. The triangle toward +Q is bright at the
    // segment and clear at its tip; the one toward -Q is the reverse.
    const Vector2f Q = Vector2f(-D.y, D.x) * 10.0f;
    glColor4f(1.0f, 1.0f, 0.95f, 0.5f * a);
    glVertex2f(A.x, A.y);
    glVertex2f(B.x, B.y);
    glColor4f(0.95f, 0.95f, 1.0f, 0.0f);
    glVertex2f(M.x + Q.x, M.y + Q.y);
    glColor4f(0.95f, 0.95f, 1.0f, 0.0f);
    glVertex2f(A.x, A.y);
    glVertex2f(B.x, B.y);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f * a);
    glVertex2f(M.x - Q.x, M.y - Q.y);
  }
  glEnd();

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, a);
  glBegin(GL_LINE_LOOP);
  for (const Vector2f& p : line) glVertex2f(p.x, p.y);
  glEnd();

  // The word starts one second in and reaches full alpha at two seconds.
  if (fade > 0.5) {
    glColor4f(1.0f, 1.0f, 1.0f, float(2.0 * (fade - 0.5)));
    glPushMatrix();
    glTranslatef(0.0f, -0.1f, 0.0f);
    // The y flip turns kWord's y-down grid upright. Its x span of -65..60 becomes -0.65..0.60.
    glScalef(0.01f, -0.01f, 1.0f);
    glBegin(GL_LINE_STRIP);
    for (const Vector2f& p : word_polyline()) glVertex2f(p.x, p.y);
    glEnd();
    glPopMatrix();
  }

  out.resolve_screen();
}

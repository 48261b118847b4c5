/*
 * Lays out and renders the posters of random teams, vehicles or people. poster_layout fills rows
 * with sprites from a fixed-seed generator, each scaled by normalize to a common unit in which a
 * vehicle is 1 wide. draw_poster projects any pixel tile of a width x height poster onto the
 * current viewport and adds the title letters. render_tiles draws every tile into a multisampled
 * framebuffer, resolves it to a single-sample one, reads it back and saves the assembled image as
 * a PNG. The preview uses the same draw_poster with the window as the one tile.
 */
#include "tools/box_shot2.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "audio/background_music.h"
#include "core/assert.h"
#include "core/config.h"
#include "core/game_data.h"
#include "core/log.h"
#include "teams/team_looks.h"
#include "teams/team_object.h"
#include "tools/viewer_model.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/image/png.h"

using namespace GL_ARB_framebuffer_object_NAMESPACE;

namespace {

// The comma expression calls the extension's require() during static initialisation and leaves the
// constant true.
const bool kNeedsFramebuffers = (GL_ARB_framebuffer_object_NAMESPACE::require(), true);

// A multisampled draw target and a single-sample target to resolve into, made once on first use; 0
// means not yet made.
GLuint tile_fb = 0, tile_read_fb = 0;

void make_tile_targets() {
  if (!tile_fb) {
    // Starts at 32 and keeps that value only if the query does not write one.
    GLint samples = 32;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    GLuint rb[2];
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_STENCIL, PosterTile,
                                     PosterTile);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGB8, PosterTile, PosterTile);
    glGenFramebuffers(1, &tile_fb);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, tile_fb);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[1]);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              rb[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    Graphics::gl_errors("Make tile fb");
  }
  if (!tile_read_fb) {
    GLuint rb;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // Zero samples: glReadPixels cannot read a multisampled buffer, so tiles are resolved into
    // this one first.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_RGB8, PosterTile, PosterTile);
    glGenFramebuffers(1, &tile_read_fb);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, tile_read_fb);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    Graphics::gl_errors("Make tile read fb");
  }
}

}  // namespace

// Seeded once per process, so the same sequence of layouts repeats from run to run.
MT19937& poster_rng() {
  static MT19937 rng(0xabc123eeu);
  return rng;
}

Vector2d named_box_size(const std::string& name) {
  const SpriteRef platform = TeamObject::platform ? TeamObject::platform() : SpriteRef();
  bool found = false;
  const SpriteBox b = platform.ref ? platform.ref->get_box(name, &found) : SpriteBox();
  if (!found) return Vector2d(2.0, 2.0);
  // SpriteBox holds half-axes, so the full size is twice their lengths.
  return Vector2d(2.0 * std::hypot(b.right.x, b.right.y), 2.0 * std::hypot(b.up.x, b.up.y));
}

std::pair<double, SpriteRef> normalize(const std::string& box, const Vector2d& size,
                                       const SpriteRef& sprite) {
  ASSERT(sprite.ref);
  auto* multi = dynamic_cast<MultiSprite*>(sprite.ref);
  ASSERT(multi);
  const double w = size.x, h = size.y;
  // Centre (w/2, h/2) with half-axes w/2 and h/2, which puts the bottom centre at (w/2, 0).
  const SpriteBox target(Vector2d(w / 2, h / 2), Vector2d(w / 2, 0), Vector2d(0, h / 2));
  const SpriteBox source = multi->get_box(box);
  const Transform2d t = box_transform(source, target, 1, 1, BoxRight);
  // The sprite is changed in place: children take the full transform, while box axes go through
  // dir, which applies only the linear part because they are directions.
  for (auto& child : multi->children) child.second = t * child.second;
  auto dir = [&t](const Vector2d& v) {
    return Vector2d(t.m[0][0] * v.x + t.m[0][1] * v.y, t.m[1][0] * v.x + t.m[1][1] * v.y);
  };
  for (auto& [name, b] : multi->boxes) {
    b.pos = t * b.pos;
    b.right = dir(b.right);
    b.up = dir(b.up);
  }
  return {w, sprite};
}

BoxShot2::BoxShot2(const std::vector<Letter>& letters_in, const std::string& size)
    : letters(letters_in),
      width(uint32_t(Graphics::screen_x)),
      height(uint32_t(Graphics::screen_y)) {
  // The letters' paths are zeroed, and update(20) runs about 2000 letter ticks so they start
  // settled.
  BackgroundMusic::fade_to("");
  for (Letter& l : letters) std::fill(l.path.begin(), l.path.end(), Vector2f(0.0f, 0.0f));
  update(20.0f);
  if (size.empty()) {
    poster_layout();
    return;
  }
  has_size = true;
  PosterSize s;
  // When the size is rejected, width and height stay at the window's size.
  if (!parse_poster_size(size, s)) {
    log_error() << "Expecting WxH-PPI" << std::endl;
    size_ok = false;
    return;
  }
  width = s.width;
  height = s.height;
  ppi = s.ppi;
  suffix = poster_suffix(s);
}

BoxShot2::~BoxShot2() { BackgroundMusic::fade_to(""); }

bool BoxShot2::render_posters() {
  bool ok = true;
  for (uint8_t k = 0; k < 3; ++k) {
    kind = k;
    poster_layout();
    // Rendering comes before the && so that a failed poster does not skip the remaining ones; kind
    // is left at 2 afterwards.
    ok = render_tiles(PosterNames[k] + suffix) && ok;
  }
  return ok;
}

void BoxShot2::poster_layout() {
  const double aspect = double(width) / double(height);
  const Vector2d car = named_box_size("car");
  const double cw = car.x;
  // Item units: a vehicle is 1 wide, and people are measured against the car box's width.
  const Vector2d vehicle_size(1.0, car.y / cw);
  auto people_size = [cw](const char* name) {
    const Vector2d s = named_box_size(name);
    return Vector2d(s.x / cw, s.y / cw);
  };
  const Vector2d prof_size = people_size("prof"), kid1_size = people_size("kid1"),
                 kid2_size = people_size("kid2");

  auto layout = std::make_unique<MultiSprite>();
  const uint32_t rows = poster_rows(height, ppi);
  // Each row is 0.7 units tall, with a 0.1 margin, over a view 2 high: 3 rows give 2 / 2.2 ≈
  // 0.909.
  const double scale = 2.0 / (rows * 0.7 + 0.1);
  // The row width in item units, so that a packed row spans the full -aspect..aspect range.
  const double target = 2.0 * aspect / scale;
  MT19937& rng = poster_rng();
  using Item = std::pair<double, SpriteRef>;
  auto refill = [&](std::vector<Item>& pool) {
    // Twelve random bytes name one matching set of looks.
    std::string name(12, '\0');
    for (char& c : name) c = char(rng() & 0xFF);
    if (kind == 0 || kind == 1) {
      pool.push_back(normalize("car", vehicle_size, make_car_sprite("car:" + name)));
    }
    if (kind == 0 || kind == 2) {
      pool.push_back(normalize("body", prof_size, make_prof_sprite("prof:" + name)));
      pool.push_back(normalize("body", kid1_size, make_kid1_sprite("kid1:" + name)));
      pool.push_back(normalize("body", kid2_size, make_kid2_sprite("kid2:" + name)));
    }
  };
  for (uint32_t i = 0; i < rows; ++i) {
    std::vector<Item> pool, items;
    const double extra = pack_poster_row(pool, items, target, rng, refill);
    // Rows start 0.1 item units inside the left edge, and the first row's baseline sits 0.6 units
    // below the top; extra from pack_poster_row widens each gap.
    double xpos = 0.1 * scale - aspect;
    const double y = 1.0 - (0.7 * i + 0.6) * scale;
    for (const Item& item : items) {
      Transform2d t;
      t.m[0][0] = scale;
      t.m[0][2] = xpos;
      t.m[1][1] = scale;
      t.m[1][2] = y;
      layout->add_sprite(item.second, t, "");
      xpos += (0.1 + item.first + extra) * scale;
    }
  }
  composition = std::move(layout);
}

void BoxShot2::draw_poster(unsigned tx, unsigned ty) {
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  const double vw = vp[2], vh = vp[3];
  const double w = width, h = height;
  const float g = dark_background ? 0.1f : 1.0f;
  glClearColor(g, g, g, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const double aspect = w / h;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Scaling by poster over viewport size makes the viewport show one tile's pixels; the
  // translation picks the tile. For the preview, where w = vw, h = vh and tx = ty = 0, both reduce
  // to identity, and the last scale makes x span -aspect..aspect.
  glScaled(w / vw, h / vh, 1.0);
  glTranslated(-((vw / 2 + tx - w / 2) / w * 2), -((vh / 2 + ty - h / 2) / h * 2), 0.0);
  glScaled(1.0 / aspect, 1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (composition) composition->draw();
  if (show_letters && !letters.empty()) {
    // Letter units are 0.8 of ppi pixels, expressed in view height 2: ppi 100 on a 1000-pixel
    // poster gives s = 0.16.
    const float s = 2.0f * (float(ppi) * 80.0f / 100.0f / float(height));
    const float a = float(aspect);
    // Two passes, outlines of all letters first and then their fills, each in reverse letter
    // order.
    for (int fill = 0; fill < 2; ++fill) {
      for (auto l = letters.rbegin(); l != letters.rend(); ++l) {
        glPushMatrix();
        glTranslatef(-a + 2.0f * s, -1.0f + 1.1f * s, 0.0f);
        glScalef(s, s, 1.0f);
        if (fill) {
          l->draw_fill();
        } else {
          l->draw();
        }
        glPopMatrix();
      }
    }
  }
  Graphics::gl_errors("boxshot::draw");
}

void BoxShot2::draw() {
  Framebuffer::output().bind();
  draw_poster(0, 0);
  Framebuffer::output().resolve_screen();
}

bool BoxShot2::render_tiles(const std::string& file) {
  make_tile_targets();
  // Prefilled with a marker colour, so pixels that no tile writes show up in the file; tiles are
  // likewise prefilled with another colour.
  std::vector<uint32_t> image(size_t(width) * height, 0xFF00FFFFu);  // opaque yellow
  std::vector<uint32_t> tile;
  for (const PosterTileRect& t : poster_tiles(width, height)) {
    log_info() << "Doing tile at ( " << t.x << ", " << t.y << " )" << std::endl;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, tile_fb);
    glViewport(0, 0, GLsizei(t.w), GLsizei(t.h));
    draw_poster(t.x, t.y);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, tile_read_fb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, tile_fb);
    glDisable(GL_BLEND);
    glBlitFramebuffer(0, 0, GLint(t.w), GLint(t.h), 0, 0, GLint(t.w), GLint(t.h),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glEnable(GL_BLEND);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, tile_read_fb);
    tile.assign(size_t(t.w) * t.h, 0xFFFF00FFu);  // opaque magenta
    // Rows of RGBA bytes are always 4-byte aligned, so the packing adds no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, GLsizei(t.w), GLsizei(t.h), GL_RGBA, GL_UNSIGNED_BYTE, tile.data());
    copy_tile(image, width, t, tile);
    Graphics::gl_errors("tile");
  }
  // Restores the window viewport and the default framebuffers for the next screen draw.
  glViewport(0, 0, Graphics::screen_x, Graphics::screen_y);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);

  GameData::SaveFile out(GamePath(P_GAME, file));
  // Returns false when the file cannot be opened; otherwise the result is whatever commit reports.
  if (!out.is_open()) return false;
  save_png(out.stream(), width, height, image.data());
  return out.commit();
}

void BoxShot2::update(float elapsed) {
  letter_clock += elapsed;
  unsigned ticks = 0;
  // The same fixed 0.01 s letter ticks as the menu, each applied to every letter.
  while (letter_clock > 0.0f) {
    letter_clock -= 0.01f;
    ++ticks;
  }
  for (Letter& l : letters) {
    for (unsigned i = 0; i < ticks; ++i) l.update();
  }
}

void BoxShot2::handle_event(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN) return;
  const SDL_Scancode code = event.key.keysym.scancode;
  if (code == key_quit) {
    Basis::quit(this);
  } else if (code == SDL_SCANCODE_SPACE) {
    poster_layout();
  } else if (code == SDL_SCANCODE_RETURN) {
    dark_background = !dark_background;
    poster_layout();
  } else if (code == SDL_SCANCODE_TAB) {
    kind = uint8_t((kind + 1) % 3);
    poster_layout();
  } else if (code == SDL_SCANCODE_L) {
    show_letters = !show_letters;
  }
}

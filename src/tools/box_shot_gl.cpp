/*
 * Shows letters drawn twice, mirrored about the centre line, above two streams of random figures
 * moving along one curve, the second stream mirrored. update steps the letters in fixed 0.01 s
 * ticks and adds elapsed seconds to each stream's distance. update_spiral turns that distance into
 * new figures at the front, then place_on_curve sets where each one stands. Both streams share one
 * random state and one curve.
 */
#include "tools/box_shot.h"

#include <GL/gl.h>

#include <string>

#include "audio/background_music.h"
#include "core/assert.h"
#include "core/config.h"
#include "teams/team_looks.h"
#include "tools/viewer_model.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"

// One state for the whole process: both streams and every BoxShot share its generator and its
// vehicle countdown.
SpiralState& spiral_state() {
  static SpiralState state;
  return state;
}

const std::vector<Vector3d>& box_curve() {
  // Built on the first call from the aspect at that moment; a later change of aspect does not
  // rebuild it.
  static const std::vector<Vector3d> curve = make_box_curve(Graphics::screen_aspect());
  return curve;
}

namespace {

// A new figure: three people first, then a vehicle after every 7 to 20.
std::unique_ptr<SpiralObject> make_spiral_object() {
  SpiralState& st = spiral_state();
  auto obj = std::make_unique<SpiralObject>();
  std::string name(4, '\0');
  for (char& c : name) c = char(st.rng() & 0xFF);
  // A nonzero countdown gives a person and counts down; zero gives a vehicle and restarts the
  // countdown somewhere between 7 and 20.
  if (st.people_until_vehicle != 0) {
    --st.people_until_vehicle;
    const uint32_t choice = randInt(st.rng, uint32_t(0), uint32_t(2));
    if (choice == 0) {
      obj->sprite = make_prof_sprite(name);
    } else if (choice == 1) {
      obj->sprite = make_kid1_sprite(name);
    } else {
      ASSERT(choice == 2);
      obj->sprite = make_kid2_sprite(name);
    }
    obj->extent = 0.5;
    const SpriteBox body = obj->sprite.ref ? obj->sprite.ref->get_box("body") : SpriteBox();
    obj->xform = box_transform(body, SpriteBox(Vector2d(0, 1), Vector2d(0.25, 0), Vector2d(0, 1)),
                               1, 1, BoxRight);
  } else {
    st.people_until_vehicle = int32_t(randInt(st.rng, uint32_t(7), uint32_t(20)));
    obj->sprite = make_car_sprite(name);
    obj->extent = 2.85;
    const SpriteBox car = obj->sprite.ref ? obj->sprite.ref->get_box("car") : SpriteBox();
    obj->xform = box_transform(car, SpriteBox(Vector2d(0, 1), Vector2d(1.425, 0), Vector2d(0, 1)),
                               1, 1, BoxRight);
  }
  return obj;
}

void draw_spiral(const std::deque<SpiralObject>& objects) {
  for (const SpiralObject& o : objects) {
    glPushMatrix();
    const GLdouble frame[16] = {o.rot.x, o.rot.y, 0, 0, -o.rot.y, o.rot.x, 0, 0,
                                0,       0,       1, 0, o.pos.x,  o.pos.y,  0, 1};
    glMultMatrixd(frame);
    const Transform2d& x = o.xform;
    const GLdouble sprite[16] = {x.m[0][0], x.m[1][0], 0, 0, x.m[0][1], x.m[1][1], 0, 0,
                                 0,         0,         1, 0, x.m[0][2], x.m[1][2], 0, 1};
    glMultMatrixd(sprite);
    if (o.sprite.ref) o.sprite.ref->draw();
    glPopMatrix();
  }
}

}  // namespace

void update_spiral(std::deque<SpiralObject>& objects, double& distance,
                   std::unique_ptr<SpiralObject>& pending) {
  // Each pass hands the pending figure over once the distance covers its extent plus SpiralGap,
  // and takes that length off distance. The rest carries to the next update, so a long elapsed
  // time, like the constructor's 20 s, adds many figures at once.
  for (;;) {
    if (!pending) pending = make_spiral_object();
    if (!(distance > pending->extent + SpiralGap)) break;
    distance -= pending->extent + SpiralGap;
    objects.push_front(std::move(*pending));
    pending.reset();
  }
  const std::vector<Vector3d>& curve = box_curve();
  std::vector<double> extents;
  extents.reserve(objects.size());
  for (const SpiralObject& o : objects) extents.push_back(o.extent);
  const std::vector<SpiralPlace> places = place_on_curve(curve, distance, extents);
  // Figures beyond the places returned are dropped; these are the oldest, at the back.
  objects.resize(places.size());
  for (size_t i = 0; i < places.size(); ++i) {
    objects[i].pos = places[i].pos;
    objects[i].rot = places[i].rot;
  }
}

BoxShot::BoxShot(const std::vector<Letter>& letters_in) : letters(letters_in) {
  BackgroundMusic::fade_to("");
  // 20 s up front, so the screen opens with the letters already 2000 ticks along and both streams
  // filled.
  update(20.0f);
}

BoxShot::~BoxShot() { BackgroundMusic::fade_to(""); }

void BoxShot::update(float elapsed) {
  letter_clock += elapsed;
  unsigned ticks = 0;
  // Fixed 0.01 s ticks, rounded up, with the overshoot carried as a negative clock: from 0 with
  // 0.025 s elapsed, three ticks run and the clock ends at -0.005.
  while (letter_clock > 0.0f) {
    letter_clock -= 0.01f;
    ++ticks;
  }
  for (Letter& l : letters) {
    for (unsigned i = 0; i < ticks; ++i) l.update();
  }
  distance_1 += elapsed;
  update_spiral(spiral_1, distance_1, pending_1);
  distance_2 += elapsed;
  update_spiral(spiral_2, distance_2, pending_2);
}

void BoxShot::handle_event(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == key_quit) Basis::quit(this);
}

void BoxShot::draw() {
  Framebuffer::output().bind();
  glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(1.0f / aspect(), 1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  const float at_x = float(Graphics::screen_aspect() - 0.3);
  // All outlines are drawn first, then all fills over them, with the letters back to front. The
  // mirror scale comes before the translate, so each copy lands at -at_x.
  for (int fill = 0; fill < 2; ++fill) {
    for (auto l = letters.rbegin(); l != letters.rend(); ++l) {
      for (int mirror = 0; mirror < 2; ++mirror) {
        glPushMatrix();
        if (mirror) glScalef(-1.0f, 1.0f, 1.0f);
        glTranslatef(at_x, 0.77f, 0.0f);
        glScalef(0.25f, 0.25f, 1.0f);
        if (fill) {
          l->draw_fill();
        } else {
          l->draw();
        }
        glPopMatrix();
      }
    }
  }

  draw_spiral(spiral_1);
  glPushMatrix();
  glScalef(-1.0f, 1.0f, 1.0f);
  draw_spiral(spiral_2);
  glPopMatrix();

  Graphics::gl_errors("boxshot::draw");
  Framebuffer::output().resolve_screen();
}

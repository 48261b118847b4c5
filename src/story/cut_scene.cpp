/*
 * Plays a cut-scene script. The constructor builds the rooms, the three actors and the dialogue
 * variables. Each direction then sets start and end placements for rooms and actors, and update
 * advances a clock that blends between them. Actors and current_room hold pointers into rooms, so
 * every room is pushed before the first execute_direction takes any. Once a direction's blends
 * finish, update waits for the advance key unless the direction does not wait, then runs the next
 * one. After the last, start_ending flies everyone out, and the finish after that sets done.
 */
#include "story/cut_scene.h"

#include <cmath>
#include <memory>
#include <set>

#include "audio/background_music.h"
#include "core/assert.h"
#include "core/config.h"
#include "core/log.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "sprites/typeset.h"
#include "story/cut_math.h"
#include "teams/team.h"
#include "util/Graphics/Graphics.h"

std::function<SpriteRef(const std::string&, const TypesetParams&)> CutScene::typeset =
    typeset_sprite;

namespace {

Vector2d apply_vec(const Transform2d& x, const Vector2d& v) {
  // Only the linear part, without translation: for half-axes and directions, not points.
  return Vector2d(x.m[0][0] * v.x + x.m[0][1] * v.y, x.m[1][0] * v.x + x.m[1][1] * v.y);
}

// A stand-in look for a member when no looks are installed: a grey block
// with a body and a head.
SpriteRef stand_in_member() {
  auto* s = new BlankSprite(Box2d(Vector2d(-0.5, 0.0), Vector2d(0.5, 2.0)),
                            Vector4f(0.5f, 0.5f, 0.5f, 1.0f));
  // The body and head boxes that lift_above and the balloon tails look up.
  s->boxes["body"] = SpriteBox(Vector2d(0, 1), Vector2d(0.5, 0), Vector2d(0, 1));
  s->boxes["head"] = SpriteBox(Vector2d(0, 1.7), Vector2d(0.3, 0), Vector2d(0, 0.3));
  return SpriteRef(s);
}

SpriteRef member_look(const std::function<SpriteRef(const std::string&)>& look,
                      const std::string& name) {
  SpriteRef s;
  // An empty function, or one that yields no sprite, both end with the grey block.
  if (look) s = look(name);
  if (!s.ref) s = stand_in_member();
  return s;
}

// The "room-" backdrop of that name, or the pad when it is not loaded (and
// a plain grey backdrop when even the pad is not).
SpriteRef room_sprite(const std::string& name, bool warn) {
  auto& reg = loaded_sprites();
  auto it = reg.find("room-" + name);
  // An entry whose sprite is null counts as absent.
  if (it != reg.end() && it->second.ref) return it->second;
  if (warn) log_warning() << "No room '" << name << "' found." << std::endl;
  it = reg.find("room-pad");
  if (it != reg.end() && it->second.ref) return it->second;
  Scene::Mesh m;
  const Vector<uint8_t, 4> grey(90, 90, 90, 255);
  m.verts = {{grey, Vector2f(-2, 0)}, {grey, Vector2f(2, 0)}, {grey, Vector2f(2, 2)},
             {grey, Vector2f(-2, 2)}};
  m.triangles = {Vector3ui(0u, 1u, 2u), Vector3ui(0u, 2u, 3u)};
  m.compute_bounds();
  auto* s = new MeshSprite(m);
  s->boxes["camera"] = SpriteBox(Vector2d(0, 1), Vector2d(2, 0), Vector2d(0, 1));
  // Actor boxes across the 4-wide backdrop, halfway up: Prof at x=-1, Kid1 at 0, Kid2 at 1.
  for (const char* a : {"Prof", "Kid1", "Kid2"}) {
    const double x = a[0] == 'P' ? -1.0 : (a[3] == '1' ? 0.0 : 1.0);
    s->boxes[a] = SpriteBox(Vector2d(x, 0.5), Vector2d(0.25, 0), Vector2d(0, 0.5));
  }
  return SpriteRef(s);
}

}  // namespace

SpriteBox camera_box(const CutRoom& room) {
  bool found = false;
  if (!room.camera.empty()) {
    SpriteBox b = room.sprite.ref->get_box("camera-" + room.camera, &found);
    if (found) return b;
  }
  SpriteBox b = room.sprite.ref->get_box("camera", &found);
  if (found) return b;
  return SpriteBox();
}

// ---- Actors and rooms ----

void CutActor::calc_xform(double t) {
  // Endpoints are taken relative to the rooms' from and to placements, not their current xform, so
  // an actor rides along with a moving room.
  const Transform2d F = from_room ? from_room->from * from : from;
  const Transform2d T = to_room ? to_room->to * to : to;
  switch (kind) {
    case 0:
      xform = F;
      return;
    case 1: {
      xform = interpolate_xform(F, T, t);
      if (t > 0.0 && t < 1.0) {
        const double d = std::hypot(T.m[0][2] - F.m[0][2], T.m[1][2] - F.m[1][2]);
        // Hop: a parabola as high as d, the distance travelled, peaking at t=0.5. Example: d=0.4
        // lifts by 0.4 at the middle and 0.3 at t=0.25.
        xform.m[1][2] += 4 * (0.25 - (t - 0.5) * (t - 0.5)) * d;
      }
      return;
    }
    case 2:
      // Drop in: translation follows t squared, slow high up and fast on arrival.
      xform = interpolate_xform_accel(F, T, t);
      return;
    case 3:
      // The drop run backwards from T: the translation is T plus (F - T)(1-t)^2, leaving F fast
      // and slowing near T.
      xform = interpolate_xform_accel(T, F, 1.0 - t);
      return;
    default:
      assert_failed("Unknown interpolation type", __FILE__, __LINE__);
  }
}

void CutRoom::calc_xform(double t) { xform = interpolate_xform(from, to, t); }

// ---- The scene ----

CutScene::CutScene(const CutScript& script_in, const Team* team, const DialogVariables& extra)
    : script(script_in) {
  aspect = Graphics::screen_aspect();
  BackgroundMusic::fade_to("");
  rooms.push_back(CutRoom());
  rooms.back().sprite = room_sprite("pad", false);
  actors.resize(3);
  actors[0].name = ActorProf;
  actors[1].name = ActorKid1;
  actors[2].name = ActorKid2;
  if (team) {
    actors[0].sprite = team->prof_sprite;
    actors[1].sprite = team->kid1_sprite;
    actors[2].sprite = team->kid2_sprite;
    vars = make_dialog_variables(team->prof_name, team->kid1_name, team->kid2_name,
                                 team->car_name, team->world.get());
  } else {
    actors[0].sprite = member_look(Team::looks.prof, "Profsy");
    actors[1].sprite = member_look(Team::looks.kid1, "KidOne");
    actors[2].sprite = member_look(Team::looks.kid2, "KidTwo");
    // Without a team, fixed names and the default looks are used.
    vars = make_dialog_variables("Profsy", "KidOne", "KidTwo", "Ormik", nullptr);
    vars.emplace("Gem", "Notreal Gemerald");
  }
  for (CutActor& a : actors) {
    if (!a.sprite.ref) a.sprite = stand_in_member();  // a team without its looks
  }
  // emplace keeps an existing entry, so extra never overrides the scene's own variables.
  for (const auto& kv : extra) vars.emplace(kv.first, kv.second);

  // The set holds each room name once, so a room named by several directions gets one entry.
  std::set<std::string> names;
  for (const CutDirection& d : script) {
    auto it = d.settings.find(ActorRoom);
    if (it != d.settings.end()) names.insert(it->second);
  }
  for (const std::string& n : names) {
    CutRoom r;
    r.name = n;
    r.sprite = room_sprite(n, true);
    rooms.push_back(r);
  }
  for (CutRoom& r : rooms) {
    ASSERT(r.sprite.ref);
    // Every room starts parked off screen; a direction that names it makes it slide in.
    r.from = r.to = offscreen_xform(r);
    r.xform = r.from;
  }
  // The first direction plays at once, and update moves on from index 0. An empty script is done
  // on the first update.
  if (!script.empty()) execute_direction(script[0]);
}

CutScene::~CutScene() = default;

Transform2d CutScene::camera_xform(const CutRoom& room) const {
  const SpriteBox c = camera_box(room);
  // Centre (0, -0.2), half-width aspect, half-height 0.8, read as lift_above reads boxes: the view
  // from y=-1 up to 0.6.
  const SpriteBox screen(Vector2d(0.0, 0.8 - 1.0), Vector2d(aspect, 0.0), Vector2d(0.0, 0.8));
  // Fits the camera box by height first. If that makes it wider than the view, it refits by width.
  Transform2d x = box_transform(c, screen, 1, 1, BoxUp);
  if (length(apply_vec(x, c.right)) > aspect) x = box_transform(c, screen, 1, 1, BoxRight);
  return x;
}

Transform2d CutScene::offscreen_xform(const CutRoom& room) const {
  Transform2d x = camera_xform(room);
  const auto* mesh = dynamic_cast<const MeshSprite*>(room.sprite.ref);
  if (!mesh) {
    log_info() << "CutRoom without mesh sprite can't do bounds trickery" << std::endl;
    return x;
  }
  const Box2f& b = mesh->mesh.bounds;
  const Vector2d c((b.min.x + b.max.x) * 0.5, (b.min.y + b.max.y) * 0.5);
  const Vector2d h = apply_vec(x, Vector2d((b.max.x - b.min.x) / 2.0, 0.0));
  const Vector2d v = apply_vec(x, Vector2d(0.0, (b.max.y - b.min.y) / 2.0));
  // Lowest y of the mesh bounds under x: the centre minus the vertical reach of both half-axes,
  // which also holds when x rotates.
  const double bottom = (x * c).y - std::abs(h.y) - std::abs(v.y);
  // Only the vertical offset is replaced; scale, rotation and x stay as the camera has them.
  x.m[1][2] = 1.5 - bottom;
  return x;
}

void CutScene::lift_above(const CutActor& actor, Transform2d& x) const {
  const SpriteBox b = actor.sprite.ref->get_box("body");
  const Vector2d c = x * b.pos;
  const Vector2d r = apply_vec(x, b.right), u = apply_vec(x, b.up);
  // Raises the transform so the bottom of the body box lands at y=1.1, just above the view.
  x.m[1][2] += 1.1 - (c.y - std::abs(r.y) - std::abs(u.y));
}

void CutScene::place_actor(CutActor& actor, const std::string& v) {
  if (v == "exit-up" || v == "pad") {
    // Flying out starts from the actor's current view placement. Called from execute_direction,
    // from_room->xform equals from_room->from, because the rooms were just placed at t=0.
    actor.to = actor.from_room ? actor.from_room->xform * actor.from : actor.from;
    actor.to_room = nullptr;
    lift_above(actor, actor.to);
    actor.kind = 3;
    return;
  }
  const std::string box_name = v.empty() ? actor.name : actor.name + "-" + v;
  bool found = false;
  // Tries "<name>-<value>", or "<name>" for an empty value, then "<name>" with a warning. With
  // neither, the actor keeps its place and kind 0.
  SpriteBox target = current_room->sprite.ref->get_box(box_name, &found);
  if (!found) {
    target = current_room->sprite.ref->get_box(actor.name, &found);
    if (!found) {
      log_warning() << "Can't move actor '" << actor.name << "' to position '" << v
                    << "' in scene, and can't find default." << std::endl;
      return;
    }
    log_warning() << "Can't move actor '" << actor.name << "' to position '" << v
                  << "' in scene, (box '" << box_name << "') using default." << std::endl;
  }
  const SpriteBox body = actor.sprite.ref->get_box("body");
  // Maps the body box onto the target box, relative to the current room.
  actor.to = box_transform(body, target, 1, 1, BoxRight);
  actor.to_room = current_room;
  actor.kind = 1;
  if (!actor.from_room) {
    // Coming from off stage: the start is the target in view units, through the room's end
    // placement, lifted above the view so the actor drops straight down.
    actor.from = current_room->to * actor.to;
    lift_above(actor, actor.from);
    actor.kind = 2;
  }
}

void CutScene::execute_direction(const CutDirection& d) {
  transition = 0;
  // Each room starts this direction where the last one left it.
  for (CutRoom& r : rooms) r.from = r.to;
  ASSERT(!rooms.empty());
  auto make_current = [&](CutRoom* room) {
    current_room = room;
    current_room->camera = "camera";
    current_room->to = camera_xform(*current_room);
    transition |= 1;
  };
  auto room_it = d.settings.find(ActorRoom);
  if (room_it != d.settings.end()) {
    // The old room leaves upward. If the direction names the same room, make_current sets its
    // target back to the camera.
    if (current_room) current_room->to = offscreen_xform(*current_room);
    CutRoom* found = &rooms.front();
    // An unknown name falls back to room 0; with duplicates the last match wins.
    for (CutRoom& r : rooms)
      if (r.name == room_it->second) found = &r;
    make_current(found);
  }
  // An actor placed before any room stands in the default room, which comes
  // in with it.
  if (!current_room) {
    for (const CutActor& a : actors)
      if (d.settings.count(a.name)) {
        make_current(&rooms.front());
        break;
      }
  }
  // Rooms are placed at their starts before actors, so place_actor reads the starting placement
  // through xform.
  for (CutRoom& r : rooms) r.calc_xform(0.0);
  for (CutActor& a : actors) {
    a.from_room = a.to_room;
    a.from = a.to;
    // Every actor starts where it ended; only those the direction names get a new target.
    a.kind = 0;
    auto it = d.settings.find(a.name);
    if (it == d.settings.end()) continue;
    transition |= 2;
    ASSERT(current_room);
    ASSERT(current_room->sprite.ref);
    place_actor(a, it->second);
  }
  // Actors show at their starts until update runs.
  for (CutActor& a : actors) a.calc_xform(0.0);
  dialogue_direction(d);
}

void CutScene::start_ending() {
  CutDirection d;
  // Only actors on stage, with a to_room, fly out.
  for (const CutActor& a : actors)
    if (a.to_room) d.settings[a.name] = "exit-up";
  d.wait = false;
  execute_direction(d);
  // execute_direction leaves the current room's target alone when no room is named, so it is sent
  // off screen here to leave with the actors.
  if (current_room) current_room->to = offscreen_xform(*current_room);
  // Moves the dialogue layer up by one view height, out through the top.
  scroll_target += 1.0;
}

void CutScene::update(float dt, bool& done_out) {
  done_out = done;
  // With advance set, the clock runs five times faster.
  const double step = advance ? 5.0 * dt : double(dt);
  time += step;
  double room_t = 1.0, actor_t = 1.0;
  // transition holds bits: 1 when the room changes, 2 when actors move, 3 for both. With both, the
  // room waits 0.1 and takes 0.5 while actors take 0.7; alone, each takes 0.5; with neither,
  // everything is at its end at once.
  switch (transition) {
    case 3:
      room_t = (time - 0.1) * 2.0;
      actor_t = time / 0.7;
      break;
    case 1:
      room_t = 2.0 * time;
      break;
    case 2:
      actor_t = 2.0 * time;
      break;
    default:
      break;
  }
  for (CutRoom& r : rooms) r.calc_xform(room_t);
  // The floor blends with the room's progress, clamped at both ends like the placements.
  if (room_t <= 0.0) floor = floor_from;
  else if (room_t >= 1.0) floor = floor_to;
  else floor = floor_from + (floor_to - floor_from) * room_t;
  for (CutActor& a : actors) a.calc_xform(actor_t);
  scroll = ease_scroll(scroll, scroll_target, step);
  // Idle time and moving on only start once room and actors have arrived. idle counts the real dt.
  if (room_t >= 1.0 && actor_t >= 1.0) {
    idle += dt;
    // current past the end means start_ending already ran and its movement has finished.
    if (current >= script.size()) {
      done = true;
    } else if (advance || !script[current].wait) {
      // advance stays set from a press during a transition, so that press both speeds it up and
      // moves on when it ends.
      ++current;
      time = idle = 0.0;
      advance = false;
      if (current < script.size()) execute_direction(script[current]);
      else start_ending();
    }
  }
}

void CutScene::handle_event(const SDL_Event& event, bool& done_out) {
  done_out = done;
  if (event.type != SDL_KEYDOWN) return;
  // Quit reports done at once; onward only sets advance, which update consumes.
  if (event.key.keysym.scancode == key_quit) {
    done = true;
    done_out = true;
  } else if (event.key.keysym.scancode == key_onward) {
    advance = true;
  }
}

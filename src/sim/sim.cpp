// Index of this file
// [SECTION] Helpers
// [SECTION] Construction: statics, dynamics, ground, joints, vehicle, gems
// [SECTION] Tick: thrust, bursts, step, activation, limits, end rules
// [SECTION] Snapshots and draw state
// [SECTION] Contact listener and ray callback
//
// Everything that enters a tick is single precision in the order written
// (no fused multiply-add), with sines and cosines from det_math; bodies,
// fixtures and joints are created in one fixed order because the engine's
// lists, and so its results, depend on it.
#include "sim/sim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Dynamics/Contacts/phContact.h"
#include "Physics/Dynamics/Joints/phDistanceJoint.h"
#include "Physics/Dynamics/Joints/phRevoluteJoint.h"
#include "Physics/Dynamics/Joints/phRopeJoint.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phFixture.h"
#include "Physics/Dynamics/phWorld.h"
#include "core/assert.h"
#include "core/det_math.h"
#include "core/log.h"
#include "world/zone.h"

// [SECTION] Helpers

namespace {

// Both sentinels are all ones. With BurstTicks, a burst activated at tick t is active for ticks
// t+1 through t+10. Each tick steps the world by TimeStep with the given iteration counts.
constexpr uint32_t NoPortal = 0xFFFFFFFF;
constexpr uint32_t NotActivated = 0xFFFFFFFF;
constexpr uint32_t BurstTicks = 10;
constexpr size_t BurstRays = 60;
constexpr float32 TimeStep = 0.01f;
constexpr int32 VelocityIterations = 10;
constexpr int32 PositionIterations = 10;
constexpr float32 ShapeRadius = 0.01f;

// Every double coordinate becomes a float here, once. Build results depend on these narrowed
// values.
phVec2 to_ph(const Vector2d& v) { return phVec2(float32(v.x), float32(v.y)); }

Vector2d to_d(const phVec2& v) { return Vector2d(double(v.x), double(v.y)); }

double dot(const Vector2d& a, const Vector2d& b) { return a.x * b.x + a.y * b.y; }

// Gravity of strength 5 along one of the eight directions, made in double.
phVec2 gravity_of(unsigned int dir) {
  // The gravity vector is scaled in double and narrowed only at the end. dir must be below
  // Directions.
  ASSERT(dir < Directions);
  const Vector2d g = DirectionVectors[dir] * GravityStrength;
  return to_ph(g);
}

// Which categories a piece stops: 1 front wheel only, 2 back wheel only,
// with the wheels' roles swapped in a mirrored world.
uint16 mask_of(uint8_t collide, bool mirrored) {
  // Each mask clears one category bit. For example, collide 1 in a mirrored world returns
  // NotFront, so the front wheel (category 2) passes through and the back wheel (category 4) is
  // stopped.
  constexpr uint16 NotBack = 0xFFFB;   // category 4 is the back wheel
  constexpr uint16 NotFront = 0xFFFD;  // category 2 is the front wheel
  switch (collide) {
    case 1:
      return mirrored ? NotFront : NotBack;
    case 2:
      return mirrored ? NotBack : NotFront;
    default:
      return 0xFFFF;
  }
}

bool has_side(const Gem& gem, uint8_t type) { return gem.front_type == type || gem.back_type == type; }

// Mean of the world manifold's points, and its normal.
void world_point_and_normal(const phContact* contact, Vector2f& pos, Vector2f& normal) {
  // Needs at least one manifold point. With two points, the position is their midpoint, computed
  // in float.
  const phManifold* m = contact->GetManifold();
  ASSERT(m->pointCount);
  phWorldManifold wm;
  contact->GetWorldManifold(&wm);
  phVec2 sum = wm.points[0];
  for (int32 i = 1; i < m->pointCount; ++i) sum += wm.points[i];
  const float32 inv = 1.0f / float32(m->pointCount);
  pos = Vector2f(sum.x * inv, sum.y * inv);
  normal = Vector2f(wm.normal.x, wm.normal.y);
}

// Sums add up over the callbacks of one tick; the rest is the latest.
void record_impulse(ImpulseMap& impulses, const phContact* contact, const Impulse& rec) {
  // The first record for a contact in a tick is inserted as is. Later ones replace position,
  // normal and bodies but add up the impulses. For example, a PreSolve record of 15 followed by a
  // PostSolve record of 3 leaves a normal impulse of 18.
  auto [it, inserted] = impulses.try_emplace(contact, rec);
  if (inserted) return;
  Impulse& e = it->second;
  const float n = e.normal_impulse + rec.normal_impulse;
  const float t = e.tangent_impulse + rec.tangent_impulse;
  e = rec;
  e.normal_impulse = n;
  e.tangent_impulse = t;
}

// build() sets user data only on gem bodies. Callers read a null result as "not a gem".
GemInfo* gem_of(const phBody* body) { return static_cast<GemInfo*>(body->GetUserData()); }

}  // namespace

// Sixty unit vectors at equal angles, starting along +x. Each angle is computed in double and
// narrowed, and det_math supplies the sine and cosine. The table is built once and shared.
const std::vector<phVec2>& burst_directions() {
  static const std::vector<phVec2> table = [] {
    std::vector<phVec2> t;
    t.reserve(BurstRays);
    for (size_t i = 0; i < BurstRays; ++i) {
      const float a = float(double(i) / double(BurstRays) * 2.0 * M_PI);
      t.emplace_back(det_cosf(a), det_sinf(a));
    }
    return t;
  }();
  return table;
}

// Sim's constructor in turn asserts that current_sim already points at the Sim being built.
sim_detail::NoCurrentSim::NoCurrentSim() { ASSERT(current_sim == nullptr); }

// [SECTION] Construction: statics, dynamics, ground, joints, vehicle, gems

Sim::Sim(const Start& start)
    : zone(start.zone), world_state(start.world_state), start_portal(start.portal) {
  ASSERT(current_sim == this);
  state.gems.make_live();
  state.bursts.make_live();
  build();
}

namespace {

// The piece's shape as one fixture of `body`, its corners shifted by
// -origin. Degenerate data that the engine would stop on leaves the body
// without this fixture.
void add_piece(phBody* body, const StaticGeom& geom, const Vector2d& origin, float32 density,
               bool mirrored) {
  // All static and dynamic pieces use category 1. Only the mask differs, by the piece's collide
  // value.
  phFixtureDef fd;
  fd.friction = 0.2f;
  fd.restitution = 0.0f;
  fd.density = density;
  fd.isSensor = false;
  fd.filter.categoryBits = 1;
  fd.filter.groupIndex = 0;
  fd.filter.maskBits = mask_of(geom.collide, mirrored);

  std::vector<phVec2> verts;
  verts.reserve(geom.corners.size());
  for (const Vector2d& c : geom.corners) verts.push_back(to_ph(c - origin));
  const int32 count = int32(verts.size());

  // Only loop and polygon types add a fixture; any other type leaves the body as it is.
  if (geom.type == StaticGeom::LOOP_GEOM) {
    phChainShape chain;
    if (!chain.TryCreateLoop(verts.data(), count)) {
      log_warning() << "Skipping a loop the physics engine cannot take." << std::endl;
      return;
    }
    chain.m_radius = ShapeRadius;
    fd.shape = &chain;
    body->CreateFixture(&fd);
  } else if (geom.type == StaticGeom::POLY_GEOM) {
    phPolygonShape poly;
    if (!poly.TrySet(verts.data(), count)) {
      log_warning() << "Skipping a polygon the physics engine cannot take." << std::endl;
      return;
    }
    poly.m_radius = ShapeRadius;
    fd.shape = &poly;
    body->CreateFixture(&fd);
  }
}

// Replaces the engine-computed mass with the given mass and inertia, centred on the body's origin.
void set_mass(phBody* body, float32 mass, float32 inertia) {
  phMassData md;
  md.mass = mass;
  md.center = phVec2(0.0f, 0.0f);
  md.I = inertia;
  body->SetMassData(&md);
}

}  // namespace

// The world is placement-constructed in phAlloc memory and must be torn down the same way in ~Sim.
// Its own gravity is zero, because every body carries its own gravity.
void Sim::build() {
  void* mem = phAlloc(int32(sizeof(phWorld)));
  world = new (mem) phWorld(phVec2(0.0f, 0.0f));
  ASSERT(zone);
  const bool mirrored = world_state.mirrored();
  const phVec2 world_gravity = gravity_of(world_state.gravity_dir());

  // Static geometry, each piece a body at the mean of its corners.
  for (const StaticGeom& geom : zone->statics) {
    // Type 0 pieces are skipped. A piece with no corners is placed at a default-constructed
    // centre.
    if (geom.type == 0) continue;
    double sx = 0.0, sy = 0.0, n = 0.0;
    for (const Vector2d& c : geom.corners) {
      sx += c.x;
      sy += c.y;
      n += 1.0;
    }
    Vector2d centre;
    if (n != 0.0) centre = Vector2d(sx, sy) * (1.0 / n);
    phBodyDef bd;
    bd.position = to_ph(centre);
    bd.angle = 0.0f;
    phBody* body = world->CreateBody(&bd);
    add_piece(body, geom, centre, 1.0f, mirrored);
  }

  // Dynamic items, with their own gravity or the world state's.
  dynamics.reserve(zone->dynamics.size());
  for (const DynamicItem& item : zone->dynamics) {
    phBodyDef bd;
    bd.type = ph_dynamicBody;
    bd.position = phVec2(float32(item.pos.x), float32(item.pos.y));
    bd.angle = float32(item.pos.c[2]);
    // A gravity value of Directions or above means "use the world state's gravity".
    bd.gravity = item.gravity < Directions ? gravity_of(item.gravity) : world_gravity;
    phBody* body = world->CreateBody(&bd);
    for (const StaticGeom& part : item.shape)
      if (part.type != 0) add_piece(body, part, item.com, 0.0f, mirrored);
    set_mass(body, float32(item.mass), float32(item.moment));
    dynamics.push_back(body);
  }

  // A constraint index outside the dynamics list attaches that end to this ground body. A
  // constraint with both ends on the ground is skipped.
  phBodyDef ground_def;
  phBody* ground = world->CreateBody(&ground_def);

  for (const Constraint& con : zone->constraints) {
    phBody* a = con.a < dynamics.size() ? dynamics[con.a] : ground;
    phBody* b = con.b < dynamics.size() ? dynamics[con.b] : ground;
    if (a == ground && b == ground) continue;
    const phVec2 pa = to_ph(con.point_a);
    const phVec2 pb = to_ph(con.point_b);
    switch (con.type) {
      // Type 1 is a revolute joint at the midpoint of the two points. Type 2 is a rope whose
      // maximum length is the distance between them at build time: points (0,0) and (3,4) give 5.
      // Type 3 is a distance joint with frequency 0.
      case 1: {
        phRevoluteJointDef jd;
        jd.Initialize(a, b, to_ph((con.point_a + con.point_b) / 2.0));
        jd.collideConnected = true;
        world->CreateJoint(&jd);
        break;
      }
      case 2: {
        phRopeJointDef jd;
        jd.bodyA = a;
        jd.bodyB = b;
        jd.localAnchorA = a->GetLocalPoint(pa);
        jd.localAnchorB = b->GetLocalPoint(pb);
        const Vector2d d = con.point_a - con.point_b;
        jd.maxLength = float32(std::sqrt(dot(d, d)));
        jd.collideConnected = true;
        world->CreateJoint(&jd);
        break;
      }
      case 3: {
        phDistanceJointDef jd;
        jd.Initialize(a, b, pa, pb);
        jd.frequencyHz = 0.0f;
        jd.dampingRatio = 0.0f;
        jd.collideConnected = true;
        world->CreateJoint(&jd);
        break;
      }
      default:
        log_warning() << "Ignoring unknown constraint." << std::endl;
        break;
    }
  }

  // The vehicle leaves its start portal sideways, front wheel first.
  if (start_portal != NoPortal) {
    ASSERT(start_portal < zone->portals.size());
    const PortalSide& p = zone->portals[start_portal];
    ASSERT(p.up_dir < Directions);
    const Vector2d u = DirectionVectors[p.up_dir];
    // side is u turned clockwise: u = (0,1) gives side (1,0). Both wheels start moving at 2 along
    // side.
    const Vector2d side(u.y, -u.x);
    auto make_wheel = [&](const Vector2d& at, uint16 category) {
      phBodyDef bd;
      bd.type = ph_dynamicBody;
      bd.position = to_ph(at);
      bd.angle = 0.0f;
      bd.linearVelocity = to_ph(side * 2.0);
      bd.gravity = world_gravity;
      phBody* wheel = world->CreateBody(&bd);
      phCircleShape circle;
      circle.m_radius = 0.25f;
      circle.m_p = phVec2(0.0f, 0.0f);
      phFixtureDef fd;
      fd.shape = &circle;
      fd.friction = 1.0f;
      fd.restitution = 0.5f;
      fd.density = 1.0f;
      fd.filter.categoryBits = category;
      fd.filter.maskBits = 0xFFFF;
      wheel->CreateFixture(&fd);
      set_mass(wheel, 2.0f, 0.1f);
      return wheel;
    };
    // The wheel categories 2 and 4 are the bits that mask_of clears. The joint holds the two
    // centres at their starting distance of 1, with a 2 Hz spring.
    front_wheel = make_wheel(p.pos + side * 0.5, 2);
    back_wheel = make_wheel(p.pos - side * 0.5, 4);
    phDistanceJointDef jd;
    jd.Initialize(front_wheel, back_wheel, front_wheel->GetWorldCenter(), back_wheel->GetWorldCenter());
    jd.frequencyHz = 2.0f;
    jd.dampingRatio = 0.0f;
    jd.collideConnected = true;
    world->CreateJoint(&jd);
  }

  // Gems start asleep; the body's user data leads back to its record,
  // which stays at one address because the vector is never resized.
  state.gems.resize(zone->gems.size());
  for (size_t i = 0; i < zone->gems.size(); ++i) {
    const Gem& gem = zone->gems[i];
    phBodyDef bd;
    bd.type = ph_dynamicBody;
    bd.position = phVec2(float32(gem.pos.x), float32(gem.pos.y));
    bd.angle = float32(gem.pos.c[2]);
    bd.gravity = world_gravity;
    phBody* body = world->CreateBody(&bd);
    phFixtureDef fd;
    fd.friction = 0.2f;
    fd.restitution = 0.9f;
    fd.density = 1.0f;
    fd.filter.categoryBits = 1;
    fd.filter.maskBits = 0xFFFF;
    phCircleShape circle;
    phPolygonShape octagon;
    // Gems with a burst side are circles; all others are an octagon of eight fixed corners.
    if (has_side(gem, Gem::BURST)) {
      circle.m_radius = 0.35f;
      fd.shape = &circle;
    } else {
      const phVec2 corners[8] = {phVec2(-0.07f, -0.35f), phVec2(0.07f, -0.35f), phVec2(0.35f, -0.07f),
                                 phVec2(0.35f, 0.07f),   phVec2(0.07f, 0.35f),  phVec2(-0.07f, 0.35f),
                                 phVec2(-0.35f, 0.07f),  phVec2(-0.35f, -0.07f)};
      octagon.Set(corners, 8);
      octagon.m_radius = ShapeRadius;
      fd.shape = &octagon;
    }
    body->CreateFixture(&fd);
    set_mass(body, 2.5f, 0.5f);
    // Asleep until something touches the gem.
    body->SetSleepingAllowed(true);
    body->SetAwake(false);
    GemInfo& info = state.gems[i];
    info.index = uint32_t(i);
    info.src = &gem;
    info.body = body;
    body->SetUserData(&info);
  }
  ASSERT(state.gems.size() == zone->gems.size());
  // One burst slot per gem plus two. start_bursts asserts that it finds a free slot.
  state.bursts.resize(zone->gems.size() + 2);

  // The wheel pointers are null when there is no start portal, so the listener then matches no
  // wheel.
  listener.front_wheel = front_wheel;
  listener.back_wheel = back_wheel;
  world->SetContactListener(&listener);
}

// Bodies and joints belong to the world and go with it.
Sim::~Sim() {
  if (world) {
    world->~phWorld();
    phFree(world);
    world = nullptr;
  }
  // The allocator reports leaked blocks and releases the rest.
}

// [SECTION] Tick: thrust, bursts, step, activation, limits, end rules

namespace {

// One tenth per tick towards the target, never past it.
float ramp(float thrust, int8_t target_digit) {
  // Moves by at most 0.1 per tick. From 0.95 towards 1 it gives min(1, 1.05) = 1; from 0.3 towards
  // -1 it gives 0.2.
  const float target = float(target_digit);
  if (thrust > target) return std::max(target, thrust - 0.1f);
  if (thrust < target) return std::min(target, thrust + 0.1f);
  return thrust;
}

}  // namespace

void Sim::apply_thrust(const Control& control) {
  state.up_down_thrust = ramp(state.up_down_thrust, control.get_up_down_thrust());
  state.fore_aft_thrust = ramp(state.fore_aft_thrust, control.get_fore_aft_thrust());
  const phVec2 d = front_wheel->GetWorldCenter() - back_wheel->GetWorldCenter();
  // With both wheels at one point there is no direction to push along.
  if (d.x == 0.0f && d.y == 0.0f) return;
  // d is not normalised: a stretched vehicle pushes harder.
  const float32 up = 10.0f * state.up_down_thrust;
  // The up force is d turned counterclockwise and applied to the front wheel. The fore force runs
  // along d on the back wheel. With d = (1,0) and up thrust 1, the front wheel gets (0,10).
  const float32 fore = 15.0f * state.fore_aft_thrust;
  if (front_wheel->GetType() == ph_dynamicBody)
    front_wheel->ApplyForce(phVec2(up * -d.y, up * d.x), front_wheel->GetWorldCenter(), true);
  if (back_wheel->GetType() == ph_dynamicBody)
    back_wheel->ApplyForce(phVec2(fore * d.x, fore * d.y), back_wheel->GetWorldCenter(), true);
}

void Sim::run_bursts() {
  const std::vector<phVec2>& dirs = burst_directions();
  const uint32_t now = state.current_tick;
  for (BurstInfo& b : state.bursts) {
    // Unsigned: a free slot (0xFFFFFFFF) is never active.
    const bool active = b.activated_tick < now && now <= b.activated_tick + BurstTicks;
    if (!active) {
      b.rays.clear();
      continue;
    }
    ASSERT(b.type == BurstInfo::FIXED_BURST);
    // Strength rises towards 1 as the burst ages. At age 5, l = 0.5, strength = 0.75 and length =
    // 1.875. At age 10, length = 2.5.
    const uint32_t age = now - b.activated_tick;
    const float32 l = 1.0f - float32(age) / 10.0f;
    const float32 strength = 1.0f - l * l;
    const float32 length = 2.5f * strength;
    b.rays.assign(BurstRays, Vector2f(0.0f, 0.0f));
    const phVec2 at(b.at.x, b.at.y);
    for (size_t i = 0; i < BurstRays; ++i) {
      const phVec2 end(at.x + length * dirs[i].x, at.y + length * dirs[i].y);
      // end is preset as the point, and ReportFixture overwrites it on each hit. A ray that hits
      // nothing leaves its slot at (0,0). A hit stores the distance and a flag of 1.
      BurstRayCastCallback cb;
      cb.point = end;
      world->RayCast(&cb, at, end);
      if (!cb.hit) continue;
      b.rays[i] = Vector2f((cb.point - at).Length(), 1.0f);
      const float32 push = 100.0f / 3.0f;
      const phVec2 force(push * dirs[i].x, push * dirs[i].y);
      if (cb.hit->GetType() == ph_dynamicBody) cb.hit->ApplyForce(force, cb.point, true);
    }
  }
}

// Runs after Step, for gems that BeginContact activated during this tick. The new burst's first
// active tick is the next one, since run_bursts requires activated_tick < now.
void Sim::start_bursts() {
  const uint32_t now = state.current_tick;
  for (GemInfo& g : state.gems) {
    if (g.activated_tick != now) continue;
    if (has_side(*g.src, Gem::BURST)) {
      ASSERT(g.src->front_type == Gem::BURST || g.src->front_type == Gem::COLLIDE);
      ASSERT(g.src->back_type == Gem::BURST || g.src->back_type == Gem::COLLIDE);
      BurstInfo* free = nullptr;
      for (BurstInfo& b : state.bursts) {
        if (b.activated_tick == NotActivated) {
          free = &b;
          break;
        }
      }
      ASSERT(free);
      free->activated_tick = now;
      free->at = Vector2f(g.activated_pos.x, g.activated_pos.y);
      free->rays.assign(BurstRays, Vector2f(0.0f, 0.0f));
      free->type = BurstInfo::FIXED_BURST;
    }
  }
  // Collected gems leave the broad phase and touch nothing again.
  for (GemInfo& g : state.gems) {
    if (g.activated_tick != now) continue;
    ASSERT(g.body);
    // Gems deactivated here do not touch anything in later Steps.
    g.body->SetActive(false);
  }
}

// A wheel is out once its offset from the start portal's centre exceeds half the portal's size
// along either axis. |r·h| > h·h is the same as |r's component along u| > |h|. These flags only go
// from false to true here.
void Sim::update_portal_flags() {
  ASSERT(zone);
  ASSERT(start_portal < zone->portals.size());
  const PortalSide& p = zone->portals[start_portal];
  const Vector2d u = DirectionVectors[p.up_dir];
  const Vector2d h = u * (0.5 * PortalSize.y);
  const Vector2d s = Vector2d(-u.y, u.x) * (0.5 * PortalSize.x);
  auto out = [&](const phBody* wheel) {
    const Vector2d r = to_d(wheel->GetPosition()) - p.pos;
    return std::fabs(dot(r, h)) > dot(h, h) || std::fabs(dot(r, s)) > dot(s, s);
  };
  if (!state.front_out && out(front_wheel)) state.front_out = true;
  if (!state.back_out && out(back_wheel)) state.back_out = true;
}

void Sim::apply_end_rules() {
  const std::string& name = zone->name;
  // Zones whose names start with this prefix never end through these rules.
  if (name.rfind("x-t-", 0) == 0) return;
  if (zone->is_challenge()) {
    ASSERT(state.current_tick > 0);
    bool all = true;
    for (const GemInfo& g : state.gems)
      if (g.src->collectable() && !(g.activated_tick <= state.current_tick - 1)) all = false;
    if (all) {
      state.status = STATUS_WON;
      state.exit_portal = 0;
    }
    return;
  }
  // Otherwise, both wheels must have left the start portal before any portal can take them.
  // Portals are tried in index order, and the first whose exit half holds either wheel wins.
  if (!front_wheel || !back_wheel) return;
  if (!(state.front_out && state.back_out)) return;
  for (size_t i = 0; i < zone->portals.size(); ++i) {
    const PortalSide& p = zone->portals[i];
    ASSERT(p.up_dir < Directions);
    const Vector2d u = DirectionVectors[p.up_dir];
    const Vector2d h = u * (0.5 * PortalSize.y);
    // The exit area is the half of the portal on the (-u.y, u.x) side.
    const Vector2d s = Vector2d(-u.y, u.x) * (0.25 * PortalSize.x);
    const Vector2d c = p.pos + s;
    auto inside = [&](const phBody* wheel) {
      const Vector2d r = to_d(wheel->GetPosition()) - c;
      return std::fabs(dot(r, h)) < dot(h, h) && std::fabs(dot(r, s)) < dot(s, s);
    };
    const bool front_in = inside(front_wheel);
    const bool back_in = inside(back_wheel);
    // A wheel inside an exit area counts as back in, so its out flag is cleared.
    if (front_in) state.front_out = false;
    if (back_in) state.back_out = false;
    if (front_in || back_in) {
      state.status = STATUS_WON;
      state.exit_portal = uint32_t(i);
      return;
    }
  }
}

void Sim::tick(const Control& control) {
  // Does nothing once won or lost. The order of the steps below fixes the float results that
  // recorded paths are validated against.
  if (state.status != STATUS_PLAYING) return;
  const bool vehicle = front_wheel && back_wheel;
  if (vehicle) apply_thrust(control);

  listener.mirrored = world_state.mirrored();
  listener.current_tick = state.current_tick;
  listener.front_charge = 0;
  listener.back_charge = 0;
  state.impulses.clear();
  listener.impulses = &state.impulses;

  for (const GemInfo& g : state.gems) {
    // Activations happen only inside this tick's Step, so none can carry the current tick yet.
    ASSERT(g.activated_tick != state.current_tick);
    if (g.activated_tick == NotActivated) {
      ASSERT(g.body);
      ASSERT(g.body->IsActive());
    }
  }

  run_bursts();

  // The engine's stack allocator must be empty both before and after each Step.
  ASSERT(world->m_stackAllocator.m_index == 0);
  ASSERT(world->m_stackAllocator.m_allocation == 0);
  world->Step(TimeStep, VelocityIterations, PositionIterations);
  ASSERT(world->m_stackAllocator.m_index == 0);
  ASSERT(world->m_stackAllocator.m_allocation == 0);

  // Each charge-side contact adds 10. The uint16_t sum wraps on overflow.
  state.front_charge = uint16_t(state.front_charge + listener.front_charge);
  state.back_charge = uint16_t(state.back_charge + listener.back_charge);

  start_bursts();

  ++state.current_tick;
  // The run is lost once the tick count reaches TickLimit, for example when current_tick becomes
  // TickLimit.
  if (state.current_tick > TickLimit - 1) state.status = STATUS_LOST;

  if (vehicle) {
    const Box2d& border = zone->border;
    // The run is lost only when both wheels are outside the border.
    if (!border.contains(to_d(front_wheel->GetPosition())) &&
        !border.contains(to_d(back_wheel->GetPosition())))
      state.status = STATUS_LOST;
    if (!(state.front_out && state.back_out)) update_portal_flags();
  }

  // After the limits, so a win found in this tick replaces a loss.
  apply_end_rules();
}

// [SECTION] Snapshots and draw state

namespace {

// Bit for bit, so a shared copy never stands for other float bits.
template <typename T>
bool same_bits(const T& a, const T& b) {
  // Compares raw bytes, so -0 and +0, or two NaNs with different bits, count as different.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool same_gems(const StateArray<GemInfo>& a, const StateArray<GemInfo>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const GemInfo &x = a[i], &y = b[i];
    if (x.index != y.index || x.src != y.src || x.body != y.body ||
        x.activated_tick != y.activated_tick || !same_bits(x.activated_pos, y.activated_pos))
      return false;
  }
  return true;
}

bool same_bursts(const StateArray<BurstInfo>& a, const StateArray<BurstInfo>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const BurstInfo &x = a[i], &y = b[i];
    // The rays are compared as raw bytes, and only when both sides are non-empty with equal sizes.
    if (x.activated_tick != y.activated_tick || !same_bits(x.at, y.at) || x.type != y.type ||
        x.rays.size() != y.rays.size() ||
        (!x.rays.empty() &&
         std::memcmp(x.rays.data(), y.rays.data(), x.rays.size() * sizeof(Vector2f)) != 0))
      return false;
  }
  return true;
}

}  // namespace

void Sim::save(SimMem& into, const SimMem* rel) const {
  // The arrays change seldom: snapshots share the last saved ones.
  if (!same_gems(saved_gems, state.gems)) saved_gems = state.gems;
  // saved_gems and saved_bursts are written from this const method, and are replaced only when
  // their contents differ.
  if (!same_bursts(saved_bursts, state.bursts)) saved_bursts = state.bursts;
  into.state.exit_portal = state.exit_portal;
  into.state.up_down_thrust = state.up_down_thrust;
  into.state.fore_aft_thrust = state.fore_aft_thrust;
  into.state.front_charge = state.front_charge;
  into.state.back_charge = state.back_charge;
  into.state.front_out = state.front_out;
  into.state.back_out = state.back_out;
  into.state.gems = saved_gems;
  into.state.bursts = saved_bursts;
  into.impulses.store(state.impulses);
  into.state.current_tick = state.current_tick;
  into.state.status = state.status;
  save_blocks(into, rel);
}

void Sim::load(const SimMem& from) {
  load_blocks(from);
  // Gem bodies point at the records in state.gems: copy into them in place.
  ASSERT(from.state.gems.size() == state.gems.size());
  // Bursts hold no body pointers, so they can be assigned whole below.
  std::copy(from.state.gems.begin(), from.state.gems.end(), state.gems.begin());
  state.exit_portal = from.state.exit_portal;
  state.up_down_thrust = from.state.up_down_thrust;
  state.fore_aft_thrust = from.state.fore_aft_thrust;
  state.front_charge = from.state.front_charge;
  state.back_charge = from.state.back_charge;
  state.front_out = from.state.front_out;
  state.back_out = from.state.back_out;
  state.bursts = from.state.bursts;
  from.impulses.restore(state.impulses);
  state.current_tick = from.state.current_tick;
  state.status = from.state.status;
}

namespace {

// put and take use memcpy, which needs no alignment, and return the position just past the value.
template <typename T>
uint8_t* put(uint8_t* to, const T& v) {
  std::memcpy(to, &v, sizeof v);
  return to + sizeof v;
}

template <typename T>
const uint8_t* take(const uint8_t* from, T& v) {
  std::memcpy(&v, from, sizeof v);
  return from + sizeof v;
}

}  // namespace

// Flattens the map into EntryBytes-sized records, in its iteration order, and keeps its bucket
// count for restore. The final assert checks that EntryBytes matches the fields written.
void StoredImpulses::store(const ImpulseMap& from) {
  ASSERT(from.size() <= 0xFFFFFFFFu && from.bucket_count() <= 0xFFFFFFFFu);
  count = uint32_t(from.size());
  buckets = uint32_t(from.bucket_count());
  // An empty map leaves a null buffer.
  bytes.reset(count ? new uint8_t[size_t(count) * EntryBytes] : nullptr);
  uint8_t* at = bytes.get();
  for (const auto& [contact, imp] : from) {
    at = put(at, contact);
    at = put(at, imp.pos[0]);
    at = put(at, imp.pos[1]);
    at = put(at, imp.normal[0]);
    at = put(at, imp.normal[1]);
    at = put(at, imp.normal_impulse);
    at = put(at, imp.tangent_impulse);
    at = put(at, imp.a_index);
    at = put(at, imp.b_index);
    at = put(at, imp.a_kind);
    at = put(at, imp.b_kind);
  }
  ASSERT(at == bytes.get() + size_t(count) * EntryBytes);
}

// Reads the fields in the same order that store wrote them.
std::pair<const phContact*, Impulse> StoredImpulses::entry(size_t i) const {
  ASSERT(i < count);
  std::pair<const phContact*, Impulse> e;
  const uint8_t* at = bytes.get() + i * EntryBytes;
  Impulse& imp = e.second;
  at = take(at, e.first);
  at = take(at, imp.pos[0]);
  at = take(at, imp.pos[1]);
  at = take(at, imp.normal[0]);
  at = take(at, imp.normal[1]);
  at = take(at, imp.normal_impulse);
  at = take(at, imp.tangent_impulse);
  at = take(at, imp.a_index);
  at = take(at, imp.b_index);
  at = take(at, imp.a_kind);
  take(at, imp.b_kind);
  return e;
}

void StoredImpulses::restore(ImpulseMap& into) const {
  // A map of the same bucket count given the entries last to first puts
  // each at the front of the list, so it iterates in the stored order (the
  // count also fixes where later inserts go once the map is cleared).
  ImpulseMap m(buckets);
  ASSERT(m.bucket_count() == buckets);
  // i runs from count-1 down to 0.
  for (size_t i = count; i-- > 0;) m.insert(entry(i));
  into.swap(m);
}

// A linear scan that decodes only each record's pointer until it finds a match.
std::optional<Impulse> StoredImpulses::find(const phContact* contact) const {
  for (size_t i = 0; i < count; ++i) {
    const phContact* c;
    take(bytes.get() + i * EntryBytes, c);
    if (c == contact) return entry(i).second;
  }
  return std::nullopt;
}

void absolute_impulses(ImpulseMap& into, const ImpulseMap& from) {
  into = from;
  for (auto& [contact, imp] : into) {
    imp.normal_impulse = std::fabs(imp.normal_impulse);
    imp.tangent_impulse = std::fabs(imp.tangent_impulse);
  }
}

// With impulses false, the map is swapped with an empty one, which drops its buckets too.
// exit_portal keeps only its low byte, so NoPortal reads as 255.
void Sim::get_draw_state(DrawState& into, bool impulses) const {
  into.dynamics.resize(dynamics.size());
  for (size_t i = 0; i < dynamics.size(); ++i) into.dynamics[i].get(dynamics[i]);

  into.gems.resize(state.gems.size());
  for (size_t i = 0; i < state.gems.size(); ++i) {
    const GemInfo& g = state.gems[i];
    GemState& out = into.gems[i];
    out.body.get(g.body);
    out.activated_pos = g.activated_pos;
    out.activated_tick = g.activated_tick;
  }

  into.bursts.resize(state.bursts.size());
  for (size_t i = 0; i < state.bursts.size(); ++i) into.bursts[i] = state.bursts[i];

  if (impulses)
    absolute_impulses(into.impulses, state.impulses);
  else
    ImpulseMap().swap(into.impulses);

  if (front_wheel) {
    into.front_wheel.body.get(front_wheel);
    into.front_wheel.charge = state.front_charge;
    into.front_wheel.out = state.front_out;
  }
  if (back_wheel) {
    into.back_wheel.body.get(back_wheel);
    into.back_wheel.charge = state.back_charge;
    into.back_wheel.out = state.back_out;
  }
  into.up_down_thrust = state.up_down_thrust;
  into.fore_aft_thrust = state.fore_aft_thrust;
  into.current_tick = state.current_tick;
  into.status = state.status;
  into.exit_portal = uint8_t(state.exit_portal & 0xFF);
}

// [SECTION] Contact listener and ray callback

void SimContactListener::BeginContact(phContact* contact) {
  ASSERT(contact);
  ASSERT(contact->GetFixtureA());
  ASSERT(contact->GetFixtureB());
  phBody* a = contact->GetFixtureA()->GetBody();
  phBody* b = contact->GetFixtureB()->GetBody();
  // Both orders are tried, so a gem can be fixture A or fixture B. A gem that is already activated
  // ends the whole call.
  const std::pair<phBody*, phBody*> pairs[2] = {{a, b}, {b, a}};
  for (const auto& [body, other] : pairs) {
    ASSERT(body);
    ASSERT(other);
    GemInfo* g = gem_of(body);
    if (!g) continue;
    if (g->activated_tick != NotActivated) return;
    ASSERT(g->src);
    const bool front = other == front_wheel;
    const bool back = other == back_wheel;
    if (!front && !back) continue;
    // The front wheel meets the front side, unless the world is mirrored.
    const bool front_side = front != mirrored;
    const uint8_t side = front_side ? g->src->front_type : g->src->back_type;
    if (side == Gem::COLLIDE) continue;
    g->activated_tick = current_tick;
    const phVec2& p = body->GetPosition();
    g->activated_pos = Vector3f(p.x, p.y, body->GetAngle());
    // The charge goes to whichever wheel touched, whatever side of the gem it hit.
    if (side == Gem::CHARGE) {
      if (front)
        front_charge += 10;
      else
        back_charge += 10;
    }
  }
}

void SimContactListener::EndContact(phContact*) {}

void SimContactListener::PreSolve(phContact* contact, const phManifold*) {
  ASSERT(contact);
  phFixture* fixtures[2] = {contact->GetFixtureA(), contact->GetFixtureB()};
  for (phFixture* f : fixtures) {
    ASSERT(f);
    phBody* b = f->GetBody();
    ASSERT(b);
    GemInfo* g = gem_of(b);
    // Only gems activated in this tick are still active in the broad phase, which is what the
    // assert relies on.
    if (!g || g->activated_tick == NotActivated) continue;
    ASSERT(g->activated_tick == current_tick);
    // A gem being collected does not push the wheel back.
    contact->SetEnabled(false);
    Impulse rec;
    world_point_and_normal(contact, rec.pos, rec.normal);
    // A fixed normal impulse of 15 is recorded, naming the gem as body A with no body B.
    rec.normal_impulse = 15.0f;
    rec.tangent_impulse = 0.0f;
    rec.a_index = int32_t(g->index);
    rec.a_kind = 2;
    rec.b_index = -1;
    rec.b_kind = 0;
    record_impulse(*impulses, contact, rec);
  }
}

void SimContactListener::PostSolve(phContact* contact, const phContactImpulse* impulse) {
  ASSERT(contact);
  ASSERT(impulse);
  // Impulses are summed over the manifold's points. Kind 1 marks the front wheel (index 0) and
  // back wheel (index 1). Kind 2 marks a gem, with its index. Kind 0 with index -1 marks any other
  // body.
  if (impulse->count == 0) return;
  Impulse rec;
  for (int32 i = 0; i < impulse->count; ++i) {
    rec.normal_impulse += impulse->normalImpulses[i];
    rec.tangent_impulse += impulse->tangentImpulses[i];
  }
  world_point_and_normal(contact, rec.pos, rec.normal);
  auto name = [&](const phBody* body, int32_t& index, uint8_t& kind) {
    if (body == front_wheel) {
      index = 0;
      kind = 1;
    } else if (body == back_wheel) {
      index = 1;
      kind = 1;
    } else if (const GemInfo* g = gem_of(body)) {
      index = int32_t(g->index);
      kind = 2;
    } else {
      index = -1;
      kind = 0;
    }
  };
  name(contact->GetFixtureB()->GetBody(), rec.b_index, rec.b_kind);
  name(contact->GetFixtureA()->GetBody(), rec.a_index, rec.a_kind);
  record_impulse(*impulses, contact, rec);
}

float32 BurstRayCastCallback::ReportFixture(phFixture* fixture, const phVec2& p, const phVec2&,
                                            float32 fraction) {
  ASSERT(fixture);
  // hit and point are overwritten on every report.
  hit = fixture->GetBody();
  ASSERT(hit);
  point = p;
  // Clipping to this fraction keeps the closest hit last.
  return fraction;
}

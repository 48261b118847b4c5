// Steps per second of the physics engine at the simulation's step,
// Step(0.01, 10, 10): a pyramid of 20 rows of boxes on a ground edge, and a
// vehicle-like scene (two wheels on revolute joints to a frame with a spring
// between them, a long chain ground, ten loose polygons) under thrust.
// Each world is rebuilt, untimed, after a fixed run so the measured steps
// stay representative (a pyramid asleep or a vehicle gone would be cheap).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Dynamics/Joints/phDistanceJoint.h"
#include "Physics/Dynamics/Joints/phRevoluteJoint.h"
#include "Physics/Dynamics/Joints/phWheelJoint.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phFixture.h"
#include "Physics/Dynamics/phWorld.h"
#include "sim/sim_memory.h"

namespace {

phBody* make_body(phWorld& world, phBodyType type, phVec2 pos, phVec2 gravity = phVec2(0.0f, 0.0f)) {
  phBodyDef bd;
  bd.type = type;
  bd.position = pos;
  bd.gravity = gravity;
  return world.CreateBody(&bd);
}

void attach(phBody* b, const phShape* shape, float32 density, float32 friction) {
  phFixtureDef fd;
  fd.shape = shape;
  fd.density = density;
  fd.friction = friction;
  b->CreateFixture(&fd);
}

std::unique_ptr<phWorld> pyramid() {
  auto world = std::make_unique<phWorld>(phVec2(0.0f, -10.0f));
  phBody* ground = make_body(*world, ph_staticBody, phVec2(0.0f, 0.0f));
  phEdgeShape edge;
  edge.Set(phVec2(-40.0f, 0.0f), phVec2(40.0f, 0.0f));
  attach(ground, &edge, 0.0f, 0.6f);

  phPolygonShape box;
  box.SetAsBox(0.5f, 0.5f);
  const int rows = 20;
  for (int row = 0; row < rows; ++row) {
    int count = rows - row;
    float32 x0 = -0.5f * float32(count - 1) * 1.05f;
    for (int k = 0; k < count; ++k) {
      phBody* b = make_body(*world, ph_dynamicBody, phVec2(x0 + 1.05f * float32(k), 0.51f + 1.02f * float32(row)));
      attach(b, &box, 1.0f, 0.6f);
    }
  }
  return world;
}

struct Vehicle {
  std::unique_ptr<phWorld> world;
  phBody* front = nullptr;
  phBody* back = nullptr;
};

Vehicle vehicle() {
  Vehicle v;
  v.world = std::make_unique<phWorld>(phVec2(0.0f, 0.0f));
  phWorld& world = *v.world;
  const phVec2 down(0.0f, -5.0f);

  // A long closed chain: rolling hills over 400 units, closed below.
  phBody* ground = make_body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  std::vector<phVec2> outline;
  for (int k = 0; k <= 400; ++k) {
    float32 x = -200.0f + float32(k);
    outline.push_back(phVec2(x, 1.5f * det_sinf(0.15f * x) + 0.5f * det_sinf(0.53f * x)));
  }
  outline.push_back(phVec2(200.0f, -20.0f));
  outline.push_back(phVec2(-200.0f, -20.0f));
  phChainShape chain;
  chain.CreateLoop(outline.data(), (int32)outline.size());
  attach(ground, &chain, 0.0f, 0.6f);

  // Frame, two wheels pinned to it, and a 2 Hz spring between the wheels.
  phBody* frame = make_body(world, ph_dynamicBody, phVec2(-190.0f, 4.0f), down);
  phPolygonShape frameShape;
  frameShape.SetAsBox(0.6f, 0.1f);
  attach(frame, &frameShape, 1.0f, 0.3f);
  v.front = make_body(world, ph_dynamicBody, phVec2(-189.5f, 3.6f), down);
  v.back = make_body(world, ph_dynamicBody, phVec2(-190.5f, 3.6f), down);
  phCircleShape wheel;
  wheel.m_radius = 0.25f;
  for (phBody* w : {v.front, v.back}) {
    attach(w, &wheel, 1.0f, 1.0f);
    phMassData md = {2.0f, phVec2(0.0f, 0.0f), 0.1f};
    w->SetMassData(&md);
    phRevoluteJointDef pin;
    pin.Initialize(frame, w, w->GetPosition());
    pin.collideConnected = true;
    world.CreateJoint(&pin);
  }
  phDistanceJointDef spring;
  spring.Initialize(v.front, v.back, v.front->GetWorldCenter(), v.back->GetWorldCenter());
  spring.frequencyHz = 2.0f;
  spring.collideConnected = true;
  world.CreateJoint(&spring);

  // Ten loose polygons along the way.
  phPolygonShape rock;
  const phVec2 corners[5] = {phVec2(-0.4f, -0.3f), phVec2(0.4f, -0.35f), phVec2(0.5f, 0.2f), phVec2(0.0f, 0.45f),
                             phVec2(-0.45f, 0.15f)};
  rock.Set(corners, 5);
  for (int k = 0; k < 10; ++k) {
    phBody* b = make_body(world, ph_dynamicBody, phVec2(-185.0f + 3.0f * float32(k), 4.0f), down);
    attach(b, &rock, 1.0f, 0.5f);
  }
  return v;
}

void BM_PyramidStep(benchmark::State& state) {
  SimAllocator memory;
  std::unique_ptr<phWorld> world = pyramid();
  int steps = 0;
  for (auto _ : state) {
    if (steps == 300) {
      state.PauseTiming();
      world.reset();
      world = pyramid();
      steps = 0;
      state.ResumeTiming();
    }
    world->Step(0.01f, 10, 10);
    ++steps;
  }
  world.reset();
  state.counters["steps_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_VehicleStep(benchmark::State& state) {
  SimAllocator memory;
  Vehicle v = vehicle();
  int steps = 0;
  for (auto _ : state) {
    if (steps == 1000) {
      state.PauseTiming();
      v = Vehicle();
      v = vehicle();
      steps = 0;
      state.ResumeTiming();
    }
    // Thrust forward and, now and then, up.
    phVec2 thrust(12.0f, (steps / 50) % 4 == 0 ? 12.0f : 0.0f);
    v.front->ApplyForce(thrust, v.front->GetWorldCenter(), true);
    v.back->ApplyForce(thrust, v.back->GetWorldCenter(), true);
    v.world->Step(0.01f, 10, 10);
    ++steps;
  }
  v.world.reset();
  state.counters["steps_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Fixed runs with sleeping off: 50 warm-up steps, then 2,000 timed steps at
// Step(0.01, 10, 10), each run on a fresh world; the median of five runs.
constexpr int WarmUpSteps = 50;
constexpr int TimedSteps = 2000;
constexpr int Runs = 5;

std::unique_ptr<phWorld> wheeled() {
  auto world = std::make_unique<phWorld>(phVec2(0.0f, -10.0f));
  world->SetAllowSleeping(false);

  // 300 edges of wavy ground.
  phBody* ground = make_body(*world, ph_staticBody, phVec2(0.0f, 0.0f));
  std::vector<phVec2> points;
  for (int k = 0; k <= 300; ++k) {
    float32 x = -30.0f + 0.5f * float32(k);
    points.push_back(phVec2(x, 0.6f * det_sinf(0.4f * x) + 0.2f * det_sinf(1.3f * x)));
  }
  phChainShape chain;
  chain.CreateChain(points.data(), (int32)points.size());
  attach(ground, &chain, 0.0f, 0.8f);

  // Frame and two wheels on sprung wheel joints, the back one driven.
  phBody* frame = make_body(*world, ph_dynamicBody, phVec2(-25.0f, 2.5f));
  phPolygonShape frameShape;
  frameShape.SetAsBox(1.2f, 0.25f);
  attach(frame, &frameShape, 1.0f, 0.3f);
  phCircleShape wheel;
  wheel.m_radius = 0.4f;
  for (float32 dx : {-0.9f, 0.9f}) {
    phBody* w = make_body(*world, ph_dynamicBody, phVec2(-25.0f + dx, 1.8f));
    attach(w, &wheel, 1.0f, 0.9f);
    phWheelJointDef jd;
    jd.Initialize(frame, w, w->GetPosition(), phVec2(0.0f, 1.0f));
    jd.frequencyHz = 4.0f;
    jd.dampingRatio = 0.7f;
    jd.enableMotor = dx < 0.0f;
    jd.motorSpeed = -10.0f;
    jd.maxMotorTorque = 20.0f;
    world->CreateJoint(&jd);
  }

  // Ten loose pentagons ahead.
  phPolygonShape pentagon;
  phVec2 corners[5];
  for (int k = 0; k < 5; ++k) {
    float32 a = 1.25663706f * float32(k);
    corners[k] = phVec2(0.3f * det_cosf(a), 0.3f * det_sinf(a));
  }
  pentagon.Set(corners, 5);
  for (int k = 0; k < 10; ++k) {
    phBody* b = make_body(*world, ph_dynamicBody, phVec2(-20.0f + 3.0f * float32(k), 2.0f));
    attach(b, &pentagon, 1.0f, 0.5f);
  }
  return world;
}

std::unique_ptr<phWorld> sleepless_pyramid() {
  std::unique_ptr<phWorld> world = pyramid();
  world->SetAllowSleeping(false);
  return world;
}

// CPU time of this thread: on a shared machine, waits for a core do not count.
double thread_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// Each benchmark iteration is five fixed runs; the time reported is their
// median (thread CPU time), and steps_per_second follows from it.
void fixed_runs(benchmark::State& state, std::unique_ptr<phWorld> (*make)()) {
  SimAllocator memory;
  double median = 0.0;
  for (auto _ : state) {
    double seconds[Runs];
    for (double& run : seconds) {
      std::unique_ptr<phWorld> world = make();
      for (int k = 0; k < WarmUpSteps; ++k) world->Step(0.01f, 10, 10);
      const double t0 = thread_seconds();
      for (int k = 0; k < TimedSteps; ++k) world->Step(0.01f, 10, 10);
      run = thread_seconds() - t0;
    }
    std::sort(seconds, seconds + Runs);
    median = seconds[Runs / 2];
    state.SetIterationTime(median);
  }
  state.counters["steps_per_second"] = double(TimedSteps) / median;
}

void BM_PyramidSleepless(benchmark::State& state) { fixed_runs(state, sleepless_pyramid); }
void BM_WheeledSleepless(benchmark::State& state) { fixed_runs(state, wheeled); }

BENCHMARK(BM_PyramidStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PyramidSleepless)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheeledSleepless)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Keeps an editor style layer's guts, computation and result in step, and holds the list of
 * main-thread hooks. update places the bodies, loads the letter, swaps guts whose class differs,
 * and launches a computation when the guts report a change. computed polls that computation and,
 * once it finishes, keeps the record and drops the stale one. The hooks sit in a mutex-guarded
 * list.
 */
#include "styles/style_layer.h"

#include <SDL.h>

#include <cmath>
#include <mutex>
#include <utility>

#include "core/assert.h"
#include "core/frame_hooks.h"
#include "core/work_queue.h"
#include "styles/style_compute.h"
#include "styles/style_guts.h"
#include "styles/style_params.h"
#include "styles/style_registry.h"

// Starts with an empty finished record, so exactly one of computation and result is set from the
// outset.
E_StyleLayer::E_StyleLayer() : guts_result(std::make_unique<StyleLayer>()) {
  ParamDefaulter defaulter;
  defaulter("type", &type, 'b', "");
}

E_StyleLayer::~E_StyleLayer() = default;

E_StyleLayer::E_StyleLayer(E_StyleLayer&& from) noexcept
    : type(from.type),
      params(std::move(from.params)),
      transforms(std::move(from.transforms)),
      too_costly(from.too_costly),
      stopped(from.stopped),
      guts(std::move(from.guts)),
      guts_compute(std::move(from.guts_compute)),
      guts_result(std::move(from.guts_result)),
      stale_result(std::move(from.stale_result)) {
  ASSERT(!from.guts);
  ASSERT(!from.guts_compute);
  ASSERT(!from.guts_result);
}

E_StyleLayer& E_StyleLayer::operator=(E_StyleLayer&& from) noexcept {
  if (this == &from) return *this;
  type = from.type;
  params = std::move(from.params);
  transforms = std::move(from.transforms);
  too_costly = from.too_costly;
  stopped = from.stopped;
  guts = std::move(from.guts);
  guts_compute = std::move(from.guts_compute);
  guts_result = std::move(from.guts_result);
  stale_result = std::move(from.stale_result);
  ASSERT(!from.guts);
  ASSERT(!from.guts_compute);
  ASSERT(!from.guts_result);
  return *this;
}

void E_StyleLayer::update(const Zone* zone) {
  ASSERT(zone);
  // Each transform turns by the body's start angle and then shifts to its start position: angle 0
  // at (3,4) gives rows (1,0,3) and (0,1,4).
  transforms.resize(zone->dynamics.size());
  for (size_t i = 0; i < zone->dynamics.size(); ++i) {
    const Vector3d& pos = zone->dynamics[i].pos;
    const float x = float(pos.c[0]);
    const float y = float(pos.c[1]);
    const float a = float(pos.c[2]);
    const float c = std::cos(a);
    const float s = std::sin(a);
    Matrix<float, 2, 3>& t = transforms[i];
    t.m[0][0] = c;
    t.m[0][1] = -s;
    t.m[0][2] = x;
    t.m[1][0] = s;
    t.m[1][1] = c;
    t.m[1][2] = y;
  }

  const char old_type = type;
  ParamLoader loader(params);
  loader("type", &type, 'b', "");
  const bool type_changed = type != old_type;

  // out starts with the type pair, so the guts' pairs follow it.
  ParamList out;
  ParamSaver saver(out);
  saver("type", &type, 'b', "");

  bool new_guts = false;
  // Null guts or guts of another letter's class are replaced; a letter naming no style yields null
  // guts, and the layer then keeps an empty record and no computation.
  if (!style_guts_match(type, guts.get())) {
    guts = make_style_guts(type);
    new_guts = true;
  }
  if (!guts) {
    guts_compute.reset();
    guts_result = std::make_unique<StyleLayer>();
    return;
  }

  const bool changed = guts->updated(zone, params, out);
  params = std::move(out);

  if (changed || new_guts || type_changed) {
    // The finished record becomes the stale one drawn meanwhile; when a computation was already
    // running, the older stale record stays and the running handle is replaced.
    if (guts_result) stale_result = std::move(guts_result);
    guts_compute = guts->launch();
    ASSERT(guts_compute);
  }
}

const StyleLayer* E_StyleLayer::computed() {
  if (guts_compute) {
    ASSERT(!guts_result);
    // poll returns null until the computation finishes; the flags are copied only then.
    std::unique_ptr<StyleLayer> done = guts_compute->poll();
    if (!done) return nullptr;
    too_costly = guts_compute->too_costly;
    stopped = guts_compute->stopped;
    guts_result = std::move(done);
    guts_compute.reset();
    stale_result.reset();
  }
  ASSERT(!guts_compute);
  if (!guts_result) {
    ASSERT(guts_compute);
    return nullptr;
  }
  return guts_result.get();
}

void E_StyleLayer::get_progress(std::string& step, float& fraction) {
  if (guts_result) {
    ASSERT(!guts_compute);
    step = "done";
    fraction = 1.0f;
    return;
  }
  ASSERT(guts_compute);
  guts_compute->get_progress(step, fraction);
}

void E_StyleLayer::wait() {
  // Hooks would not otherwise run while this holds the main thread, so it runs them between polls,
  // every 10 ms.
  const bool on_main = SDL_ThreadID() == main_thread_id;
  while (!computed()) {
    ASSERT(guts_compute);
    if (on_main) run_mainthread_hooks();
    SDL_Delay(10);
  }
}

// [SECTION] Main-thread hooks

namespace {

struct MainthreadHook {
  void (*fn)(void*);
  void* arg;
};

std::mutex hooks_mutex;
std::vector<MainthreadHook>& mainthread_hooks() {
  // Allocated once and never freed, so the list outlives static destructors.
  static auto* hooks = new std::vector<MainthreadHook>();
  return *hooks;
}

struct FrameHookChange {
  void (*fn)(void*);
  void* arg;
  bool add;
};

// The main loop's hook list is walked without a lock on the main thread, so
// registrations made elsewhere go through the main thread's queue.
void change_frame_hook(FrameHookChange change) {
  // The change is captured by value because a queued call runs later.
  auto apply = [change] {
    if (change.add) {
      add_frame_hook(change.fn, change.arg);
    } else {
      remove_frame_hook(change.fn, change.arg);
    }
  };
  if (SDL_ThreadID() == main_thread_id || !main_queue) {
    apply();
  } else {
    main_queue->add(apply);
  }
}

}  // namespace

void add_mainthread_hook(void (*fn)(void*), void* arg) {
  {
    std::lock_guard<std::mutex> lock(hooks_mutex);
    mainthread_hooks().push_back({fn, arg});
  }
  change_frame_hook({fn, arg, true});
}

void remove_mainthread_hook(void (*fn)(void*), void* arg) {
  change_frame_hook({fn, arg, false});
  std::lock_guard<std::mutex> lock(hooks_mutex);
  auto& hooks = mainthread_hooks();
  for (auto it = hooks.begin(); it != hooks.end(); ++it) {
    if (it->fn == fn && it->arg == arg) {
      // Only the first matching entry goes; a pair added twice needs two removals.
      hooks.erase(it);
      return;
    }
  }
}

void run_mainthread_hooks() {
  std::vector<MainthreadHook> hooks;
  {
    std::lock_guard<std::mutex> lock(hooks_mutex);
    // Copied under the lock and called outside it, so a hook may add or remove hooks; such changes
    // show from the next run.
    hooks = mainthread_hooks();
  }
  for (const MainthreadHook& h : hooks) h.fn(h.arg);
}

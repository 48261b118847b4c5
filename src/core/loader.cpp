#include "core/loader.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "core/assert.h"
#include "core/frame_budget.h"
#include "core/frame_hooks.h"
#include "core/log.h"
#include "core/trace.h"

namespace {

// Main-thread state, touched without a lock. Leaked on purpose: loadables
// are process-wide objects whose destructors run after main returns.
struct MainState {
  std::multimap<unsigned, Loadable*> pending;        // triggered, phase not started
  std::unordered_map<Loadable*, unsigned> inflight;  // running phase, not cleaned up
  std::deque<Loadable*> setup_queue;
  unsigned max_phase = 0;
};

// Shared with the loader thread, guarded by load_lock.
struct SharedState {
  std::deque<Loadable*> thread_queue;
  std::deque<Loadable*> cleanup_queue;
};

MainState& state() {
  static auto* s = new MainState();
  return *s;
}

SharedState& shared() {
  static auto* s = new SharedState();
  return *s;
}

SDL_mutex* load_lock = nullptr;
SDL_cond* load_cond = nullptr;
SDL_Thread* load_thread = nullptr;
// Written under load_lock; atomic so that long steps may poll it freely.
std::atomic<bool> quit_flag{false};

void lock() {
  if (load_lock) SDL_LockMutex(load_lock);
}

void unlock() {
  if (load_lock) SDL_UnlockMutex(load_lock);
}

// "<step> <object>" when tracing, else nothing.
std::string step_name(const char* step, const Loadable* object) {
  return trace::on() ? std::string(step) + " " + object->trace_name() : std::string();
}

void erase_from(std::deque<Loadable*>& queue, Loadable* object) {
  queue.erase(std::remove(queue.begin(), queue.end(), object), queue.end());
}

// Starts the lowest pending phase if it is allowed. A phase is the set of
// objects of that number pending now; later triggers of the same number wait
// for the next round.
void setup_next_phase() {
  auto& inflight = state().inflight;
  auto& pending = state().pending;
  ASSERT(inflight.empty());
  if (pending.empty()) return;
  unsigned p = pending.begin()->first;
  if (p > state().max_phase) return;
  while (!pending.empty() && pending.begin()->first == p) {
    ASSERT(!inflight.count(pending.begin()->second));
    inflight.emplace(pending.begin()->second, p);
    state().setup_queue.push_back(pending.begin()->second);
    pending.erase(pending.begin());
  }
}

// One clean-up and one set-up, repeated while steps finish and the frame's
// budget lasts. A step that asks to run again ends the frame's steps; in a
// frame that other long work has claimed, none is taken.
void load_runproc(void*) {
  if (frame_claimed()) return;
  MainState& s = state();
  SharedState& sh = shared();
  const FrameBudget budget;
  for (;;) {
    bool finished = false;
    bool again_later = false;
    Loadable* cleanup = nullptr;
    lock();
    if (!sh.cleanup_queue.empty()) {
      cleanup = sh.cleanup_queue.front();
      sh.cleanup_queue.pop_front();
    }
    unlock();
    if (cleanup) {
      bool again = false;
      {
        trace::Span span(step_name("clean-up", cleanup));
        cleanup->do_mainthread_cleanup(again);
      }
      if (again) {
        lock();
        sh.cleanup_queue.push_front(cleanup);
        unlock();
        again_later = true;
      } else {
        auto& inflight = s.inflight;
        auto f = inflight.find(cleanup);
        ASSERT(f != inflight.end());
        inflight.erase(f);
        if (inflight.empty()) setup_next_phase();
        finished = true;
      }
    }

    if (!s.setup_queue.empty()) {
      Loadable* setup = s.setup_queue.front();
      bool again = false;
      {
        trace::Span span(step_name("set-up", setup));
        setup->do_mainthread_setup(again);
      }
      if (again) return;
      s.setup_queue.pop_front();
      lock();
      sh.thread_queue.push_back(setup);
      SDL_CondBroadcast(load_cond);
      unlock();
      finished = true;
    }
    if (!finished || again_later || !budget.left()) return;
  }
}

int load_thread_proc(void*) {
  trace::name_thread("load");
  SharedState& sh = shared();
  SDL_LockMutex(load_lock);
  while (!quit_flag) {
    if (sh.thread_queue.empty()) {
      SDL_CondWait(load_cond, load_lock);
      continue;
    }
    Loadable* object = sh.thread_queue.front();
    sh.thread_queue.pop_front();
    // The lock is never held during a step.
    SDL_UnlockMutex(load_lock);
    {
      trace::Span span(step_name("load", object));
      object->do_threaded_loading();
    }
    SDL_LockMutex(load_lock);
    sh.cleanup_queue.push_back(object);
  }
  SDL_UnlockMutex(load_lock);
  return 0;
}

}  // namespace

Loadable::Loadable(unsigned phase, bool deferred) : phase(phase) {
  if (!deferred) trigger();
}

Loadable::~Loadable() {
  ASSERT(!load_thread);
  MainState& s = state();
  SharedState& sh = shared();
  s.inflight.erase(this);
  erase_from(s.setup_queue, this);
  erase_from(sh.thread_queue, this);
  erase_from(sh.cleanup_queue, this);
  for (auto it = s.pending.begin(); it != s.pending.end();) {
    it = it->second == this ? s.pending.erase(it) : std::next(it);
  }
}

void Loadable::do_mainthread_setup(bool&) {}

void Loadable::do_mainthread_cleanup(bool&) {}

std::string Loadable::trace_name() const { return trace::type_name(typeid(*this).name()); }

void Loadable::trigger() {
  if (triggered) {
    log_warning() << "Loadable being double-triggered" << std::endl;
    return;
  }
  triggered = true;
  state().pending.emplace(phase, this);
  if (state().inflight.empty()) setup_next_phase();
}

void Loadable::allow_phase(unsigned n) {
  MainState& s = state();
  if (n <= s.max_phase) return;
  s.max_phase = n;
  if (s.inflight.empty()) setup_next_phase();
}

bool Loadable::phase_done(unsigned n) {
  const MainState& s = state();
  if (!s.pending.empty() && s.pending.begin()->first <= n) return false;
  for (const auto& [object, p] : s.inflight) {
    if (p <= n) return false;
  }
  return true;
}

bool Loadable::quitting() { return quit_flag; }

void Loadable::request_quit() { quit_flag = true; }

void Loadable::init() {
  ASSERT(!load_thread);
  load_lock = SDL_CreateMutex();
  ASSERT(load_lock);
  load_cond = SDL_CreateCond();
  ASSERT(load_cond);
  quit_flag = false;
  load_thread = SDL_CreateThread(load_thread_proc, "load", nullptr);
  ASSERT(load_thread);
  add_frame_hook(load_runproc, nullptr);
}

void Loadable::deinit() {
  ASSERT(load_thread);
  SDL_LockMutex(load_lock);
  quit_flag = true;
  SDL_CondBroadcast(load_cond);
  SDL_UnlockMutex(load_lock);
  SDL_WaitThread(load_thread, nullptr);
  load_thread = nullptr;
  SDL_DestroyCond(load_cond);
  load_cond = nullptr;
  SDL_DestroyMutex(load_lock);
  load_lock = nullptr;
  remove_frame_hook(load_runproc, nullptr);
}

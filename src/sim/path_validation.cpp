// Validation: re-simulating a path from scratch and comparing the outcome
// with what the path says, on the caller's thread or on the background
// thread "path" (most recently polled path first, progress published as it
// goes).
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/log.h"
#include "sim/path.h"
#include "sim/sim.h"
#include "world/zone.h"

namespace {

// [SECTION] The re-simulation

struct Resimulation {
  const Path& path;
  const bool background;
  // The path is held by reference, so it must outlive the Resimulation. When `background` is true,
  // every tick's pose goes into the trail and gold mismatches get a prefix. Otherwise a draw state
  // is only taken on gold ticks.
  std::vector<uint32_t> gold_ticks;
  size_t next_gold = 0;
  std::vector<DrawState> captured;
  std::vector<ApproxFrame> trail;
  // The builder is given trail, which is declared before it and so is constructed first.
  ApproxBuilder<ApproxFrame> builder{trail, 0.025};
  std::string message;
  // Set only when the outcome matched but the gold states did not, so callers can tell that case
  // apart from a wrong result.
  bool gold_failed = false;
  // Called after every simulated tick (background: publishes progress).
  std::function<void(const Resimulation&, uint32_t tick)> progress;

  Resimulation(const Path& path, bool background) : path(path), background(background) {}

  // The state of the tick just simulated, taken only where it is used:
  // the trail (background) and the gold ticks.
  void take(const Sim& sim, DrawState& ds) {
    // In the foreground this skips get_draw_state on every tick that is not a gold tick. With gold
    // ticks {0, 120}, only ticks 0 and 120 produce a draw state.
    const bool gold = next_gold < gold_ticks.size() && sim.state.current_tick == gold_ticks[next_gold];
    if (!background && !gold) return;
    sim.get_draw_state(ds);
    capture(ds);
  }

  void capture(const DrawState& s) {
    // The gold check is repeated here rather than passed in, so capture works on any draw state
    // handed to it.
    if (background) builder.add_pose(s.current_tick, s);
    if (next_gold < gold_ticks.size() && s.current_tick == gold_ticks[next_gold]) {
      captured.push_back(s);
      ++next_gold;
    }
  }

  // run() asks this only before a segment or before a segment's last tick, so a win seen here is a
  // win before the path's end.
  bool status_ends(const Sim& sim) {
    if (sim.state.status == STATUS_WON) {
      message = "Won early.";
      return true;
    }
    if (sim.state.status == STATUS_LOST) {
      message = "Lost.";
      return true;
    }
    return false;
  }

  // The first difference of `state` from the bytes of `against`, or "".
  static std::string difference(const DrawState& against, const DrawState& state,
                                const std::string& name) {
    // Writes `against` out with WriteData, then reads those bytes back through CompareData against
    // `state`. c.error names the first field that differs, under `name`.
    std::ostringstream out;
    WriteData w(out);
    w(name, &against);
    std::istringstream in(out.str());
    CompareData c(in);
    c(name, &state);
    return c.error;
  }

  void run() {
    // The path's start is rebuilt from its zone, start portal and world state. The portal index is
    // from_portal's offset in zone->portals, so from_portal must point into that array.
    for (const DrawState& g : path.gold_states) gold_ticks.push_back(g.current_tick);
    const Zone* zone = path.zone;
    ASSERT(zone);
    Start start;
    start.zone = zone;
    start.portal = uint32_t(path.from_portal - zone->portals.data());
    ASSERT(start.portal < zone->portals.size());
    start.world_state = path.world_state;

    Sim sim(start);
    DrawState ds;
    // The start state itself counts as tick 0, so a gold state recorded at tick 0 is captured
    // here.
    take(sim, ds);

    for (const DeadPathSeg& seg : path.segs) {
      // Empty segments are skipped before the status check, so they can never end the run.
      if (seg.ticks == 0) continue;
      if (status_ends(sim)) break;
      bool ended = false;
      for (uint32_t i = 0; i < seg.ticks; ++i) {
        sim.tick(seg.control);
        take(sim, ds);
        if (progress) progress(*this, sim.state.current_tick);
        // A segment's last tick is not checked here. The next segment's opening check catches it
        // instead. With segments of 5 and 3 ticks, a win at tick 5 gives "Won early.", while a win
        // at tick 8 leaves the message empty for the checks below.
        if (i + 1 < seg.ticks && status_ends(sim)) {
          ended = true;
          break;
        }
      }
      if (ended) break;
    }

    // The first failing check sets the message: tick count, then the win, then the exit portal.
    if (message.empty()) {
      if (path.ticks != sim.state.current_tick)
        message = "Incorrect number of ticks.";
      else if (sim.state.status != STATUS_WON)
        message = "Didn't win.";
      else if (sim.state.exit_portal != path.to_portal_idx())
        message = "Exited via a different portal.";
    }
    if (message.empty()) {
      // Every collectable gem the simulation activated must be listed in the path. Each match
      // removes one entry, so a gem listed twice but got once leaves one entry behind and gives
      // "Missed gem.".
      std::vector<const Gem*> listed = path.gems;
      for (const GemInfo& g : sim.state.gems) {
        ASSERT(g.src);
        if (!g.src->collectable() || g.activated_tick == 0xFFFFFFFF) continue;
        auto f = std::find(listed.begin(), listed.end(), g.src);
        if (f == listed.end()) {
          message = "Got extra gem.";
          break;
        }
        listed.erase(f);
      }
      if (message.empty() && !listed.empty()) message = "Missed gem.";
    }
    if (message.empty()) {
      const char* prefix = background ? "different gold state: " : "";
      // A count mismatch sets the message, so the loop below does not run at all.
      if (captured.size() != path.gold_states.size()) {
        message = "Different number of gold states.";
        gold_failed = true;
      }
      for (size_t i = 0; message.empty() && i < captured.size(); ++i) {
        // The comparison runs in both directions. If both report a difference, the two texts are
        // joined with " [also] ".
        const std::string one = difference(path.gold_states[i], captured[i], element_name("valid_state", i));
        const std::string two = difference(captured[i], path.gold_states[i], element_name("path_state", i));
        if (!one.empty()) message = prefix + one;
        if (!two.empty()) {
          if (!message.empty()) message += " [also] ";
          message += prefix + two;
        }
        if (!message.empty()) gold_failed = true;
      }
    }
  }
};

// [SECTION] The background thread

struct ValidationThread {
  // Lock order is queue_mutex before info_mutex, both here and in Path::poll_validation.
  bool quit = false;  // under queue_mutex
  std::thread thread;
  std::mutex info_mutex;   // every path's ValidationInfo
  std::mutex queue_mutex;  // queue and quit; taken before info_mutex
  std::condition_variable cond;
  std::vector<PathPtr> queue;  // the back is validated next
};

// context_mutex guards the context() pointer. Both are function-local statics, created on first
// call.
std::mutex& context_mutex() {
  static std::mutex m;
  return m;
}
ValidationThread*& context() {
  static ValidationThread* c = nullptr;
  return c;
}

// The worker holds queue_lock except while it simulates. On an empty queue it waits on cond, and
// any wake-up just loops back to the quit and queue checks.
int valid_thread_func(void* data) {
  ValidationThread* val = static_cast<ValidationThread*>(data);
  ASSERT(val);
  std::unique_lock<std::mutex> queue_lock(val->queue_mutex);
  while (!val->quit) {
    if (val->queue.empty()) {
      val->cond.wait(queue_lock);
      continue;
    }
    PathPtr path = val->queue.back();
    val->queue.pop_back();
    // A use count of 1 means only this worker still holds the path. It is dropped without
    // validation and its info stays PENDING.
    if (path.use_count() == 1) {
      log_info() << "Discarding a path." << std::endl;
      path.reset();
      continue;
    }
    // The reference stays valid while `path` is held, which lasts until the reset below.
    ValidationInfo& info = *path->validation_info;
    {
      std::lock_guard<std::mutex> lock(val->info_mutex);
      ASSERT(path->validation_info);
      ASSERT(path->validation_info->state == ValidationInfo::PENDING);
      info.state = ValidationInfo::RUNNING;
    }
    // Unlocked during the run, so Path::poll_validation can queue paths and read progress
    // meanwhile.
    queue_lock.unlock();

    Resimulation r(*path, true);
    // On each tick, the whole trail and all captured states are copied under info_mutex, so a
    // reader never sees a half-updated ValidationInfo.
    r.progress = [val, &info](const Resimulation& r, uint32_t tick) {
      std::lock_guard<std::mutex> lock(val->info_mutex);
      info.tick = tick;
      info.approx_frames = r.trail;
      info.gold_states = r.captured;
    };
    r.run();
    {
      std::lock_guard<std::mutex> lock(val->info_mutex);
      info.state = ValidationInfo::DONE;
      info.valid = r.message.empty();
      info.message = r.message;
      info.approx_frames = r.trail;
    }
    if (!r.message.empty())
      log_info() << "Path " << path->key() << " is invalid: " << r.message << std::endl;

    // quit and the queue are read under queue_mutex, so the lock is retaken before the next round.
    queue_lock.lock();
    path.reset();
  }
  queue_lock.unlock();
  log_info() << "Validation thread quitting." << std::endl;
  return 0;
}

// Registered with atexit the first time the thread is started.
void stop_at_exit() { Path::stop_validation(); }

}  // namespace

// A synchronous foreground run. No trail is built. The result is true when no message was set.
bool Path::validate(std::string* message, bool* gold_failed) const {
  if (message) message->clear();
  if (gold_failed) *gold_failed = false;
  Resimulation r(*this, false);
  r.run();
  if (gold_failed) *gold_failed = r.gold_failed;
  if (message) *message = r.message;
  return r.message.empty();
}

// Starts the worker on first use. It copies the shared info into the caller's `info` under
// info_mutex, and requeues a still-pending path at the back so it is validated next. Any earlier
// queue entry is removed first, so a path is queued at most once.
void Path::poll_validation(const PathPtr& path, ValidationInfo& info) {
  ASSERT(path->validation_info);
  ValidationThread* val = nullptr;
  {
    std::lock_guard<std::mutex> lock(context_mutex());
    if (!context()) {
      static bool registered = false;
      if (!registered) {
        registered = true;
        // The static flag keeps atexit to a single registration even when the thread is stopped
        // and started again.
        std::atexit(stop_at_exit);
      }
      context() = new ValidationThread();
      ValidationThread* v = context();
      v->thread = std::thread([v] {
        pthread_setname_np(pthread_self(), "path");
        valid_thread_func(v);
      });
    }
    val = context();
  }
  std::lock_guard<std::mutex> queue_lock(val->queue_mutex);
  {
    std::lock_guard<std::mutex> info_lock(val->info_mutex);
    info = *path->validation_info;
  }
  if (info.state == ValidationInfo::PENDING) {
    bool found = false;
    for (auto i = val->queue.begin(); i != val->queue.end();) {
      if (*i == path) {
        ASSERT(!found);
        found = true;
        i = val->queue.erase(i);
      } else {
        ++i;
      }
    }
    val->queue.push_back(path);
    val->cond.notify_all();
  }
}

// context() is cleared first, so a later poll starts a fresh thread. quit is set under queue_mutex
// so a waiting worker sees it. The worker checks quit only between paths, so join waits for the
// path in progress to finish.
void Path::stop_validation() {
  ValidationThread* val = nullptr;
  {
    std::lock_guard<std::mutex> lock(context_mutex());
    val = context();
    context() = nullptr;
  }
  if (!val) return;
  log_info() << "Waiting for validation thread to quit." << std::endl;
  {
    std::lock_guard<std::mutex> lock(val->queue_mutex);
    val->quit = true;
    val->cond.notify_all();
  }
  val->thread.join();
  // Paths still queued stay PENDING.
  delete val;
}

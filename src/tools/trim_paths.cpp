#include "tools/trim_paths.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "core/assert.h"
#include "core/log.h"
#include "sim/path_store.h"
#include "sim/sim_thread.h"
#include "sim/start.h"
#include "world/zone.h"

namespace {

// Paths that loaded cleanly, over the whole process: it paces the dots.
std::atomic<uint32_t> progress{0};

constexpr uint32_t kExtraTicks = 6000;
// An hour of play. A path file that asks for more controls than this is
// not re-run: the simulation thread keeps every state it computes.
constexpr uint64_t kMaxRerunTicks = 360000;

uint64_t control_ticks(const Path& p) {
  uint64_t n = 0;
  for (const DeadPathSeg& s : p.segs) n += s.ticks;
  return n;
}

struct Counters {
  uint32_t deleted = 0;
  uint32_t same = 0;
  uint32_t diff = 0;
  uint32_t copy = 0;
  ToolFailures failed;
};

bool makes_redundant(const PathInfo& r, const PathInfo& q, const Path& q_as) {
  if (&r == &q || !r.valid || r.redundant || !r.in_game_dir()) return false;
  return r.path->dominates(q_as, !q.valid);
}

bool found_redundant(const std::vector<PathInfo>& list, const PathInfo& q, const Path& q_as) {
  for (const PathInfo& r : list)
    if (makes_redundant(r, q, q_as)) return true;
  return false;
}

void report(const char* title, const std::vector<PathInfo>& list, bool game_only) {
  uint32_t valid = 0, rewrite = 0, redundant = 0, invalid = 0;
  for (const PathInfo& p : list) {
    if (game_only && !p.in_game_dir()) continue;
    if (p.redundant) {
      ++redundant;
    } else if (p.valid && p.rewrite) {
      ++rewrite;
    } else if (p.valid) {
      ++valid;
    } else {
      ++invalid;
    }
  }
  log_info() << title << "\tValid: " << valid << "\n\tNeed rewrite: " << rewrite
             << "\n\tRedundant: " << redundant << "\n\tInvalid: " << invalid << std::endl;
}

// The run of the path's controls (then, when it still plays, 6000 ticks
// without thrust) as a new path; null when the controls are too long to run.
std::shared_ptr<Path> resimulate(const Path& old) {
  const uint64_t ticks = control_ticks(old);
  if (ticks > kMaxRerunTicks) {
    log_info() << "  (not re-simulating -- " << ticks << " ticks of controls)" << std::endl;
    return nullptr;
  }
  Start start;
  start.zone = old.zone;
  start.portal = old.from_portal_idx();
  start.world_state = old.world_state;
  ASSERT(start.portal < old.zone->portals.size());

  SimThread thread(start);
  std::shared_ptr<Path> made;
  {
    TreePtRef ref(&thread);
    std::vector<ControlRun> controls;
    for (const DeadPathSeg& s : old.segs)
      if (s.ticks != 0) controls.emplace_back(s.control, s.ticks);  // the thread takes no empty runs
    if (!controls.empty()) {
      ref.apply_control(controls, 1);
      ref.wait();
    }
    if (ref.get_status() == 0) {
      log_info() << " [sim-ing extra -- still playing]" << std::endl;
      ref.apply_control({{Control::from_packed(4), kExtraTicks}}, 1);
      ref.wait();
    }
    std::lock_guard<std::recursive_mutex> lock(thread.tree_mutex);
    std::vector<StateTreePt*> pts;
    for (StateTreePt* p = ref.pt; p; p = p->prev) pts.push_back(p);
    std::reverse(pts.begin(), pts.end());
    made = std::make_shared<Path>(start, pts);
  }  // the handle goes before its thread
  return made;
}

// Same outcome: gems compared as sets, the order they were taken in aside.
bool same_outcome(const Path& a, const Path& b) {
  return a.zone == b.zone && a.from_portal == b.from_portal && a.world_state == b.world_state &&
         a.to_portal == b.to_portal && a.ticks == b.ticks &&
         std::set<const Gem*>(a.gems.begin(), a.gems.end()) ==
             std::set<const Gem*>(b.gems.begin(), b.gems.end());
}

bool save_path(const GamePath& where, const Path& path) {
  GameData::SaveFile out(where);
  if (!out.is_open()) return false;
  path.save(out.stream());
  return out.commit();
}

void remove_file(const GamePath& where, Counters& n) {
  log_info() << "Deleting " << where.to_string() << "." << std::endl;
  if (GameData::remove(where)) {
    ++n.deleted;
  } else {
    ++n.failed.unremoved;
  }
}

// Re-simulates one entry, writes the result, and only then lets go of the
// file it came from. A valid player path that nothing makes redundant is not
// written again beside itself (write_back false): it is only copied to the
// game's paths.
void rewrite_entry(PathInfo& s, bool delete_old, bool write_back, Counters& n) {
  std::shared_ptr<Path> made = resimulate(*s.path);
  const bool same = made && same_outcome(*s.path, *made);
  if (made && !same) {
    log_info() << "  New path isn't the same!" << std::endl;
    log_info() << "   Was " << s.path->key() << std::endl;
    log_info() << "   Is  " << made->key() << std::endl;
  }
  if (!made || !made->to_portal) {
    if (made) log_info() << "  (ignoring -- DNF)" << std::endl;
    // A game path that cannot be mended goes; a player's run is never lost.
    if (delete_old) {
      if (s.in_game_dir()) {
        remove_file(s.game_path, n);
      } else {
        log_info() << "  (keeping " << s.game_path.to_string() << ")" << std::endl;
      }
    }
    return;
  }

  // Named by its key, shortened as the path store does when too long for a
  // file name.
  const std::string file_name = PathStore::file_name_for(made->key());
  if (write_back) {
    const GamePath old_place = s.game_path;
    GamePath place = old_place;
    place.path.back() = file_name;
    // Under its own name the file is replaced whole; elsewhere the new file
    // never overwrites one that exists.
    const bool in_place = delete_old && place.path == old_place.path;
    if (!in_place) place = place.fresh();
    if (!save_path(place, *made)) {
      log_info() << "  (could not write " << place.to_string() << "; "
                 << old_place.to_string() << " kept)" << std::endl;
      ++n.failed.unwritten;
      return;
    }
    s.game_path = place;
    ++(same ? n.same : n.diff);
    if (delete_old) {
      if (in_place) {
        log_info() << "Replaced " << old_place.to_string() << "." << std::endl;
        ++n.deleted;
      } else {
        remove_file(old_place, n);
      }
    }
  }
  // A player's run, as re-simulated, goes into the game's paths unless a
  // game path already does as well.
  if (!s.in_game_dir() && !s.redundant) {
    const GamePath copy = GamePath(P_GAME, "paths", file_name).fresh();
    if (save_path(copy, *made)) {
      ++n.copy;
    } else {
      log_info() << "  (could not copy to " << copy.to_string() << ")" << std::endl;
      ++n.failed.unwritten;
    }
  }
  log_info() << "  done." << std::endl;
}

}  // namespace

PathInfo::PathInfo(const GamePath& where, std::shared_ptr<Path> p)
    : game_path(where), path(std::move(p)) {
  ASSERT(path);
  // Only a run that leaves the zone exactly when its controls run out can
  // validate; anything else fails without being run, so a file that asks
  // for billions of ticks cannot stall the tool.
  if (!path->to_portal || control_ticks(*path) != path->ticks) return;
  std::string message;
  valid = path->validate(&message, &rewrite);
  if (rewrite) valid = true;
}

unsigned load_paths(std::vector<PathInfo>& list, const GamePath& dir, bool* listed) {
  unsigned unread = 0;
  for (const std::string& name : tool_list(dir, unread, listed)) {
    GamePath file = dir;
    file.path.push_back(name);
    std::string error, notes;
    std::shared_ptr<Path> path;
    if (std::unique_ptr<std::istream> in = GameData::read(file)) {
      path = Path::load(*in, &error, &notes);
    } else if (could_not_be_read(file)) {
      error = "Could not open the file.";
      ++unread;
    } else {
      continue;  // gone since the listing, or a folder
    }
    if (!path) {
      log_info() << file.to_string() << ":\n\tSkipping path due to read error(s):\n\t" << error
                 << std::endl;
      continue;
    }
    list.emplace_back(file, path);
    PathInfo& info = list.back();
    if (info.rewrite) {
      log_info() << file.to_string() << " -- Rewrite!" << std::endl;
    } else if (info.valid && !notes.empty()) {
      info.valid = false;
      log_info() << file.to_string() << " -- Invalid due to forgiveness!" << std::endl;
    } else if (info.valid) {
      const uint32_t n = ++progress;
      log_info() << "." << (n % 50 == 0 ? "\n" : n % 10 == 0 ? " " : "") << std::flush;
    } else {
      log_info() << file.to_string() << " -- Invalid!" << std::endl;
    }
  }
  return unread;
}

void mark_redundant(std::vector<PathInfo>& list) {
  for (PathInfo& q : list) {
    if (found_redundant(list, q, *q.path)) {
      q.redundant = true;
      continue;
    }
    if (!q.path->zone->mirror_agnostic()) continue;
    Path flipped;
    flipped.zone = q.path->zone;
    flipped.from_portal = q.path->from_portal;
    flipped.to_portal = q.path->to_portal;
    flipped.ticks = q.path->ticks;
    flipped.gems = q.path->gems;
    flipped.world_state = WorldState(q.path->world_state.gravity_dir(), !q.path->world_state.mirrored());
    if (found_redundant(list, q, flipped)) q.redundant = true;
  }
}

ToolFailures trim_paths() {
  std::vector<PathInfo> list;
  Counters n;
  bool game_listed = true;
  n.failed.unread += load_paths(list, GamePath(P_GAME, "paths"), &game_listed);
  n.failed.unread += load_paths(list, GamePath(P_USER, "paths"));
  for (const std::string& team : tool_list(GamePath(P_USER, "teams"), n.failed.unread))
    n.failed.unread += load_paths(list, GamePath(P_USER, "teams", team, "paths"));

  mark_redundant(list);

  report("In game paths:\n", list, true);
  report("In other paths:\n", list, false);

  // What is removed, rewritten or copied is judged against the game's paths:
  // without them nothing is. What goes without a replacement goes first; a
  // file that is re-simulated is removed only once its replacement is written.
  if (!game_listed) list.clear();
  for (PathInfo& p : list) {
    const bool resim = !p.valid || p.rewrite || (!p.in_game_dir() && !p.redundant);
    if (!resim && p.redundant && p.in_game_dir()) remove_file(p.game_path, n);
  }
  for (PathInfo& p : list) {
    const bool delete_old = (p.redundant && p.in_game_dir()) || !p.valid || p.rewrite;
    const bool mend = !p.valid || p.rewrite;
    const bool resim = mend || (!p.in_game_dir() && !p.redundant);
    if (resim) rewrite_entry(p, delete_old, mend, n);
  }

  log_info() << "Deleted: " << n.deleted << "\n"
             << "Wrote:\n"
             << "\tSame: " << n.same << "\n"
             << "\tDiff: " << n.diff << "\n"
             << "\tCopy: " << n.copy << std::endl;
  n.failed.some_done = n.deleted + n.same + n.diff + n.copy > 0;
  return n.failed;
}

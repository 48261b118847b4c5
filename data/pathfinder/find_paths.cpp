// find_paths DATA [LEVEL...]: finds, on the real simulation, a run for every
// route the shipped levels need and saves each as a game path in DATA/paths.
//
// World zones: from every portal to every portal taking the zone's gems, with
// gravity down, and the fall straight back out of each portal with gravity
// across or against its floor. Challenge levels: from the start portal until
// every gem is taken. The search keeps a few snapshots per cell of (vehicle
// position, tilt, motion, gems taken) and grows them, ticks taken plus a
// weighted guess of the ticks to go first, by holding each control for a
// quarter of a second, as a person at the keys could (the last one only
// until the run ends); a route is the first run that ends the way it should.
// Every found run is then played again through the game's own simulation
// thread, validated, and written (also in the mirrored world when the zone
// does not care about mirror). ROUTE=FROM:TO looks again for one route of a
// world zone.
//
// Afterwards `ormik update-claims` rewrites the level claims from the paths.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/log.h"
#include "editor/edit.h"
#include "sim/path_store.h"
#include "sim/paths_fixture.h"
#include "Physics/Dynamics/phBody.h"
#include "sim/sim.h"
#include "world/zone.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t Hold = 25;               // ticks a control is held: a quarter of a second
constexpr size_t MaxCells = 60000;          // cells grown per search
constexpr double CellSize = 0.5;            // world units
constexpr uint32_t MaxStay = 6;             // growths in a row within one cell
constexpr uint32_t PerCell = 3;             // states kept per cell
constexpr double SecondsPerSearch = 240.0;  // a search gives up after this

// A search result: the controls of the run and where it ended.
struct Found {
  std::vector<ControlRun> controls;
  uint32_t ticks = 0;
};

struct Cell {
  std::shared_ptr<SimMem> snapshot;
  std::shared_ptr<const Cell> parent;
  Control control;  // held for `held` ticks from the parent
  uint32_t held = 0;
  uint32_t tick = 0;
  std::tuple<int, int, int, int, int, uint8_t> key;
  uint32_t stay = 0;  // growths in a row that stayed in the parent's cell
};
using CellPtr = std::shared_ptr<const Cell>;

std::vector<ControlRun> controls_of(const CellPtr& end, const Control& last, uint32_t last_ticks) {
  std::vector<ControlRun> out;
  if (last_ticks) out.emplace_back(last, last_ticks);
  for (const Cell* c = end.get(); c && c->held; c = c->parent.get()) out.emplace_back(c->control, c->held);
  std::reverse(out.begin(), out.end());
  std::vector<ControlRun> merged;
  for (const ControlRun& r : out) {
    if (!merged.empty() && merged.back().first == r.first)
      merged.back().second += r.second;
    else
      merged.push_back(r);
  }
  return merged;
}

uint8_t gem_bits(const Sim& sim) {
  uint8_t bits = 0, bit = 1;
  for (const GemInfo& g : sim.state.gems) {
    if (!g.src->collectable()) continue;
    if (g.activated_tick != 0xFFFFFFFF) bits |= bit;
    bit = uint8_t(bit << 1);
  }
  return bits;
}

int bucket(double v, double step) { return int(std::floor(v / step)); }

// The cell of a running vehicle.
std::tuple<int, int, int, int, int, uint8_t> cell_key(const Sim& sim) {
  const phVec2 f = sim.front_wheel->GetPosition();
  const phVec2 b = sim.back_wheel->GetPosition();
  const double cx = 0.5 * (double(f.x) + double(b.x)), cy = 0.5 * (double(f.y) + double(b.y));
  const double tilt = std::atan2(double(f.y) - double(b.y), double(f.x) - double(b.x));
  const phVec2 v = sim.front_wheel->GetLinearVelocity();
  return {bucket(cx, CellSize), bucket(cy, CellSize), bucket(tilt + 3.2, 0.3), bucket(double(v.x), 1.0),
          bucket(double(v.y), 1.0), gem_bits(sim)};
}

// What a search heads for: every gem of `gems` (any order), then the exit
// area of portal `exit` (or, for a challenge, nothing after the gems).
struct Goal {
  uint8_t gems = 0;
  uint32_t exit = 0xFFFFFFFF;
};

Vector2d centre(const Sim& sim) {
  const phVec2 f = sim.front_wheel->GetPosition();
  const phVec2 b = sim.back_wheel->GetPosition();
  return Vector2d(0.5 * (double(f.x) + double(b.x)), 0.5 * (double(f.y) + double(b.y)));
}

double dist(const Vector2d& a, const Vector2d& b) { return std::sqrt(dot(a - b, a - b)); }

// The centre of a portal's exit area.
Vector2d exit_point(const PortalSide& p) {
  const Vector2d u = DirectionVectors[p.up_dir % Directions];
  return p.pos + Vector2d(-u.y, u.x) * (0.25 * PortalSize.x);
}

// A guess of the ticks still to go: the shortest tour through the missing
// gems (tried in every order) to the exit, at a brisk speed.
double remaining(const Sim& sim, const Goal& goal) {
  std::vector<Vector2d> gems;
  uint8_t bit = 1;
  const uint8_t have = gem_bits(sim);
  for (const GemInfo& g : sim.state.gems) {
    if (!g.src->collectable()) continue;
    if ((goal.gems & bit) && !(have & bit)) gems.emplace_back(g.src->pos.x, g.src->pos.y);
    bit = uint8_t(bit << 1);
  }
  const Vector2d at = centre(sim);
  std::vector<size_t> order(gems.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  double best = 1e30;
  do {
    double d = 0;
    Vector2d p = at;
    for (size_t i : order) {
      d += dist(p, gems[i]);
      p = gems[i];
    }
    if (goal.exit < sim.zone->portals.size()) d += dist(p, exit_point(sim.zone->portals[goal.exit]));
    best = std::min(best, d);
  } while (std::next_permutation(order.begin(), order.end()));
  return best / 0.07;
}

// A run from the start that reaches the goal, grown cell by cell in the
// order of ticks taken plus `weight` times the guess of ticks to go.
bool search(const Start& start, const Goal& goal, double weight, size_t max_cells, Found& found) {
  std::vector<Control> controls;
  for (uint8_t p = 0; p < ControlCount; ++p) controls.push_back(Control::from_packed(p));

  Sim sim(start);
  std::map<std::tuple<int, int, int, int, int, uint8_t>, uint32_t> seen;  // states kept per cell
  using Entry = std::pair<double, uint64_t>;  // priority, order: first in, first out
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  std::vector<CellPtr> cells;

  auto root = std::make_shared<Cell>();
  root->snapshot = std::make_shared<SimMem>();
  sim.save(*root->snapshot, nullptr);
  root->key = cell_key(sim);
  seen[root->key] = 1;
  cells.push_back(root);
  open.emplace(0.0, 0);
  const auto began = std::chrono::steady_clock::now();
  double closest = 1e30;
  Vector2d closest_at;
  uint8_t closest_gems = 0;

  while (!open.empty() && cells.size() < max_cells) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() > SecondsPerSearch) break;
    const CellPtr from = cells[open.top().second];
    open.pop();
    for (const Control& c : controls) {
      sim.load(*from->snapshot);
      uint32_t i = 0;
      while (i < Hold && sim.state.status == STATUS_PLAYING) {
        sim.tick(c);
        ++i;
      }
      if (sim.state.status == STATUS_WON) {
        const bool exit_ok = goal.exit == 0xFFFFFFFF || sim.state.exit_portal == goal.exit;
        if (exit_ok && gem_bits(sim) == goal.gems) {
          found = Found{controls_of(from, c, i), sim.state.current_tick};
          std::printf("    %zu cells, %u ticks\n", cells.size(), found.ticks);
          return true;
        }
        continue;
      }
      if (sim.state.status != STATUS_PLAYING) continue;
      // Only the goal's gems may be taken.
      if (gem_bits(sim) & ~goal.gems) continue;
      auto key = cell_key(sim);
      // A slow start stays in its cell for a while: it may go on a few
      // times before its cell counts as reached.
      const bool stays = key == from->key && from->stay < MaxStay;
      if (!stays && ++seen[key] > PerCell) continue;
      auto cell = std::make_shared<Cell>();
      cell->snapshot = std::make_shared<SimMem>();
      sim.save(*cell->snapshot, nullptr);
      cell->parent = from;
      cell->control = c;
      cell->held = i;
      cell->tick = sim.state.current_tick;
      cell->key = key;
      cell->stay = stays ? from->stay + 1 : 0;
      const double r = remaining(sim, goal);
      if (r < closest) {
        closest = r;
        closest_at = centre(sim);
        closest_gems = gem_bits(sim);
      }
      open.emplace(double(cell->tick) + weight * r, cells.size());
      cells.push_back(cell);
    }
  }
  std::printf("    %zu cells, not found; closest %.0f ticks away at (%.2f, %.2f) with gems %d\n", cells.size(),
              closest, closest_at.x, closest_at.y, closest_gems);
  return false;
}

int saved = 0;

// Plays the controls through the game's simulation thread and writes the
// path when it ends the way the search saw it and validates.
bool record(const fs::path& dir, const Start& start, const std::vector<ControlRun>& controls,
            uint32_t want_exit, uint8_t want_gems) {
  std::shared_ptr<Path> path = record_run(start, controls);
  if (!path->to_portal || path->to_portal_idx() != want_exit) return false;
  uint8_t bits = 0;
  uint8_t bit = 1;
  for (const Gem& g : start.zone->gems) {
    if (!g.collectable()) continue;
    if (std::find(path->gems.begin(), path->gems.end(), &g) != path->gems.end()) bits |= bit;
    bit = uint8_t(bit << 1);
  }
  if (bits != want_gems) return false;
  std::string message;
  if (!path->validate(&message, nullptr)) {
    std::printf("    %s does not validate: %s\n", path->key().c_str(), message.c_str());
    return false;
  }
  const fs::path file = dir / PathStore::file_name_for(path->key());
  std::ofstream out(file, std::ios::binary);
  path->save(out);
  out.close();
  if (!out) {
    std::printf("    cannot write %s\n", file.c_str());
    return false;
  }
  ++saved;
  std::printf("    %s\n", path->key().c_str());
  return true;
}

uint8_t all_gems(const Zone& z) {
  uint8_t bits = 0, bit = 1;
  for (const Gem& g : z.gems) {
    if (!g.collectable()) continue;
    bits |= bit;
    bit = uint8_t(bit << 1);
  }
  return bits;
}

// The route out of one start to one exit with the given gems, recorded in
// both mirror states when the zone does not care.
void world_route(const fs::path& dir, const Zone& z, uint32_t from, WorldState state, uint32_t exit, uint8_t gems) {
  std::printf("  %s gravity %u: %s -> %s, gems %d\n", z.name.c_str(), state.gravity_dir(), z.portals[from].name.c_str(),
              z.portals[exit].name.c_str(), gems);
  const Start start{&z, from, state};
  Found f;
  bool ok = false;
  // A quick fall back out is found at once or not at all.
  const bool fall = !gems && exit == from;
  const size_t cells = fall ? MaxCells / 6 : MaxCells;
  for (double weight : {4.0, 8.0})
    if ((ok = search(start, Goal{gems, exit}, weight, cells, f)) || fall) break;
  // A hard one gets a longer look, nearer to the shortest.
  if (!ok && !fall) ok = search(start, Goal{gems, exit}, 8.0, MaxCells * 4, f);
  if (!ok && !fall) ok = search(start, Goal{gems, exit}, 2.0, MaxCells * 4, f);
  if (!ok) {
    std::printf("    MISSING\n");
    return;
  }
  for (bool mirrored : {false, true}) {
    if (mirrored && !z.mirror_agnostic()) continue;
    Start s = start;
    s.world_state = WorldState(state.gravity_dir(), mirrored);
    if (!record(dir, s, f.controls, exit, gems)) std::printf("    (mirrored %d: the replay ended otherwise)\n", mirrored);
  }
}

void challenge_route(const fs::path& dir, const Zone& z) {
  std::printf("  %s\n", z.name.c_str());
  const Start start{&z, 0, WorldState()};
  const uint8_t every = all_gems(z);
  Found f;
  bool ok = false;
  for (double weight : {4.0, 8.0})
    if ((ok = search(start, Goal{every, 0xFFFFFFFF}, weight, MaxCells, f))) break;
  if (!ok || !record(dir, start, f.controls, 0, every)) {
    std::printf("    MISSING: %s start to exit\n", z.name.c_str());
    return;
  }
  // The claims tools give a level that does not care about mirror the same
  // claims mirrored.
  if (z.mirror_agnostic() && !record(dir, Start{&z, 0, WorldState(0, true)}, f.controls, 0, every))
    std::printf("    (mirrored: the replay ended otherwise)\n");
}

bool low_room(const Zone& z) {
  double low = 1e30, high = -1e30;
  for (const StaticGeom& g : z.statics)
    for (const Vector2d& c : g.corners) {
      low = std::min(low, c.y);
      high = std::max(high, c.y);
    }
  return !z.statics.empty() && high - low < PortalSize.y;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) {
    std::fprintf(stderr, "usage: find_paths DATA [LEVEL...]\n");
    return 2;
  }
  const fs::path data = argv[1];
  std::set<std::string> only(argv + 2, argv + argc);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(data / "e_levels")) names.insert(e.path().filename().string());

  std::vector<std::unique_ptr<Zone>> zones;
  for (const std::string& name : names) {
    std::ifstream in(data / "e_levels" / name, std::ios::binary);
    Edit edit(name);
    if (!edit.load(in)) {
      std::fprintf(stderr, "%s does not load\n", name.c_str());
      return 1;
    }
    zones.push_back(edit.make_zone(false));
    Zone::all_zones.push_back(zones.back().get());
  }
  Zone::fill_tiers();

  const fs::path dir = data / "paths";
  fs::create_directories(dir);
  for (const auto& z : zones) {
    if (!only.empty() && !only.count(z->name)) continue;
    if (z->name.rfind("x-lab", 0) == 0 || z->name.rfind("x-t-", 0) == 0) continue;
    // Stale paths of the level go; the level's runs are found afresh. With
    // ROUTE=FROM:TO set only that route of a world zone is looked for again.
    const char* route = std::getenv("ROUTE");
    for (const auto& e : fs::directory_iterator(dir))
      if (!route)
      if (e.path().filename().string().rfind(z->name + "-", 0) == 0) fs::remove(e.path());
    if (z->is_challenge()) {
      challenge_route(dir, *z);
      continue;
    }
    const uint8_t every = all_gems(*z);
    for (uint32_t p = 0; p < z->portals.size(); ++p) {
      for (uint32_t e = 0; e < z->portals.size(); ++e)
        if (!route || route == z->portals[p].name + ":" + z->portals[e].name)
          world_route(dir, *z, p, WorldState(0, false), e, every);
      if (route) continue;
      // The quick falls back out that the claims tools assume for gravity
      // across or against the portal's floor.
      for (unsigned offset : {5u, 6u, 7u})
        world_route(dir, *z, p, WorldState((z->portals[p].up_dir + offset) % 8, false), p, 0);
      // A room no taller than a portal is driven on its ceiling as well:
      // with gravity reversed, from every portal to every other one.
      if (low_room(*z))
        for (uint32_t e = 0; e < z->portals.size(); ++e)
          if (e != p) world_route(dir, *z, p, WorldState(4, false), e, 0);
    }
  }
  std::printf("%d paths saved\n", saved);
  return 0;
}

// The claims view's model: building it over a zone or an editor level, the
// keys, the proven claims of the recorded paths, the selected traversal,
// the grid it draws and the write-back into the editor level.
#include "world/screens/claims_view.h"

#include <algorithm>

#include "core/assert.h"
#include "core/config.h"
#include "core/log.h"
#include "editor/edit.h"
#include "sim/path_store.h"

// Builds the view of a finished zone. Portals and collectable gems get grid indices in list order,
// the zone's stored claims are copied, and the recorded paths are turned into claims to compare
// against them.
ClaimsView::ClaimsView(const Zone* zone) {
  ASSERT(zone);
  name = zone->name;
  for (const PortalSide& p : zone->portals) enter_portal(p.name, p.pos);
  for (uint32_t i = 0; i < zone->gems.size(); ++i) {
    const Gem& g = zone->gems[i];
    // Only gems with a COLLECT side take part in claims. gem_source keeps each such gem's index in
    // zone->gems.
    if (g.front_type == Gem::COLLECT || g.back_type == Gem::COLLECT) enter_gem(g.name, i, g.pos);
    // A gem solid on one side only clears mirror_agnostic, as does any colliding static or body
    // shape below. While mirror_agnostic is set, Return and the grid also use the state whose
    // value differs in bit 0.
    if ((g.front_type == Gem::COLLIDE) != (g.back_type == Gem::COLLIDE)) mirror_agnostic = false;
  }
  for (const StaticGeom& s : zone->statics)
    if (s.collide != 0) mirror_agnostic = false;
  for (const DynamicItem& d : zone->dynamics)
    for (const StaticGeom& s : d.shape)
      if (s.collide != 0) mirror_agnostic = false;
  claims.insert(zone->claims.begin(), zone->claims.end());
  reload_paths();
}

// Builds the view over an editor level, whose claims name portals and gems rather than index them.
// The destructor writes the edited claims back into that level.
ClaimsView::ClaimsView(Edit* edit_level) : edit(edit_level) {
  ASSERT(edit);
  name = edit->filename;
  for (const E_PortalSide& p : edit->portals) enter_portal(p.name, p.at);
  // emplace keeps the first index for a repeated name, so duplicate names show up as an index map
  // smaller than the portal list.
  if (edit->portals.size() != portal_index.size())
    log_warning()
        << "Some portals have duplicate names, which is going to be havocksome w.r.t. claims."
        << std::endl;
  for (uint32_t i = 0; i < edit->gems.size(); ++i) {
    const E_Gem& g = edit->gems[i];
    // Gems named burst or charge, and gems solid on both sides, get no index.
    const bool special = g.name == "burst" || g.name == "charge";
    if (!special && (!g.front_collide || !g.back_collide)) enter_gem(g.name, i, g.pos);
    if (g.front_collide != g.back_collide) mirror_agnostic = false;
  }
  if (gem_source.size() != gem_index.size())
    log_warning() << "Some gems have duplicate names. This isn't good for claims." << std::endl;
  for (const auto& p : edit->polys)
    if (p->collide != 0) mirror_agnostic = false;
  // Each editor claim becomes a Claim of indices. A claim naming any portal or gem the view does
  // not index is skipped.
  for (const E_Claim& ec : edit->claims) {
    auto f = portal_index.find(ec.from);
    auto t = portal_index.find(ec.to);
    if (f == portal_index.end() || t == portal_index.end()) continue;
    uint32_t mask = 0;
    bool all_found = true;
    for (const std::string& g : ec.gems) {
      auto gi = gem_index.find(g);
      if (gi == gem_index.end()) {
        all_found = false;
        break;
      }
      // Bit k of the mask stands for view gem k. With gems a and c indexed 0 and 2, the set {a, c}
      // gives mask 0b101.
      if (gi->second < 32) mask |= 1u << gi->second;
    }
    if (!all_found) continue;
    Claim c;
    c.state = ec.state;
    c.from = static_cast<uint8_t>(f->second);
    c.to = static_cast<uint8_t>(t->second);
    c.gems = static_cast<uint8_t>(mask);
    c.ticks = ec.ticks;
    claims.insert(c);
  }
  // The difference counts both skipped claims and claims that became equal to one already in the
  // set.
  if (claims.size() != edit->claims.size())
    log_warning() << "Trimmed " << (edit->claims.size() - claims.size()) << " claims." << std::endl;
  reload_paths();
}

ClaimsView::~ClaimsView() {
  // Only a view built over an editor level has somewhere to write its claims.
  if (edit) write_back();
}

void ClaimsView::enter_portal(const std::string& portal_name, const Vector2d& pos) {
  // A portal's index is its position in portal_pos. Every portal gets a position, even when its
  // name is already in the map.
  portal_index.emplace(portal_name, static_cast<unsigned>(portal_pos.size()));
  portal_pos.push_back(Vector2f(pos));
}

void ClaimsView::enter_gem(const std::string& gem_name, uint32_t index, const Vector3d& pos) {
  gem_index.emplace(gem_name, static_cast<unsigned>(gem_source.size()));
  gem_source.push_back(index);
  // gem_pos keeps only the x and y of the gem's 3-D position.
  gem_pos.push_back(Vector2f(static_cast<float>(pos.c[0]), static_cast<float>(pos.c[1])));
}

// The editor may have lost portals or gems while the view was open: a claim
// that names one of them is dropped with a warning rather than read past
// the lists.
void ClaimsView::write_back() {
  // The editor's claims are replaced wholesale by the view's set.
  edit->claims.clear();
  size_t dropped = 0;
  for (const Claim& c : claims) {
    bool ok = c.from < edit->portals.size() && c.to < edit->portals.size();
    E_Claim ec;
    ec.state = c.state;
    if (ok) {
      ec.from = edit->portals[c.from].name;
      ec.to = edit->portals[c.to].name;
    }
    // Gem bits are read only up to eight, the width of Claim::gems, and only for indexed gems.
    for (size_t i = 0; ok && i < gem_source.size() && i < 8; ++i) {
      if (!(c.gems & (1u << i))) continue;
      if (gem_source[i] >= edit->gems.size()) {
        ok = false;
        break;
      }
      ec.gems.insert(edit->gems[gem_source[i]].name);
    }
    if (!ok) {
      ++dropped;
      continue;
    }
    ec.ticks = c.ticks;
    edit->claims.insert(ec);
  }
  if (dropped)
    log_warning() << "Dropped " << dropped
                  << " claims naming portals or gems the level no longer has." << std::endl;
  // Claims whose names come out the same collapse into one entry of the editor's set; this check
  // catches that.
  if (edit->claims.size() != claims.size() - dropped)
    log_error() << "ERROR: For some reason, we didn't manage to insert the proper number of claims."
                << std::endl;
}

void ClaimsView::reload_paths() {
  // Path claims are rebuilt from scratch on each call, so paths no longer stored disappear from
  // the view.
  path_claims.clear();
  log_info() << "Claims View Reloading paths..." << std::endl;
  PathsDB::start_loading_for("");
  for (const PathPtr& p : PathsDB::get_all_paths()) {
    // Only paths recorded in this zone (matched by name) that have both end portals become claims.
    if (!p->zone || p->zone->name != name || !p->to_portal || !p->from_portal) continue;
    ASSERT(p->ticks != -1U);
    auto f = portal_index.find(p->from_portal->name);
    auto t = portal_index.find(p->to_portal->name);
    if (f == portal_index.end() || t == portal_index.end()) continue;
    uint32_t mask = 0;
    bool all_found = true;
    for (const Gem* g : p->gems) {
      // A null gem, or one the view does not index, drops the whole path, just as an unknown
      // portal does.
      auto gi = g ? gem_index.find(g->name) : gem_index.end();
      if (gi == gem_index.end()) {
        all_found = false;
        break;
      }
      if (gi->second < 32) mask |= 1u << gi->second;
    }
    if (!all_found) continue;
    Claim c;
    c.state = p->world_state;
    c.from = static_cast<uint8_t>(f->second);
    c.to = static_cast<uint8_t>(t->second);
    c.gems = static_cast<uint8_t>(mask);
    c.ticks = p->ticks;
    path_claims.insert(c);
  }
  log_info() << " ...done reloading paths." << std::endl;
}

// Fills the selected traversal as a polyline: the start portal, then each selected gem in index
// order, then the end portal.
bool ClaimsView::get_selected_path(std::vector<Vector2f>& path) const {
  path.clear();
  const size_t n = portal_pos.size();
  if (from < n) path.push_back(portal_pos[from]);
  for (size_t i = 0; i < gem_source.size() && i < 8; ++i)
    if (gems & (1u << i)) path.push_back(gem_pos[i]);
  if (to < n) path.push_back(portal_pos[to]);
  // With no portals, from and to are not below n, so the list is emptied and false returned.
  // Callers therefore never get a half path.
  if (from < n && to < n) return true;
  path.clear();
  return false;
}

void ClaimsView::update(double, WorldState new_state, Vector3f& camera) {
  state = new_state;
  std::vector<Vector2f> path;
  if (!get_selected_path(path)) return;
  // Frames the selected path. The bounding box is grown by 3 on each side, the camera is centred
  // on it, and camera.c[2] is the largest of 16 and the box's width and height. For points (0,0)
  // and (10,4): the box runs from (-3,-3) to (13,7), the centre is (5,2), and c[2] = max(16, 16,
  // 10) = 16.
  Vector2f lo = path[0], hi = path[0];
  for (const Vector2f& p : path) {
    lo = min(lo, p);
    hi = max(hi, p);
  }
  lo -= Vector2f(3.0f, 3.0f);
  hi += Vector2f(3.0f, 3.0f);
  camera.c[0] = (lo.x + hi.x) * 0.5f;
  camera.c[1] = (lo.y + hi.y) * 0.5f;
  camera.c[2] = std::max({16.0f, hi.x - lo.x, hi.y - lo.y});
}

// Looks up a claim regardless of its ticks. The search starts from a key with ticks 0, and the
// entry found must match state, both ends and gems, or the result is false.
bool ClaimsView::has(const std::set<Claim>& set, WorldState st, uint8_t f, uint8_t t, uint8_t m) {
  Claim key;
  key.state = st;
  key.from = f;
  key.to = t;
  key.gems = m;
  key.ticks = 0;
  auto it = set.lower_bound(key);
  return it != set.end() && it->state == st && it->from == f && it->to == t && it->gems == m;
}

bool ClaimsView::arrow(SDL_Scancode code) {
  const bool up = code == key_menu_up, down = code == key_menu_down;
  const bool left = code == key_menu_left, right = code == key_menu_right;
  if (!up && !down && !left && !right) return false;
  const size_t n = portal_pos.size();
  if (gem_source.size() == 1) {
    // Each cell is split by its diagonal: gems 0 the lower-left triangle,
    // gems 1 the upper-right; the arrows step between neighbouring halves.
    if (up) {
      // For example, at from 2, to 1, gems 0, Up sets gems to 1; a second Up moves to from 1 with
      // gems 0. A move past the grid edge leaves the selection as it is.
      if (gems == 0) {
        gems = 1;
      } else if (from > 0) {
        --from;
        gems = 0;
      }
    } else if (down) {
      if (gems == 1) {
        gems = 0;
      } else if (from + 1u < n) {
        ++from;
        gems = 1;
      }
    } else if (left) {
      if (gems == 1) {
        gems = 0;
      } else if (to > 0) {
        --to;
        gems = 1;
      }
    } else {
      if (gems == 0) {
        gems = 1;
      } else if (to + 1u < n) {
        ++to;
        gems = 0;
      }
    }
    return true;
  }
  // With zero or several gems the arrows move only from and to, clamped to 0..n-1; gems is not
  // changed here.
  if (up && from > 0) --from;
  if (down && from + 1u < n) ++from;
  if (left && to > 0) --to;
  if (right && to + 1u < n) ++to;
  // Any arrow key counts as handled, even when the selection could not move.
  return true;
}

bool ClaimsView::edit_key(const SDL_Event& event) {
  const SDL_Scancode code = event.key.keysym.scancode;
  const uint16_t mod = event.key.keysym.mod;
  if (code == SDL_SCANCODE_SPACE) {
    Claim key;
    key.state = state;
    key.from = from;
    key.to = to;
    key.gems = gems;
    // A linear scan that compares everything but ticks, so a claim is found whatever time it
    // carries.
    auto it = std::find_if(claims.begin(), claims.end(), [&](const Claim& c) {
      return c.state == state && c.from == from && c.to == to && c.gems == gems;
    });
    if (it != claims.end()) {
      log_info() << "Removing claim." << std::endl;
      claims.erase(it);
    } else {
      log_info() << "Adding claim." << std::endl;
      // New hand-made claims get 3000 ticks.
      key.ticks = 3000;
      claims.insert(key);
    }
    return true;
  }
  if (code == SDL_SCANCODE_BACKSPACE) {
    claims.clear();
    return true;
  }
  if (code == SDL_SCANCODE_RETURN) {
    // Return merges the proven path claims in. With Shift, the hand-made claims are cleared first.
    if (mod & KMOD_SHIFT) claims.clear();
    claims.insert(path_claims.begin(), path_claims.end());
    if (mirror_agnostic) {
      // Iterating over a copy keeps the claims added below from being visited by this same loop.
      const std::set<Claim> copy = claims;
      for (const Claim& c : copy) {
        Claim m = c;
        m.state = WorldState::from_value(static_cast<uint16_t>(c.state.value ^ 1));
        claims.insert(m);
        // Ctrl also adds the claim for each of the Directions directions, in both mirrored and
        // unmirrored form.
        if (mod & KMOD_CTRL) {
          for (unsigned d = 0; d < Directions; ++d) {
            Claim r = c;
            r.state = WorldState(d, c.state.mirrored());
            claims.insert(r);
            r.state = WorldState(d, !c.state.mirrored());
            claims.insert(r);
          }
        }
      }
    }
    return true;
  }
  return false;
}

bool ClaimsView::handle_event(const SDL_Event& event) {
  // Only key presses count. Arrows work in either view, but the editing keys work only over an
  // editor level.
  if (event.type != SDL_KEYDOWN) return false;
  if (arrow(event.key.keysym.scancode)) return true;
  if (edit) return edit_key(event);
  return false;
}

// Builds the claim grid in grid units: the column is to, and the row is counted down from the top
// by from, so with 4 portals from 0 lands at y 3. The background and selection are quads, grid
// lines are vertex pairs, and claim marks are outlines (loops) and points.
ClaimsView::Grid ClaimsView::grid() const {
  Grid g;
  const size_t n = portal_pos.size();
  if (n == 0) return g;
  const float N = static_cast<float>(n);
  const size_t G = gem_source.size();
  auto v = [](float x, float y, const Vector4f& c) { return Vert{Vector2f(x, y), c}; };

  const Vector4f back(0.3f, 0.3f, 0.3f, 0.2f);
  for (auto [x, y] : {std::pair{0.0f, 0.0f}, {N, 0.0f}, {N, N}, {0.0f, N}})
    g.quads.push_back(v(x, y, back));
  const Vector4f sel(0.7f, 0.6f, 0.1f, 0.4f);
  const float sx = to, sy = N - 1.0f - from;
  if (G == 0) {
    for (auto [x, y] : {std::pair{sx, sy}, {sx + 1, sy}, {sx + 1, sy + 1}, {sx, sy + 1}})
      g.quads.push_back(v(x, y, sel));
  } else if (G == 1) {
    // With one gem, the selected half-cell is a triangle drawn as a quad whose first corner
    // repeats. The last corner picks the upper-right half (gems 1) or the lower-left half (gems
    // 0).
    g.quads.push_back(v(sx, sy + 1, sel));
    g.quads.push_back(v(sx, sy + 1, sel));
    g.quads.push_back(v(sx + 1, sy, sel));
    g.quads.push_back(gems == 1 ? v(sx + 1, sy + 1, sel) : v(sx, sy, sel));
  }

  const Vector4f line(0.7f, 0.7f, 0.7f, 1.0f), faint(0.7f, 0.7f, 0.7f, 0.5f);
  for (size_t i = 0; i <= n; ++i) {
    const float f = static_cast<float>(i);
    g.lines.insert(g.lines.end(), {v(f, 0, line), v(f, N, line), v(0, f, line), v(N, f, line)});
  }
  // One gem draws each cell's diagonal, two gems draw each cell's midlines, and more gems draw no
  // inner lines.
  for (size_t r = 0; r < n && G <= 2; ++r) {
    for (size_t c = 0; c < n; ++c) {
      const float x = c, y = r;
      if (G == 1) g.lines.insert(g.lines.end(), {v(x, y + 1, faint), v(x + 1, y, faint)});
      if (G == 2)
        g.lines.insert(g.lines.end(), {v(x + 0.5f, y, faint), v(x + 0.5f, y + 1, faint),
                                       v(x, y + 0.5f, faint), v(x + 1, y + 0.5f, faint)});
    }
  }

  // Claim marks are drawn only for zero or one gem.
  if (G >= 2) return g;
  struct Pass {
    WorldState state;
    Vector4f outline, point, dominated;
  };
  std::vector<Pass> passes = {{state, Vector4f(0.4f, 0.9f, 0.4f, 1.0f),
                               Vector4f(0.2f, 0.9f, 0.2f, 1.0f), Vector4f(0.2f, 0.5f, 0.2f, 1.0f)}};
  // A mirror-agnostic level also shows the mirrored state's claims, half transparent.
  if (mirror_agnostic)
    passes.push_back({WorldState::from_value(static_cast<uint16_t>(state.value ^ 1)),
                      Vector4f(0.9f, 0.5f, 0.5f, 0.5f), Vector4f(1.0f, 0.9f, 0.2f, 0.5f),
                      Vector4f(0.06f, 0.5f, 0.2f, 0.5f)});
  auto loop = [&](const Vector4f& c, std::initializer_list<std::pair<float, float>> pts) {
    std::vector<Vert> l;
    for (auto [x, y] : pts) l.push_back(v(x, y, c));
    g.loops.push_back(std::move(l));
  };
  for (const Pass& p : passes) {
    for (size_t f = 0; f < n; ++f) {
      for (size_t t = 0; t < n; ++t) {
        const float x = t, y = N - 1.0f - f;
        const uint8_t F = static_cast<uint8_t>(f), T = static_cast<uint8_t>(t);
        // With no gems, a small square outlines a hand-made claim and a dot at the cell's centre
        // marks a proven one.
        if (G == 0) {
          if (has(claims, p.state, F, T, 0))
            loop(p.outline, {{x + 0.4f, y + 0.4f},
                             {x + 0.6f, y + 0.4f},
                             {x + 0.6f, y + 0.6f},
                             {x + 0.4f, y + 0.6f}});
          if (has(path_claims, p.state, F, T, 0))
            g.points.push_back(v(x + 0.5f, y + 0.5f, p.point));
          continue;
        }
        // With one gem, the gemless claim sits in the lower-left quarter of the cell, and the
        // claim with the gem is a diamond around (0.75, 0.75).
        if (has(claims, p.state, F, T, 0))
          loop(p.outline, {{x + 0.15f, y + 0.15f},
                           {x + 0.35f, y + 0.15f},
                           {x + 0.35f, y + 0.35f},
                           {x + 0.15f, y + 0.35f}});
        const bool path0 = has(path_claims, p.state, F, T, 0);
        if (path0) g.points.push_back(v(x + 0.25f, y + 0.25f, p.point));
        if (has(claims, p.state, F, T, 1))
          loop(p.outline, {{x + 0.61f, y + 0.75f},
                           {x + 0.75f, y + 0.61f},
                           {x + 0.89f, y + 0.75f},
                           {x + 0.75f, y + 0.89f}});
        if (has(path_claims, p.state, F, T, 1)) {
          g.points.push_back(v(x + 0.75f, y + 0.75f, p.point));
          // A run that takes the gem also proves the way without it.
          if (!path0) g.points.push_back(v(x + 0.25f, y + 0.25f, p.dominated));
        }
      }
    }
  }
  return g;
}

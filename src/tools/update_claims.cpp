#include "tools/update_claims.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/game_data.h"
#include "core/log.h"
#include "sim/path.h"
#include "world/zone.h"

namespace {

using PathClaims = std::multimap<std::string, E_Claim>;

constexpr uint32_t kCloverTicks = 6000;
constexpr uint32_t kReturnTicks = 500;

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Every game path that loads cleanly and leaves its zone, as a claim under
// its zone's name, in listing order. A path file (or the folder) that is
// there but cannot be read is counted in `unread`; `listed` is false when
// the folder could not be listed.
PathClaims read_path_claims(unsigned& unread, bool& listed) {
  PathClaims claims;
  const GamePath dir(P_GAME, "paths");
  for (const std::string& name : tool_list(dir, unread, &listed)) {
    GamePath file = dir;
    file.path.push_back(name);
    std::unique_ptr<std::istream> in = GameData::read(file);
    if (!in) {
      if (could_not_be_read(file)) ++unread;
      continue;
    }
    // Without error or note texts only an exact match of every name loads.
    std::shared_ptr<Path> path = Path::load(*in, nullptr, nullptr);
    if (!path || !path->to_portal) continue;
    E_Claim c;
    c.state = path->world_state;
    c.from = path->from_portal->name;
    c.to = path->to_portal->name;
    for (const Gem* g : path->gems) c.gems.insert(g->name);
    c.ticks = path->ticks;
    claims.emplace(path->zone->name, std::move(c));
  }
  return claims;
}

std::string claim_key(const std::string& level, const E_Claim& c) {
  std::string key = level + "-" + std::to_string(c.state.gravity_dir()) +
                    (c.state.mirrored() ? "1" : "0") + "-" + c.from;
  for (const std::string& g : c.gems) key += "-" + g;
  key += "-" + c.to + "-" + std::to_string(c.ticks);
  return key;
}

bool is_mirrorable(const Edit& edit) {
  for (const E_Gem& g : edit.gems)
    if (g.front_collide != g.back_collide) return false;
  for (const auto& p : edit.polys)
    if (p->collide != 0) return false;
  return true;
}

void add_clover_claims(Edit& edit) {
  std::set<std::string> gems;
  for (const E_Gem& g : edit.gems) {
    if (g.name == "burst" || g.name == "charge") continue;
    if (g.front_collide && g.back_collide) continue;
    gems.insert(g.name);
  }
  for (unsigned dir = 0; dir < 8; ++dir)
    for (bool mirrored : {false, true})
      for (const E_PortalSide& from : edit.portals)
        for (const E_PortalSide& to : edit.portals)
          edit.claims.insert(E_Claim{WorldState(dir, mirrored), from.name, to.name, gems, kCloverTicks});
}

void add_return_claims(Edit& edit) {
  for (bool mirrored : {false, true})
    for (const E_PortalSide& p : edit.portals) {
      // The level text is checked at load, but the claim must not depend on it.
      const unsigned up = p.up_dir % 8;
      for (unsigned offset : {5u, 6u, 7u})
        insert_better(edit, E_Claim{WorldState((up + offset) % 8, mirrored), p.name, p.name, {},
                                    kReturnTicks});
    }
}

// A level whose two portals swap when gravity turns around.
void add_rotated_claims(Edit& edit) {
  if (edit.portals.size() != 2) {
    log_info() << "    (Expected two portals, found " << edit.portals.size()
               << "; not rotating.)" << std::endl;
    return;
  }
  const std::string p0 = edit.portals[0].name;
  const std::string p1 = edit.portals[1].name;
  auto swap = [&](const std::string& n) { return n == p0 ? p1 : p0; };
  const std::set<E_Claim> before = edit.claims;
  for (const E_Claim& c : before) {
    const WorldState s((c.state.gravity_dir() + 4) % 8, c.state.mirrored());
    insert_better(edit, E_Claim{s, swap(c.from), swap(c.to), c.gems, c.ticks});
  }
}

void add_mirrored_claims(Edit& edit) {
  const std::set<E_Claim> before = edit.claims;
  for (const E_Claim& c : before) {
    E_Claim m = c;
    m.state = WorldState(c.state.gravity_dir(), !c.state.mirrored());
    insert_better(edit, m);
  }
}

struct Counts {
  uint32_t same = 0;
  uint32_t better = 0;
  uint32_t missing = 0;

  Counts& operator+=(const Counts& n) {
    same += n.same;
    better += n.better;
    missing += n.missing;
    return *this;
  }
};

Counts compare_claims(const std::string& level, const std::set<E_Claim>& stored,
                      const std::set<E_Claim>& rebuilt) {
  Counts n;
  for (const E_Claim& c : stored) {
    if (rebuilt.count(c)) {
      ++n.same;
    } else if (std::any_of(rebuilt.begin(), rebuilt.end(),
                           [&](const E_Claim& r) { return claim_dominates(r, c); })) {
      ++n.better;
    } else {
      ++n.missing;
      log_info() << "Missing: " << claim_key(level, c) << std::endl;
    }
  }
  if (n.missing != 0)
    log_info() << "Same: " << n.same << " better: " << n.better << " missing: " << n.missing
               << std::endl;
  return n;
}

bool write_level(const GamePath& file, Edit& edit) {
  GameData::SaveFile out(file);
  if (!out.is_open()) return false;
  edit.save(out.stream());
  return out.commit();
}

// The folder of the level texts the run works on.
GamePath levels_folder(UserLevelsEnum levels) {
  if (levels == GAME_LEVELS) return GamePath(P_GAME, "e_levels");
  return debug_userlevels_in_game_dir ? GamePath(P_GAME, "e_userlevels")
                                      : GamePath(P_USER, "e_levels");
}

bool is_level_text(const std::string& name) {
  return !starts_with(name, ".") && !starts_with(name, "test-") && !starts_with(name, "x-lab");
}

// The level text in a fresh model named as its zone; null, counted in
// `failed`, when it is there and cannot be read or does not load (writing
// the cleared model back would lose the level). Gone since the listing, or
// no file (a folder): null, nothing to update.
std::unique_ptr<Edit> read_level_text(const GamePath& file, UserLevelsEnum levels,
                                      ToolFailures& failed) {
  std::unique_ptr<std::istream> in = GameData::read(file);
  if (!in) {
    if (!could_not_be_read(file)) return nullptr;
    log_info() << "    (Could not read " << file.to_string() << "; skipped.)" << std::endl;
    ++failed.unread;
    return nullptr;
  }
  auto edit = std::make_unique<Edit>();
  if (!edit->load(*in)) {
    log_info() << "    (Level did not load; skipped.)" << std::endl;
    ++failed.unloaded;
    return nullptr;
  }
  const std::string& name = file.path.back();
  edit->filename = levels == USER_LEVELS ? "u-" + name : name;
  return edit;
}

// The level's claims rebuilt from nothing: the fixed rules of its name, the
// claims of its paths, then its symmetries. Claims nothing produces are gone.
void rebuild_claims(Edit& edit, const std::string& name, const PathClaims& path_claims) {
  edit.claims.clear();
  if (name == "clover") {
    log_info() << "    (Special case.)" << std::endl;
    add_clover_claims(edit);
  }
  if (!starts_with(edit.filename, "x-") && !starts_with(edit.filename, "u-"))
    add_return_claims(edit);

  uint32_t mixed = 0;
  if (!starts_with(edit.filename, "x-a-")) {
    auto range = path_claims.equal_range(edit.filename);
    for (auto it = range.first; it != range.second; ++it, ++mixed) insert_better(edit, it->second);
  }
  log_info() << "    Mixed in " << mixed << " loaded path claims." << std::endl;

  if (name == "p-careful") {
    log_info() << "    (Special case -- rotating)" << std::endl;
    add_rotated_claims(edit);
  }

  if (is_mirrorable(edit)) {
    add_mirrored_claims(edit);
  } else {
    log_info() << "    (Not mirrorable)" << std::endl;
  }
}

}  // namespace

bool claim_dominates(const E_Claim& a, const E_Claim& b) {
  if (a.state != b.state || a.from != b.from || a.to != b.to) return false;
  if (!std::includes(a.gems.begin(), a.gems.end(), b.gems.begin(), b.gems.end())) return false;
  if (a.gems.size() > b.gems.size()) return a.ticks <= b.ticks;
  return a.ticks < b.ticks;  // the same gems: included both ways with equal sizes
}

void insert_better(Edit& edit, const E_Claim& claim) {
  bool removed = false;
  bool worse = false;
  for (auto it = edit.claims.begin(); it != edit.claims.end();) {
    if (claim_dominates(claim, *it)) {
      it = edit.claims.erase(it);
      removed = true;
      continue;
    }
    if (claim_dominates(*it, claim)) worse = true;
    ++it;
  }
  ASSERT(!(removed && worse));
  if (!removed && worse) return;
  edit.claims.insert(claim);
}

ToolFailures do_claims(WriteResultsEnum write, UserLevelsEnum levels) {
  ToolFailures failed;
  log_info() << "Reading paths..." << std::endl;
  bool paths_listed = true;
  const PathClaims path_claims = read_path_claims(failed.unread, paths_listed);
  // Every level's claims are built from the paths: none is without them.
  if (!paths_listed) return failed;
  log_info() << "  Have " << path_claims.size() << " claims from paths." << std::endl;

  log_info() << "Updating claims..." << std::endl;
  const GamePath dir = levels_folder(levels);
  Counts total;
  bool texts_listed = true;
  for (const std::string& name : tool_list(dir, failed.unread, &texts_listed)) {
    if (!is_level_text(name)) continue;
    log_info() << "  ...for " << name << std::endl;
    GamePath file = dir;
    file.path.push_back(name);
    std::unique_ptr<Edit> edit = read_level_text(file, levels, failed);
    if (!edit) continue;
    const std::set<E_Claim> stored = edit->claims;
    rebuild_claims(*edit, name, path_claims);
    if (write == WRITE_RESULTS) {
      if (!write_level(file, *edit)) {
        log_info() << "    (Could not write " << file.to_string() << ".)" << std::endl;
        ++failed.unwritten;
        continue;
      }
    } else {
      total += compare_claims(edit->filename, stored, edit->claims);
    }
    failed.some_done = true;
  }
  // No totals of texts that could not be listed.
  if (write == REPORT_RESULTS && texts_listed)
    log_info() << "Total same: " << total.same << " better: " << total.better
               << " missing: " << total.missing << std::endl;
  return failed;
}

ToolFailures update_claims() { return do_claims(WRITE_RESULTS, GAME_LEVELS); }
ToolFailures update_user_claims() { return do_claims(WRITE_RESULTS, USER_LEVELS); }
ToolFailures check_claims() { return do_claims(REPORT_RESULTS, GAME_LEVELS); }

/*
 * Holds the level model: clearing, adding and removing polygons with their tags and joints,
 * computing derived outlines sources first, and converting the model to level text and back.
 * Loading parses header and parameter lines into records; each record passes through a reader that
 * logs and fails on bad values. Polygon sources are linked by tag, checked for cycles and computed
 * only after every record is read, so records may come in any order. Any load failure empties the
 * model.
 */
#include "editor/edit.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_set>

#include "core/log.h"
#include "editor/param_text.h"

// [SECTION] Content

Edit::~Edit() { clear(); }

void Edit::clear() {
  wheel = 0;
  gravity = 0;
  mirrored = false;
  camera = Vector2d(0.0, 0.0);
  zoom = 10.0;
  // Users point at their sources: let go of every link before freeing.
  for (auto& p : polys) p->detach_source();
  polys.clear();
  filename.clear();
  music.clear();
  layers.clear();
  paints.clear();
  constraints.clear();
  portals.clear();
  gems.clear();
  claims.clear();
  // last_tag resets with the polygons, so the first tag given out after a clear is 1.
  last_tag = 0;
}

E_Poly* Edit::add_poly(std::unique_ptr<E_Poly> poly) {
  uint32_t top = last_tag;
  // Scanning the list as well as last_tag covers polygons pushed onto polys directly, as loading
  // does. Example: last_tag 7 with tags 3 and 9 gives tag 10, and last_tag becomes 10.
  for (const auto& p : polys) top = std::max(top, p->tag);
  poly->tag = top + 1;
  last_tag = poly->tag;
  polys.push_back(std::move(poly));
  return polys.back().get();
}

bool Edit::remove_poly(E_Poly* poly) {
  auto it = std::find_if(polys.begin(), polys.end(), [poly](const auto& p) { return p.get() == poly; });
  if (it == polys.end()) return false;
  // Refusing before anything changes keeps the users' source pointers valid. A source can only be
  // removed once no user remains.
  if (!poly->users.empty()) {
    log_warning() << "Polygon " << poly->tag << " is the source of another; not removed." << std::endl;
    return false;
  }
  const uint32_t tag = poly->tag;
  // Another polygon may carry the same tag (texts can hold such); its joints stay.
  const bool shared = std::count_if(polys.begin(), polys.end(), [tag](const auto& p) { return p->tag == tag; }) > 1;
  if (!shared) {
    std::erase_if(constraints, [tag](const E_Constraint& c) { return c.tag_a == tag || c.tag_b == tag; });
  }
  // Recording the removed tag keeps add_poly from handing it out again, even when it was the
  // largest.
  last_tag = std::max(last_tag, tag);
  // The polygon lets go of its own source while it still exists; erase then destroys it.
  poly->detach_source();
  polys.erase(it);
  return true;
}

void Edit::compute_polys() {
  // A single pass must also serve level regeneration, so a user listed
  // before its source computes the source first. The chain is cut at the
  // list's length in case the links form a cycle.
  std::vector<E_Poly*> chain;
  for (auto& p : polys) {
    chain.clear();
    // Follows source links outward from p. For a polygon D with source S the chain is [D, S], and
    // the reverse walk computes S, then D. A source shared by several polygons is computed once
    // per chain that reaches it.
    for (E_Poly* q = p.get(); q && chain.size() <= polys.size(); q = q->source_poly()) chain.push_back(q);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->compute(this);
  }
}

std::vector<E_Poly*> Edit::poly_list() const {
  std::vector<E_Poly*> list;
  list.reserve(polys.size());
  for (const auto& p : polys) list.push_back(p.get());
  return list;
}

// [SECTION] Saving

void Edit::save(std::ostream& out) {
  ParamList params;
  // Records go out in a fixed order by kind, layers first and music last, whatever order they were
  // loaded in.
  for (const E_StyleLayer& layer : layers) {
    out << "l\n";
    write_params(out, layer.params);
  }
  for (const E_PaintGrid& grid : paints) {
    out << "t\n";
    extract_exact(grid, params);
    write_params(out, params);
  }
  for (const auto& poly : polys) {
    poly->save(params);
    // The header carries the type word and tag, which load needs to create the polygon before
    // reading its body.
    out << "p " << poly->type().name << ' ' << poly->tag << '\n';
    write_params(out, params);
  }
  for (const E_Constraint& c : constraints) {
    out << "c\n";
    extract_exact(c, params);
    write_params(out, params);
  }
  for (const E_PortalSide& s : portals) {
    out << "s\n";
    extract_exact(s, params);
    write_params(out, params);
  }
  for (const E_Gem& g : gems) {
    out << "g\n";
    extract_exact(g, params);
    write_params(out, params);
  }
  for (const E_Claim& m : claims) {
    out << "m\n";
    extract_exact(m.text(), params);
    write_params(out, params);
  }
  // An empty music name is written as "z " and reads back as empty: the header has two characters,
  // and the empty name passes the file-name check.
  out << "z " << music << '\n';
}

bool Edit::save_file(const GamePath& path, std::string* reason) {
  GameData::SaveFile file(path);
  // Only a committed file counts. A failed open and a failed commit both fall through to the same
  // reason report.
  if (file.is_open()) {
    save(file.stream());
    if (file.commit()) return true;
  }
  if (reason) *reason = file.reason();
  return false;
}

// [SECTION] Loading

namespace {

// Music names become file names: a base name only.
bool plain_file_name(const std::string& name) {
  // Rejects both path separators, embedded NULs, "." and "..". The empty name passes.
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find('\0') == std::string::npos && name != "." && name != "..";
}

// Reads one fixed record; false (with the reason logged) when it fails.
bool read_constraint(const ParamList& body, E_Constraint& c) {
  return read_params(body, c) && within_range("Constraint point_a", c.point_a) &&
         within_range("Constraint point_b", c.point_b);
}

bool read_portal(const ParamList& body, E_PortalSide& s) {
  if (!read_params(body, s)) return false;
  if (!within_range("Portal side '" + s.name + "' position", s.at)) return false;
  // up_dir indexes DirectionVectors, so values at or above Directions are refused.
  if (s.up_dir >= Directions) {
    log_error() << "Portal side '" << s.name << "' has up_dir " << s.up_dir << ", not below 8." << std::endl;
    return false;
  }
  return true;
}

bool read_gem(const ParamList& body, E_Gem& g) {
  // The angle is placed in the x of a vector so that the two-dimensional range check can be
  // reused.
  return read_params(body, g) && within_range("Gem '" + g.name + "' position", Vector2d(g.pos.x, g.pos.y)) &&
         within_range("Gem '" + g.name + "' angle", Vector2d(g.pos.c[2], 0.0));
}

bool read_claim(const ParamList& body, E_Claim& m) {
  E_Claim::Text text;
  if (!read_params(body, text)) return false;
  // state.value must stay below WorldState::Values, the count of states.
  if (text.state.value >= WorldState::Values) {
    log_error() << "Claim state " << text.state.value << " is not below 16." << std::endl;
    return false;
  }
  m = E_Claim::from_text(text);
  return true;
}

bool read_grid(const ParamList& body, std::vector<E_PaintGrid>& paints) {
  E_PaintGrid read(Vector2d(0.0, 0.0), Vector2d(0.1, 0.0), 0.0f);
  if (!read_params(body, read)) return false;
  // A grid needs a spacing; a tiny one would make every splat span the
  // whole lattice.
  if (!(length(read.grid_right) >= 1e-3) || !std::isfinite(length(read.grid_right))) {
    log_error() << "Paint grid spacing " << length(read.grid_right) << " is out of range." << std::endl;
    return false;
  }
  for (const auto& s : read.splats) {
    // Each radius must be non-negative and their sum at most 1e4; the negated form also fails NaN
    // radii.
    if (!(s.c[2] >= 0.0 && s.c[3] >= 0.0 && s.c[2] + s.c[3] <= 1e4)) {
      log_error() << "Paint splat radius out of range." << std::endl;
      return false;
    }
  }
  // Replaying touches each splat's range of nodes, at most the whole
  // lattice; a text asking for more work than any painting makes fails.
  double work = 0.0;
  const double side = E_PaintGrid::MaxSide + 21.0;
  for (const auto& s : read.splats) {
    const double nodes = (s.c[2] + s.c[3]) / length(read.grid_right) * 2.0 + 5.0;
    // A splat spans about twice its summed radii in spacings, plus 5 nodes, across one axis, and
    // 1.1547005383792517 times that across the other. Both are capped at the lattice side.
    // Example: radii summing to 1 at spacing 0.1 give 25 nodes, and 25 × 28.87 ≈ 722 of work.
    work += std::min(nodes, side) * std::min(nodes * 1.1547005383792517, side);
  }
  if (work > 2e9) {
    log_error() << "Paint grid too large to replay." << std::endl;
    return false;
  }
  // The first samples take the grid's own blank value, as growth does.
  E_PaintGrid grid(read.grid_at, read.grid_right, read.blank_value);
  // The grid's samples are rebuilt by replaying the read splats onto a fresh grid made from the
  // read origin, spacing and blank value.
  grid.add_splats(read.splats);
  paints.push_back(std::move(grid));
  return true;
}

// Every polygon's source chain must end; a cycle would never compute.
bool sources_acyclic(const std::vector<E_Poly*>& polys) {
  for (E_Poly* p : polys) {
    // seen starts with p, so a chain that returns to p, or loops anywhere further on, is caught at
    // its first repeat. Each walk therefore ends after at most as many steps as there are
    // polygons.
    std::unordered_set<const E_Poly*> seen{p};
    for (const E_Poly* s = p->source_poly(); s; s = s->source_poly()) {
      if (!seen.insert(s).second) {
        log_error() << "Polygon " << p->tag << " is its own source." << std::endl;
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool Edit::load(std::istream& in) {
  // The filename is kept across clear() because the level text does not hold it.
  const std::string name = filename;
  clear();
  filename = name;

  std::string header;
  bool have_header = false;
  ParamList body;

  // Handles the pending record; false fails the load.
  auto handle = [&]() -> bool {
    // header is never empty here: blank lines are skipped and parameter lines start with a space,
    // so every header has at least one character.
    const char kind = header[0];
    switch (kind) {
      case 'c': {
        E_Constraint c;
        if (!read_constraint(body, c)) {
          log_error() << "Loading constraint failed" << std::endl;
          return false;
        }
        constraints.push_back(std::move(c));
        return true;
      }
      case 's': {
        E_PortalSide s;
        if (!read_portal(body, s)) {
          log_error() << "Loading portalside failed" << std::endl;
          return false;
        }
        portals.push_back(std::move(s));
        return true;
      }
      case 'g': {
        E_Gem g;
        if (!read_gem(body, g)) {
          log_error() << "Loading gem failed" << std::endl;
          return false;
        }
        gems.push_back(std::move(g));
        return true;
      }
      case 'm': {
        E_Claim m;
        if (!read_claim(body, m)) {
          log_error() << "Loading claim failed" << std::endl;
          return false;
        }
        // Claims equal under operator< merge in the set, so a duplicate claim in the text is kept
        // once.
        claims.insert(std::move(m));
        return true;
      }
      case 't':
        if (!read_grid(body, paints)) {
          log_error() << "Loading paint failed" << std::endl;
          return false;
        }
        return true;
      case 'l':
        layers.emplace_back();
        layers.back().params = body;
        return true;
      case 'p': {
        // Reads the type word and tag after the kind letter. A missing tag, or one that does not
        // fit uint32_t, fails the stream.
        std::istringstream words(header.substr(1));
        std::string word;
        uint32_t tag = 0;
        if (!(words >> word >> tag)) {
          log_error() << "Polygon without type or possibly tag." << std::endl;
          return false;
        }
        // Tag 0 stands for "no source" in the text, so a polygon carrying it
        // could not be told apart from a missing source once saved.
        if (tag == 0) {
          log_error() << "Polygon with tag 0." << std::endl;
          return false;
        }
        const PolyType* type = find_poly_type(word);
        if (!type) {
          log_warning() << "Ignoring unknown polygon type '" << word << "'" << std::endl;
          // An unknown type drops that polygon but lets the load go on.
          return true;
        }
        std::unique_ptr<E_Poly> poly = type->create();
        // The tag is set before load so that load's range messages can name the polygon.
        poly->tag = tag;
        if (!poly->load(body)) {
          log_error() << "Error reading poly." << std::endl;
          return false;
        }
        polys.push_back(std::move(poly));
        return true;
      }
      case 'z':
        // A header of just "z" fails. Otherwise the name starts after "z" and one separating
        // character.
        if (header.size() <= 1) {
          log_error() << "Loading music failed" << std::endl;
          return false;
        }
        music = header.substr(2);
        if (!plain_file_name(music)) {
          log_error() << "Music '" << music << "' is not a plain file name." << std::endl;
          log_error() << "Loading music failed" << std::endl;
          return false;
        }
        return true;
      default:
        log_warning() << "Ignoring unknown kind '" << kind << "'" << std::endl;
        return true;
    }
  };

  auto fail = [&] {
    clear();
    return false;
  };

  std::string line;
  bool at_end = false;
  while (!at_end) {
    // At end of input the loop runs once more with "<end>" as the header. That way the last record
    // goes through handle() by the same path as the others, and "<end>" itself is never handled
    // because the loop stops.
    if (!std::getline(in, line)) {
      at_end = true;
      line = "<end>";  // acts as one more header
    } else if (line.empty()) {
      continue;
    }
    // Example: " pos 1 2" gives key "pos" and value "1 2". " ticks", with no second blank, gives
    // key "ticks" and an empty value.
    if (line[0] == ' ') {
      const size_t blank = line.find(' ', 1);
      std::string key = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
      std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
      body.emplace_back(std::move(key), unescape_param_value(value));
      continue;
    }
    if (have_header) {
      if (!handle()) return fail();
    } else if (!body.empty()) {
      log_warning() << "Ignoring prefix data." << std::endl;
    }
    header = line;
    have_header = true;
    body.clear();
  }

  // Sources are linked only once every record exists, so a polygon may come before its source in
  // the text.
  const std::vector<E_Poly*> list = poly_list();
  for (E_Poly* p : list) {
    if (!p->connect_sources(list)) {
      log_error() << "Error connecting sources." << std::endl;
      return fail();
    }
  }
  // Cycles are refused after linking, so compute_polys only ever sees chains that end.
  if (!sources_acyclic(list)) {
    log_error() << "Error connecting sources." << std::endl;
    return fail();
  }
  // last_tag becomes the largest loaded tag, so add_poly continues above it.
  for (const auto& p : polys) last_tag = std::max(last_tag, p->tag);
  compute_polys();
  return true;
}

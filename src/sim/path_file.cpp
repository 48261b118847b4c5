// The binary record of a path: "Pth1" (current) and "Pth0" (older: an old
// control byte coding and no tags word). A record delimits itself, so
// records can follow one another in one stream.
#include <algorithm>

#include "core/log.h"
#include "sim/path.h"
#include "world/zone.h"

namespace {

// fourcc_text prints these low byte first, which gives the tag in each comment.
constexpr uint32_t FourccPth1 = 0x31687450;  // "Pth1"
constexpr uint32_t FourccPth0 = 0x30687450;  // "Pth0"

// The control byte of "Pth0": up/down digit (b / 4) % 3, fore/aft digit
// (b / 12) % 3; the two low bits mean nothing.
struct ControlV0 {
  uint8_t packed = 0;
};

// It has the same fields as DeadPathSeg, so the old segment list reads field for field; only the
// meaning of the control byte differs.
struct DeadPathSegV0 {
  ControlV0 control;
  uint32_t ticks = 0;

  template <typename OP>
  void distribute(OP& op) {
    PackedField<ControlV0> c{&control};
    op("control", &c);
    op("ticks", &ticks);
  }
};

// Zone names "x-K-NN-..." (a kind letter and a two-digit number) with those
// three bytes as "*", so a renumbered challenge level still matches.
std::string generic_zone_name(const std::string& name) {
  // For example, "x-a-07-cave" becomes "x-*-**-cave"; a name that is too short, or lacks dashes at
  // 1, 3 and 6, comes back unchanged.
  if (name.size() >= 7 && name[0] == 'x' && name[1] == '-' && name[3] == '-' && name[6] == '-') {
    std::string g = name;
    g[2] = g[4] = g[5] = '*';
    return g;
  }
  return name;
}

std::string fourcc_text(uint32_t fourcc) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = (unsigned char)((fourcc >> (8 * i)) & 0xFF);
    // Bytes outside printable ASCII show as '?', so a garbage header still gives a readable
    // message.
    s += (c >= 0x20 && c <= 0x7E) ? char(c) : '?';
  }
  return s;
}

void add_warning(std::string* warnings, const std::string& text) {
  // warnings must be non-null; callers reach this only in lenient mode.
  if (!warnings->empty()) *warnings += "\n";
  *warnings += text;
}

std::shared_ptr<Path> fail(std::string* error, const std::string& text) {
  // The text is appended to *error, or goes to the warning log when there is no error string; the
  // caller always gets null back.
  if (error)
    *error += text;
  else
    log_warning() << "Error loading path: " << text << std::endl;
  return nullptr;
}

}  // namespace

void Path::save(std::ostream& out) const {
  ASSERT(zone);
  ASSERT(from_portal);
  // Sorting the names means the same set of gems gives the same record, whatever their order in
  // gems.
  std::vector<std::string> gem_names;
  for (const Gem* g : gems) gem_names.push_back(g->name);
  // std::string compares bytes as unsigned, a prefix first.
  std::sort(gem_names.begin(), gem_names.end());

  WriteData w(out);
  const uint32_t fourcc = FourccPth1;
  w("fourcc", &fourcc);
  w("zone_name", &zone->name);
  w("from_portal_name", &from_portal->name);
  w("world_state", &world_state.value);
  const std::string no_name;
  const uint32_t no_ticks = 0xFFFFFFFF;
  // A path without an end writes an empty portal name and -1 ticks; load turns that pair back into
  // a null to_portal.
  if (to_portal) {
    w("to_portal_name", &to_portal->name);
    w("ticks", &ticks);
  } else {
    ASSERT(ticks == -1U);
    w("to_portal_name", &no_name);
    w("ticks", &no_ticks);
  }
  w("gem_names", &gem_names);
  w("segs", &segs);
  w("approx_frames", &approx_frames);
  w("approx_events", &approx_events);
  w("tags", &tags);
  w("gold_states", &gold_states);
}

std::shared_ptr<Path> Path::load(std::istream& in, std::string* error, std::string* warnings) {
  // Both outputs start empty, so any text left after the call belongs to this record.
  if (error) error->clear();
  if (warnings) warnings->clear();

  ReadData r(in);
  uint32_t fourcc = 0;  // bytes the stream no longer held stay 0
  r("fourcc", &fourcc);
  if (fourcc != FourccPth1 && fourcc != FourccPth0)
    return fail(error, "Missing or unknown fourcc '" + fourcc_text(fourcc) + "'");
  // A Pth0 record differs only in its control byte coding and the absent tags field; every other
  // field is read the same way.
  const bool v0 = fourcc == FourccPth0;

  std::string zone_name, from_portal_name, to_portal_name;
  uint16_t world_state = 0;
  uint32_t ticks = 0;
  std::vector<std::string> gem_names;
  std::vector<DeadPathSeg> segs;
  std::vector<ApproxFrame> approx_frames;
  std::vector<ApproxEvent> approx_events;
  uint32_t tags = 0;
  std::vector<DrawState> gold_states;

  r("zone_name", &zone_name);
  r("from_portal_name", &from_portal_name);
  r("world_state", &world_state);
  r("to_portal_name", &to_portal_name);
  r("ticks", &ticks);
  r("gem_names", &gem_names);
  if (v0) {
    std::vector<DeadPathSegV0> old;
    r("segs", &old);
    for (const DeadPathSegV0& o : old) {
      DeadPathSeg s;
      s.ticks = o.ticks;
      // Each base-3 digit maps 0, 1, 2 to thrust -1, 0, 1. For example, byte 28 gives up/down (7 %
      // 3) - 1 = 0 and fore/aft (2 % 3) - 1 = 1.
      s.control.set_up_down_thrust(int8_t((o.control.packed / 4) % 3 - 1));
      s.control.set_fore_aft_thrust(int8_t((o.control.packed / 12) % 3 - 1));
      segs.push_back(s);
    }
  } else {
    r("segs", &segs);
  }
  r("approx_frames", &approx_frames);
  r("approx_events", &approx_events);
  if (!v0) r("tags", &tags);
  r("gold_states", &gold_states);

  // Read errors are checked once, after every field, so a truncated record fails here with the
  // text ReadData gathered.
  if (!r.errors.empty()) return fail(error, r.errors);
  if (world_state >= WorldState::Values)
    return fail(error, "too-large world state " + std::to_string(world_state) + ".");

  // What the file may carry is checked here, not trusted where it is used:
  // control bytes index tables of nine, and an end needs a tick count.
  for (size_t i = 0; i < segs.size(); ++i)
    if (segs[i].control.packed >= ControlCount)
      return fail(error, "bad control byte " + std::to_string(segs[i].control.packed) +
                             " in segment " + std::to_string(i) + ".");
  // A named end without a tick count is rejected; with -1 ticks the end portal name is never
  // looked up below.
  if (!to_portal_name.empty() && ticks == 0xFFFFFFFF)
    return fail(error, "to portal '" + zone_name + "/" + to_portal_name + "' without ticks.");

  // Zone: the last exact match, else (lenient) the last generic match.
  const Zone* zone = nullptr;
  // Every zone is scanned so that duplicates can be logged, and the last match wins.
  for (const Zone* z : Zone::all_zones) {
    if (z->name != zone_name) continue;
    if (zone)
      log_warning() << "Duplicate zone name '" << zone_name << "' found when loading path."
                    << std::endl;
    zone = z;
  }
  // Generic matching is tried only in lenient mode, that is, when warnings is non-null.
  if (!zone && warnings) {
    const std::string generic = generic_zone_name(zone_name);
    for (const Zone* z : Zone::all_zones) {
      if (generic_zone_name(z->name) != generic) continue;
      if (zone)
        log_warning() << "Duplicate generic zone name '" << generic << "' found when loading path."
                      << std::endl;
      zone = z;
    }
    if (zone) add_warning(warnings, "Zone name matched generically");
  }
  if (!zone) return fail(error, "unfound zone name '" + zone_name + "'.");

  // Portals: the last of each name wins.
  const PortalSide* from_portal = nullptr;
  const PortalSide* to_portal = nullptr;
  for (const PortalSide& p : zone->portals) {
    if (p.name == from_portal_name) {
      if (from_portal)
        log_warning() << "Duplicate portal name '" << zone_name << "/" << from_portal_name
                      << "' found while loading path." << std::endl;
      from_portal = &p;
    }
    // The end portal is looked up only when ticks is set, so a record with -1 ticks loads with no
    // end.
    if (ticks != 0xFFFFFFFF && p.name == to_portal_name) {
      if (to_portal)
        log_warning() << "Duplicate portal name '" << zone_name << "/" << to_portal_name
                      << "' found while loading path." << std::endl;
      to_portal = &p;
    }
  }
  if (!from_portal) {
    const std::string text = "missing from portal '" + zone_name + "/" + from_portal_name + "'.";
    // Lenient mode falls back to the zone's first portal, but only when the zone has one.
    if (!warnings || zone->portals.empty()) return fail(error, text);
    from_portal = &zone->portals[0];
    add_warning(warnings, text);
  }
  if (!to_portal && ticks != 0xFFFFFFFF) {
    const std::string text = "missing to portal '" + zone_name + "/" + to_portal_name + "'.";
    if (!warnings) return fail(error, text);
    add_warning(warnings, text);
    // Dropping the end also clears ticks, so a null to_portal still goes with -1 ticks.
    ticks = 0xFFFFFFFF;
  }

  // Gems, in the stored order; a name stored twice fills two slots.
  std::vector<const Gem*> slots(gem_names.size(), nullptr);
  // Zone gems form the outer loop and stored names the inner one, so each slot takes the last zone
  // gem of its name.
  for (const Gem& g : zone->gems) {
    for (size_t i = 0; i < gem_names.size(); ++i) {
      if (gem_names[i] != g.name) continue;
      if (slots[i])
        log_warning() << "Duplicate gem name '" << zone_name << "/" << g.name << "'." << std::endl;
      slots[i] = &g;
    }
  }
  std::string missing;
  // The walk runs backward so that erasing a slot does not shift the ones still to visit; as a
  // result, the missing list comes out in reverse stored order.
  for (size_t i = slots.size(); i-- > 0;) {
    if (slots[i]) continue;
    if (!missing.empty()) missing += ",";
    missing += "'" + gem_names[i] + "'";
    slots.erase(slots.begin() + ptrdiff_t(i));
  }
  if (!missing.empty()) {
    const std::string text = "missing gems " + missing + ".";
    if (!warnings) return fail(error, text);
    add_warning(warnings, text);
  }

  // Gem event indices are checked against zone->gems, not the path's gems, and an out-of-range
  // index fails even in lenient mode.
  for (const ApproxEvent& e : approx_events)
    if (e.type == ApproxEvent::GEM && e.index >= zone->gems.size())
      return fail(error, "gem event index " + std::to_string(e.index) + " out of range.");

  auto path = std::make_shared<Path>();
  path->zone = zone;
  path->from_portal = from_portal;
  path->world_state = WorldState::from_value(world_state);
  path->to_portal = to_portal;
  path->ticks = ticks;
  for (const Gem* g : slots) {
    ASSERT(g);
    path->gems.push_back(g);
  }
  path->segs = std::move(segs);
  path->approx_frames = std::move(approx_frames);
  path->approx_events = std::move(approx_events);
  path->tags = tags;
  path->gold_states = std::move(gold_states);
  return path;
}

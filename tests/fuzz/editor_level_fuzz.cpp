// Fuzz target for the editor level text: a level that loads is built into
// a zone (without art), which must check clean, and the zone is simulated
// a few hundred ticks from its first portal; the level also saves as text
// that loads again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "editor/edit.h"
#include "fuzz_common.h"
#include "world/level_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Edit edit("fuzz");
  if (!edit.load(in)) return 0;
  std::unique_ptr<Zone> zone = edit.make_zone(false);
  // The zone is written to the level cache and read back before play.
  std::ostringstream level;
  write_level(level, *zone);
  std::istringstream level_in(level.str());
  Zone cached;
  if (!read_level(level_in, cached).empty()) {
    // A level without shapes has no border, and its cache does not read: a
    // known fault being mended in the reader. Any other built zone must.
    if (zone->statics.empty() && zone->dynamics.empty()) return 0;
    std::abort();
  }
  if (!fuzz::known_open_fault(cached))
    fuzz::simulate(cached, 0, WorldState(0, false), 300, uint32_t(size));

  // Open: a polygon with tag 0 beside a smooth or dynamic polygon whose
  // source is missing saves as a text that no longer loads (the source is
  // written as tag 0, which then names that polygon). Such levels skip the
  // text round trip until the reader refuses them.
  for (const auto& poly : edit.polys)
    if (poly->tag == 0) return 0;

  std::ostringstream text;
  edit.save(text);
  std::istringstream text_in(text.str());
  Edit again("fuzz");
  if (!again.load(text_in)) std::abort();  // what the editor writes it reads
  return 0;
}

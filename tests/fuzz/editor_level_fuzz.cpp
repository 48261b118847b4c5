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
  if (!read_level(level_in, cached).empty()) std::abort();  // every built zone reads back
  fuzz::simulate(cached, 0, WorldState(0, false), 300, uint32_t(size));

  std::ostringstream text;
  edit.save(text);
  std::istringstream text_in(text.str());
  Edit again("fuzz");
  if (!again.load(text_in)) std::abort();  // what the editor writes it reads
  return 0;
}

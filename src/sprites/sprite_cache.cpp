/*
 * Reads and writes sprite cache files, and for a sprite name decides whether to use its cache or
 * rebuild it from an SVG source. load_sprite_data first searches for a source by cutting dash
 * words off the name, and those words become the selection. It converts when the cache is missing
 * or not newer than the source, otherwise reads the cache. It converts once more if the cache
 * cannot be read. write_sprite_data and read_sprite_data both walk the fields through a distribute
 * operator.
 */
#include "sprites/sprite_cache.h"

#include <memory>
#include <vector>

#include "Scene/mesh_check.h"
#include "core/binary_data.h"
#include "core/game_data.h"
#include "core/loader.h"
#include "core/log.h"

void write_sprite_data(const SpriteData& data, std::ostream& out) {
  WriteData op(out);
  distribute_const(data, op);
}

bool read_sprite_data(std::istream& in, SpriteData& data) {
  data = SpriteData();
  ReadData op(in);
  data.distribute(op);
  data.mesh.compute_bounds();
  if (!op.errors.empty()) {
    log_error() << "Error reading ms sprite:\n" << op.errors << std::endl;
    return false;
  }
  if (!data.mesh.valid() || !Scene::finite_positions(data.mesh)) {
    log_error() << "Read invalid mesh!" << std::endl;
    return false;
  }
  return true;
}

bool load_sprite_data(const std::string& name, SpriteData& data) {
  uint64_t cache_time = 0, source_time = 0;
  std::unique_ptr<std::istream> cache = GameData::read(GamePath(P_GAME, "sprites", name), &cache_time);
  std::string source = name;
  std::vector<std::string> selection;
  std::unique_ptr<std::istream> svg;
  for (;;) {
    svg = GameData::read(GamePath(P_GAME, "e_sprites", source + ".svg"), &source_time);
    if (svg) break;
    const size_t dash = source.rfind('-');
    // Each failed lookup moves the last dash word to the front of the selection: "a-b-c" tries
    // a-b-c.svg, then a-b.svg with {c}, then a.svg with {b, c}.
    if (source.empty() || dash == std::string::npos) break;
    selection.insert(selection.begin(), source.substr(dash + 1));
    source.resize(dash);
  }

  // converted records that a conversion was already tried, so a cache that fails to read after a
  // failed conversion does not trigger a second attempt.
  bool converted = false;
  auto convert = [&] {
    converted = true;
    log_warning() << "Loading sprite " << name << " from svg " << source << "." << std::endl;
    // Error flags are cleared first so that the seek back to the start can succeed.
    svg->clear();
    svg->seekg(0);
    if (!load_svg_sprite(*svg, selection, nullptr, data)) {
      if (!Loadable::quitting()) log_warning() << "   ..fails." << std::endl;
      return false;
    }
    // Written aside and renamed, so a failed write leaves the old cache.
    GameData::SaveFile out(GamePath(P_GAME, "sprites", name));
    if (out.is_open()) {
      write_sprite_data(data, out.stream());
      out.commit();
    }
    return true;
  };

  // Equal times count as stale.
  if (svg && !(cache && cache_time > source_time) && convert()) return true;
  if (cache) {
    if (read_sprite_data(*cache, data)) return true;
    // A cache that cannot be read is built again when its source exists.
    if (svg && !converted && convert()) return true;
  }
  data = SpriteData();
  log_warning() << "Missing sprite '" << name << "'" << std::endl;
  return false;
}

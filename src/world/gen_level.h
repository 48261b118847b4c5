#pragma once
// Rebuilding a compiled level from its editor text. The level editor sits
// above this library, so it hands in its level model through
// make_editor_level; until it does, no editor text loads and no level can be
// rebuilt.
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "core/game_data.h"
#include "world/zone.h"

// The level editor's model of one level, as far as a rebuild uses it. Made
// on the loader thread, so it must do no window or GL work.
class EditorLevel {
 public:
  virtual ~EditorLevel() = default;
  // Reads an editor level text; false when a record fails.
  virtual bool load(std::istream& text) = 0;
  // Builds the zone with its art layers computed, waiting until they are
  // done; null when no zone can be built.
  virtual std::unique_ptr<Zone> make_zone() = 0;
};

// Makes the editor's model for the level of the given name, which the built
// zone takes as its name. Set once by the level editor before loading starts;
// empty until then.
extern std::function<std::unique_ptr<EditorLevel>(const std::string& filename)> make_editor_level;

// Rebuilds the compiled level at `path` from the editor text in `e_file`
// (which must hold a stream). The text stream is released as soon as the
// model has read it. The file is replaced safely: a failed write leaves the
// old file and returns false. True when the text read, the zone was built
// and the file was written. When the zone was built but could not be
// written, `built` (if given) receives the bytes the file would have held.
bool gen_level(const GamePath& path, std::unique_ptr<std::istream>& e_file,
               std::string* built = nullptr);

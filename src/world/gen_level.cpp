#include "world/gen_level.h"

#include <sstream>

#include "core/assert.h"
#include "core/loader.h"
#include "core/log.h"
#include "world/level_file.h"

std::function<std::unique_ptr<EditorLevel>(const std::string& filename)> make_editor_level;

bool gen_level(const GamePath& path, std::unique_ptr<std::istream>& e_file, std::string* built) {
  ASSERT(e_file);
  log_warning() << "Regenerating level " << path.to_string() << "." << std::endl;

  // Without the editor there is no model to read the text with.
  std::unique_ptr<EditorLevel> edit;
  if (make_editor_level) edit = make_editor_level(path.path.back());
  if (!edit || !edit->load(*e_file)) {
    log_info() << "   ... loading failed." << std::endl;
    return false;
  }
  e_file.reset();

  std::unique_ptr<Zone> zone = edit->make_zone();
  if (!zone) {
    // A quit cuts the art short: the level is not at fault, and the quit
    // has been said.
    if (!Loadable::quitting()) log_warning() << " ... zone creation failed." << std::endl;
    return false;
  }

  // A failed write keeps the old file; the reason is already logged.
  GameData::SaveFile file(path);
  bool saved = false;
  if (!file.is_open()) {
    log_warning() << " ... opening for writing failed." << std::endl;
  } else {
    write_level(file.stream(), *zone);
    saved = file.commit();
  }
  if (!saved && built) {
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    write_level(bytes, *zone);
    *built = std::move(bytes).str();
  }
  return saved;
}

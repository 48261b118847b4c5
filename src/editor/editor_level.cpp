// The editor's model as level regeneration sees it.
#include "editor/edit.h"
#include "world/gen_level.h"

namespace {
// Lets level regeneration load an editor file and build its zone through an Edit; this make_zone
// passes true, where the material mode passes false.
class EditLevel : public EditorLevel {
 public:
  explicit EditLevel(const std::string& filename) : edit_(filename) {}
  bool load(std::istream& text) override { return edit_.load(text); }
  std::unique_ptr<Zone> make_zone() override { return edit_.make_zone(true); }

 private:
  Edit edit_;
};
}  // namespace

void use_editor_for_levels() {
  // Each file name that level generation asks for gets its own fresh Edit.
  make_editor_level = [](const std::string& filename) -> std::unique_ptr<EditorLevel> {
    return std::make_unique<EditLevel>(filename);
  };
}

// The story layer's hand-over to the layers below it: the teams get the
// loaded scripts and this player, the play screen gets its overlays.
#include <memory>

#include "play/overlay.h"
#include "story/config_overlay.h"
#include "story/cut_scene.h"
#include "story/install.h"
#include "story/tutorial.h"
#include "teams/team.h"

namespace {

class StoryScripts : public CutsceneScripts {
 public:
  std::vector<std::string> names() const override {
    std::vector<std::string> out;
    for (const auto& kv : cut_scripts()) out.push_back(kv.first);
    return out;
  }
  bool has(const std::string& name) const override { return cut_scripts().count(name) != 0; }
  CutScenePtr play(const std::string& name, Team& team,
                   const DialogVariables& extra) const override {
    auto it = cut_scripts().find(name);
    if (it == cut_scripts().end() || !it->second) return nullptr;
    return std::make_shared<CutScene>(*it->second, &team, extra);
  }
};

Overlay* as_overlay(CutScene* scene) { return scene; }

}  // namespace

void install_story() {
  static const StoryScripts scripts;
  Team::scripts = &scripts;
  PlayHooks::cutscene_overlay = as_overlay;
  PlayHooks::make_config_overlay = [] { return std::make_unique<ConfigOverlay>(); };
  PlayHooks::make_tutorial = []() -> std::unique_ptr<Basis::Screen> {
    return std::make_unique<Tutorial>();
  };
}

void install_cut_scenes() { install_story(); }

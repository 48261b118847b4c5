#pragma once
// An overlay is an interactive layer a screen shows on top of itself; while
// it is shown it takes all of the screen's input. The owner holds at most
// one (a unique pointer), hands it every event and, once per frame, the
// elapsed time, each time with done reset to false, and destroys it when it
// reports done; the owner draws it last, in its view coordinates. Overlays
// never destroy themselves.
//
// PromptOverlay is the simplest: a centred text on a dark band whose whole
// behaviour is the function that receives every event.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "sprites/sprite.h"
#include "sprites/typeset.h"

namespace Basis {
class Screen;
}
class CutScene;

class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual void handle_event(const SDL_Event& event, bool& done) = 0;
  virtual void update(float elapsed, bool& done) = 0;
  virtual void draw() = 0;
};

// A prompt's whole behaviour: called with every event; sets done to close.
using InputFunc = std::function<void(const SDL_Event&, bool& done)>;

class PromptOverlay : public Overlay {
 public:
  PromptOverlay(std::string text, InputFunc input_func);
  ~PromptOverlay() override;

  void handle_event(const SDL_Event& event, bool& done) override;
  void update(float elapsed, bool& done) override;
  void draw() override;

  SpriteRef text_sprite;
  InputFunc input_func;

  // The typesetter prompts use (typeset_sprite); tests put a stand-in here.
  static SpriteRef (*typeset)(const std::string& text, const TypesetParams& params);
};

// What the play screen needs of the layers above it (the cut-scene player,
// the tutorial, the settings menu), installed by those layers. Unset, the
// play screen goes without.
struct PlayHooks {
  // The overlay a cut-scene player is.
  static Overlay* (*cutscene_overlay)(CutScene* scene);
  static std::function<std::unique_ptr<Basis::Screen>()> make_tutorial;
  static std::function<std::unique_ptr<Overlay>()> make_config_overlay;
  // The game's sprite of that name (the resource manifest's, loaded or its
  // stand-in); unset, sprites registered by name are used, else none.
  static SpriteRef (*game_sprite)(const std::string& name);
};

// A sprite by name: PlayHooks::game_sprite, else the registered sprites;
// empty when there is none.
SpriteRef play_sprite(const std::string& name);

// The overlay of a cut-scene player, holding the player while it is shown;
// empty for no player or while no cut-scene hook is installed.
std::unique_ptr<Overlay> cutscene_overlay(const std::shared_ptr<CutScene>& scene);

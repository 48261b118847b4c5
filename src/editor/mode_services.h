#pragma once
// What the editor's modes need of the window: drawing, the play screen
// and the music. The editor screen installs an implementation;
// without one (headless tests, level tools) modes draw nothing and play
// nothing.
#include <memory>
#include <string>

class Edit;
class IFMode;
class IFModeController;
class IFMRoot;
class IFMPrompt;
class IFMData;
class IFMPoly;
class IFMArcPoly;
class IFMMove;
class IFMPaint;
class IFMSim;
class IFMColor;
class IFMMaterial;
class IFMClaims;
class IFMDecomp;
class IFMPlanarMap;
class IFMGemTest;
struct Zone;

class ModeServices {
 public:
  virtual ~ModeServices() = default;
  virtual void draw_world(IFMRoot&, IFModeController*, unsigned) {}
  virtual void draw_screen(IFMRoot&, IFModeController*, unsigned) {}
  virtual void draw_screen(IFMPrompt&, IFModeController*, unsigned) {}
  virtual void draw_screen(IFMData&, IFModeController*, unsigned) {}
  virtual void draw_world(IFMPoly&, IFModeController*, unsigned) {}
  virtual void draw_world(IFMArcPoly&, IFModeController*, unsigned) {}
  virtual void draw_world(IFMMove&, IFModeController*, unsigned) {}
  virtual void draw_world(IFMPaint&, IFModeController*, unsigned) {}
  virtual void draw_world(IFMSim&, IFModeController*, unsigned) {}
  virtual void draw_screen(IFMSim&, IFModeController*, unsigned) {}
  virtual void draw_screen(IFMColor&, IFModeController*, unsigned) {}
  virtual void draw_world(IFMMaterial&, IFModeController*, unsigned) {}
  virtual void draw_screen(IFMMaterial&, IFModeController*, unsigned) {}
  virtual void draw_world(IFMClaims&, IFModeController*, unsigned) {}
  virtual void draw_screen(IFMClaims&, IFModeController*, unsigned) {}
  virtual void draw_world(IFMDecomp&, IFModeController*, unsigned) {}
  virtual void draw_world(IFMPlanarMap&, IFModeController*, unsigned) {}
  virtual void draw_world(IFMGemTest&, IFModeController*, unsigned) {}
  // Plays the built zone from a portal; keep_name keeps the level's own
  // name (and its end rule) instead of the user-level prefix.
  virtual void play(Edit&, std::unique_ptr<Zone>, unsigned, bool) {}
  // Loading a level or choosing music fades the music to the level's.
  virtual void music(const std::string&) {}
};

// The installed services, or null.
ModeServices*& mode_services();

#pragma once
// The resource manifest: every font, sound sample, sprite, cut-scene script,
// table and data loader that the game loads in the background, each a global
// Loadable built before main runs. Construction registers each with the
// loader under its phase, so the manifest alone decides what loads in which
// phase and, within a phase, in which order (the order of the rows of its
// table, manifest_table.h).
//
// A result may be read only after a loading screen has waited for its
// phase; before that it may be null. The entries live until the process
// ends and are never destroyed.
#include <string>
#include <vector>

#include "Scene/font_load.h"
#include "Sound/sample_data.h"
#include "render/gem_style.h"
#include "resources/manifest_table.h"
#include "sprites/loadable_sprite.h"
#include "story/script.h"
#include "teams/genderer.h"
#include "teams/load_teams.h"
#include "world/load_zones.h"

// The levels loader of the manifest. Its main-thread set-up, which runs just
// before the levels load, hands the lower layers what they call up into:
// the level editor's model for rebuilding levels, the loading of the shared
// recorded paths, the team platform, the team looks with their fallbacks,
// the cut-scene player with its scripts, and the play screen's sprites.
class ManifestZones : public LoadZones {
 public:
  explicit ManifestZones(int phase) : LoadZones(phase) {}
  void do_mainthread_setup(bool& again) override;
};

// Installs the hooks of ManifestZones' set-up; each is installed once and
// never replaces one someone else installed.
void install_resource_hooks();

// The handle of the manifest's sprite of that name: null before its phase
// has loaded, the template when its art is missing, empty for a name the
// manifest does not list. The play screen finds its sprites through it, and
// the team looks their fallbacks (on the loader thread while teams load,
// when every sprite they ask for has long been loaded).
SpriteRef manifest_sprite(const std::string& name);

// One entry of the manifest, for listing and checking it.
struct ManifestEntry {
  enum Kind { Font, Sample, Sprite, CutScript, Table, Gems, Zones, Teams };
  Kind kind;
  // The resource name; for the loaders "name.tables", "gems", "levels", "teams".
  std::string name;
  Loadable* loadable;
};

// Every entry in construction order.
const std::vector<ManifestEntry>& manifest_entries();

// ---- The entries: a global per row of the table ----
#define ORMIK_MANIFEST_FONT(global, phase, name) extern LoadableFont& global;
#define ORMIK_MANIFEST_SAMPLE(global, phase, name) extern LoadableSample& global;
#define ORMIK_MANIFEST_SPRITE(global, phase, name, templ, by_name, bake) \
  extern LoadableSprite& global;
#define ORMIK_MANIFEST_LOADER(type, global, kind, name, phase) extern type& global;
#define ORMIK_MANIFEST_SCRIPT(global, phase, name) extern LoadableCutScript& global;
ORMIK_MANIFEST(ORMIK_MANIFEST_FONT, ORMIK_MANIFEST_SAMPLE, ORMIK_MANIFEST_SPRITE,
               ORMIK_MANIFEST_LOADER, ORMIK_MANIFEST_SCRIPT)
#undef ORMIK_MANIFEST_FONT
#undef ORMIK_MANIFEST_SAMPLE
#undef ORMIK_MANIFEST_SPRITE
#undef ORMIK_MANIFEST_LOADER
#undef ORMIK_MANIFEST_SCRIPT

// Every resource the game loads, in the order the loader takes them within a
// phase. Missing art falls back to each sprite's template (a grey square, or
// the pink bar of the team platform) with the template's named boxes, which
// is what code that lays parts out on a sprite looks up.
#include "resources/manifest.h"

#include <initializer_list>
#include <map>
#include <memory>

#include "core/box.h"
#include "core/vector.h"
#include "editor/edit.h"
#include "play/overlay.h"
#include "render/gem_style.h"
#include "story/cut_scene.h"
#include "teams/team.h"
#include "teams/team_looks.h"
#include "teams/team_object.h"
#include "world/gen_level.h"

namespace {

// Bake sizes: the largest on-screen size, as fractions of the window, at
// which a sprite is baked into a texture; kNoBake: never baked.
const Vector2f kNoBake(-1.0f, -1.0f);
const Vector2f kBakeTenth(0.1f, 0.1f);
const Vector2f kBakeFifth(0.2f, 0.2f);
const Vector2f kBakeQuarter(0.25f, 0.25f);
const Vector2f kBakeHalf(0.5f, 0.5f);
const Vector2f kBakeWhole(1.0f, 1.0f);
const Vector2f kBakeLab(4.0f, 4.0f);

// The plain template: a half-transparent grey square.
BlankSprite grey() {
  return BlankSprite(Box2d(Vector2d(-1.0, -1.0), Vector2d(1.0, 1.0)),
                     Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
}

BlankSprite with_box(const BlankSprite& base, const std::string& name, const SpriteBox& box) {
  return BlankSprite(base, std::make_pair(name, box));
}

// The grey square with identity boxes of the given names.
BlankSprite boxes(std::initializer_list<const char*> names) {
  BlankSprite s = grey();
  for (const char* name : names) s = with_box(s, name, SpriteBox());
  return s;
}

// An opaque pink bar with the places of the vehicle, the three members and
// the two lines of text.
BlankSprite platform() {
  BlankSprite s(Box2d(Vector2d(-1.0, -0.2), Vector2d(1.0, 0.2)), Vector4f(1.0f, 0.0f, 0.5f, 1.0f));
  s = with_box(s, "car", SpriteBox(0.0, 0.1, 1.0, 0.0, 0.5));
  s = with_box(s, "prof", SpriteBox(-0.8, 0.0, 0.2, 0.0, 2.0));
  s = with_box(s, "kid1", SpriteBox(-0.3, 0.0, 0.2, 0.0, 1.5));
  s = with_box(s, "kid2", SpriteBox(0.2, 0.0, 0.2, 0.0, 1.5));
  s = with_box(s, "info-names", SpriteBox());
  s = with_box(s, "info-other", SpriteBox());
  return s;
}

// Shared by the twelve team members' templates; made when the first of them
// is built.
const SpriteBox& team_body_box() {
  static const SpriteBox box(Vector2d(0.0, 1.0), Vector2d(0.5, 0.0), Vector2d(0.0, 1.0));
  return box;
}

// A team member: face on "head", costume on "body".
BlankSprite person() {
  return with_box(with_box(grey(), "head", SpriteBox()), "body", team_body_box());
}

}  // namespace

// ---- The entries, in the order of the table ----
//
// Each entry is made once and never destroyed: a process that ends through
// exit() while the loader thread still works (the display went away, say)
// must not tear down loadables under it. Every entry lives until the
// process ends.

#define ORMIK_MANIFEST_FONT(global, phase, name) \
  LoadableFont& global = *new LoadableFont(phase, name);
#define ORMIK_MANIFEST_SAMPLE(global, phase, name) \
  LoadableSample& global = *new LoadableSample(phase, name);
#define ORMIK_MANIFEST_SPRITE(global, phase, name, templ, by_name, bake) \
  LoadableSprite& global = *new LoadableSprite(phase, name, templ, by_name, bake);
#define ORMIK_MANIFEST_LOADER(type, global, kind, name, phase) type& global = *new type(phase);
#define ORMIK_MANIFEST_SCRIPT(global, phase, name) \
  LoadableCutScript& global = *new LoadableCutScript(phase, name);
ORMIK_MANIFEST(ORMIK_MANIFEST_FONT, ORMIK_MANIFEST_SAMPLE, ORMIK_MANIFEST_SPRITE,
               ORMIK_MANIFEST_LOADER, ORMIK_MANIFEST_SCRIPT)
#undef ORMIK_MANIFEST_FONT
#undef ORMIK_MANIFEST_SAMPLE
#undef ORMIK_MANIFEST_SPRITE
#undef ORMIK_MANIFEST_LOADER
#undef ORMIK_MANIFEST_SCRIPT

// ---- Listing, hooks ----

const std::vector<ManifestEntry>& manifest_entries() {
#define ORMIK_MANIFEST_FONT(global, phase, name) {ManifestEntry::Font, name, &global},
#define ORMIK_MANIFEST_SAMPLE(global, phase, name) {ManifestEntry::Sample, name, &global},
#define ORMIK_MANIFEST_SPRITE(global, phase, name, templ, by_name, bake) \
  {ManifestEntry::Sprite, name, &global},
#define ORMIK_MANIFEST_LOADER(type, global, kind, name, phase) {ManifestEntry::kind, name, &global},
#define ORMIK_MANIFEST_SCRIPT(global, phase, name) {ManifestEntry::CutScript, name, &global},
  static const std::vector<ManifestEntry> entries = {
      ORMIK_MANIFEST(ORMIK_MANIFEST_FONT, ORMIK_MANIFEST_SAMPLE, ORMIK_MANIFEST_SPRITE,
                     ORMIK_MANIFEST_LOADER, ORMIK_MANIFEST_SCRIPT)};
#undef ORMIK_MANIFEST_FONT
#undef ORMIK_MANIFEST_SAMPLE
#undef ORMIK_MANIFEST_SPRITE
#undef ORMIK_MANIFEST_LOADER
#undef ORMIK_MANIFEST_SCRIPT
  return entries;
}

void install_resource_hooks() {
  if (!make_editor_level) use_editor_for_levels();
  if (!LoadZones::start_shared_paths)
    LoadZones::start_shared_paths = [] { start_paths_loading(nullptr); };
  if (!TeamObject::platform) TeamObject::platform = [] { return sprite_team_platform.sprite; };
  if (!Team::looks.prof) install_team_looks(manifest_sprite);
  if (!Team::scripts || !PlayHooks::cutscene_overlay) install_cut_scenes();
  if (!PlayHooks::game_sprite) PlayHooks::game_sprite = manifest_sprite;
}

SpriteRef manifest_sprite(const std::string& name) {
  static const std::map<std::string, const LoadableSprite*> by_name = [] {
    std::map<std::string, const LoadableSprite*> m;
    for (const ManifestEntry& e : manifest_entries())
      if (e.kind == ManifestEntry::Sprite)
        m.emplace(e.name, static_cast<const LoadableSprite*>(e.loadable));
    return m;
  }();
  auto f = by_name.find(name);
  return f == by_name.end() ? SpriteRef() : f->second->sprite;
}

void ManifestZones::do_mainthread_setup(bool& again) {
  again = false;
  install_resource_hooks();
}

#pragma once
// The sprites the game loads from its data, as phased resources: the cache
// (or its SVG source) is read on the loader thread, where the template's
// boxes fill in any box the picture lacks and the template itself stands in
// when nothing loads; on the main thread the sprite is registered by name,
// buffered and baked. A sprite whose picture, boxes and bake size are those
// of one loaded before it shares that one's sprite, and so its texture.
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/loader.h"
#include "core/vector.h"
#include "sprites/mesh_sprite.h"
#include "sprites/sprite.h"

class LoadableSprite : public Loadable {
 public:
  // bake_size: fractions of the window; a component not above 0 means the
  // sprite is never baked.
  LoadableSprite(unsigned phase, const std::string& name, const BlankSprite& placeholder,
                 bool register_by_name, const Vector2f& bake_size, bool deferred = false);
  ~LoadableSprite() override;

  std::string trace_name() const override { return "sprite " + name; }
  void do_threaded_loading() override;
  void do_mainthread_cleanup(bool& again) override;

  // A new sprite owned by the caller, or null (reported).
  static MeshSprite* load_svg_mesh_sprite(std::istream& in, const std::vector<std::string>& sel,
                                          std::vector<std::string>* missing_sel = nullptr);

  static constexpr int kBakeTilePx = 256;

  SpriteRef sprite;  // empty until loaded; the placeholder when loading failed
  std::string name;
  BlankSprite placeholder;  // held by a count of its own, never released
  bool register_by_name;
  Vector2f bake_size;
  std::unique_ptr<MeshBake> baking;  // a bake under way over loading frames
  // The earlier sprite this one shares, found by the threaded step; sprite
  // stays empty until the clean-up takes the twin's (buffered and baked by
  // the twin's clean-up, which comes first).
  const LoadableSprite* twin = nullptr;
};

// Registered sprites by name; an entry is never replaced. Main thread.
std::map<std::string, SpriteRef>& loaded_sprites();

// New sprites owned by the caller, or null (reported).
MeshSprite* load_sprite(const std::string& name);
MeshSprite* read_mesh_sprite(std::istream& in);
void write_mesh_sprite(const MeshSprite& sprite, std::ostream& out);

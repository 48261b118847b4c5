#pragma once
// The looks of collectable gems. A GemStyle is a display name, a story tag
// and a draw engine that owns the gem's mesh, the programs that shade it and
// their textures; each style owns a ghost (translucent grey, same shape) for
// gems already collected. The fourteen listed styles keep their order for
// ever: world files store a gem's look as its index. Goal and Generic stand
// outside the list. Everything here runs on the main thread; once built the
// list is read-only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/loader.h"
#include "render/vert_norm.h"
#include "util/Graphics/GLSLShader.h"
#include "util/Graphics/Texture.h"

using TextureRef = Graphics::CacheRef<Graphics::CachedTexture>;

// Every gem mesh lies inside the square of this half side around its centre,
// in gem units: the texture square of the gem shaders (1.1 * 2.5 * 0.14).
inline constexpr float GemMeshHalfSide = 0.385f;

// Draws one gem body at the origin of the current modelview, in gem units.
class DrawEngine {
 public:
  virtual ~DrawEngine() = default;
  // Initialises first when not initialised yet.
  virtual void draw() = 0;
  // The ghost's engine: a DiffuseEngine on the same key.
  virtual std::unique_ptr<DrawEngine> clone() const = 0;
  // Takes programs and textures from the graphics cache (again).
  virtual void init() = 0;

  bool initialised() const { return initialised_; }

 protected:
  bool initialised_ = false;
};

class DiffuseEngine : public DrawEngine {
 public:
  explicit DiffuseEngine(const std::string& key) : key(key), mesh(key) {}
  void draw() override;
  std::unique_ptr<DrawEngine> clone() const override;
  void init() override;

  std::string key;
  VertNorm mesh;
  Graphics::ProgramObjectRef prog;
};

class MetallicEngine : public DrawEngine {
 public:
  MetallicEngine(const std::string& key, const Vector3f& color, const Vector3f& spec, float exp)
      : key(key), mesh(key), color(color), spec(spec), exp(exp) {}
  void draw() override;
  std::unique_ptr<DrawEngine> clone() const override;
  void init() override;

  std::string key;
  VertNorm mesh;
  Vector3f color, spec;
  float exp;
  Graphics::ProgramObjectRef prog;
};

class DustyMetallicEngine : public DrawEngine {
 public:
  DustyMetallicEngine(const std::string& key, const Vector3f& color, const Vector3f& spec,
                      float exp)
      : key(key), mesh(key), color(color), spec(spec), exp(exp) {}
  void draw() override;
  std::unique_ptr<DrawEngine> clone() const override;
  void init() override;

  std::string key;
  VertNorm mesh;
  Vector3f color, spec;
  float exp;
  TextureRef dust_tex;
  Graphics::ProgramObjectRef prog;
};

class OpalEngine : public DrawEngine {
 public:
  explicit OpalEngine(const std::string& key) : key(key), mesh(key), back_mesh(key + "-back") {}
  void draw() override;
  std::unique_ptr<DrawEngine> clone() const override;
  void init() override;

  std::string key;
  VertNorm mesh;
  VertNorm back_mesh;
  Graphics::ProgramObjectRef front_prog, back_prog;
  TextureRef light_tex;
};

class ClearEngine : public DrawEngine {
 public:
  ClearEngine(const std::string& key, const Vector4f& tint)
      : key(key), tint(tint), mesh(key), back_mesh(key + "-back") {}
  void draw() override;
  std::unique_ptr<DrawEngine> clone() const override;
  void init() override;

  std::string key;
  Vector4f tint;
  VertNorm mesh;
  VertNorm back_mesh;
  TextureRef light_tex;
  Graphics::ProgramObjectRef front_prog, back_prog;
};

class RefractEngine : public DrawEngine {
 public:
  explicit RefractEngine(const std::string& key) : key(key), mesh(key) {}
  void draw() override;
  std::unique_ptr<DrawEngine> clone() const override;
  void init() override;

  std::string key;
  VertNorm mesh;
  TextureRef light_tex, refract_tex, dust_tex;
  Graphics::ProgramObjectRef prog;
};

class TourmalineEngine : public DrawEngine {
 public:
  explicit TourmalineEngine(const std::string& key) : key(key), mesh(key) {}
  void draw() override;
  std::unique_ptr<DrawEngine> clone() const override;
  void init() override;

  std::string key;
  VertNorm mesh;
  TextureRef light_tex, front_tex;
  Graphics::ProgramObjectRef prog;
};

struct GemStyle {
  // Takes the engine and builds the ghost at once.
  GemStyle(const std::string& name, const char* id, std::unique_ptr<DrawEngine> engine);
  GemStyle(GemStyle&&) = default;
  GemStyle& operator=(GemStyle&&) = default;

  void draw() const;
  // The ghost; asking a ghost for its ghost is an error.
  const GemStyle& ghost() const;

  // The lower-cased last word of a style name, which names its files.
  static std::string file_key(std::string_view name);
  // The fourteen styles in their fixed order; built by the first call on
  // the main thread (elsewhere, before that, empty with a warning).
  static const std::vector<GemStyle>& get_styles();
  static const GemStyle* get_goal();
  static const GemStyle* get_generic();

  std::string name;
  const char* id;  // story tag, not owned
  std::unique_ptr<DrawEngine> engine;
  std::unique_ptr<GemStyle> ghost_version;

 private:
  GemStyle(const std::string& name, const char* id, std::unique_ptr<DrawEngine> engine, bool);
};

// Builds the style list and initialises the listed engines on the main
// thread once its phase is loaded, as many a clean-up call as fit in the
// frame budget (core/frame_budget.h; the first use of a way of drawing can
// fill a frame); a clean-up that asks again is called in a later frame, so
// the loop is here.
class LoadGems : public Loadable {
 public:
  explicit LoadGems(unsigned phase) : Loadable(phase) {}
  void do_threaded_loading() override {}
  void do_mainthread_cleanup(bool& again) override;

 private:
  size_t next = 0;  // the style whose engine is initialised next
};

#pragma once
// Ambient light (style 'a'): every selected outline segment is extruded a
// given length in 512 directions, and each pixel receives light that fades
// with its distance from the nearest wall behind it in each direction. The
// regions inside and outside the outlines can be tinted, and the inside
// grown or shrunk by a few pixels. Rendered in tiles on the main thread by
// the raster computation; light adds (glow) or multiplies (shadow).
#include <memory>
#include <string>
#include <vector>

#include "styles/raster.h"
#include "styles/style_guts.h"

// The greatest glow length (world units) a layer may ask for.
constexpr float MaxAmbientLength = 64.0f;

struct AmbientParams {
  bool Glow;
  float Length;
  int Dilate;
  Vector4f InsideColor;
  Vector4f OutsideColor;
  Vector4f LightColor;
  std::string LightTexture;  // non-empty: no light passes (no texture is read)

  template <typename OP>
  void distribute(OP& op) {
    op("Glow", &Glow, true, "");
    op("Length", &Length, 1.0f, "");
    op("Dilate", &Dilate, 0, "");
    op("InsideColor", &InsideColor, Vector4f(1.0f, 1.0f, 1.0f, 0.0f), "");
    op("OutsideColor", &OutsideColor, Vector4f(1.0f, 1.0f, 1.0f, 0.0f), "");
    op("LightColor", &LightColor, Vector4f(1.0f, 1.0f, 1.0f, 1.0f), "");
    op("LightTexture", &LightTexture, "", "");
  }
};

class AmbientStyleGuts : public PathStyleGuts {
 public:
  AmbientStyleGuts();
  using PathStyleGuts::launch;
  using PathStyleGuts::updated;

  std::unique_ptr<AmbientParams> ambient_params;

 protected:
  bool updated(const ParamList& in, ParamList& out) override;
  std::shared_ptr<StyleGutsCompute> launch(char collide, const std::vector<PathsPacket>& packets) override;
};

class MakeAmbient : public RasterGutsCompute, public AmbientParams {
 public:
  MakeAmbient(char collide, const AmbientParams& params, const std::vector<PathsPacket>& packets);

  bool next_packet(uint32_t& dynamic_idx, Matrix<double, 2, 3>& transform, Box2f& bounds) override;
  void draw(const Box2f& tile_box) override;
  // A tile no wall's light reaches and no outline crosses, with untinted
  // regions: the clear colour, opaque inside and clear outside.
  bool uniform_tile(const Box2f& tile_box, uint32_t& word) override;
  void post(std::vector<uint32_t>& image, const Vector2ui& image_size) override;
  void finish_layer(StyleLayer& layer) override;

  // One segment's quad of the strip: the wall from a to b, and the first of
  // its six corners in wall_tris.
  struct WallQuad {
    Vector2f a, b;
    uint32_t first;
  };
  // The quads of `strip` that reach tile_box in direction d (the extrusion
  // vector), split into those that may share a pixel with another quad or
  // with themselves and those that cover their pixels alone, both in strip
  // order. depth_box bounds every pixel that two quads, or one quad's two
  // triangles, may share: only there the depth test is needed.
  void split_quads(const Box2f& tile_box, const Vector2f& d, std::vector<uint32_t>& shared,
                   std::vector<uint32_t>& alone, Box2f& depth_box);

  std::vector<PathsPacket> packets;
  uint32_t packet_index = 0;
  std::vector<Vector3f> strip;  // z 0 on the wall, 1 at the far end
  std::vector<Vector2f> fan;    // for the inside test
  // The strip's triangles that can cover pixels, six corners a quad, each
  // triangle with its corners in the order the strip gives them.
  std::vector<Vector3f> wall_tris;
  std::vector<WallQuad> wall_quads;
  // False when the strip holds a triangle outside wall_quads that is not
  // degenerate: tiles then draw the whole strip in every direction.
  bool quads_ok = false;

 private:
  void make_wall_quads();
  struct Reach {
    Box2f box;
    uint32_t quad;
    bool shared;
  };
  std::vector<Reach> reach;      // scratch of split_quads
  std::vector<uint32_t> by_x;    // scratch of split_quads
};

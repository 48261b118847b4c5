#pragma once
// Borders (style 'b'): the selected outlines drawn as flat-coloured areas:
// an inner rim along the solid side of every outline, an outer rim along its
// open side, a fill over the rest of the solid side and a background over
// the rest of the open side closed off by the zone's border box, optionally
// textured. Every polygon operation is exact, on the planar map's grid.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/box.h"
#include "styles/style_compute.h"
#include "styles/style_guts.h"

class PlanarMap;

struct BorderParams {
  Vector4f InnerColor;
  Vector4f OuterColor;
  Vector4f FillColor;
  Vector4f BackgroundColor;
  double InnerRadius;
  double OuterRadius;
  std::string FillTexture;
  double FillScale;
  std::string PaperTexture;

  template <typename OP>
  void distribute(OP& op) {
    op("InnerRadius", &InnerRadius, 0.1, "");
    op("OuterRadius", &OuterRadius, 0.1, "");
    op("InnerColor", &InnerColor, Vector4f(0.9f, 0.9f, 0.9f, 1.0f), "");
    op("OuterColor", &OuterColor, Vector4f(0.1f, 0.1f, 0.1f, 1.0f), "");
    op("FillColor", &FillColor, Vector4f(0.5f, 0.5f, 0.5f, 0.0f), "");
    op("BackgroundColor", &BackgroundColor, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), "");
    op("PaperTexture", &PaperTexture, "", "");
    op("FillTexture", &FillTexture, "", "");
    op("FillScale", &FillScale, 1.0, "");
  }
};

class BorderStyleGuts : public PathStyleGuts {
 public:
  BorderStyleGuts();
  using PathStyleGuts::launch;
  using PathStyleGuts::updated;

  std::unique_ptr<BorderParams> params;

 protected:
  bool updated(const ParamList& in, ParamList& out) override;
  std::shared_ptr<StyleGutsCompute> launch(char collide, const std::vector<PathsPacket>& packets) override;
  std::shared_ptr<StyleGutsCompute> launch(const PathSelection& selection,
                                           const std::vector<PathsPacket>& packets) override;
};

class MakeBorder : public StyleGutsCompute, public BorderParams {
 public:
  MakeBorder(char collide, const BorderParams& params, const Box2d& box, const std::vector<PathsPacket>& packets);
  std::unique_ptr<StyleLayer> compute() override;

  Box2d box;
  std::vector<PathsPacket> packets;
  std::vector<std::vector<Vector2d>> paths;
  std::vector<std::vector<Vector2d>> real_paths;  // grid units, closed
  std::vector<std::vector<Vector2d>> inner_outsets;
  std::vector<std::vector<Vector2d>> outer_outsets;
  Box2d bounds = Box2d(Vector2d(0.0, 0.0), Vector2d(1.0, 1.0));
  double scale = 1.0;
  Vector2d center = Vector2d(0.0, 0.0);
  std::vector<Vector2f> verts;
  std::vector<Vector4ub> colors;
  bool cancel = false;
  // Work each planar map may spend on inserting the outlines and on
  // triangulating its faces (a second or two each); past either the layer
  // is left empty as too costly. A shipped level's border needs less than a
  // hundredth of either.
  uint64_t map_work_limit = 20000000;
  uint64_t tri_work_limit = 40000000;

  void make_bounds();
  void make_real_paths();
  void make_outsets();
  void fill_inner_outer();

 private:
  void swap_sides();
  // Sets the work limits and the check for a cancel on a planar map.
  void bound(PlanarMap& pm);
  // After insertion or triangulation: true when the map gave up on its
  // limits, which makes the layer too costly.
  bool over_limits(const PlanarMap& pm);
};

// True when the loop through the leftmost-lowest vertex of the paths runs
// counter-clockwise (also for collinear extremes and no usable path).
bool is_ccw(const std::vector<std::vector<Vector2d>>& paths);

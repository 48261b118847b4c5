#pragma once
// Cracked rock (style 'r'): a band of stone cells along one side of the
// outlines. Split segments are scattered on a jittered grid near the
// outlines; each packet's outlines and all splits are cut into cells on the
// exact planar map, and every filled cell within MaxDis of the outlines (on
// average) gets one flat colour from a gradient texture: the row by its
// distance, the column at random. Seeded, so the same input gives the same
// cells.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/box.h"
#include "geometry/planar_map.h"
#include "styles/style_compute.h"
#include "styles/style_guts.h"

struct RockParams {
  uint32_t SplitSeed;
  double SplitStep;
  double SplitLengthFactor;
  uint32_t MinSplits;
  uint32_t MaxSplits;
  double Padding;
  double MaxDis;
  std::string Texture;

  template <typename OP>
  void distribute(OP& op) {
    op("SplitSeed", &SplitSeed, 1234567, "");
    op("SplitStep", &SplitStep, 1.0, "");
    op("SplitLengthFactor", &SplitLengthFactor, 1.5, "");
    op("MinSplits", &MinSplits, 3, "");
    op("MaxSplits", &MaxSplits, 3, "");
    op("Padding", &Padding, 0.0, "");
    op("MaxDis", &MaxDis, 2.0, "");
    op("Texture", &Texture, "rock", "");
  }
};

class RockStyleGuts : public PathStyleGuts {
 public:
  RockStyleGuts();
  using PathStyleGuts::updated;
  using PathStyleGuts::launch;

  std::unique_ptr<RockParams> rock_params;

 protected:
  bool updated(const ParamList& in, ParamList& out) override;
  std::shared_ptr<StyleGutsCompute> launch(char collide, const std::vector<PathsPacket>& packets) override;
};

class MakeRocks : public StyleGutsCompute, public RockParams {
 public:
  MakeRocks(const RockParams& params, char collide, const std::vector<PathsPacket>& packets);
  std::unique_ptr<StyleLayer> compute() override;

  // Distance from p to the nearest segment of the closed outlines in `paths`.
  double path_distance(const Vector2d& p) const;

  std::vector<PathsPacket> packets;
  std::vector<std::vector<Vector2d>> paths;
  std::vector<std::pair<Vector2d, Vector2d>> splits;  // from the site, to its end
  Box2d bounds = Box2d(Vector2d(0.0, 0.0), Vector2d(1.0, 1.0));
  double scale = 1.0;
  Vector2d center = Vector2d(0.0, 0.0);
  PlanarMap pm = PlanarMap(0, 0x42424241);
  std::vector<Vector2f> verts;
  std::vector<Vector4ub> colors;
  bool cancel = false;
  // Lookup work the planar map may spend on one packet's outlines and
  // splits (a second or two), and work its triangulation may spend; past
  // either the layer is left empty as too costly. The distance checks that
  // place the splits have a budget of map_work_limit of their own. A shipped level's rock
  // needs less than a twentieth of the one and a hundredth of the other.
  uint64_t map_work_limit = 50000000;
  uint64_t tri_work_limit = 40000000;

  void make_bounds();
  void make_splits();
  void init_map();
  void add_splits();
  void trim_map();
  void make_inner_faces();
  void color_faces();

 private:
  Point to_grid(const Vector2d& p) const;
  Vector2d to_world(const Point& p) const;
};

// Reports after item k of n only when the whole percentage changes.
bool percent_changes(uint32_t k, uint32_t n);

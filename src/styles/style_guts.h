#pragma once
// The per-style logic of a style layer. Guts keep the style's typed
// parameters between updates, decide at each update whether anything the
// style reads has changed, and launch a computation with copies of their
// inputs. Path styles draw along the zone's outlines: PathStyleGuts gathers
// the selected outlines into packets (the statics, and one per dynamic body)
// and compares them exactly with the previous update.
#include <memory>
#include <vector>

#include "core/box.h"
#include "core/matrix.h"
#include "core/text_data.h"
#include "core/vector.h"
#include "styles/style_compute.h"
#include "world/zone.h"

class StyleGuts {
 public:
  virtual ~StyleGuts() = default;
  // Loads the parameters from `in`, appends the corrected set to `out`, and
  // returns true when a new computation is needed.
  virtual bool updated(const Zone* zone, const ParamList& in, ParamList& out) = 0;
  // Creates and queues a computation from copies of the current inputs.
  virtual std::shared_ptr<StyleGutsCompute> launch() = 0;
};

// The outlines a path style computes from: the statics (dynamic_idx all
// bits set) or one dynamic body. Paths are closed loops in world units at
// the zone's start, without the first point repeated; `transform` takes
// world coordinates into the packet's frame (identity for the statics).
struct PathsPacket {
  std::vector<std::vector<Vector2d>> paths;
  uint32_t dynamic_idx = 0xFFFFFFFFu;
  Matrix<double, 2, 3> transform = Matrix<double, 2, 3>::identity();
};

// What a path style's launch learns besides the packets.
struct PathSelection {
  char collide;
  Box2d border;
};

class PathStyleGuts : public StyleGuts {
 public:
  PathStyleGuts();
  bool updated(const Zone* zone, const ParamList& in, ParamList& out) final;
  std::shared_ptr<StyleGutsCompute> launch() final;

  // The path parameters: reversed outlines; 's' statics, 'd' bodies, '*'
  // both; collide '*' both layers, 'f' front, 'b' back.
  bool reverse;
  char target;
  char collide;
  Box2d border;
  std::vector<PathsPacket> packets;

  template <typename OP>
  void distribute_path_params(OP& op) {
    op("reverse", &reverse, false, "");
    op("target", &target, 's', "d/s/*");
    op("collide", &collide, '*', "*/f/b");
  }

 protected:
  // The style's own parameters, after the path parameters.
  virtual bool updated(const ParamList& in, ParamList& out) = 0;
  virtual std::shared_ptr<StyleGutsCompute> launch(char collide,
                                                   const std::vector<PathsPacket>& packets) = 0;
  virtual std::shared_ptr<StyleGutsCompute> launch(const PathSelection& selection,
                                                   const std::vector<PathsPacket>& packets);
};

// Gathers the outlines of `zone` for the selection; exposed for tests.
std::vector<PathsPacket> gather_packets(const Zone& zone, bool reverse, char target, char collide);

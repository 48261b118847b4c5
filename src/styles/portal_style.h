#pragma once
// Portal glows (style 'p'): one 2 x 3 rectangle per portal, along the
// portal's up direction, shaded from ColorIn on one long side to ColorOut on
// the other. The guts keep the portals' positions and directions instead of
// outlines.
#include <memory>
#include <vector>

#include "core/vector.h"
#include "styles/style_compute.h"
#include "styles/style_guts.h"

// Width and height of a portal's rectangle.
inline const Vector2d PortalSize(2.0, 3.0);

struct PortalParams {
  Vector4f ColorOut;
  Vector4f ColorIn;

  template <typename OP>
  void distribute(OP& op) {
    op("ColorOut", &ColorOut, Vector4f(0.5f, 0.5f, 0.5f, 0.0f), "");
    op("ColorIn", &ColorIn, Vector4f(0.5f, 0.5f, 0.5f, 1.0f), "");
  }
};

struct PortalSpot {
  Vector2d pos;
  uint32_t up_dir = 0;
};

class PortalStyleGuts : public StyleGuts {
 public:
  PortalStyleGuts();
  bool updated(const Zone* zone, const ParamList& in, ParamList& out) override;
  std::shared_ptr<StyleGutsCompute> launch() override;

  std::unique_ptr<PortalParams> portal_params;
  std::vector<PortalSpot> portals;
};

class MakePortals : public StyleGutsCompute, public PortalParams {
 public:
  MakePortals(const PortalParams& params, std::vector<PortalSpot> portals);
  std::unique_ptr<StyleLayer> compute() override;

  std::vector<PortalSpot> portals;
};

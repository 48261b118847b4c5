#pragma once
// Paper light (style 'l'): one rectangle over the zone's border box, drawn
// with the paper-lighting program and multiplied over what is drawn before
// it, so the paper's relief lights the whole zone.
#include <memory>
#include <string>

#include "core/box.h"
#include "styles/style_compute.h"
#include "styles/style_guts.h"

struct PaperLightParams {
  std::string PaperTexture;

  template <typename OP>
  void distribute(OP& op) {
    op("PaperTexture", &PaperTexture, "paper", "");
  }
};

class PaperLightStyleGuts : public StyleGuts {
 public:
  PaperLightStyleGuts();
  bool updated(const Zone* zone, const ParamList& in, ParamList& out) override;
  std::shared_ptr<StyleGutsCompute> launch() override;

  Box2d border = Box2d(Vector2d(0.0, 0.0), Vector2d(0.0, 0.0));
  std::unique_ptr<PaperLightParams> paper_light_params;
};

class MakePaperLights : public StyleGutsCompute, public PaperLightParams {
 public:
  MakePaperLights(const PaperLightParams& params, const Box2d& border);
  std::unique_ptr<StyleLayer> compute() override;

  Box2d border;
};

/*
 * Lights the whole zone with one paper-textured rectangle. The guts track the zone's border box
 * and the texture name, and each launch copies both into a MakePaperLights job that emits the box
 * as two triangles.
 */
#include "styles/paper_light_style.h"

#include "core/assert.h"
#include "styles/style_params.h"

PaperLightStyleGuts::PaperLightStyleGuts() : paper_light_params(std::make_unique<PaperLightParams>()) {
  ParamDefaulter defaulter;
  paper_light_params->distribute(defaulter);
}

bool PaperLightStyleGuts::updated(const Zone* zone, const ParamList& in, ParamList& out) {
  ASSERT(zone);
  ASSERT(paper_light_params);
  ParamLoader loader(in);
  paper_light_params->distribute(loader);
  bool result = loader.changed;
  const Box2d& b = zone->border;
  // A moved border box counts as a change even when no parameter changed, so the light follows the
  // zone's box. Coordinates are compared one at a time.
  if (!(b.min.x == border.min.x) || !(b.min.y == border.min.y) || !(b.max.x == border.max.x) ||
      !(b.max.y == border.max.y)) {
    border = b;
    result = true;
  }
  ParamSaver saver(out);
  paper_light_params->distribute(saver);
  return result;
}

std::shared_ptr<StyleGutsCompute> PaperLightStyleGuts::launch() {
  auto job = std::make_shared<MakePaperLights>(*paper_light_params, border);
  enqueue_compute(job);
  return job;
}

MakePaperLights::MakePaperLights(const PaperLightParams& params, const Box2d& border)
    : StyleGutsCompute('*'), PaperLightParams(params), border(border) {}

std::unique_ptr<StyleLayer> MakePaperLights::compute() {
  auto layer = std::make_unique<StyleLayer>();
  layer->mode = 3;
  layer->blend = 2;
  const Vector2f lo(border.min), hi(border.max);
  // The two triangles are lo, (hi.x,lo.y), hi and lo, hi, (lo.x,hi.y), and together they cover the
  // box. No colours or ranges are set.
  layer->verts = {lo, Vector2f(hi.x, lo.y), hi, lo, hi, Vector2f(lo.x, hi.y)};
  layer->paper_texture_file = PaperTexture;
  return layer;
}

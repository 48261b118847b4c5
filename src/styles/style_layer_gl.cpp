// Drawing a style layer (main thread): the finished record or, while a
// computation runs, the previous one, with the bodies' start placements.
#include "core/assert.h"
#include "styles/style_compute.h"
#include "styles/style_layer.h"

void E_StyleLayer::draw() {
  const StyleLayer* done = computed();
  if (done) {
    done->draw(0, 0.0f, transforms);
    return;
  }
  ASSERT(guts_compute);
  if (stale_result) stale_result->draw(0, 0.0f, transforms);
}


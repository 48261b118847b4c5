// "geometry": the sweep of geometry/geometry_sweep.h.
#include "digest/digest.h"
#include "geometry/geometry_sweep.h"

namespace {

std::string geometry() { return geometry_sweep::digest(); }

}  // namespace

ORMIK_DIGEST("geometry", geometry);

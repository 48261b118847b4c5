// "render-data": see render/render_data_digest.h.
#include "digest/digest.h"
#include "render/render_data_digest.h"

namespace {

std::string render_data() { return render_data_digest(); }

}  // namespace

// Registration under "render-data" lets main run this suite by name.
ORMIK_DIGEST("render-data", render_data);

// "sim-run": see sim/sim_run_digest.h.
#include "digest/digest.h"
#include "sim/sim_run_digest.h"

namespace {

std::string sim_run() { return sim_fixture::sim_run_digest(); }

}  // namespace

// Runs under "sim-run", either alone or with every suite.
ORMIK_DIGEST("sim-run", sim_run);

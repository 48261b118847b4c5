/*
 * One process-wide copy: set_startup_options replaces it whole, and readers see it by reference.
 */
#include "core/startup_options.h"

namespace {
StartupOptions options;
}  // namespace

const StartupOptions& startup_options() { return options; }

void set_startup_options(const StartupOptions& o) { options = o; }

/*
 * Logs the failed condition with its file and line, then aborts.
 */
#include "core/assert.h"

#include "core/log.h"

void assert_failed(const char* text, const char* file, int line) {
  log_error() << "Assertion failed: " << text << " (" << file << ":" << line << ")" << std::endl;
  std::abort();
}

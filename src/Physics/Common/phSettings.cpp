/*
 * Formats a printf-style message into a 512-byte buffer, cutting off anything longer, and writes
 * it as one info log line.
 */
#include "Physics/Common/phSettings.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>

#include "core/log.h"

void phLog(const char* string, ...) {
  char buffer[512];
  va_list args;
  va_start(args, string);
  std::vsnprintf(buffer, sizeof(buffer), string, args);
  va_end(args);
  log_info() << buffer << std::endl;
}

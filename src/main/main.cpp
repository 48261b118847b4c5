// Entry point: start-up, mode dispatch and shutdown.
#include "core/log.h"

int main(int, char**) {
  log_info() << "ormik" << std::endl;
  return 0;
}

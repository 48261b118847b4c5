#pragma once
// The three message streams. A message is a chain of insertions ended by
// std::endl (newline and flush); each line reaches its stream whole, even
// when several threads log at once. No prefix, level or time is added.
#include <ostream>

std::ostream& log_error();    // standard error
std::ostream& log_warning();  // standard error
std::ostream& log_info();     // standard output

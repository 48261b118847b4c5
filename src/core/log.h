#pragma once
// The three message streams. A message is a chain of insertions ended by
// std::endl (newline and flush); each line reaches its stream whole, even
// when several threads log at once. No prefix, level or time is added.
#include <cstddef>
#include <ostream>
#include <string>

std::ostream& log_error();    // standard error
std::ostream& log_warning();  // standard error
std::ostream& log_info();     // standard output

// Bytes of outside text (a setting's value, a line of a file, a name) shown
// in a message before it is cut.
inline constexpr size_t kShownBytes = 100;

// Outside text as shown in a message: up to kShownBytes bytes, cut between
// UTF-8 characters and followed by "..." when longer, so that one bad line
// cannot fill the log.
std::string shown_text(const std::string& text);

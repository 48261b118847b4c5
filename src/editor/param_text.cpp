/*
 * Builds the text of level parameters. Values are escaped and unescaped, parameter lines are
 * written, numbers are turned into the shortest text that reads back exactly through
 * std::to_chars, and positions are range-checked with an error message.
 */
#include "editor/param_text.h"

#include <charconv>
#include <cmath>

#include "core/log.h"
#include "world/level_file.h"

// For example, a, newline, b becomes the four characters a, backslash, n, b.
std::string escape_param_value(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescape_param_value(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // Only the pairs of two backslashes and of backslash with n are decoded. Any other backslash
    // is copied, so unescaping an escaped value gives back the original.
    if (value[i] == '\\' && i + 1 < value.size()) {
      if (value[i + 1] == '\\') {
        out += '\\';
        ++i;
        continue;
      }
      if (value[i + 1] == 'n') {
        out += '\n';
        ++i;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

std::ostream& write_params(std::ostream& out, const ParamList& params) {
  // Only the value is escaped; the name is written as it is.
  for (const auto& [name, value] : params) out << ' ' << name << ' ' << escape_param_value(value) << '\n';
  return out;
}

namespace {
template <typename T>
std::string shortest(T v) {
  char buf[64];
  // std::to_chars with no precision gives the shortest form that reads back to the same value, and
  // 64 bytes hold any double.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}
}  // namespace

std::string exact_text(double v) { return shortest(v); }
std::string exact_text(float v) { return shortest(v); }

bool within_range(const std::string& what, const Vector2d& v) {
  if (std::fabs(v.x) <= MaxCoordinate && std::fabs(v.y) <= MaxCoordinate) return true;
  log_error() << what << " is outside -1e6 to 1e6." << std::endl;
  return false;
}

bool within_range(const std::string& what, const std::vector<Vector2d>& list) {
  // Checking stops at the first point outside the range, and the message names its index, for
  // example "verts 3".
  for (size_t i = 0; i < list.size(); ++i)
    if (!within_range(what + " " + std::to_string(i), list[i])) return false;
  return true;
}

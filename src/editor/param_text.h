#pragma once
// The text forms of editor records: the value escapes of a level text's
// parameter lines, and a field writer that, unlike ExtractData, writes
// numbers with as many digits as reading them back exactly takes, so a level
// saved and loaded again builds the same zone as before the save.
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "core/text_data.h"
#include "core/vector.h"

// A backslash becomes two, a newline a backslash and "n"; nothing else
// changes.
std::string escape_param_value(const std::string& value);
// The reverse; a backslash before any other character (or at the end) is
// kept as it is.
std::string unescape_param_value(const std::string& value);

// One parameter line per pair: a blank, the name, a blank, the escaped
// value, a newline.
std::ostream& write_params(std::ostream& out, const ParamList& params);

// The shortest decimal text that reads back as the same number.
std::string exact_text(double v);
std::string exact_text(float v);

// Numbers with as many digits as reading them back exactly takes.
struct ExactNumbers {
  static std::string text(double v) { return exact_text(v); }
  static std::string text(float v) { return exact_text(v); }
};

// The level texts' field writer: ExtractData's names and placeholders, exact
// numbers.
using ExactExtract = FieldWriter<ExactNumbers>;

// Fills `out` (replacing it) with a record's fields.
template <typename T>
void extract_exact(const T& record, ParamList& out) {
  out.clear();
  ExactExtract op(out);
  distribute_const(record, op);
}

// Reads a record's fields from `in`; false when the reader failed (its
// messages are on the error stream).
template <typename T>
bool read_params(const ParamList& in, T& record) {
  InputData op(in);
  record.distribute(op);
  return !op.failed;
}

// Positions the simulation takes: false, with "<what> is outside -1e6 to
// 1e6." on the error stream, when a coordinate lies beyond MaxCoordinate.
bool within_range(const std::string& what, const Vector2d& v);
bool within_range(const std::string& what, const std::vector<Vector2d>& list);

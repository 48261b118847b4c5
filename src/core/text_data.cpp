/*
 * Reads records back from their text pairs. InputData consumes pairs strictly in order through
 * take, parses numbers with a stream, and after each scalar turns the prefix's "[+]" into "[.]",
 * as FieldWriter does, so later names match. SixDigitNumbers gives a number's default stream text.
 */
#include "core/text_data.h"

#include <sstream>

#include "core/log.h"

void plus_to_dot(std::string& prefix) {
  // The search resumes past the rewritten marker: "v[+].w[+]" becomes "v[.].w[.]".
  for (size_t at = prefix.find("[+]"); at != std::string::npos; at = prefix.find("[+]", at + 3))
    prefix[at + 1] = '.';
}

std::string SixDigitNumbers::text(double v) {
  std::ostringstream out;
  // Default stream format keeps 6 significant digits: 3.14159265 gives "3.14159".
  out << v;
  return out.str();
}

const std::string* InputData::take(const std::string& name) {
  if (next_ >= params_.size()) {
    failed = true;
    log_error() << "Out of data." << std::endl;
    return nullptr;
  }
  // The pair is consumed before its name is checked, so a mismatch still moves on by one.
  const auto& pair = params_[next_++];
  const std::string want = prefix + name;
  if (pair.first != want) {
    failed = true;
    log_error() << "Wrong prefix.\n  Want: " << want << "\n   Got: " << pair.first << std::endl;
    return nullptr;
  }
  return &pair.second;
}

void InputData::cannot_read() {
  failed = true;
  log_error() << "Can't read string." << std::endl;
}

bool InputData::next_starts_with(const std::string& start) const {
  return next_ < params_.size() && params_[next_].first.compare(0, start.size(), start) == 0;
}

template <typename T>
void InputData::read_number(const std::string& name, T* item) {
  ASSERT(item);
  const std::string* text = take(name);
  if (!text) return;
  std::istringstream in(*text);
  // A bool parses as 0 or 1, the text FieldWriter writes for it.
  if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float> || std::is_same_v<T, bool>) {
    T v{};
    if (!(in >> v)) return cannot_read();
    *item = v;
  } else {
    // Every unsigned width is read as 32 bits; narrower fields keep the low bits.
    uint32_t v = 0;
    // The value is parsed as 32 bits, so "300" read into a uint8_t keeps 44.
    if (!(in >> v)) return cannot_read();
    *item = T(v);
  }
  plus_to_dot(prefix);
}

void InputData::operator()(const std::string& name, double* item) { read_number(name, item); }
void InputData::operator()(const std::string& name, float* item) { read_number(name, item); }
void InputData::operator()(const std::string& name, uint32_t* item) { read_number(name, item); }
void InputData::operator()(const std::string& name, uint16_t* item) { read_number(name, item); }
void InputData::operator()(const std::string& name, uint8_t* item) { read_number(name, item); }
void InputData::operator()(const std::string& name, bool* item) { read_number(name, item); }

void InputData::operator()(const std::string& name, std::string* item) {
  ASSERT(item);
  const std::string* text = take(name);
  if (!text) return;
  *item = *text;
  plus_to_dot(prefix);
}

#pragma once
// Typed style parameters over a layer's text list. A parameter record lists
// its fields once, in `distribute(op)`, calling op(name, &field, default,
// description) for each in order; the three visitors below walk that list to
// fill the defaults, to load the values from a ParamList (noting whether any
// field changed) and to save them into a ParamList. The order of the list is
// the order in which the pairs are saved.
//
// Text forms: char one character; bool "0"/"1"; integers decimal; float and
// double 6 significant digits; string one word; 4-vectors "( a, b, c, d )".
// Reading takes a leading well-formed value and ignores what follows it; a
// failed read gives the default.
#include <cstdint>
#include <string>

#include "core/assert.h"
#include "core/text_data.h"
#include "core/vector.h"

namespace style_text {

bool read(const std::string& text, char& out);
bool read(const std::string& text, bool& out);
bool read(const std::string& text, int& out);
bool read(const std::string& text, uint32_t& out);
bool read(const std::string& text, float& out);
bool read(const std::string& text, double& out);
bool read(const std::string& text, std::string& out);
bool read(const std::string& text, Vector<float, 4>& out);
bool read(const std::string& text, Vector<double, 4>& out);

std::string write(char v);
std::string write(bool v);
std::string write(int v);
std::string write(uint32_t v);
std::string write(float v);
std::string write(double v);
std::string write(const std::string& v);
std::string write(const Vector<float, 4>& v);
std::string write(const Vector<double, 4>& v);

// Exact equality; vectors component by component (a NaN always differs).
template <typename T>
bool same(const T& a, const T& b) {
  return a == b;
}
template <typename T, int N>
bool same(const Vector<T, N>& a, const Vector<T, N>& b) {
  for (int i = 0; i < N; ++i)
    if (!(a.c[i] == b.c[i])) return false;
  return true;
}

template <typename T, typename D>
T convert_default(const D& d) {
  if constexpr (std::is_same_v<T, std::string>) {
    return std::string(d);
  } else {
    return T(d);
  }
}

}  // namespace style_text

// Sets every field to its default.
struct ParamDefaulter {
  template <typename T, typename D>
  void operator()(const char* /*name*/, T* val, const D& def, const char* /*desc*/) {
    ASSERT(val);
    *val = style_text::convert_default<T>(def);
  }
};

// Loads every field from the first pair of its name; a missing or unreadable
// value loads the default. `changed` is set when any field took a new value.
struct ParamLoader {
  const ParamList& params;
  bool changed = false;

  explicit ParamLoader(const ParamList& params) : params(params) {}
  ParamLoader(ParamList&&) = delete;  // the list must outlive the loader

  template <typename T, typename D>
  void operator()(const char* name, T* val, const D& def, const char* /*desc*/) {
    ASSERT(val);
    T candidate = style_text::convert_default<T>(def);
    for (const auto& pair : params) {
      if (pair.first != name) continue;
      T read_val = candidate;
      if (style_text::read(pair.second, read_val)) candidate = read_val;
      break;
    }
    if (!style_text::same(candidate, *val)) {
      *val = candidate;
      changed = true;
    }
  }
};

// Appends (name, text) for every field; a name already in the list is a
// broken declaration.
struct ParamSaver {
  ParamList& params;

  explicit ParamSaver(ParamList& params) : params(params) {}

  template <typename T, typename D>
  void operator()(const char* name, T* val, const D& /*def*/, const char* /*desc*/) {
    ASSERT(val);
    std::string text = style_text::write(*val);
    for (const auto& pair : params)
      if (pair.first == name) ASSERT(0 && "Duplicate parameter name -- not good!");
    params.emplace_back(name, std::move(text));
  }
};

// Colour bytes of a 0..1 colour: 255 c + 0.5 in single precision, truncated
// toward zero, clamped to 0..255.
Vector4ub pack_color(const Vector4f& c);

#pragma once
// Text field visitors: a record's fields (its `distribute` list, see
// core/binary_data.h) as a list of (name, value) strings, and back.
//
// Names are dotted paths: a field "value" of a record "state" is
// "state.value". A vector adds its name without a dot and each element
// "[+]" (then "." for a record element), so the element's fields are
// "v[+].x"; after every scalar each "[+]" in the prefix turns into "[.]",
// so only the first scalar of an element carries "[+]". An empty vector is
// written as one placeholder element "[~]" whose scalars carry dead values
// ("-dead double-" and so on); readers skip it.
//
// Numbers are written with a default-formatted stream (6 significant
// digits), so a value read back is the 6-digit rounding of the original.
#include <string>
#include <utility>
#include <vector>

#include "core/assert.h"
#include "core/binary_data.h"

using ParamList = std::vector<std::pair<std::string, std::string>>;

// Rewrites every "[+]" in prefix into "[.]".
void plus_to_dot(std::string& prefix);

// The scalar types a text record may hold.
template <typename T>
concept TextScalar = std::is_same_v<T, double> || std::is_same_v<T, float> ||
    std::is_same_v<T, uint32_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, uint8_t> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, bool>;

// Appends one (name, value) pair per scalar field to `out`. `Numbers` gives
// the text of a double and of a float (its static `text`); every other scalar
// is written the same way by all writers.
template <typename Numbers>
struct FieldWriter {
  std::string prefix;
  ParamList& out;
  bool dead = false;  // writing a placeholder: scalars carry dead values

  explicit FieldWriter(ParamList& out) : out(out) {}

  // A null item writes the type's dead value (placeholders have no object).
  template <TextScalar T>
  void operator()(const std::string& name, const T* item) {
    out.emplace_back(prefix + name, (dead || !item) ? dead_value<T>() : value_text(*item));
    plus_to_dot(prefix);
  }

  template <typename T>
  void operator()(const std::string& name, const std::vector<T>* item) {
    prefix += name;
    if (dead || !item || item->empty()) {
      const bool was_dead = dead;
      dead = true;
      (*this)("[~]", static_cast<const T*>(nullptr));
      dead = was_dead;
    } else {
      for (const T& e : *item) (*this)("[+]", &e);
    }
    ASSERT(prefix.size() >= name.size());
    prefix.resize(prefix.size() - name.size());
  }

  // A null record writes its fields' dead values; it is never read.
  template <RecordFor<FieldWriter> T>
  void operator()(const std::string& name, const T* item) {
    prefix += name + ".";
    const bool was_dead = dead;
    if (!item) {
      dead = true;
      const T placeholder{};
      distribute_const(placeholder, *this);
    } else {
      distribute_const(*item, *this);
    }
    dead = was_dead;
    ASSERT(prefix.size() >= name.size() + 1);
    prefix.resize(prefix.size() - name.size() - 1);
  }

 private:
  template <typename T>
  static std::string dead_value() {
    if constexpr (std::is_same_v<T, double>) return "-dead double-";
    if constexpr (std::is_same_v<T, float>) return "-dead float-";
    if constexpr (std::is_same_v<T, uint32_t>) return "-dead uint32_t-";
    if constexpr (std::is_same_v<T, uint16_t>) return "-dead uint16_t-";
    if constexpr (std::is_same_v<T, uint8_t>) return "-dead uint8_t-";
    if constexpr (std::is_same_v<T, std::string>) return "-dead string-";
    if constexpr (std::is_same_v<T, bool>) return "-dead bool-";
  }
  static std::string value_text(double v) { return Numbers::text(v); }
  static std::string value_text(float v) { return Numbers::text(v); }
  static std::string value_text(uint32_t v) { return std::to_string(v); }
  static std::string value_text(uint16_t v) { return std::to_string(v); }
  static std::string value_text(uint8_t v) { return std::to_string(unsigned(v)); }
  static std::string value_text(const std::string& v) { return v; }
  static std::string value_text(bool v) { return v ? "1" : "0"; }
};

// Numbers through a default-formatted stream: 6 significant digits.
struct SixDigitNumbers {
  static std::string text(double v);
  static std::string text(float v) { return text(double(v)); }
};

using ExtractData = FieldWriter<SixDigitNumbers>;

// Takes the values of a record's fields back from a ParamList, consuming
// the pairs strictly in order and checking every name. Problems are logged
// ("Out of data.", "Wrong prefix. ...", "Can't read string.") and set
// `failed`; reading never stops early.
struct InputData {
  std::string prefix;
  bool failed = false;

  explicit InputData(const ParamList& params) : params_(params) {}

  void operator()(const std::string& name, double* item);
  void operator()(const std::string& name, float* item);
  void operator()(const std::string& name, uint32_t* item);
  void operator()(const std::string& name, uint16_t* item);
  void operator()(const std::string& name, uint8_t* item);
  void operator()(const std::string& name, std::string* item);
  void operator()(const std::string& name, bool* item);

  template <typename T>
  void operator()(const std::string& name, std::vector<T>* item) {
    ASSERT(item);
    prefix += name;
    while (next_starts_with(prefix + "[~]")) {
      ++next_;  // a placeholder
      plus_to_dot(prefix);
    }
    item->clear();
    while (next_starts_with(prefix + "[+]")) {
      const size_t before = next_;
      T e{};
      (*this)("[+]", &e);
      item->push_back(std::move(e));
      // An element type without scalars would never move on.
      if (next_ == before) break;
    }
    ASSERT(prefix.size() >= name.size());
    prefix.resize(prefix.size() - name.size());
  }

  template <RecordFor<InputData> T>
  void operator()(const std::string& name, T* item) {
    ASSERT(item);
    prefix += name + ".";
    item->distribute(*this);
    ASSERT(prefix.size() >= name.size() + 1);
    prefix.resize(prefix.size() - name.size() - 1);
  }

 private:
  // The value text of the pair for field `name`, or null (with the failure
  // logged and the pair, if any, consumed).
  const std::string* take(const std::string& name);
  // Reports an unparsable value; the pair was already consumed.
  void cannot_read();
  bool next_starts_with(const std::string& start) const;
  template <typename T>
  void read_number(const std::string& name, T* item);

  ParamList params_;
  size_t next_ = 0;  // first pair not yet consumed
};

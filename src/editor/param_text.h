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

// Walks a record's field list into (name, value) pairs with the key rules
// of ExtractData ("[+]", "[.]", "[~]" placeholders with dead values).
struct ExactExtract {
  std::string prefix;
  ParamList& out;
  bool dead = false;

  explicit ExactExtract(ParamList& out) : out(out) {}

  template <TextScalar T>
  void operator()(const std::string& name, const T* item) {
    out.emplace_back(prefix + name, (dead || !item) ? dead_value<T>() : text(*item));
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
    prefix.resize(prefix.size() - name.size());
  }

  template <RecordFor<ExactExtract> T>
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
  static std::string text(double v) { return exact_text(v); }
  static std::string text(float v) { return exact_text(v); }
  static std::string text(uint32_t v) { return std::to_string(v); }
  static std::string text(uint16_t v) { return std::to_string(v); }
  static std::string text(uint8_t v) { return std::to_string(unsigned(v)); }
  static std::string text(const std::string& v) { return v; }
  static std::string text(bool v) { return v ? "1" : "0"; }
};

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

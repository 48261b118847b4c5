/*
 * Converts parameter values to and from their text forms and packs colours into bytes. Reading
 * parses with the classic locale into a temporary, so a failed read leaves the output untouched.
 * Numbers are written through double at the stream's default six significant digits.
 */
#include "styles/style_params.h"

#include <cctype>
#include <locale>
#include <sstream>

namespace style_text {
namespace {

// The classic locale keeps '.' as the decimal point whatever the global locale.
std::istringstream in_stream(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  return in;
}

template <typename T>
bool read_number(const std::string& text, T& out) {
  std::istringstream in = in_stream(text);
  T v;
  if (!(in >> v)) return false;
  out = v;
  return true;
}

// Spaces around brackets and commas are skipped: "(1,2, 3 ,4)" reads like "( 1, 2, 3, 4 )".
template <typename T>
bool read_vector(const std::string& text, Vector<T, 4>& out) {
  std::istringstream in = in_stream(text);
  Vector<T, 4> v;
  char ch = 0;
  if (!(in >> ch) || ch != '(') return false;
  for (int i = 0; i < 4; ++i) {
    if (i && (!(in >> ch) || ch != ',')) return false;
    if (!(in >> v.c[i])) return false;
  }
  if (!(in >> ch) || ch != ')') return false;
  out = v;
  return true;
}

template <typename T>
std::string write_number(T v) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  // Example: 0.1234567f is written as 0.123457.
  out << double(v);
  return out.str();
}

template <typename T>
std::string write_vector(const Vector<T, 4>& v) {
  std::string s = "( ";
  for (int i = 0; i < 4; ++i) {
    if (i) s += ", ";
    s += write_number(v.c[i]);
  }
  return s + " )";
}

}  // namespace

bool read(const std::string& text, char& out) {
  // Skips leading whitespace and keeps the first other character; an all-space text fails.
  for (char ch : text) {
    if (std::isspace(static_cast<unsigned char>(ch))) continue;
    out = ch;
    return true;
  }
  return false;
}

bool read(const std::string& text, bool& out) {
  long long v;
  // Only 0 and 1 are accepted; "2" fails and leaves the default.
  if (!read_number(text, v) || (v != 0 && v != 1)) return false;
  out = v == 1;
  return true;
}

bool read(const std::string& text, int& out) { return read_number(text, out); }

bool read(const std::string& text, uint32_t& out) {
  long long v;
  // Read as a wider signed number, so negatives and values above 2^32-1 fail instead of wrapping.
  if (!read_number(text, v) || v < 0 || v > 0xFFFFFFFFLL) return false;
  out = uint32_t(v);
  return true;
}

bool read(const std::string& text, float& out) { return read_number(text, out); }
bool read(const std::string& text, double& out) { return read_number(text, out); }

bool read(const std::string& text, std::string& out) {
  std::istringstream in = in_stream(text);
  std::string word;
  // Takes the first whitespace-separated word.
  if (!(in >> word) || word.empty()) return false;
  out = word;
  return true;
}

bool read(const std::string& text, Vector<float, 4>& out) { return read_vector(text, out); }
bool read(const std::string& text, Vector<double, 4>& out) { return read_vector(text, out); }

std::string write(char v) { return std::string(1, v); }
std::string write(bool v) { return v ? "1" : "0"; }
std::string write(int v) { return std::to_string(v); }
std::string write(uint32_t v) { return std::to_string(v); }
std::string write(float v) { return write_number(v); }
std::string write(double v) { return write_number(v); }
std::string write(const std::string& v) { return v; }
std::string write(const Vector<float, 4>& v) { return write_vector(v); }
std::string write(const Vector<double, 4>& v) { return write_vector(v); }

}  // namespace style_text

Vector4ub pack_color(const Vector4f& c) {
  Vector4ub out;
  for (int i = 0; i < 4; ++i) {
    // Examples: 0.5 gives 128, 1.0 gives 255.5 and so 255, 1.1 clamps to 255, and -0.1 gives 0.
    const float f = 255.0f * c.c[i] + 0.5f;
    // Compared as float first: truncating a NaN or a huge value is undefined.
    int v = 0;  // negative and NaN
    if (f >= 256.0f) {
      v = 255;
    } else if (f >= 0.0f) {
      v = int(f);
    }
    out.c[i] = static_cast<unsigned char>(v);
  }
  return out;
}

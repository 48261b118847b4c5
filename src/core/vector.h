#pragma once
// Fixed-size vectors of numbers: positions, sizes, colours. The memory image
// is exactly the N components, so vectors of them read and write raw.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <type_traits>

namespace detail {
// Components, with the first two also named x and y.
template <typename T, int N>
struct VectorStorage {
  union {
    T c[N];
    struct {
      T x, y;
    };
  };
};
template <typename T>
struct VectorStorage<T, 1> {
  T c[1];
};
}  // namespace detail

template <typename T, int N>
struct Vector : detail::VectorStorage<T, N> {
  using detail::VectorStorage<T, N>::c;

  constexpr Vector() {
    for (int i = 0; i < N; ++i) c[i] = T(0);
  }
  template <typename... Args>
  requires(sizeof...(Args) == N && N > 1) constexpr Vector(Args... args) {
    T vals[N] = {static_cast<T>(args)...};
    for (int i = 0; i < N; ++i) c[i] = vals[i];
  }
  constexpr explicit Vector(T v) requires(N == 1) { c[0] = v; }
  // Trivial copies: vectors of these are read and written as raw blocks.
  constexpr Vector(const Vector& o) = default;
  constexpr Vector& operator=(const Vector& o) = default;
  // Conversion between component types, component by component.
  template <typename U>
  constexpr explicit Vector(const Vector<U, N>& o) {
    for (int i = 0; i < N; ++i) c[i] = static_cast<T>(o.c[i]);
  }

  T& operator[](size_t i) { return c[i]; }
  const T& operator[](size_t i) const { return c[i]; }

  Vector operator+(const Vector& o) const {
    Vector r;
    for (int i = 0; i < N; ++i) r.c[i] = c[i] + o.c[i];
    return r;
  }
  Vector operator-(const Vector& o) const {
    Vector r;
    for (int i = 0; i < N; ++i) r.c[i] = c[i] - o.c[i];
    return r;
  }
  Vector operator-() const {
    Vector r;
    for (int i = 0; i < N; ++i) r.c[i] = -c[i];
    return r;
  }
  Vector operator*(T s) const {
    Vector r;
    for (int i = 0; i < N; ++i) r.c[i] = c[i] * s;
    return r;
  }
  Vector operator/(T s) const {
    Vector r;
    for (int i = 0; i < N; ++i) r.c[i] = c[i] / s;
    return r;
  }
  Vector& operator+=(const Vector& o) { return *this = *this + o; }
  Vector& operator-=(const Vector& o) { return *this = *this - o; }
  Vector& operator*=(T s) { return *this = *this * s; }
  Vector& operator/=(T s) { return *this = *this / s; }

  bool operator==(const Vector& o) const {
    for (int i = 0; i < N; ++i)
      if (!(c[i] == o.c[i])) return false;
    return true;
  }
  bool operator!=(const Vector& o) const { return !(*this == o); }
  // Lexicographic order, for ordered containers.
  bool operator<(const Vector& o) const {
    for (int i = 0; i < N; ++i) {
      if (c[i] < o.c[i]) return true;
      if (o.c[i] < c[i]) return false;
    }
    return false;
  }

  // Visited as a record of components "c0", "c1", ...
  template <typename OP>
  void distribute(OP& op) {
    static const char* const names[] = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"};
    static_assert(N <= 8);
    for (int i = 0; i < N; ++i) op(names[i], &c[i]);
  }
  template <typename OP>
  void distribute(OP& op) const {
    static const char* const names[] = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"};
    static_assert(N <= 8);
    for (int i = 0; i < N; ++i) op(names[i], &c[i]);
  }
};

template <typename T, int N>
Vector<T, N> operator*(T s, const Vector<T, N>& v) {
  return v * s;
}

using Vector2d = Vector<double, 2>;
using Vector3d = Vector<double, 3>;
using Vector2f = Vector<float, 2>;
using Vector3f = Vector<float, 3>;
using Vector4f = Vector<float, 4>;
using Vector2i = Vector<int, 2>;
using Vector2ui = Vector<unsigned int, 2>;
using Vector3ui = Vector<unsigned int, 3>;
using Vector4ub = Vector<unsigned char, 4>;

static_assert(sizeof(Vector2d) == 16 && sizeof(Vector4ub) == 4 && sizeof(Vector3ui) == 12);
static_assert(std::is_trivially_copyable_v<Vector2d> && std::is_trivially_copyable_v<Vector4ub>);

// Sum of products accumulated in index order from zero.
template <typename T, int N>
T dot(const Vector<T, N>& a, const Vector<T, N>& b) {
  T r = T(0);
  for (int i = 0; i < N; ++i) r = r + a.c[i] * b.c[i];
  return r;
}

template <typename T, int N>
T length(const Vector<T, N>& v) {
  return std::sqrt(dot(v, v));
}

// Multiplies by the reciprocal of the length; a zero vector gets a first
// component of 1, so (0, 0) normalises to (1, 0).
template <typename T, int N>
Vector<T, N> normalized(const Vector<T, N>& v) {
  T len = length(v);
  if (len == T(0)) {
    Vector<T, N> r = v;
    r.c[0] = T(1);
    return r;
  }
  T r = T(1) / len;
  return v * r;
}

// Cross product of two 2-D vectors (z of the 3-D cross product).
template <typename T>
T cross(const Vector<T, 2>& a, const Vector<T, 2>& b) {
  return a.c[0] * b.c[1] - a.c[1] * b.c[0];
}

template <typename T, int N>
Vector<T, N> min(const Vector<T, N>& a, const Vector<T, N>& b) {
  Vector<T, N> r;
  for (int i = 0; i < N; ++i) r.c[i] = (b.c[i] < a.c[i]) ? b.c[i] : a.c[i];
  return r;
}

template <typename T, int N>
Vector<T, N> max(const Vector<T, N>& a, const Vector<T, N>& b) {
  Vector<T, N> r;
  for (int i = 0; i < N; ++i) r.c[i] = (a.c[i] < b.c[i]) ? b.c[i] : a.c[i];
  return r;
}

// "( a, b )": each component in the stream's own formatting.
template <typename T, int N>
std::ostream& operator<<(std::ostream& out, const Vector<T, N>& v) {
  out << "( ";
  for (int i = 0; i < N; ++i) {
    if (i) out << ", ";
    out << v.c[i];
  }
  return out << " )";
}

// Reads "(a, b)" with any white space; a mismatch fails the stream and
// stops, keeping the components already read.
template <typename T, int N>
std::istream& operator>>(std::istream& in, Vector<T, N>& v) {
  char ch = 0;
  if (!(in >> ch) || ch != '(') {
    in.setstate(std::ios::failbit);
    return in;
  }
  for (int i = 0; i < N; ++i) {
    if (i) {
      if (!(in >> ch) || ch != ',') {
        in.setstate(std::ios::failbit);
        return in;
      }
    }
    T val;
    if (!(in >> val)) return in;
    v.c[i] = val;
  }
  if (!(in >> ch) || ch != ')') in.setstate(std::ios::failbit);
  return in;
}

// Hash of the vector's storage bytes, lowest address first.
template <typename T, int N>
struct HashVector {
  size_t operator()(const Vector<T, N>& v) const {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(v.c);
    uint64_t h = 0;
    for (size_t i = 0; i < sizeof(T) * N; ++i) {
      uint64_t t = h * 257;
      h = (t >> 8) ^ (t << 8) ^ bytes[i];
    }
    return static_cast<size_t>(h);
  }
};

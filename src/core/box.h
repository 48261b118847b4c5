/*
 * Keeps an N-dimensional axis-aligned box as two corners and grows it to cover points or other
 * boxes. A box is empty when any axis has max below min, as the default one has on every axis; a
 * single point, with min equal to max, is not empty. distribute passes each corner with its name
 * to a visitor, for a mutable or const box.
 */
#pragma once
// Axis-aligned boxes. A box that bounds accumulate into starts empty:
// min at +infinity and max at -infinity.
#include <limits>

#include "core/vector.h"

template <typename T, int N>
struct Box {
  Vector<T, N> min;
  Vector<T, N> max;

  Box() {
    for (int i = 0; i < N; ++i) {
      min.c[i] = std::numeric_limits<T>::infinity();
      max.c[i] = -std::numeric_limits<T>::infinity();
    }
  }
  Box(const Vector<T, N>& mn, const Vector<T, N>& mx) : min(mn), max(mx) {}

  bool empty() const {
    for (int i = 0; i < N; ++i)
      if (max.c[i] < min.c[i]) return true;
    return false;
  }
  void add(const Vector<T, N>& p) {
    min = ::min(min, p);
    max = ::max(max, p);
  }
  void add(const Box& b) {
    // Without this, an empty box's +infinity min would be added as a point and stretch max to
    // infinity.
    if (b.empty()) return;
    add(b.min);
    add(b.max);
  }
  Vector<T, N> size() const { return max - min; }
  Vector<T, N> center() const { return (min + max) * T(0.5); }
  bool contains(const Vector<T, N>& p) const {
    for (int i = 0; i < N; ++i)
      if (p.c[i] < min.c[i] || max.c[i] < p.c[i]) return false;
    return true;
  }
  bool operator==(const Box& o) const { return min == o.min && max == o.max; }

  template <typename OP>
  void distribute(OP& op) {
    op("min", &min);
    op("max", &max);
  }
  template <typename OP>
  void distribute(OP& op) const {
    op("min", &min);
    op("max", &max);
  }
};

using Box2d = Box<double, 2>;
using Box2f = Box<float, 2>;

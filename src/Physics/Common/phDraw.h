/*
 * An abstract sink for debug drawing: a subclass supplies the six drawing primitives, and the
 * caller picks the kinds of item to show through a set of flag bits that SetFlags replaces as a
 * whole.
 */
#pragma once
// Debug-draw interface. The world keeps a pointer to one; nothing in the
// program installs it.
#include "Physics/Common/phMath.h"

struct phColor {
  phColor() = default;
  phColor(float32 rIn, float32 gIn, float32 bIn, float32 aIn = 1.0f) : r(rIn), g(gIn), b(bIn), a(aIn) {}
  // Defaults to an opaque mid-grey.
  float32 r = 0.5f, g = 0.5f, b = 0.5f, a = 1.0f;
};

class phDraw {
 public:
  // Lets a drawer be destroyed through a phDraw pointer.
  virtual ~phDraw() = default;

  // Each kind has its own bit, so several combine with bitwise OR in one SetFlags call.
  enum { e_shapeBit = 0x0001, e_jointBit = 0x0002, e_aabbBit = 0x0004, e_pairBit = 0x0008, e_centerOfMassBit = 0x0010 };

  void SetFlags(uint32 flags) { m_drawFlags = flags; }
  uint32 GetFlags() const { return m_drawFlags; }

  virtual void DrawPolygon(const phVec2* vertices, int32 vertexCount, const phColor& color) = 0;
  virtual void DrawSolidPolygon(const phVec2* vertices, int32 vertexCount, const phColor& color) = 0;
  virtual void DrawCircle(const phVec2& center, float32 radius, const phColor& color) = 0;
  virtual void DrawSolidCircle(const phVec2& center, float32 radius, const phVec2& axis, const phColor& color) = 0;
  virtual void DrawSegment(const phVec2& p1, const phVec2& p2, const phColor& color) = 0;
  virtual void DrawTransform(const phTransform& xf) = 0;

 protected:
  uint32 m_drawFlags = 0;
};

#pragma once
// Typesetting: a string with a small markup becomes one coloured triangle
// mesh that fills a box. The text is split into runs of one font and colour,
// laid out in lines that break at spaces, shrunk until it fits the box's
// height, justified line by line and aligned as a block; a framed panel,
// recolouring and a soft dark outline may follow. The text font is the mesh
// font "blank_check", key caps come from "control"; both must be loaded.
//
// Markup: "{col:RGB}" (three hex digits) colours what follows and "{col}"
// restores the glyphs' own colours; "{key:NAME}" shows that key's cap;
// "{pre:N}" takes the next N characters literally. Braces nest inside an
// escape; a "}" that closes nothing is text; a newline outside an escape
// ends the line.
#include <cstdint>
#include <string>

#include "Scene/mesh.h"
#include "core/box.h"
#include "core/vector.h"
#include "sprites/sprite.h"

enum : uint32_t {
  JustifyLeft = 0x1,
  JustifyCenter = 0x2,
  JustifyRight = 0x4,
  AlignTop = 0x8,
  AlignMiddle = 0x10,
  AlignBottom = 0x20,
  AlignLeft = 0x40,
  AlignCenter = 0x80,
  AlignRight = 0x100,
};

struct TypesetParams {
  double height = 0.1;  // one glyph unit in output units
  Box2d box = Box2d(Vector2d(-1.0, -1.0), Vector2d(1.0, 1.0));
  uint32_t justify = JustifyLeft;  // one Justify flag, at most one vertical and one horizontal Align
  bool wrap = true;
  Vector4f dark_color = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);   // what black becomes
  Vector4f light_color = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);  // what white becomes
  int32_t panel = 0;  // 1: a framed panel behind the text
  bool panel_fits_text = false;  // the panel surrounds the text, not the box
  double panel_border = 0.0;
  double panel_padding = 0.0;
  float outline_alpha = 0.0f;  // 0: no outline
  double bake_scale = 0.0;     // typeset_sprite: > 0 bakes for display at this scale

  void assert_valid() const;
  bool justify_left() const { return justify & JustifyLeft; }
  bool justify_center() const { return justify & JustifyCenter; }
  bool justify_right() const { return justify & JustifyRight; }
  bool align_top() const { return justify & AlignTop; }
  bool align_middle() const { return justify & AlignMiddle; }
  bool align_bottom() const { return justify & AlignBottom; }
  bool align_left() const { return justify & AlignLeft; }
  bool align_center() const { return justify & AlignCenter; }
  bool align_right() const { return justify & AlignRight; }
};

Scene::Mesh typeset_mesh(const std::string& text, const TypesetParams& params);

// The mesh as a mesh sprite, baked when bake_scale > 0 for display at that
// scale in the standard view (the *_gl.cpp half; main thread).
SpriteRef typeset_sprite(const std::string& text, const TypesetParams& params);

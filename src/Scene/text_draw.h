#pragma once
// Immediate-mode text in the mesh font "blank_check": drawn at a point in
// the current colour, left-aligned, right-aligned or centred. Laid-out
// meshes are cached by font and string and dropped once a frame passes
// without a request for them. Until the mesh font has loaded the same calls
// draw with the texture font "default.txf". Main thread only.
#include <string>

#include "Scene/font.h"
#include "core/vector.h"

// The laid-out text in glyph units; size (may be null) receives its advance.
// The reference is valid until the next frame's sweep.
const Scene::Mesh& get_mesh(Scene::Font* font, const std::string& text, Vector2f* size);

enum : int { TextLeft = 0, TextRight = 1, TextCentered = 2 };

// align: 0 starts the text at `at`, 1 ends it there, 2 centres it on it. With
// the mesh font, end (may be null) receives the far end of the text from at.
void draw_text(const std::string& text, const Vector2f& at, int align, Vector2f* end,
               float height);
// A soft dark outline under text drawn the same way; draw the text after it.
void draw_text_outline(const std::string& text, const Vector2f& at, int align, float height);

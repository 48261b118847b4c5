#pragma once
// The opening through which a neighbouring zone shows behind a portal: a
// curved rim that grows out of the portal's back wall as the portal opens,
// the bands of shadow and highlight along it and the glow sizes. All in the
// portal's frame: the wall is x = 0, y from -1 to 1, the inside x > 0, one
// unit 1.5 world units. Drawn by draw_portal_view (portal_view_gl.cpp).
#include <array>
#include <vector>

#include "core/vector.h"
#include "render/zone_geometry.h"

struct PortalSide;

// The rim from (0, 1) down to the x axis for an opening of fade (0 closed, 1
// open): a circular arc of equal steps. step_length gets |step|.
std::vector<Vector2f> portal_rim_curve(float fade, float* step_length);

// Vertices (x, y, pos, along) of the inner and outer rim bands, each
// mirrored below the axis, and the fan that fills the opening.
struct PortalBands {
  std::vector<std::array<float, 4>> inner, outer;
  std::vector<Vector2f> fan;
};
PortalBands portal_bands(const std::vector<Vector2f>& curve, float step_length, float fade);

// Sizes of the glow on both sides of the wall.
struct PortalGlow {
  float f1, f2, f3;
};
PortalGlow portal_glow(float fade);
// How far the glow and its flares reach from the portal's mouth at any fade,
// across the wall and along it, in world units.
Vector2d portal_glow_reach();

// The window pixels that the opening of `portal` at `fade` covers under
// mvp, grown by `grow` world units and two pixels (see window_rect).
PixelRect portal_window_rect(const PortalSide& portal, float fade, const Mat4& mvp,
                             int width, int height, double grow);

// Copies Framebuffer::scratch1 (the neighbour's picture, still bound) onto
// Framebuffer::output inside the opening and decorates it. Leaves output
// bound, no program and no texture.
void draw_portal_view(const PortalSide& portal, float fade);
// A white band from x = 0 to x1 between y = h - 1 and 1 - h, fading out
// towards x0 and the wall's ends.
void draw_flare(float x0, float x1, float h);

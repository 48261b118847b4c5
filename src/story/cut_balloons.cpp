// The dialogue layer of the cut-scene player: each line becomes a balloon
// stacked in the upper part of the screen; a character's balloons are
// joined by ribbons and the whole layer scrolls up as the scene goes on.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/assert.h"
#include "sprites/mesh_sprite.h"
#include "sprites/typeset.h"
#include "story/cut_math.h"
#include "story/cut_scene.h"
#include "util/Graphics/Graphics.h"

// Gives each actor a depth of (i + 1.5) / (n + 1) by its order, always inside (0, 1): with three
// actors, 0.375, 0.625 and 0.875. Two actors with one name share the later one's depth.
void CutScene::update_actor_depths() {
  actor_depths.clear();
  const size_t n = actors.size();
  for (size_t i = 0; i < n; ++i)
    actor_depths[actors[i].name] = (float(i + 1) + 0.5f) / float(n + 1);
}

void CutScene::dialogue_direction(const CutDirection& d) {
  // The floor moves from where it is now. Without a room it heads for the cap.
  floor_from = floor;
  floor_to = Balloon::FloorCap;
  if (current_room) {
    const SpriteBox c = camera_box(*current_room);
    const Transform2d& t = current_room->to;
    const Vector2d centre = t * c.pos;
    // Applies only the transform's linear part, so the camera's half-axes are turned but not
    // moved.
    auto vec = [&](const Vector2d& v) {
      return Vector2d(t.m[0][0] * v.x + t.m[0][1] * v.y, t.m[1][0] * v.x + t.m[1][1] * v.y);
    };
    // The camera's top is its centre plus the vertical reach of both half-axes, whatever their
    // rotation.
    floor_to = floor_for(centre.y + std::abs(vec(c.right).y) + std::abs(vec(c.up).y));
  }
  double top_max = -std::numeric_limits<double>::infinity();
  for (const CutLine& line : d.lines) {
    push_dialog(line);
    const Box2d& b = balloons.back().box;
    top_max = std::max(top_max, b.max.y);
    // The scroll must at least bring the lowest balloon bottom up to y = 0. It is then capped by
    // the floor and the highest balloon top.
    if (-b.min.y > scroll_target) scroll_target = -b.min.y;
  }
  scroll_target = capped_scroll(floor_to, scroll_target, top_max);
}

void CutScene::push_dialog(const CutLine& line) {
  // Depths are rebuilt only when the number of actors changes.
  if (actor_depths.size() != actors.size()) update_actor_depths();
  double left, right;
  balloon_columns(line.from, line.to, line.of, aspect, left, right);
  std::vector<Box2d> boxes;
  boxes.reserve(balloons.size());
  for (const CutBalloon& o : balloons) boxes.push_back(o.box);
  // balloon_top places the new balloon's top from the earlier boxes and this balloon's columns.
  const double top = balloon_top(boxes, left, right);

  balloons.emplace_back();
  CutBalloon& b = balloons.back();
  TypesetParams p;
  p.height = Balloon::TextHeight;
  // The text is inset from the balloon's left, right and top, and may run down without limit. The
  // balloon's bottom then follows the text.
  p.box = Box2d(Vector2d(left + Balloon::Inset, -std::numeric_limits<double>::infinity()),
                Vector2d(right - Balloon::Inset, top - Balloon::Inset));
  p.justify = JustifyLeft | AlignCenter;
  p.wrap = true;
  p.dark_color = Vector4f(1, 1, 1, 0);
  p.light_color = Vector4f(0, 0, 0, 1);
  p.bake_scale = 1.0;
  b.text = typeset(substitute(vars, line.text, nullptr), p);

  auto* mesh = dynamic_cast<MeshSprite*>(b.text.ref);
  // A line that came out empty (its variables failed) gets an empty balloon
  // of its own height, never one turned inside out.
  if (mesh && mesh->mesh.verts.empty()) mesh = nullptr;
  if (line.mirror && mesh) {
    // Without baking (a multisampled window) the text is only buffered.
    if (mesh->baked) mesh->unbake();
    if (mesh->vertex_buffer) mesh->unbuffer();
    const Box2f& bb = mesh->mesh.bounds;
    // Reflects each x across the text's centre, x' = min + max - x: with bounds 0.1 to 0.5, 0.2
    // becomes 0.4, and the bounds stay the same.
    for (Scene::Vert& v : mesh->mesh.verts) v.pos.c[0] = (bb.min.x + bb.max.x) - v.pos.c[0];
    mesh->bake(bb.max.x - bb.min.x, bb.max.y - bb.min.y);
  }
  // An empty line's text bottom is its top, so its balloon is 2 * Inset tall.
  const double text_bottom =
      mesh ? std::min(double(mesh->mesh.bounds.min.y), top - Balloon::Inset) : top - Balloon::Inset;
  b.box = Box2d(Vector2d(left, text_bottom - Balloon::Inset), Vector2d(right, top));

  auto depth = actor_depths.find(line.speaker);
  const bool actor = depth != actor_depths.end();
  const float z = actor ? depth->second : 0.0f;
  const std::vector<Vector2d> outline = balloon_outline(b.box, actor);
  if (actor) {
    // A speaker's first balloon only records its box. Each later one draws a ribbon from the
    // previous box to this one and becomes the speaker's latest box.
    auto sb = speaker_boxes.find(line.speaker);
    if (sb == speaker_boxes.end()) {
      speaker_boxes[line.speaker] = b.box;
    } else {
      const Box2d older = sb->second;
      sb->second = b.box;
      line_and_shadow(ribbon_between(older, b.box), z, b.line_verts, b.strip_shadow_verts,
                      b.strip_shadow_colors);
    }
  }
  b.fill_verts = fill_strip(outline, z);
  ShadowAcc acc(b.blob_shadow_verts, b.blob_shadow_colors, ShadowInner, ShadowOuter, false);
  const size_t n = outline.size();
  auto add = [&](const Vector2d& v) { acc.add(Vector3f(float(v.x), float(v.y), z)); };
  // The outline needs at least two points. The shadow is fed its last two points and then the
  // whole outline, so the run overlaps across the closing corner.
  add(outline[n - 2]);
  add(outline[n - 1]);
  for (const Vector2d& v : outline) add(v);
  acc.close();
}

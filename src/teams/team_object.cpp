#include "teams/team_object.h"

#include <cmath>
#include <limits>

#include "core/assert.h"
#include "teams/team.h"
#include "teams/team_info.h"
#include "util/Graphics/Graphics.h"

std::function<SpriteRef()> TeamObject::platform;
std::function<SpriteRef(const std::string&, const TypesetParams&)> TeamObject::typeset = typeset_sprite;

namespace {

SpriteRef look(const std::function<SpriteRef(const std::string&)>& make, const std::string& name) {
  return make ? make(name) : SpriteRef();
}

// Fits the item's box onto the assembly's box by bottom centres, turned and
// scaled uniformly along the right axes; a null item adds nothing.
void fit_item(MultiSprite& m, const SpriteRef& item, const std::string& item_box,
              const std::string& place) {
  if (!item.ref) return;
  const Transform2d x = box_transform(item.ref->get_box(item_box), m.get_box(place), 1, 1, BoxRight);
  m.add_sprite(item, x, place);
}

// A line typeset across the layout box, its top centre on the box's.
void add_line(MultiSprite& m, const std::string& text, const std::string& place) {
  const SpriteBox box = m.get_box(place);
  const double w = length(box.right);
  const double h = length(box.up);
  TypesetParams params;
  params.height = 2 * h;
  params.box = Box2d(Vector2d(-w, -std::numeric_limits<double>::infinity()), Vector2d(w, h));
  params.justify = JustifyCenter;
  params.wrap = false;
  // The names' colours are meant for dark ground: on the menu's white they
  // are drawn at 0.6 of their brightness, so that they read (black stays
  // black).
  params.dark_color = Vector4f(0.6f, 0.6f, 0.6f, 0.0f);
  params.light_color = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
  // A degenerate box or an unknown window is drawn unbaked.
  if (w > 0 && Graphics::screen_y > 0) params.bake_scale = 2.0 * Graphics::screen_aspect() / w;
  const SpriteRef line = TeamObject::typeset(text, params);
  if (!line.ref) return;
  const SpriteBox frame(Vector2d(0.0, 0.0), Vector2d(w, 0.0), Vector2d(0.0, h));
  m.add_sprite(line, box_transform(frame, box, 7, 7, BoxUp), "");
}

}  // namespace

TeamObject::TeamObject(const Team* t) : Scene::Object("") { set_team(t); }

void TeamObject::set_team(const Team* t) {
  team = t;
  while (!children.empty()) {
    const size_t prev_size = children.size();
    delete children.back();
    ASSERT(children.size() < prev_size);
  }

  auto* m = new MultiSprite();
  const SpriteRef picture(m);
  const SpriteRef layout = platform ? platform() : SpriteRef();
  if (layout.ref) m->add_sprite(layout, Transform2d::identity(), "");

  const std::string none;
  fit_item(*m, look(Team::looks.car, t ? t->car_name : none), "car", "car");
  fit_item(*m, look(Team::looks.prof, t ? t->prof_name : none), "body", "prof");
  fit_item(*m, look(Team::looks.kid1, t ? t->kid1_name : none), "body", "kid1");
  fit_item(*m, look(Team::looks.kid2, t ? t->kid2_name : none), "body", "kid2");

  if (!hide_info && t) {
    add_line(*m, team_names_line(*t), "info-names");
    if (t->world) add_line(*m, team_progress_line(*t), "info-other");
  }
  add_child(new SpriteObject(picture));
}

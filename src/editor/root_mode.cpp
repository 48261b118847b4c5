// The root mode. Index of this file:
//   [SECTION] selection and pick
//   [SECTION] keys
//   [SECTION] create, duplicate, grab, pin, delete, fields
//   [SECTION] play, save, load and the prompts' results
#include "editor/root_mode.h"

#include <algorithm>
#include <cmath>

#include "core/assert.h"
#include "core/config.h"
#include "core/log.h"
#include "core/world_state.h"
#include "editor/dynamic_poly.h"
#include "editor/edit.h"
#include "editor/edit_view.h"
#include "editor/material_mode.h"
#include "editor/mode_services.h"
#include "editor/paint.h"
#include "editor/prompt.h"
#include "editor/show_modes.h"
#include "editor/sim_mode.h"
#include "editor/smooth_arc_poly.h"
#include "editor/vertex_modes.h"
#include "world/level_file.h"

namespace {

// Returns dir with one more path element appended.
GamePath child(GamePath dir, const std::string& name) {
  dir.path.push_back(name);
  return dir;
}

// Squared distance from m to segment a-b. The caller skips segments whose ends are equal, because
// t divides by the segment's length.
double seg_dist2(const Vector2d& m, const Vector2d& a, const Vector2d& b) {
  Vector2d ab = b - a;
  double t = dot(m - a, ab) / dot(ab, ab);
  t = std::clamp(t, 0.0, 1.0);
  Vector2d d = a + ab * t - m;
  return dot(d, d);
}

double dist2(const Vector2d& a, const Vector2d& b) { return dot(a - b, a - b); }

template <typename T>
bool in_range(int32_t i, const std::vector<T>& v) {
  // -1 marks an empty selection and fails this test, as does any index left stale after an erase.
  return i >= 0 && size_t(i) < v.size();
}

}  // namespace

ModeServices*& mode_services() {
  // A single process-wide pointer, returned by reference so that the editor screen can install and
  // clear it.
  static ModeServices* s = nullptr;
  return s;
}

GamePath editor_levels_dir() {
  return debug_userlevels_in_game_dir ? GamePath(P_GAME, "e_userlevels") : GamePath(P_USER, "e_levels");
}

std::unique_ptr<Edit> editor_start_level(const std::string& mode, bool& gem_test) {
  gem_test = false;
  std::unique_ptr<std::istream> in = GameData::read(child(editor_levels_dir(), mode));
  // Only "edit" and "gem-test" may start without a file; they give an empty level. Any other name
  // with no file gives null.
  if (!in && mode != "edit" && mode != "gem-test") return nullptr;
  auto edit = std::make_unique<Edit>();
  if (!in) {
    gem_test = mode == "gem-test";
    return edit;
  }
  edit->filename = mode;
  // A level that fails to load is still returned, with its filename cleared, so a later save asks
  // for a name.
  if (!edit->load(*in)) {
    log_error() << "Loading '" << mode << "' failed." << std::endl;
    edit->filename.clear();
  }
  return edit;
}

std::vector<std::string> editor_level_names() { return GameData::list(editor_levels_dir()); }

std::vector<std::string> music_names(const std::vector<std::string>& files) {
  std::vector<std::string> out;
  for (const std::string& f : files) {
    // Hidden names and names not ending in ".ogg" are skipped. For example, "theme.ogg" gives
    // "theme", while ".ogg" alone is under five characters.
    if (f.empty() || f[0] == '.' || f.size() < 5 || f.compare(f.size() - 4, 4, ".ogg") != 0) continue;
    out.push_back(f.substr(0, f.size() - 4));
  }
  std::sort(out.begin(), out.end());
  return out;
}

const std::vector<std::string>& IFMRoot::create_options() {
  // The create prompt must match one of these names, and create acts on each of them.
  static const std::vector<std::string> opts = {"poly", "arc",   "->arc", "smooth", "dynamic",
                                                "side", "gem",   "paint", "ppoly",  "ppoly*"};
  return opts;
}

// ------------------------------------------------ [SECTION] selection and pick

IFMRoot::IFMRoot(Edit* edit) : edit(edit) { ASSERT(edit); }
// create_text is owned here, from Space until returned_from deletes it.
IFMRoot::~IFMRoot() { delete create_text; }

void IFMRoot::clear_selection() {
  // At most one kind of thing is selected at a time.
  current_paint = current_poly = current_side = current_gem = current_constraint = pin_partner = -1;
}

bool IFMRoot::paint_set() const { return in_range(current_paint, edit->paints); }
bool IFMRoot::poly_set() const { return in_range(current_poly, edit->polys); }
bool IFMRoot::side_set() const { return in_range(current_side, edit->portals); }
bool IFMRoot::gem_set() const { return in_range(current_gem, edit->gems); }
bool IFMRoot::constraint_set() const { return in_range(current_constraint, edit->constraints); }
E_Poly* IFMRoot::selected_poly() const { return poly_set() ? edit->polys[current_poly].get() : nullptr; }

void IFMRoot::pick(const Vector2d& m) {
  // If a dynamic polygon was selected and the pick lands on another polygon, the first one becomes
  // the pin partner. Picking the same polygon again leaves no partner.
  int32_t d = dynamic_cast<E_DynamicPoly*>(selected_poly()) ? current_poly : -1;
  clear_selection();
  for (size_t i = 0; i < edit->paints.size(); ++i) {
    const E_PaintGrid& g = edit->paints[i];
    Vector2d r = m - g.grid_at;
    double l = length(g.grid_right);
    Vector2d n = l == 0.0 ? Vector2d(1.0, 0.0) : g.grid_right / l;
    double a = n.x * r.x + n.y * r.y;
    double b = n.x * r.y - n.y * r.x;
    double wa = g.grid_size.x * l, wb = g.grid_size.y * E_PaintGrid::RowStep * l;
    double da = a < 0 ? -a : a > wa ? a - wa : 0;
    double db = b < 0 ? -b : b > wb ? b - wb : 0;
    // A grid is chosen when the mouse lies within 0.5 of its rectangle, and a later grid replaces
    // an earlier one. Any nearer object below clears this choice.
    if (da * da + db * db < 0.25) {
      clear_selection();
      current_paint = int32_t(i);
    }
  }
  // An edge, constraint end, portal box or gem within 0.5 replaces the current choice only when it
  // is nearer than everything before it.
  double best = 0.25;
  auto offer = [&](double dist, int32_t& field, size_t i) {
    if (dist < best) {
      clear_selection();
      field = int32_t(i);
      best = dist;
    }
  };
  for (size_t i = 0; i < edit->polys.size(); ++i) {
    const E_Poly& p = *edit->polys[i];
    // A polygon that others take as their source can't be picked by its edges.
    if (!p.users.empty()) continue;
    for (size_t j = 0; j < p.verts.size(); ++j) {
      // The j == 0 case closes the outline with the edge from the last vertex back to the first.
      const Vector2d& a = p.verts[j == 0 ? p.verts.size() - 1 : j - 1];
      const Vector2d& b = p.verts[j];
      if (a == b) continue;
      offer(seg_dist2(m, a, b), current_poly, i);
    }
  }
  for (size_t i = 0; i < edit->constraints.size(); ++i) {
    const E_Constraint& c = edit->constraints[i];
    offer(std::min(dist2(m, c.point_a), dist2(m, c.point_b)), current_constraint, i);
  }
  for (size_t i = 0; i < edit->portals.size(); ++i) {
    const E_PortalSide& s = edit->portals[i];
    Vector2d u = DirectionVectors[s.up_dir & 7];
    Vector2d p(u.y, -u.x);
    Vector2d r = m - s.at;
    // The portal counts as a box 3 long along up_dir and 2 wide, so a mouse inside the box is at
    // distance zero.
    Vector2d near = s.at + u * std::clamp(dot(u, r), -1.5, 1.5) + p * std::clamp(dot(p, r), -1.0, 1.0);
    offer(dist2(near, m), current_side, i);
  }
  for (size_t i = 0; i < edit->gems.size(); ++i) {
    const Vector3d& g = edit->gems[i].pos;
    offer(dist2(m, Vector2d(g.c[0], g.c[1])), current_gem, i);
  }
  pin_partner = d == current_poly ? -1 : d;
}

// --------------------------------------------------------- [SECTION] keys

bool IFMRoot::handle_event(IFModeController* con, const SDL_Event& e) {
  ASSERT(con && !con->stack.empty());
  // Snap keys work even while another mode is on top.
  if (e.type == SDL_KEYDOWN && snap_key(e)) return true;
  if (!con->is_top(this)) return false;
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    // A right click picks and still returns false, so the modes below see the click too.
    if (e.button.button == SDL_BUTTON_RIGHT) pick(con->mouse_world);
    return false;
  }
  if (e.type != SDL_KEYDOWN) return false;
  switch (e.key.keysym.sym) {
    case SDLK_F1: {
      // Each prompt gets a fresh list, and returned_from frees it when the prompt closes.
      prompt_options = std::make_unique<ListOptionProvider>(editor_level_names());
      // The save prompt takes any name and shows the red bar. The load prompt insists on an
      // existing level name.
      con->push_mode(new IFMPrompt("(save)", &edit->filename, prompt_options.get(), false, true));
      return true;
    }
    case SDLK_F4: {
      prompt_options = std::make_unique<ListOptionProvider>(editor_level_names());
      con->push_mode(new IFMPrompt("(load)", &edit->filename, prompt_options.get(), true, false));
      return true;
    }
    case SDLK_m: {
      prompt_options = std::make_unique<ListOptionProvider>(music_names(GameData::list(GamePath(P_GAME, "music"))));
      con->push_mode(new IFMPrompt("(music)", &edit->music, prompt_options.get(), false, false));
      return true;
    }
    case SDLK_F2:
      con->push_mode(new IFMMaterial(edit));
      return true;
    case SDLK_F3:
      con->push_mode(new IFMClaims(edit));
      return true;
    case SDLK_F5:
      con->push_mode(new IFMGemTest);
      return true;
    case SDLK_SPACE:
      delete create_text;
      // A fresh string for each create prompt; returned_from creates from it and frees it.
      create_text = new std::string;
      prompt_options = std::make_unique<ListOptionProvider>(create_options());
      con->push_mode(new IFMPrompt("(create)", create_text, prompt_options.get(), true, false));
      return true;
    case SDLK_d:
      duplicate(con);
      return true;
    case SDLK_g:
      grab(con);
      return true;
    case SDLK_c:
      pin(con->mouse_world);
      return true;
    case SDLK_x:
      remove_selected();
      return true;
    case SDLK_TAB:
      edit_fields(con);
      return true;
    case SDLK_LEFT:
      // up_dir cycles through eight directions, and adding 7 steps back one, so 0 goes to 7. The
      // key is not consumed.
      if (side_set()) edit->portals[current_side].up_dir = (edit->portals[current_side].up_dir + 7) & 7;
      return false;
    case SDLK_RIGHT:
      if (side_set()) edit->portals[current_side].up_dir = (edit->portals[current_side].up_dir + 1) & 7;
      return false;
    case SDLK_RETURN:
      play_or_simulate(con);
      return true;
    default:
      return false;
  }
}

void IFMRoot::update(IFModeController*, double) {
  // A zone is built on every update so that each style layer can follow the current level.
  std::unique_ptr<Zone> zone = edit->make_zone(false);
  for (E_StyleLayer& layer : edit->layers) layer.update(zone.get());
}

void IFMRoot::draw_world(IFModeController* con, unsigned modes_above) {
  // Every polygon is recomputed before drawing, so derived outlines follow their sources.
  for (auto& p : edit->polys) p->compute(edit);
  if (mode_services()) mode_services()->draw_world(*this, con, modes_above);
}

void IFMRoot::draw_screen(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_screen(*this, con, modes_above);
}

// ------------------------- [SECTION] create, duplicate, grab, pin, delete, fields

void IFMRoot::create(const std::string& what, IFModeController* con, const Vector2d& m) {
  auto add = [&](std::unique_ptr<E_Poly> p) {
    edit->add_poly(std::move(p));
    clear_selection();
    // The new polygon becomes the only selection.
    current_poly = int32_t(edit->polys.size() - 1);
  };
  if (what == "poly") {
    auto p = std::make_unique<E_Poly>();
    // A 4 by 2 rectangle centred on the mouse.
    p->verts = {m + Vector2d(-2.0, -1.0), m + Vector2d(2.0, -1.0), m + Vector2d(2.0, 1.0), m + Vector2d(-2.0, 1.0)};
    add(std::move(p));
  } else if (what == "arc") {
    auto p = std::make_unique<E_ArcPoly>();
    p->pts = {Vector3d(m.x - 2, m.y - 1, 1.0), Vector3d(m.x + 2, m.y - 1, 1.0), Vector3d(m.x + 2, m.y + 1, 1.0),
              Vector3d(m.x - 2, m.y + 1, 1.0)};
    add(std::move(p));
  } else if (what == "->arc") {
    E_Poly* sel = selected_poly();
    if (!sel) return;
    auto p = std::make_unique<E_ArcPoly>();
    for (const Vector2d& v : sel->verts) p->pts.push_back(Vector3d(v.x, v.y, 0.0));
    // The old polygon is removed only when nothing else takes it as a source.
    if (sel->users.empty()) edit->remove_poly(sel);
    add(std::move(p));
  } else if (what == "smooth") {
    E_Poly* sel = selected_poly();
    if (!sel) return;
    auto p = std::make_unique<E_SmoothPoly>();
    p->set_source(sel);
    add(std::move(p));
  } else if (what == "dynamic") {
    E_Poly* sel = selected_poly();
    // A dynamic polygon is never made from another dynamic polygon.
    if (!sel || dynamic_cast<E_DynamicPoly*>(sel)) return;
    auto p = std::make_unique<E_DynamicPoly>();
    p->set_source(sel);
    add(std::move(p));
  } else if (what == "side") {
    E_PortalSide s;
    s.at = m;
    s.up_dir = 4;
    edit->portals.push_back(s);
    clear_selection();
    current_side = int32_t(edit->portals.size() - 1);
  } else if (what == "gem") {
    E_Gem g;
    g.pos = Vector3d(m.x, m.y, 0.0);
    edit->gems.push_back(g);
    clear_selection();
    current_gem = int32_t(edit->gems.size() - 1);
  } else if (what == "paint") {
    // A new grid with a node spacing of 0.1 and a blank value of 0 opens straight into paint mode.
    edit->paints.emplace_back(m, Vector2d(0.1, 0.0), 0.0f);
    clear_selection();
    current_paint = int32_t(edit->paints.size() - 1);
    con->push_mode(new IFMPaint(&edit->paints.back()));
  } else if (what == "ppoly") {
    add(std::make_unique<E_PaintPoly>(m));
  } else if (what == "ppoly*") {
    if (!paint_set()) return;
    const std::vector<std::vector<Vector2d>> loops = edit->paints[current_paint].loops;
    for (const auto& loop : loops)
      if (loop.size() >= 3) edit->add_poly(std::make_unique<E_PaintPoly>(loop[0]));
    clear_selection();
  } else {
    log_warning() << "Trying to create unknown thing '" << what << "'" << std::endl;
  }
}

void IFMRoot::duplicate(IFModeController* con) {
  E_Poly* x = selected_poly();
  if (!x) return;
  // Back along the sources to the polygon the chain is made from; the
  // steps are capped in case the links form a cycle.
  for (size_t steps = 0; steps <= edit->polys.size(); ++steps) {
    E_Poly* src = nullptr;
    for (auto& p : edit->polys)
      if (p->users.count(x)) {
        src = p.get();
        break;
      }
    if (!src) break;
    x = src;
  }
  ParamList list;
  x->save(list);
  // The copy is made through the type's text, so it holds the saved fields and not the derived
  // vertices.
  std::unique_ptr<E_Poly> copy = x->type().create();
  if (!copy->load(list)) {
    log_error() << "Duplicated poly can't read data! Very odd." << std::endl;
    return;
  }
  E_Poly* added = edit->add_poly(std::move(copy));
  current_poly = int32_t(edit->polys.size() - 1);
  // The copy starts moving with the mouse at once, when the polygon has a move tool.
  if (IFMode* m = poly_move_tool(added, con->mouse_world)) con->push_mode(m);
}

void IFMRoot::grab(IFModeController* con) {
  const Vector2d at = con->mouse_world;
  auto move = [&](std::vector<Vector2d*> pts) { con->push_mode(new IFMMove(pts, at, 0, nullptr)); };
  if (paint_set()) {
    move({&edit->paints[current_paint].grid_at});
  } else if (E_Poly* p = selected_poly()) {
    if (IFMode* m = poly_move_tool(p, at)) con->push_mode(m);
  } else if (constraint_set()) {
    E_Constraint& c = edit->constraints[current_constraint];
    // Shift moves both ends of the constraint; otherwise only the end nearer the mouse moves.
    if (shift_held()) move({&c.point_a, &c.point_b});
    else if (dist2(c.point_b, at) < dist2(c.point_a, at)) move({&c.point_b});
    else move({&c.point_a});
  } else if (side_set()) {
    move({&edit->portals[current_side].at});
  } else if (gem_set()) {
    move({reinterpret_cast<Vector2d*>(&edit->gems[current_gem].pos)});
  }
}

void IFMRoot::pin(const Vector2d& at) {
  auto* a = dynamic_cast<E_DynamicPoly*>(selected_poly());
  if (!a) return;
  E_DynamicPoly* b =
      in_range(pin_partner, edit->polys) ? dynamic_cast<E_DynamicPoly*>(edit->polys[pin_partner].get()) : nullptr;
  E_Constraint c;
  c.tag_a = a->tag;
  c.point_a = at;
  // This tag stands for no partner when the pick gave no second dynamic polygon.
  c.tag_b = b ? b->tag : 0xFFFFFFFF;
  c.point_b = at;
  c.type = "pin";
  clear_selection();
  edit->constraints.push_back(c);
  current_constraint = int32_t(edit->constraints.size() - 1);
}

// A polygon that others take as their source stays (with a message), so no
// user is left pointing at a freed polygon; its joints go with it.
void IFMRoot::remove_selected() {
  // Selection setters leave at most one index set, so at most one erase happens before the
  // selection is cleared.
  if (paint_set()) edit->paints.erase(edit->paints.begin() + current_paint);
  if (E_Poly* p = selected_poly()) edit->remove_poly(p);
  if (constraint_set()) edit->constraints.erase(edit->constraints.begin() + current_constraint);
  if (side_set()) edit->portals.erase(edit->portals.begin() + current_side);
  if (gem_set()) edit->gems.erase(edit->gems.begin() + current_gem);
  clear_selection();
}

void IFMRoot::edit_fields(IFModeController* con) {
  if (E_Poly* p = selected_poly()) {
    // Shift opens the raw text fields; otherwise the polygon's own editor mode opens, if it has
    // one.
    if (shift_held()) con->push_mode(new IFMData(new ExtractablePoly(p)));
    else if (IFMode* m = poly_editor_mode(p)) con->push_mode(m);
  } else if (paint_set()) {
    con->push_mode(new IFMPaint(&edit->paints[current_paint]));
  } else if (constraint_set()) {
    con->push_mode(new IFMData(new Distributable<E_Constraint>(&edit->constraints[current_constraint])));
  } else if (side_set()) {
    con->push_mode(new IFMData(new Distributable<E_PortalSide>(&edit->portals[current_side])));
  } else if (gem_set()) {
    con->push_mode(new IFMData(new Distributable<E_Gem>(&edit->gems[current_gem])));
  }
}

// ------------------------- [SECTION] play, save, load and the prompts' results

void IFMRoot::play_or_simulate(IFModeController* con) {
  std::unique_ptr<Zone> zone = edit->make_zone(true);
  int portal = -1;
  if (side_set()) {
    const Vector2d at = edit->portals[current_side].at;
    // The zone portal is matched by the exact coordinates of the selected side.
    for (size_t i = 0; i < zone->portals.size(); ++i)
      if (zone->portals[i].pos.x == at.x && zone->portals[i].pos.y == at.y) portal = int(i);
  }
  // With no matching portal the level is simulated in the editor. Otherwise it is handed to the
  // services, and Shift keeps the level's own name.
  if (portal < 0) {
    con->push_mode(new IFMSim(edit, std::move(zone)));
  } else if (mode_services()) {
    mode_services()->play(*edit, std::move(zone), unsigned(portal), shift_held());
  }
}

void IFMRoot::save_level() {
  const std::string name = edit->filename;
  save_error.clear();
  // save_error is filled by whichever save fails, and returned_from then opens the save prompt
  // again with the reason.
  if (!edit->save_file(child(editor_levels_dir(), name), &save_error)) {
    log_error() << "Can't open file for saving." << std::endl;
    return;
  }
  log_info() << "Saved text to '" << name << "'." << std::endl;
  std::unique_ptr<Zone> zone = edit->make_zone(true);
  GamePath zone_path = debug_userlevels_in_game_dir ? GamePath(P_GAME, "userlevels", name)
                                                    : GamePath(P_USER, "levels", name);
  // The zone is saved only after the text, so a zone file is never written for text that failed to
  // save.
  if (!::save_level(zone_path, *zone, &save_error)) {
    log_warning() << "Can't open zone file for saving." << std::endl;
    return;
  }
  log_info() << "Saved zone to '" << name << "'." << std::endl;
}

void IFMRoot::load_level() {
  std::unique_ptr<std::istream> in = GameData::read(child(editor_levels_dir(), edit->filename));
  // A failed load clears the filename. The level's music is requested either way.
  if (!in || !edit->load(*in)) {
    log_error() << "Loading '" << edit->filename << "' failed." << std::endl;
    edit->filename = "";
  }
  if (mode_services()) mode_services()->music(edit->music);
}

void IFMRoot::returned_from(IFModeController* con, IFMode* returned) {
  auto* p = dynamic_cast<IFMPrompt*>(returned);
  if (!p) return;
  // The save and load prompts share the filename target and are told apart by must_choose_option.
  if (p->target == &edit->filename) {
    if (!p->cancelled && !edit->filename.empty()) {
      if (!p->must_choose_option) save_level();
      else load_level();
    }
  } else if (p->target == &edit->music) {
    if (mode_services()) mode_services()->music(edit->music);
  } else if (p->target == create_text) {
    if (!p->cancelled && !create_text->empty()) create(*create_text, con, con->mouse_world);
    delete create_text;
    create_text = nullptr;
  }
  // The provider is freed and the prompt's pointer cleared, so the closing prompt doesn't keep a
  // freed pointer.
  if (p->option_provider == prompt_options.get()) {
    prompt_options.reset();
    p->option_provider = nullptr;
  }
  // A failed save says why on the save prompt, which is open again to retry.
  if (!save_error.empty()) {
    prompt_options = std::make_unique<ListOptionProvider>(editor_level_names());
    con->push_mode(new IFMPrompt("(not saved: " + save_error + ")", &edit->filename,
                                 prompt_options.get(), false, true));
    save_error.clear();
  }
}

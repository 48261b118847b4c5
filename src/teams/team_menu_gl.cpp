/*
 * Implements the team menu screen on top of TeamMenuModel's state. The constructor builds the four
 * name panels with their texts and labels, the go bubble, the hints and the version label under
 * one scene root. Each update advances the model's intro, create fade, letters and scroll, then
 * places the panels and rebuilds the team objects for the slots near the scroll position. Draw
 * clears to white, draws the letters through a camera eased away from the intro's, then slides the
 * root in with the hints for the current state. While idle() holds, pace_frame slows frames and
 * draw may keep the frame and redraw only the letters' rectangle. play_team polls loading in
 * stages, then runs the play screen nested above the menu.
 */
#include "teams/team_menu.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Scene/font.h"
#include "Scene/font_load.h"
#include "audio/background_music.h"
#include "core/assert.h"
#include "core/config.h"
#include "core/loader.h"
#include "core/trace.h"
#include "play/idle_pace.h"
#include "play/lab.h"
#include "play/play.h"
#include "play/play_warm_up.h"
#include "sim/path_store.h"
#include "sprites/typeset.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"

// Each hook is left empty here; play_team checks each one before calling it.
std::function<bool(unsigned, Basis::Screen*)> TeamMenuHooks::load_phase;
std::function<bool(std::function<bool()>, Basis::Screen*)> TeamMenuHooks::load_until;
std::function<void()> TeamMenuHooks::level_menu;

namespace {

// Short, so that it stays clear of the end of the widest hint.
const char* const kVersion = "v0.1";

// The notice of failed saves hangs from here, below the letters.
constexpr double kNoticeTop = 0.55;

// A uniform scale plus a translation with no rotation. For example, place(0, -0.7, 1) moves an
// object down by 0.7.
Transform2d place(double x, double y, double scale) {
  Transform2d t = Transform2d::identity();
  t.m[0][0] = t.m[1][1] = scale;
  t.m[0][2] = x;
  t.m[1][2] = y;
  return t;
}

// Puts the text on the panel's "name" box, left middle on left middle, and
// gives the widest name the box takes in text units.
void place_name_text(SpriteObject* item, Scene::TextObject* text, float& width) {
  text->text_color = Vector4f(0.07f, 0.05f, 0.1f, 1.0f);
  const SpriteBox b = item->sprite.ref->get_box("name");
  const SpriteBox a(Vector2d(0.5, 0.5), Vector2d(0.5, 0.0), Vector2d(0.0, 0.6));
  const Transform2d t = box_transform(a, b, 3, 3, BoxUp);
  text->set_transform(t);
  item->add_child(text);
  // The box's right vector seen through the inverse of t.
  const double det = t.m[0][0] * t.m[1][1] - t.m[0][1] * t.m[1][0];
  double rx = 0.0, ry = 0.0;
  if (det != 0.0) {
    rx = (t.m[1][1] * b.right.x - t.m[0][1] * b.right.y) / det;
    ry = (-t.m[1][0] * b.right.x + t.m[0][0] * b.right.y) / det;
  }
  width = float(2.0 * std::sqrt(rx * rx + ry * ry) - 0.1);
}

double window_aspect() {
  // A zero screen height gives an aspect of 1 rather than dividing by zero.
  return Graphics::screen_y > 0 ? double(Graphics::screen_x) / double(Graphics::screen_y) : 1.0;
}

// Whom the panel names, in dark letters on the white beside its left end:
// once typing starts the panel itself shows only the name.
void add_panel_label(SpriteObject* item, const std::string& title) {
  const SpriteBox b = item->sprite.ref->get_box("name");
  // The name box's left edge (its centre less the x half-extent of right) with a 0.15 gap. The
  // label box runs from near the window's left edge to that gap, is four heights tall around the
  // box's centre line, and is right-justified so the label ends at the gap.
  const double left = b.pos.x - std::fabs(b.right.x) - 0.15;
  const double h = 0.06;
  TypesetParams p;
  p.height = h;
  p.box = Box2d(Vector2d(-window_aspect() + 0.02, b.pos.y - 2 * h), Vector2d(left, b.pos.y + 2 * h));
  p.justify = JustifyRight | AlignMiddle;
  p.wrap = false;
  p.dark_color = p.light_color = Vector4f(0.15f, 0.13f, 0.18f, 1.0f);
  p.bake_scale = 1.0;
  item->add_child(new SpriteObject(TeamMenu::typeset(title, p)));
}

}  // namespace

SpriteRef TeamMenu::menu_sprite(const std::string& name) { return play_sprite(name); }

SpriteRef make_help_sprite(const std::string& text) {
  const double h = 0.06;
  const SpriteRef instr = TeamMenu::menu_sprite("ui-name-instr");
  // Without the instruction sprite, a default SpriteBox is used and the text box is derived from
  // that.
  const SpriteBox b = instr.ref ? instr.ref->get_box("box") : SpriteBox();
  // The half-extents of the box along each axis, shrunk by 0.3 h. That inset equals the panel
  // border (0.1 h) plus the padding (0.2 h) set below, so the framed panel fits the box.
  const double ex = std::fabs(b.right.x) + std::fabs(b.up.x) - 0.3 * h;
  const double ey = std::fabs(b.right.y) + std::fabs(b.up.y) - 0.3 * h;
  TypesetParams p;
  p.height = h;
  p.box = Box2d(Vector2d(b.pos.x - ex, b.pos.y - ey), Vector2d(b.pos.x + ex, b.pos.y + ey));
  p.justify = JustifyLeft;
  p.wrap = true;
  // Black text and frame on a white fill (the panel's fill is black before
  // recolouring, so it takes the dark colour).
  p.dark_color = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
  p.light_color = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
  p.panel = 1;
  p.panel_border = 0.1 * h;
  p.panel_padding = 0.2 * h;
  p.bake_scale = 1.0;
  return TeamMenu::typeset(text, p);
}

// Tests can replace typeset before building a menu; every hint, label, help and notice goes
// through it.
std::function<SpriteRef(const std::string&, const TypesetParams&)> TeamMenu::typeset = typeset_sprite;

TeamMenu::TeamMenu(MenuLetters l, const Vector3f& camera) : letters(std::move(l)), intro_camera(camera) {
  prof_item = new SpriteObject(menu_sprite("ui-name-prof"));
  kid1_item = new SpriteObject(menu_sprite("ui-name-kid1"));
  kid2_item = new SpriteObject(menu_sprite("ui-name-kid2"));
  car_item = new SpriteObject(menu_sprite("ui-name-car"));
  help_item = new SpriteObject(make_help_sprite("Names have power."));
  go_item = new SpriteObject(menu_sprite("ui-name-go-bubble"));
  // The three go parts are children of the bubble, so place_panels can jitter each one on its own
  // while the bubble moves them together.
  for (const char* part : {"ui-name-go-bot", "ui-name-go-mid", "ui-name-go-top"})
    go_item->add_child(new SpriteObject(menu_sprite(part)));
  for (Scene::Object* o : {static_cast<Scene::Object*>(prof_item), static_cast<Scene::Object*>(kid1_item),
                           static_cast<Scene::Object*>(kid2_item), static_cast<Scene::Object*>(car_item),
                           static_cast<Scene::Object*>(help_item), static_cast<Scene::Object*>(go_item)})
    root.add_child(o);

  const Vector4f white(1.0f, 1.0f, 1.0f, 1.0f);
  // The texts start with the default names, and place_name_text fills in the width limit for each
  // panel.
  prof_text = new Scene::TextObject(blank_check_font(), "The Professor", "", 1.0f, white);
  kid1_text = new Scene::TextObject(blank_check_font(), "Kid One", "", 1.0f, white);
  kid2_text = new Scene::TextObject(blank_check_font(), "Kid Two", "", 1.0f, white);
  car_text = new Scene::TextObject(blank_check_font(), "The ormik", "", 1.0f, white);
  place_name_text(prof_item, prof_text, prof_width);
  place_name_text(kid1_item, kid1_text, kid1_width);
  place_name_text(kid2_item, kid2_text, kid2_width);
  place_name_text(car_item, car_text, car_width);

  make_hint_sprites();

  const double a = window_aspect();
  TypesetParams p;
  p.height = 0.04;
  // The version label sits in the bottom right corner, 0.015 inside the window edge.
  p.box = Box2d(Vector2d(-a + 0.015, -0.985), Vector2d(a - 0.015, 0.985));
  p.justify = JustifyRight | AlignBottom;
  p.wrap = true;
  p.dark_color = p.light_color = Vector4f(0.3f, 0.3f, 0.3f, 1.0f);
  p.bake_scale = 1.0;
  version_label = typeset(kVersion, p);

  add_panel_label(prof_item, "The Professor");
  add_panel_label(kid2_item, "Kid Two");
  add_panel_label(kid1_item, "Kid One");
  add_panel_label(car_item, "The ormik");
}

TeamMenu::~TeamMenu() {
  BackgroundMusic::fade_to("");
  // Text input is stopped only when a name is being edited, matching where name entry started it.
  if (editing) SDL_StopTextInput();
  team_objects.clear();
}

void TeamMenu::make_hint_sprites() {
  const double a = window_aspect();
  // The typesetter draws "{key:...}" as the key's name, so the hints follow the configured keys.
  auto key = [](SDL_Scancode code) { return "{key:" + scancode_name(code) + "}"; };
  auto hint = [a, this](const std::string& text, double height, uint32_t justify) {
    TypesetParams p;
    p.height = height;
    // The box spans the window less a 0.01 margin; the justification picks the side and row where
    // each hint sits.
    p.box = Box2d(Vector2d(0.01 - a, -0.99), Vector2d(a - 0.01, 0.99));
    p.justify = justify;
    p.wrap = true;
    p.dark_color = p.light_color = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    p.bake_scale = 1.0;
    return typeset(text, p);
  };
  const std::string S = key(key_select), D = key(key_menu_delete), C = key(key_config), Q = key(key_quit);
  hint_left = hint(key(key_menu_left), 0.07, JustifyLeft | AlignMiddle);
  hint_right = hint(key(key_menu_right), 0.07, JustifyRight | AlignMiddle);
  hint_browse = hint(S + " select team    " + D + " disband team    " + C + " menu    " + Q + " quit", 0.06,
                     JustifyCenter | AlignBottom);
  hint_create = hint(S + " create team    " + Q + " quit", 0.06, JustifyCenter | AlignBottom);
  hint_names = hint("{key:a}-{key:z} type name    " + S + " next    " + Q + " back", 0.06,
                    JustifyCenter | AlignBottom);
  hint_play = hint(S + " play    " + Q + " back", 0.06, JustifyCenter | AlignBottom);
}

bool TeamMenu::font_shows(const std::string& text) {
  Scene::Font* font = blank_check_font();
  // With no font nothing can be refused, so every text counts as shown.
  if (!font) return true;
  for (Scene::Char c : Scene::Font::to_chars(text))
    if (!font->get_table({c}, false)) return false;
  return true;
}

float TeamMenu::text_width(const std::string& text) {
  Scene::Font* font = blank_check_font();
  if (!font) return 0.0f;
  Vector2f size(0.0f, 0.0f);
  font->get_mesh(font->to_glyphs(Scene::Font::to_chars(text)), &size);
  return size.x;
}

// ---- Per frame ----

bool TeamMenu::idle() const {
  // Any open overlay, name entry, candidate, running fade, unfinished intro, scroll still moving
  // toward the selection, or notice not yet drawn makes the menu busy. The scroll test is an exact
  // float comparison with the selected index.
  return !overlay && !creating && !candidate && create_fade == 0.0f && intro_t >= 1.0f &&
         scroll == float(selected) && save_notice_text == drawn_notice_text;
}

// While nothing but the title moves and the menu is the top screen, the menu
// is drawn at the idle rate.
void TeamMenu::pace_frame() {
  // The flag is a function-local static, so "settled" is traced once per run even when several
  // menus are built.
  static bool settled = false;
  if (!settled && idle()) {
    settled = true;
    trace::event("team menu settled");
  }
  // pace_idle_frame keeps its timing in idle_since_ms and is told every frame whether the menu is
  // idle.
  pace_idle_frame(idle_since_ms, this, idle());
}

// The camera on the letters, as draw sets it.
static Vector3f letters_camera(const Vector3f& intro_camera, float intro_t) {
  // A cosine ease, 0 at intro_t = 0 and 1 at intro_t = 1. For example, intro_t = 0.25 gives e ≈
  // 0.146. The camera moves from the intro's camera to (0, -3, 4), with z as the zoom divisor.
  const float e = (1.0f - std::cos(float(M_PI) * intro_t)) / 2.0f;
  return intro_camera + (Vector3f(0.0f, -3.0f, 4.0f) - intro_camera) * e;
}

Framebuffer::Rect TeamMenu::letters_rect() const {
  const Framebuffer::Rect window{0, 0, Graphics::screen_x, Graphics::screen_y};
  // Nothing drawn means nothing to redraw. Letters without an extent may cover anything, so the
  // whole window is redrawn.
  if (!letters.draw_outlines && !letters.draw_fills) return Framebuffer::Rect{};
  if (!letters.extent) return window;
  const Box2f b = letters.extent();
  if (b.empty()) return Framebuffer::Rect{};
  const Vector3f c = letters_camera(intro_camera, intro_t);
  const double a = aspect();
  const auto px = [](double ndc, int size) { return (ndc + 1.0) * 0.5 * double(size); };
  // This is the same mapping draw applies: subtract the camera, divide by its z, and divide x by
  // the aspect, then map NDC -1..1 to 0..size pixels. For example, a point at the camera's x lands
  // at half the screen width.
  const double x0 = px((double(b.min.x) - c[0]) / c[2] / a, Graphics::screen_x);
  const double x1 = px((double(b.max.x) - c[0]) / c[2] / a, Graphics::screen_x);
  const double y0 = px((double(b.min.y) - c[1]) / c[2], Graphics::screen_y);
  const double y1 = px((double(b.max.y) - c[1]) / c[2], Graphics::screen_y);
  // Two pixels more on every side for rounding and antialiasing.
  const auto lo = [](double v) { return int(std::max(-1e6, std::floor(std::min(v, 1e6)))) - 2; };
  const auto hi = [](double v) { return int(std::min(1e6, std::ceil(std::max(v, -1e6)))) + 2; };
  // Clipping to the window keeps the redraw inside the framebuffer.
  return Framebuffer::intersect(Framebuffer::Rect{lo(std::min(x0, x1)), lo(std::min(y0, y1)),
                                                  hi(std::max(x0, x1)), hi(std::max(y0, y1))},
                                window);
}

void TeamMenu::update(float dt) {
  if (overlay) {
    bool done = false;
    overlay->update(dt, done);
    // An overlay that reports done is dropped in the same update.
    if (done) overlay.reset();
  } else {
    BackgroundMusic::fade_to("beat");
  }
  step_intro(dt);
  step_create_fade(dt);
  // step_letters reports how many 0.01 s letter steps are due, so the letters advance at a fixed
  // step whatever dt is.
  const unsigned k = step_letters(dt);
  if (letters.step)
    for (unsigned i = 0; i < k; ++i) letters.step();
  step_scroll(dt);
  place_panels();
  update_slots();
  root.update(dt);
  std::string text;
  // The help sprite is retypeset only when help_text reports new text.
  if (help_text(text)) help_item->sprite = make_help_sprite(text);
  update_save_notice();
}

void TeamMenu::update_save_notice() {
  const std::string text = save_notice_words();
  // The notice is typeset only when its words change, and an empty text drops the sprite.
  if (text == save_notice_text) return;
  save_notice_text = text;
  save_notice = text.empty() ? SpriteRef() : typeset(text, save_notice_params(kNoticeTop));
}

void TeamMenu::place_panels() {
  // Each panel gets a different offset into the fade, from 0 for the car to 0.375 for the
  // professor; the help panel follows the fade itself, clamped to 0..1.
  const float f = create_fade;
  prof_item->set_transform(place(0.0, panel_y(ramp(f, 0.375f)), 1.0));
  kid2_item->set_transform(place(0.0, panel_y(ramp(f, 0.25f)), 1.0));
  kid1_item->set_transform(place(0.0, panel_y(ramp(f, 0.125f)), 1.0));
  car_item->set_transform(place(0.0, panel_y(ramp(f, 0.0f)), 1.0));
  help_item->set_transform(place(0.0, panel_y(std::clamp(f, 0.0f, 1.0f)), 1.0));
  for (Scene::Object* o : {static_cast<Scene::Object*>(car_item), static_cast<Scene::Object*>(kid1_item),
                           static_cast<Scene::Object*>(kid2_item), static_cast<Scene::Object*>(prof_item),
                           static_cast<Scene::Object*>(help_item), static_cast<Scene::Object*>(go_item)})
    o->raise();
  if (ready) {
    go_item->set_transform(place(0.0, -0.7, 1.0));
    go_item->visible = true;
    for (Scene::Object* child : go_item->children) {
      // Each frame every go part is offset in each axis by (r / 2147483647 - 0.5) × 0.01, so r = 0
      // gives -0.005. r1 drives y and r2 drives x.
      const double r1 = std::rand();
      const double r2 = std::rand();
      child->set_transform(place((r2 / 2147483647.0 - 0.5) * 0.01, (r1 / 2147483647.0 - 0.5) * 0.01, 1.0));
    }
  } else {
    go_item->visible = false;
  }
}

void TeamMenu::update_slots() {
  // Objects are carried over by team pointer. Any left in old, for teams that scrolled out of
  // range or were disbanded, are destroyed when old goes out of scope.
  std::unordered_map<const Team*, std::unique_ptr<TeamObject>> old = std::move(team_objects);
  team_objects.clear();
  const int n = int(team_count());
  const int c = int(scroll);
  // A window of up to seven slots around the integer part of scroll. For example, with n = 2 teams
  // and scroll 0, slots 0, 1 and 2 are made, and slot 2 is the create slot.
  for (int j = c - 3; j <= c + 3; ++j) {
    if (j < 0 || j > n) continue;
    // Slot n holds the candidate, which is null when no team is being created, so the create slot
    // is then keyed by a null team.
    const Team* team = j < n ? Team::all_teams[j] : candidate.get();
    std::unique_ptr<TeamObject> object;
    auto found = old.find(team);
    if (found != old.end()) {
      object = std::move(found->second);
      old.erase(found);
    } else {
      object = std::make_unique<TeamObject>(team);
      root.add_child(object.get());
    }
    ASSERT(object);
    // With no candidate the null create slot also matches here, so its info is hidden too.
    if (team == candidate.get()) {
      object->hide_info = true;
      object->set_team(candidate.get());
    } else {
      object->hide_info = false;
    }
    const MenuPlace p = slot_place(j, uint32_t(n));
    object->set_transform(place(p.x, p.y, p.scale));
    team_objects[team] = std::move(object);
  }
}

void TeamMenu::draw() {
  const Framebuffer::Rect now = letters_rect();
  // Drawn into the window itself (no antialiasing), the whole menu costs
  // less than the two copies a kept frame needs.
  const bool keep = idle() && is_top_screen(this) && Framebuffer::output().fb != 0;
  // The redraw area is the union of this frame's letter rectangle and the last frame's, so the
  // place where the letters were is cleared as well.
  Framebuffer::begin_frame(this, keep, Framebuffer::unite(now, last_letters));
  last_letters = now;
  // Recording the words drawn lets idle() hold once a changed notice has appeared on screen.
  drawn_notice_text = save_notice_text;
  Framebuffer::output().bind();
  // The clear sets white with zero alpha.
  glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // After this, y spans -1..1 and x spans -aspect..aspect.
  glScalef(1.0f / aspect(), 1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glPushMatrix();
  const Vector3f c = letters_camera(intro_camera, intro_t);
  // This is the camera mapping that letters_rect repeats; the two must change together.
  glScalef(1.0f / c[2], 1.0f / c[2], 1.0f);
  glTranslatef(-c[0], -c[1], 0.0f);
  // The letters are opaque: blending would only read back what they cover.
  const GLboolean blend = glIsEnabled(GL_BLEND);
  glDisable(GL_BLEND);
  if (letters.draw_outlines) letters.draw_outlines();
  if (letters.draw_fills) letters.draw_fills();
  if (blend) glEnable(GL_BLEND);
  glPopMatrix();

  // The version label is drawn only once the intro has finished.
  if (intro_t >= 1.0f && version_label.ref) version_label.ref->draw();

  if (candidate) {
    auto show = [this](Scene::TextObject* text, const std::string& name) {
      // The cursor shows only in the text whose name field is the one editing points at; every
      // other text shows no cursor.
      text->set_text(name, editing == &name ? int(cursor) : -1);
    };
    show(prof_text, candidate->prof_name);
    show(kid1_text, candidate->kid1_name);
    show(kid2_text, candidate->kid2_name);
    show(car_text, candidate->car_name);
  }

  glPushMatrix();
  const float slide = 1.0f - intro_t;
  // The root slides in from the right by (2·aspect + 0.1)·(1 - intro_t)². At intro_t = 0 it is
  // fully past the right edge, and at 0.5 it is a quarter of that distance away.
  glTranslatef(float((2.0 * window_aspect() + 0.1) * slide * slide), 0.0f, 0.0f);
  root.draw();
  // Under another screen (the fade into a team's first scene) the menu's
  // keys do nothing: no hints then.
  const bool under = !Basis::layers.empty() && Basis::layers.back().screen != this;
  if (!overlay && !under) {
    auto hint = [](const SpriteRef& s) {
      if (s.ref) s.ref->draw();
    };
    if (candidate) {
      hint(ready ? hint_play : hint_names);
    } else {
      const uint32_t n = team_count();
      if (selected > 0) hint(hint_left);
      // A selection equal to the team count is the create slot, so it gets the create hint instead
      // of the right arrow.
      if (selected < n) {
        hint(hint_right);
        hint(hint_browse);
      } else {
        hint(hint_create);
      }
    }
  }
  glPopMatrix();

  // The quit prompt says it again.
  if (save_notice.ref && !overlay) save_notice.ref->draw();
  // The overlay is drawn last so that it covers everything else.
  if (overlay) overlay->draw();
  Framebuffer::output().resolve_screen();
}

// ---- Events ----

void TeamMenu::handle_event(const SDL_Event& event) {
  // While an overlay is open it takes every event, and nothing reaches the menu.
  if (overlay) {
    bool done = false;
    overlay->handle_event(event, done);
    if (done) overlay.reset();
    return;
  }
  const bool key_down = event.type == SDL_KEYDOWN;
  if (key_down && event.key.keysym.scancode == key_config) {
    // Without a config hook the key is still swallowed.
    if (PlayHooks::make_config_overlay) overlay = PlayHooks::make_config_overlay();
    return;
  }
  const bool shift = key_down && (event.key.keysym.mod & (KMOD_LSHIFT | KMOD_RSHIFT));
  // Name entry takes key presses, typed text and IME composition, and nothing else reaches the
  // browse keys.
  if (creating) {
    if (key_down)
      name_entry_key(event.key.keysym.scancode, event.key.keysym.sym, shift);
    else if (event.type == SDL_TEXTINPUT)
      name_entry_text(event.text.text);
    else if (event.type == SDL_TEXTEDITING)
      name_entry_composition(event.edit.text, event.edit.start, event.edit.length);
    return;
  }
  if (!key_down) return;
  switch (browse_key(event.key.keysym.scancode)) {
    case MenuAction::Play: play_team(Team::all_teams[selected], shift); break;
    case MenuAction::CreateTeam: start_name_entry(); break;
    case MenuAction::Disband: disband_prompt(); break;
    case MenuAction::Quit: quit_menu(); break;
    case MenuAction::None: break;
  }
}

void TeamMenu::disband_prompt() {
  // The team is captured by pointer when the prompt opens.
  Team* team = Team::all_teams[selected];
  const std::string text = "Are you sure you want to disband this team?\nPress {key:" +
                           scancode_name(key_menu_delete) + "} to confirm, and any other key to cancel.";
  overlay = std::make_unique<PromptOverlay>(text, [team](const SDL_Event& e, bool& done) {
    if (e.type != SDL_KEYDOWN) return;
    done = true;
    // Any key closes the prompt; only the delete key goes on to disband.
    if (e.key.keysym.scancode != key_menu_delete) return;
    // Only a team still listed is disbanded.
    if (std::find(Team::all_teams.begin(), Team::all_teams.end(), team) != Team::all_teams.end())
      Team::delete_team(team);
  });
}

void TeamMenu::quit_menu() {
  // When every failed save now succeeds, the menu quits without asking.
  if (retry_failed_saves()) {
    Basis::quit(this);
    return;
  }
  const std::string text = failed_saves_lines() + "Press {key:" + scancode_name(key_quit) +
                           "} again to quit all the same; any other key cancels.";
  overlay = std::make_unique<PromptOverlay>(text, [this](const SDL_Event& e, bool& done) {
    if (e.type != SDL_KEYDOWN) return;
    done = true;
    if (e.key.keysym.scancode != key_quit) return;
    // Saves are tried once more, then the menu quits whatever the result.
    retry_failed_saves();
    Basis::quit(this);
  });
}

// ---- Playing ----

void TeamMenu::play_team(Team* team, bool shift) {
  ASSERT(team);
  // A false result means the player quit while phase 5 loaded, and nothing starts. Without the
  // hook the phase is allowed directly.
  if (TeamMenuHooks::load_phase) {
    if (!TeamMenuHooks::load_phase(5, this)) return;
  } else {
    Loadable::allow_phase(5);
  }
  // Both the team's paths and the paths loaded with no team are needed; loaded() waits on both.
  start_paths_loading(team);
  start_paths_loading(nullptr);
  const std::string name = paths_name(team);
  auto loaded = [name] { return PathsDB::is_loaded(name) && PathsDB::is_loaded(std::string()); };
  // Once the paths are in, the lab's labels are made a few a frame and the
  // lab is launched, then what the first frames of play draw is drawn unseen
  // behind the loading screen, a piece a frame, so that no frame shown waits
  // on baking or on the driver's first use of a way of drawing.
  std::unique_ptr<Play> play;
  std::unique_ptr<PlayWarmUp> warm;
  // load_until polls this once a frame until it returns true. Without shift it first waits for the
  // paths, then sets the current team and makes the labels over several frames, then builds and
  // launches the play, and on later calls steps the warm-up until it is done.
  auto ready = [&] {
    if (warm) return !warm->step();
    if (!loaded()) return false;
    // The level menu's plays make the lab's labels when built: made here.
    if (shift) return make_lab_labels_in_a_frame();
    if (!play) {
      Team::set_current_team(team);
      if (!make_lab_labels_in_a_frame()) return false;
      play = std::make_unique<Play>();
      play->launch_lab();
      return false;
    }
    warm = std::make_unique<PlayWarmUp>(*play);
    return !warm->step();
  };
  // Without a load_until hook ready is never called, so no play exists yet and the branch below
  // builds one.
  const bool go_on = !TeamMenuHooks::load_until || TeamMenuHooks::load_until(ready, this);
  // The warm-up refers to *play, so it is released before play can be.
  warm.reset();
  if (!go_on) {
    play.reset();
    // A call to ready may already have set the current team, so it is cleared here.
    Team::current = nullptr;
    return;
  }
  Team::set_current_team(team);
  if (shift) {
    // With shift the level menu runs with no current team.
    Team::current = nullptr;
    if (TeamMenuHooks::level_menu) TeamMenuHooks::level_menu();
  } else {
    if (!play) {
      play = std::make_unique<Play>();
      play->launch_lab();
    }
    // Basis::run returns when the play screen quits. Clearing the team objects makes the next
    // update_slots build fresh ones for the teams after play.
    Basis::run(play.get(), nullptr);
    play->restore_journey_and_retry_saves();
    team_objects.clear();
    play.reset();
  }
  // Each path through play_team ends with no current team.
  Team::current = nullptr;
}

// The play screen object: construction, launching a zone visit, the overlay
// slot, queries and teardown; and the key help texts.
#include <algorithm>
#include <mutex>

#include "audio/background_music.h"
#include "core/config.h"
#include "core/log.h"
#include "Scene/font_load.h"
#include "play/play.h"
#include "sim/path_store.h"
#include "teams/team.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"

namespace {

// A static object, so the three require calls run during static initialisation.
struct RequireExtensions {
  RequireExtensions() {
    GL_ARB_shader_objects_NAMESPACE::require();
    GL_ARB_texture_float_NAMESPACE::require();
    GL_ARB_vertex_buffer_object_NAMESPACE::require();
  }
} require_extensions;

}  // namespace

// Every key help sprite is built through this pointer.
SpriteRef (*Play::typeset)(const std::string&, const TypesetParams&) = typeset_sprite;

const Zone* lab_zone() {
  // Searched once. Without an "x-lab" zone a bare one is built and kept: border ±10 and one portal
  // "e" at (1, 0.5) with up_dir 0.
  static const Zone* lab = [] {
    for (const Zone* z : Zone::all_zones)
      if (z->name == "x-lab") return z;
    log_warning() << "WARNING: no x-lab zone found." << std::endl;
    static Zone built;
    built.name = "x-lab";
    built.border = Box2d(Vector2d(-10.0, -10.0), Vector2d(10.0, 10.0));
    PortalSide e;
    e.name = "e";
    e.pos = Vector2d(1.0, 0.5);
    e.up_dir = 0;
    built.portals.push_back(e);
    return static_cast<const Zone*>(&built);
  }();
  ASSERT(lab->portals.size() == 1 && "lab->portals.size() == 1");
  return lab;
}

Play::Play() {
  // The file labels, key help and lab computers are made in this order at construction.
  update_file_labels();
  build_key_help();
  init_lab_computers();
}

Play::~Play() {
  // Cursors and previews go before the simulations they point into.
  overlay.reset();
  at.reset();
  futures.retarget(nullptr);
  sim_thread.reset();
  travel_prev_at.reset();
  travel_prev_sim.reset();
}

bool Play::in_lab() const { return at && &at->get_zone() == lab_zone(); }

// [SECTION] Launching

void Play::launch(std::unique_ptr<SimThread>& sim, std::unique_ptr<TreePtRef>& cursor) {
  at = std::move(cursor);
  // Futures let go of the old cursor before the simulation it points into is replaced, then follow
  // the new one.
  futures.retarget(nullptr);
  sim_thread = std::move(sim);
  ASSERT(at && sim_thread);
  // The cursor must not be computing when it is taken over.
  ASSERT(!at->computing());
  mode = MODE_DIRECT;
  tick_acc = 0.0;
  futures.retarget(at.get());
  announced_gems.clear();

  // The camera returns to no pan and no zoom offset for each visit.
  camera_pan = Vector2f(0.0f, 0.0f);
  camera_pan_return = Vector2f(0.0f, 0.0f);
  log_zoom_target = 0.0f;
  log_zoom = 0.0f;
  camera_zoom = 10.0f;
  adjust_camera(1.0f, 0.0f);

  control_queue.clear();
  const Zone* zone = sim_thread->start.zone;
  BackgroundMusic::fade_to(zone->music);
  play_sound.set_gems(zone->gems);
  // One fade per portal of the new zone, all reset.
  portal_fades.assign(zone->portals.size(), PortalFade());
  update_journey_info();
}

void Play::launch(const Start& start) {
  ASSERT(start.zone && start.portal < start.zone->portals.size());
  auto sim = std::make_unique<SimThread>(start);
  auto cursor = std::make_unique<TreePtRef>(sim.get());
  launch(sim, cursor);
  // The portal the visit enters by starts fully faded in.
  portal_fades[start.portal] = PortalFade{1.0f, 0.0f};
}

void Play::launch(const Zone* zone, uint32_t portal) {
  Start s;
  s.zone = zone;
  s.portal = portal;
  launch(s);
}

void Play::launch(const Path& path) {
  Start s;
  s.zone = path.zone;
  s.portal = path.from_portal_idx();
  s.world_state = path.world_state;
  launch(s);
  ASSERT(control_queue.empty());
  // Each segment's control is queued once per tick, so a segment of 30 ticks adds 30 entries; the
  // queue was emptied by launch.
  for (const DeadPathSeg& seg : path.segs) control_queue.insert(control_queue.end(), seg.ticks, seg.control);
}

void Play::launch_lab() {
  ASSERT(Team::current && Team::current->world);
  // (1, 1) is the "play" box in draw_lab_highlights.
  lab_choice = Vector2ui(1u, 1u);
  Start s;
  s.zone = lab_zone();
  launch(s);
  cutscene_queue.push_back("intro");
}

// [SECTION] Overlay slot

void Play::set_overlay(std::unique_ptr<Overlay>& o, bool mute) {
  overlay = std::move(o);
  // The sound is restored only by the call that clears the overlay after a muting one, so
  // replacing one overlay with another keeps the mute.
  if (overlay && mute) {
    play_sound.fade(0.0f, 0.3f);
    BackgroundMusic::fade_to("");
    overlay_muted = true;
  }
  if (!overlay && overlay_muted) {
    overlay_muted = false;
    play_sound.fade(1.0f, 0.3f);
    if (at) BackgroundMusic::fade_to(at->get_zone().music);
  }
}

// [SECTION] Queries

bool Play::is_single_level() const {
  if (!sim_thread) return false;
  const Zone* z = sim_thread->start.zone;
  ASSERT(z);
  const std::string& n = z->name;
  // rfind(prefix, 0) == 0 tests whether the name starts with the prefix.
  return n.rfind("x-c-", 0) == 0 || n.rfind("x-b-", 0) == 0 || n.rfind("x-a-", 0) == 0 ||
         n.rfind("u-", 0) == 0;
}

bool Play::has_journey() const {
  if (!Team::current) return false;
  // Travelling out with a previous simulation counts as a journey even before the team's journey
  // has any entries.
  return !Team::current->journey.empty() || (mode == MODE_TRAVEL_OUT && travel_prev_sim);
}

std::unique_ptr<Path> Play::extract_path() const {
  ASSERT(at);
  SimThread* owner = at->owner;
  // Held while following prev links through the tree; recursive, so the thread may already hold
  // it.
  std::lock_guard<std::recursive_mutex> lock(owner->tree_mutex);
  std::vector<StateTreePt*> pts;
  // From the current point back to the root, then reversed so the path starts at the root.
  for (StateTreePt* p = at->pt; p; p = p->prev) pts.push_back(p);
  std::reverse(pts.begin(), pts.end());
  return std::make_unique<Path>(owner->start, pts);
}

// [SECTION] Key help

void Play::build_key_help() {
  const auto K = [](SDL_Scancode c) { return scancode_name(c); };
  // T lacks its first "{key:" so it can follow the line each caller puts before it.
  const std::string T =
      K(key_fore) + "}{key:" + K(key_aft) + "}{key:" + K(key_up) + "}{key:" + K(key_down) +
      "} control vehicle\n{key:" + K(key_past) + "}{key:" + K(key_future) + "}{key:" +
      K(key_time_slow) + "}{key:" + K(key_time_turbo) +
      "} control time\n{key:mouse-left}{key:mouse-middle} adjust camera\n{key:" +
      K(key_mode_toggle) + "} select from existing paths\n{key:" + K(key_quit) +
      "} back to lab (saves current position)\n{key:" + K(key_tutorial) + "} tutorial\n{key:" +
      K(key_config) + "} menu\n{key:" + K(key_keys) + "} hide keys";
  const std::string menu = "{key:" + K(key_menu_up) + "}{key:" + K(key_menu_down) + "}{key:" +
                           K(key_menu_left) + "}{key:" + K(key_menu_right) + "}select    {key:" +
                           K(key_select) + "} activate    {key:" + K(key_quit) + "}";

  const double a = Graphics::screen_aspect();
  TypesetParams left;
  left.height = 0.07;
  // The whole screen less 0.01 on each side; AlignBottom stacks the text from the bottom up.
  left.box = Box2d(Vector2d(0.01 - a, -0.99), Vector2d(a - 0.01, 0.99));
  left.justify = JustifyLeft | AlignBottom;
  left.light_color = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
  TypesetParams centred = left;
  centred.justify = JustifyCenter | AlignBottom;

  key_help_hidden = typeset("{key:" + K(key_keys) + "} show keys", left);
  // The lab list sits above the centred menu lines, which share the bottom of
  // the screen with it and are too wide to clear it (one line, or more where
  // they wrap on a narrow window).
  TypesetParams lab_left = left;
  // At least 1.25 lines up; when the fonts are there, 0.25 of a line above the taller of the two
  // menu variants.
  lab_left.box.min.y += 1.25 * left.height;
  if (blank_check_font() && control_font()) {
    float top = float(left.box.min.y);
    for (const char* tail : {" to team select", " back"})
      top = std::max(top, typeset_mesh(menu + tail, centred).bounds.max.c[1]);
    lab_left.box.min.y = double(top) + 0.25 * left.height;
  }
  key_help_lab = typeset("{key:" + K(key_tutorial) + "} tutorial\n{key:" + K(key_config) +
                             "} menu\n{key:" + K(key_keys) + "} hide keys",
                         lab_left);
  key_help_lab_menu = typeset(menu + " to team select", centred);
  key_help_lab_open = typeset(menu + " back", centred);
  key_help_at_start = typeset("{key:" + K(key_backward) + "} travel backward through portal\n{key:" + T, left);
  key_help_playing = typeset("{key:" + K(key_backward) + "} rewind path\n{key:" + T, left);
  key_help_won = typeset("{key:" + K(key_onward) + "} travel through portal\n{key:" + K(key_backward) +
                             "} rewind path\n{key:" + T,
                         left);
}

std::vector<SpriteRef> Play::key_help_lines() const {
  // No key help under an overlay, while a video is queued, or without a cursor.
  if (overlay || !video_queue.empty() || !at) return {};
  if (in_lab()) {
    if (!show_keys) return {key_help_hidden};
    return {key_help_lab, computer_open ? key_help_lab_open : key_help_lab_menu};
  }
  // The keys to go on show at a portal stop even with the key help hidden.
  if (shows_onward_keys()) return {key_help_won};
  if (!show_keys) return {key_help_hidden};
  if (mode != MODE_DIRECT) return {};
  if (at->get_tick() == 0) return {key_help_at_start};
  if (at->get_status() == STATUS_WON) return {key_help_won};
  return {key_help_playing};
}

bool Play::stopped_at_portal() const {
  return at && mode == MODE_DIRECT && !in_lab() && at->get_status() == STATUS_WON;
}

bool Play::shows_onward_keys() const {
  return !show_keys && !onward_keys_done && !overlay && video_queue.empty() && stopped_at_portal();
}

void Play::toggle_key_help() {
  // Hiding also applies when only the onward keys are showing: show_keys stays false.
  const bool hide = show_keys || shows_onward_keys();
  show_keys = !hide;
  // Hidden at a portal stop, the keys to go on stay hidden too; hidden
  // anywhere else (a replay too), they still show at the next stop.
  if (hide && stopped_at_portal() && video_queue.empty()) onward_keys_done = true;
}

std::vector<SpriteRef> Play::key_help_choice() const {
  std::vector<SpriteRef> out = key_help_lines();
  // The save notice rides along with the key help unless an overlay is up.
  if (save_notice.ref && !overlay) out.push_back(save_notice);
  return out;
}

std::string save_notice_words() {
  const std::string lines = failed_saves_lines();
  // Empty when no save failed, which clears the notice.
  return lines.empty() ? lines : lines + "Saving again at the next save point.";
}

TypesetParams save_notice_params(double top) {
  const double a = Graphics::screen_aspect();
  TypesetParams params;
  params.height = 0.06;
  // Centred in a band from y = 0 up to top, 0.05 in from the sides.
  params.box = Box2d(Vector2d(0.05 - a, 0.0), Vector2d(a - 0.05, top));
  params.justify = JustifyCenter | AlignTop | AlignCenter;
  params.panel = 1;
  params.panel_fits_text = true;
  params.panel_padding = 0.03;
  params.panel_border = 0.006;
  return params;
}

void Play::update_save_notice() {
  const std::string text = save_notice_words();
  // Typeset again only when the words change; empty words drop the sprite.
  if (text == save_notice_text) return;
  save_notice_text = text;
  save_notice = text.empty() ? SpriteRef() : typeset(text, save_notice_params(0.95));
}

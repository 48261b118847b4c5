#include "play/play_warm_up.h"

#include <GL/gl.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "audio/background_music.h"
#include "core/config.h"
#include "core/frame_budget.h"
#include "core/trace.h"
#include "play/path_select.h"
#include "play/play.h"
#include "render/draw_info.h"
#include "render/flames.h"
#include "render/gem_style.h"
#include "render/portal_view.h"
#include "render/wheel.h"
#include "sim/control.h"
#include "sim/futures.h"
#include "teams/team.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Unseen.h"
#include "world/zone.h"

namespace {

// The target and blending that a zone's drawing starts from.
void bind_as_zone_draws(const Framebuffer::FB& target) {
  target.bind();
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// What sets a layer's way of drawing apart from another's: layers alike
// in these draw alike, and one of them is enough to draw first.
auto layer_kind(const StyleLayer& l) {
  const auto count = [&l](size_t n) { return n == l.verts.size() ? 2 : n == 1 ? 1 : 0; };
  return std::make_tuple(l.mode, l.blend, l.opaque(), l.texture_file, !l.texture_data.empty(),
                         l.paper_texture_file, count(l.colors.size()), count(l.texcoords.size()));
}

}  // namespace

struct PlayWarmUp::Plan {
  const World* world = nullptr;
  const Zone* zone = nullptr;  // the first zone; null when there is none
  uint32_t portal = 0;         // the portal it is entered by
  // Each neighbour and the side it is seen through, once each.
  std::vector<std::pair<const Zone*, const PortalSide*>> views;
  // The first zone, then its neighbours.
  std::vector<const Zone*> zones;
  // A zone drawn bare shows the generic style, play the world's; a
  // journey's gems show a ghost, all of which draw alike.
  std::vector<const GemStyle*> styles;
  // One layer of each kind.
  std::vector<const StyleLayer*> layers;
  // The first other portal that leads to a zone, and where it leads.
  const PortalSide* exit = nullptr;
  const PortalConnection* onto = nullptr;
};

namespace {

using Plan = PlayWarmUp::Plan;

void find_first_zone(Plan& plan) {
  plan.world = Team::current ? Team::current->world.get() : nullptr;
  if (!plan.world) return;
  const auto entry = plan.world->connections.find(&plan.world->start_side);
  if (entry == plan.world->connections.end() || !entry->second.zone) return;
  plan.zone = entry->second.zone;
  plan.portal = uint32_t(entry->second.side - plan.zone->portals.data());
}

void find_views(Plan& plan) {
  for (const PortalSide& p : plan.zone->portals) {
    const auto f = plan.world->connections.find(&p);
    if (f == plan.world->connections.end()) continue;
    const Zone* to_zone = f->second.zone ? f->second.zone : lab_zone();
    const PortalSide* to = f->second.zone ? f->second.side : &to_zone->portals[0];
    const auto seen = [to_zone](const auto& v) { return v.first == to_zone; };
    if (std::find_if(plan.views.begin(), plan.views.end(), seen) == plan.views.end())
      plan.views.emplace_back(to_zone, to);
  }
  plan.zones = {plan.zone};
  for (const auto& v : plan.views) plan.zones.push_back(v.first);
}

void find_styles_and_layers(Plan& plan) {
  for (const Zone* z : plan.zones) {
    if (!z->gems.empty() && plan.styles.empty()) plan.styles.push_back(GemStyle::get_generic());
    for (const Gem& g : z->gems) {
      const auto f = plan.world->gem_styles.find(&g);
      if (f == plan.world->gem_styles.end() || !f->second) continue;
      if (std::find(plan.styles.begin(), plan.styles.end(), f->second) == plan.styles.end())
        plan.styles.push_back(f->second);
    }
  }
  if (plan.styles.size() > 1) plan.styles.push_back(&plan.styles[1]->ghost());
  std::set<decltype(layer_kind(plan.zone->layers[0]))> kinds;
  for (const Zone* z : plan.zones)
    for (const StyleLayer& layer : z->layers)
      if (!layer.verts.empty() && kinds.insert(layer_kind(layer)).second) plan.layers.push_back(&layer);
}

void find_exit(Plan& plan) {
  for (const PortalSide& p : plan.zone->portals) {
    const auto f = plan.world->connections.find(&p);
    if (&p != &plan.zone->portals[plan.portal] && f != plan.world->connections.end() && f->second.zone) {
      plan.exit = &p;
      plan.onto = &f->second;
      return;
    }
  }
}

Plan make_plan() {
  Plan plan;
  find_first_zone(plan);
  if (!plan.zone) return plan;
  find_views(plan);
  find_styles_and_layers(plan);
  find_exit(plan);
  return plan;
}

}  // namespace

// What the zones draw first, each gem style and each kind of layer on its
// own, then the zone bare, its neighbours, the lab, then the zone as play
// draws it: the first uses of ways of drawing are spread so that a piece
// holds as few of them as can be drawn apart.
PlayWarmUp::PlayWarmUp(Play& lab) {
  const Plan plan = make_plan();
  if (!plan.zone) {
    add("lab", [&lab] { lab.draw(); });
    return;
  }
  add_first_uses(plan);
  add_opening_and_trail(plan);
  add_zones_bare(plan);
  add_entry(plan, lab);
  add_driving();
  add_travel_out(plan);
  add_path_select();
  add_scene();
  add_arrival(plan);
  add("play dropped", [this] { zone_play.reset(); });
}

void PlayWarmUp::add(const char* name, std::function<void()> draw) {
  pieces.push_back(Piece{name, std::move(draw)});
}

// The zone itself draws into the output, a neighbour into scratch1 (whose
// format may differ, and so the driver's code for it).
void PlayWarmUp::add_first_uses(const Plan& plan) {
  for (const Framebuffer::FB* target : {&Framebuffer::output(), &Framebuffer::scratch1()}) {
    for (const GemStyle* style : plan.styles) {
      add("gem style", [target, style] {
        bind_as_zone_draws(*target);
        Gem::draw_body(Vector2f(0.0f, 0.0f), 0.0f, style);
      });
    }
    add("gem burst", [target] {
      bind_as_zone_draws(*target);
      Gem::draw_burst(Vector2f(0.0f, 0.0f), 0.0f, 0, 0.0f, 0);
    });
    add("gem markers", [target] {
      bind_as_zone_draws(*target);
      Gem::draw_burst_marker(Vector2f(0.0f, 0.0f), 0.0f);
      Gem::draw_gem_marker(Vector2f(0.0f, 0.0f), 0.0f);
    });
    for (const StyleLayer* layer : plan.layers) {
      add("layer kind", [target, layer] {
        bind_as_zone_draws(*target);
        layer->draw(0, 0.0f, {});
      });
    }
  }
}

// The opening a neighbour is seen through; the team's car as the trail of
// futures shows it, baked once.
void PlayWarmUp::add_opening_and_trail(const Plan& plan) {
  if (!plan.views.empty()) {
    add("portal opening", [to = plan.views.front().second] {
      bind_as_zone_draws(Framebuffer::scratch1());
      draw_portal_view(*to, 1.0f);
    });
  }
  if (Team::current) {
    add("trail", [] {
      bind_as_zone_draws(Framebuffer::output());
      const std::vector<WheelPair> trail(2);
      draw_trail(Team::current->car_sprite, trail, futures_tint(), Futures::tint_offset(), Futures::tint_step());
    });
  }
}

// The first zone bare, then each neighbour through its portal.
void PlayWarmUp::add_zones_bare(const Plan& plan) {
  add("zone bare", [zone = plan.zone] { zone->draw(DrawInfo(), nullptr); });
  for (const auto& [to_zone, to] : plan.views) {
    add("neighbour", [to_zone, to] {
      DrawInfo info;
      info.portal = to;
      to_zone->draw(info, nullptr);
    });
  }
}

// Play made (its texts typeset), launched and drawn as entered, a piece
// each; the lab seen through the entry and the car, which may be baked on
// first drawing, before the zone as entered.
void PlayWarmUp::add_entry(const Plan& plan, Play& lab) {
  add("play made", [this] { zone_play = std::make_unique<Play>(); });
  add("play launched", [this, zone = plan.zone, portal = plan.portal] { zone_play->launch(zone, portal); });
  add("lab", [&lab] { lab.draw(); });
  if (Team::current && Team::current->car_sprite.ref) {
    add("car", [] {
      bind_as_zone_draws(Framebuffer::output());
      Team::current->car_sprite.ref->draw();
    });
  }
  add("play entered", [this] { zone_play->draw(); });
}

// Thrust held for a while, time running fast, so that the flames, the
// trail, the thrust indicator and the time glyph are drawn as the first
// frames of driving draw them; the run's ticks, the indicator and the
// flames first on their own.
void PlayWarmUp::add_driving() {
  Control thrust = Control::from_packed(4);
  thrust.set_fore_aft_thrust(1);
  thrust.set_up_down_thrust(1);
  add("thrust run", [this, thrust] {
    zone_play->at->apply_control({ControlRun(thrust, 40)}, 0);
    zone_play->at->wait();
    zone_play->futures.retarget(zone_play->at.get());
    zone_play->control = thrust;
    zone_play->time_indicator.speed = 2.0;
    zone_play->time_indicator.shown = 1.5;
  });
  add("thrust indicator", [thrust] {
    bind_as_zone_draws(Framebuffer::output());
    draw_thrust_indicator(thrust, Vector2f(0.5f, 0.0f), Vector2f(-0.5f, 0.0f));
  });
  add("flames", [this] {
    bind_as_zone_draws(Framebuffer::output());
    draw_smoke(zone_play->at.get(), 0.0f, Vector3f(0.0f, 0.0f, 10.0f), 1.0f);
  });
  add("play driven", [this] { zone_play->draw(); });
}

// The fade out of the zone through its exit.
void PlayWarmUp::add_travel_out(const Plan& plan) {
  if (!plan.exit) return;
  add("travel out", [this, exit = plan.exit] {
    zone_play->mode = MODE_TRAVEL_OUT;
    zone_play->travel_portal = exit;
    zone_play->travel_fade = 0.5;
    zone_play->draw();
    zone_play->mode = MODE_DIRECT;
    zone_play->travel_portal = nullptr;
    zone_play->travel_fade = 0.0;
  });
}

// Path select: made, its key help, its drawing in the world, its ruler and
// its chart over the screen on their own, then all of it as play shows it;
// then a prompt (the tutorial offer's) over play.
void PlayWarmUp::add_path_select() {
  add("path select made", [this] { zone_play->overlay = std::make_unique<PathSelectOverlay>(zone_play.get()); });
  add("path select keys", [this] {
    const auto* select = static_cast<const PathSelectOverlay*>(zone_play->overlay.get());
    bind_as_zone_draws(Framebuffer::output());
    for (const SpriteRef& s : {select->keys_hint, select->keys_help})
      if (s.ref) s.ref->draw();
  });
  add("path select in world", [this] {
    auto* select = static_cast<PathSelectOverlay*>(zone_play->overlay.get());
    bind_as_zone_draws(Framebuffer::output());
    select->draw_path_in_world();
    select->draw_in_world();
  });
  for (const unsigned part : {PathSelectOverlay::PART_RULER, PathSelectOverlay::PART_CHART}) {
    add("path select part", [this, part] {
      bind_as_zone_draws(Framebuffer::output());
      static_cast<PathSelectOverlay*>(zone_play->overlay.get())->draw_parts(part);
    });
  }
  add("path select overlay", [this] {
    bind_as_zone_draws(Framebuffer::output());
    zone_play->overlay->draw();
  });
  add("path select shown", [this] {
    zone_play->draw();
    zone_play->overlay.reset();
  });
  add("prompt shown", [this] {
    zone_play->overlay =
        std::make_unique<PromptOverlay>(tutorial_offer_text(), [](const SDL_Event&, bool&) {});
    zone_play->draw();
    zone_play->overlay.reset();
  });
}

// The team's intro scene over play, made and then drawn at its first
// directions: its rooms, figures, narration and speech balloons. The team
// keeps it unseen.
void PlayWarmUp::add_scene() {
  if (!Team::current || !Team::scripts) return;
  const std::string script = Team::current->script_name("intro");
  if (!Team::scripts->has(script)) return;
  add("scene made", [this, script] {
    zone_play->overlay = cutscene_overlay(Team::scripts->play(script, *Team::current, {}));
  });
  for (int i = 0; i < 6; ++i) {
    add("scene shown", [this] {
      if (!zone_play->overlay) return;
      bool done = false;
      zone_play->overlay->update(1.0f, done);
      zone_play->draw();
      SDL_Event onward{};
      onward.type = SDL_KEYDOWN;
      onward.key.keysym.scancode = key_onward;
      zone_play->overlay->handle_event(onward, done);
      zone_play->overlay->update(1.0f, done);
      if (done) zone_play->overlay.reset();
    });
  }
  add("scene dropped", [this] { zone_play->overlay.reset(); });
}

// The arrival in the zone the exit leads to.
void PlayWarmUp::add_arrival(const Plan& plan) {
  if (!plan.onto) return;
  add("next zone launched", [this, onto = plan.onto] {
    zone_play->launch(onto->zone, uint32_t(onto->side - onto->zone->portals.data()));
  });
  add("travel in", [this, onto = plan.onto] {
    zone_play->mode = MODE_TRAVEL_IN;
    zone_play->travel_portal = onto->side;
    zone_play->travel_fade = 0.98;
    zone_play->draw();
  });
}

PlayWarmUp::~PlayWarmUp() = default;

bool PlayWarmUp::step() {
  if (next == pieces.size()) return false;
  // Launching a zone asks for its music: the track asked for before (the
  // lab's) is asked for again.
  const std::string music = BackgroundMusic::current;
  // A piece whose ways of drawing the driver knows already is quick: while
  // the pieces take little time, the next one goes in the same frame.
  const FrameBudget budget;
  do {
    const Piece& piece = pieces[next++];
    const trace::Span span(trace::on() ? std::string("warm-up ") + piece.name : std::string());
    Graphics::draw_unseen(piece.draw);
  } while (next < pieces.size() && budget.left());
  BackgroundMusic::fade_to(music);
  return true;
}

#include "play/play_warm_up.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "audio/background_music.h"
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

PlayWarmUp::PlayWarmUp(Play& lab) {
  const World* world = Team::current ? Team::current->world.get() : nullptr;
  const Zone* zone = nullptr;
  uint32_t portal = 0;
  if (world) {
    const auto entry = world->connections.find(&world->start_side);
    if (entry != world->connections.end() && entry->second.zone) {
      zone = entry->second.zone;
      portal = uint32_t(entry->second.side - zone->portals.data());
    }
  }
  // What the zones draw first, each gem style and each kind of layer on
  // its own, then the zone bare, its neighbours, the lab, then the zone as
  // play draws it: the first uses of ways of drawing are spread so that a
  // piece holds as few of them as can be drawn apart.
  if (zone) {
    // Each neighbour seen through its portal, as play shows them.
    std::vector<std::pair<const Zone*, const PortalSide*>> views;
    for (const PortalSide& p : zone->portals) {
      const auto f = world->connections.find(&p);
      if (f == world->connections.end()) continue;
      const Zone* to_zone = f->second.zone ? f->second.zone : lab_zone();
      const PortalSide* to = f->second.zone ? f->second.side : &to_zone->portals[0];
      const auto seen = [to_zone](const auto& v) { return v.first == to_zone; };
      if (std::find_if(views.begin(), views.end(), seen) == views.end()) views.emplace_back(to_zone, to);
    }
    std::vector<const Zone*> zones{zone};
    for (const auto& v : views) zones.push_back(v.first);

    // A zone drawn bare shows the generic style, play the world's; a
    // journey's gems show a ghost, all of which draw alike.
    std::vector<const GemStyle*> styles;
    for (const Zone* z : zones) {
      if (!z->gems.empty() && styles.empty()) styles.push_back(GemStyle::get_generic());
      for (const Gem& g : z->gems) {
        const auto f = world->gem_styles.find(&g);
        if (f == world->gem_styles.end() || !f->second) continue;
        if (std::find(styles.begin(), styles.end(), f->second) == styles.end()) styles.push_back(f->second);
      }
    }
    if (styles.size() > 1) styles.push_back(&styles[1]->ghost());
    std::vector<const StyleLayer*> layers;
    std::set<decltype(layer_kind(zone->layers[0]))> kinds;
    for (const Zone* z : zones)
      for (const StyleLayer& layer : z->layers)
        if (!layer.verts.empty() && kinds.insert(layer_kind(layer)).second) layers.push_back(&layer);
    // The zone itself draws into the output, a neighbour into scratch1
    // (whose format may differ, and so the driver's code for it).
    for (const Framebuffer::FB* target : {&Framebuffer::output(), &Framebuffer::scratch1()}) {
      for (const GemStyle* style : styles) {
        pieces.push_back([target, style] {
          bind_as_zone_draws(*target);
          Gem::draw_body(Vector2f(0.0f, 0.0f), 0.0f, style);
        });
      }
      pieces.push_back([target] {
        bind_as_zone_draws(*target);
        Gem::draw_burst(Vector2f(0.0f, 0.0f), 0.0f, 0, 0.0f, 0);
      });
      pieces.push_back([target] {
        bind_as_zone_draws(*target);
        Gem::draw_burst_marker(Vector2f(0.0f, 0.0f), 0.0f);
        Gem::draw_gem_marker(Vector2f(0.0f, 0.0f), 0.0f);
      });
      for (const StyleLayer* layer : layers) {
        pieces.push_back([target, layer] {
          bind_as_zone_draws(*target);
          layer->draw(0, 0.0f, {});
        });
      }
    }
    // The opening a neighbour is seen through.
    if (!views.empty()) {
      pieces.push_back([to = views.front().second] {
        bind_as_zone_draws(Framebuffer::scratch1());
        draw_portal_view(*to, 1.0f);
      });
    }
    // The team's car as the trail of futures shows it, baked once.
    if (Team::current) {
      pieces.push_back([] {
        bind_as_zone_draws(Framebuffer::output());
        const std::vector<WheelPair> trail(2);
        draw_trail(Team::current->car_sprite, trail, futures_tint(), Futures::tint_offset(), Futures::tint_step());
      });
    }

    pieces.push_back([zone] { zone->draw(DrawInfo(), nullptr); });
    for (const auto& [to_zone, to] : views) {
      pieces.push_back([to_zone, to] {
        DrawInfo info;
        info.portal = to;
        to_zone->draw(info, nullptr);
      });
    }
    // Play made (its texts typeset), launched and drawn as entered, a piece
    // each.
    pieces.push_back([this] { zone_play = std::make_unique<Play>(); });
    pieces.push_back([this, zone, portal] { zone_play->launch(zone, portal); });
    // The lab seen through the entry and the car, which may be baked on
    // first drawing, before the zone as entered.
    pieces.push_back([&lab] { lab.draw(); });
    if (Team::current && Team::current->car_sprite.ref) {
      pieces.push_back([] {
        bind_as_zone_draws(Framebuffer::output());
        Team::current->car_sprite.ref->draw();
      });
    }
    pieces.push_back([this] { zone_play->draw(); });
    // Driving: thrust held for a while, time running fast, so that the
    // flames, the trail, the thrust indicator and the time glyph are drawn
    // as the first frames of driving draw them; the run's ticks, the
    // indicator and the flames first on their own.
    Control thrust = Control::from_packed(4);
    thrust.set_fore_aft_thrust(1);
    thrust.set_up_down_thrust(1);
    pieces.push_back([this, thrust] {
      zone_play->at->apply_control({ControlRun(thrust, 40)}, 0);
      zone_play->at->wait();
      zone_play->futures.retarget(zone_play->at.get());
      zone_play->control = thrust;
      zone_play->time_indicator.speed = 2.0;
      zone_play->time_indicator.shown = 1.5;
    });
    pieces.push_back([thrust] {
      bind_as_zone_draws(Framebuffer::output());
      draw_thrust_indicator(thrust, Vector2f(0.5f, 0.0f), Vector2f(-0.5f, 0.0f));
    });
    pieces.push_back([this] {
      bind_as_zone_draws(Framebuffer::output());
      draw_smoke(zone_play->at.get(), 0.0f, Vector3f(0.0f, 0.0f, 10.0f), 1.0f);
    });
    pieces.push_back([this] { zone_play->draw(); });
    // Travel on through the first other portal that leads to a zone: the
    // fade out of this zone; path select over it; then the arrival in the
    // next.
    const PortalSide* exit = nullptr;
    const PortalConnection* onto = nullptr;
    for (const PortalSide& p : zone->portals) {
      const auto f = world->connections.find(&p);
      if (&p != &zone->portals[portal] && f != world->connections.end() && f->second.zone) {
        exit = &p;
        onto = &f->second;
        break;
      }
    }
    if (exit) {
      pieces.push_back([this, exit] {
        zone_play->mode = MODE_TRAVEL_OUT;
        zone_play->travel_portal = exit;
        zone_play->travel_fade = 0.5;
        zone_play->draw();
        zone_play->mode = MODE_DIRECT;
        zone_play->travel_portal = nullptr;
        zone_play->travel_fade = 0.0;
      });
    }
    // Path select: made, its key help, its drawing in the world and over
    // the screen on their own, then all of it as play shows it.
    pieces.push_back([this] { zone_play->overlay = std::make_unique<PathSelectOverlay>(zone_play.get()); });
    pieces.push_back([this] {
      const auto* select = static_cast<const PathSelectOverlay*>(zone_play->overlay.get());
      bind_as_zone_draws(Framebuffer::output());
      for (const SpriteRef& s : {select->keys_hint, select->keys_help})
        if (s.ref) s.ref->draw();
    });
    pieces.push_back([this] {
      auto* select = static_cast<PathSelectOverlay*>(zone_play->overlay.get());
      bind_as_zone_draws(Framebuffer::output());
      select->draw_path_in_world();
      select->draw_in_world();
    });
    pieces.push_back([this] {
      bind_as_zone_draws(Framebuffer::output());
      zone_play->overlay->draw();
    });
    pieces.push_back([this] {
      zone_play->draw();
      zone_play->overlay.reset();
    });
    if (onto) {
      pieces.push_back([this, onto] { zone_play->launch(onto->zone, uint32_t(onto->side - onto->zone->portals.data())); });
      pieces.push_back([this, onto] {
        zone_play->mode = MODE_TRAVEL_IN;
        zone_play->travel_portal = onto->side;
        zone_play->travel_fade = 0.98;
        zone_play->draw();
      });
    }
    pieces.push_back([this] { zone_play.reset(); });
  } else {
    pieces.push_back([&lab] { lab.draw(); });
  }
}

PlayWarmUp::~PlayWarmUp() = default;

bool PlayWarmUp::step() {
  if (next == pieces.size()) return false;
  // Launching a zone asks for its music: the track asked for before (the
  // lab's) is asked for again.
  const std::string music = BackgroundMusic::current;
  // A piece whose ways of drawing the driver knows already is quick: while
  // the pieces take little time, the next one goes in the same frame.
  const auto start = std::chrono::steady_clock::now();
  do {
    Graphics::draw_unseen(pieces[next++]);
  } while (next < pieces.size() && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(15));
  BackgroundMusic::fade_to(music);
  return true;
}

#include "play/play_warm_up.h"

#include <algorithm>
#include <string>
#include <utility>

#include "audio/background_music.h"
#include "play/path_select.h"
#include "play/play.h"
#include "render/draw_info.h"
#include "teams/team.h"
#include "util/Graphics/Unseen.h"
#include "world/zone.h"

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
  // The zone bare first, then as play draws it, then the lab, which by then
  // shares much of what its drawing needs: no piece is much costlier than
  // another.
  if (zone) {
    pieces.push_back([zone] { zone->draw(DrawInfo(), nullptr); });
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
    for (const auto& [to_zone, to] : views) {
      pieces.push_back([to_zone, to] {
        DrawInfo info;
        info.portal = to;
        to_zone->draw(info, nullptr);
      });
    }
    pieces.push_back([this, zone, portal] {
      zone_play = std::make_unique<Play>();
      zone_play->launch(zone, portal);
      zone_play->draw();
    });
    // Travel on through the first other portal that leads to a zone: the
    // fade out of this zone, then the arrival in the next.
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
      pieces.push_back([onto] {
        Play next;
        next.launch(onto->zone, uint32_t(onto->side - onto->zone->portals.data()));
        next.mode = MODE_TRAVEL_IN;
        next.travel_portal = onto->side;
        next.travel_fade = 0.98;
        next.draw();
      });
    }
  }
  pieces.push_back([&lab] { lab.draw(); });
  if (zone) {
    pieces.push_back([this] {
      zone_play->overlay = std::make_unique<PathSelectOverlay>(zone_play.get());
      zone_play->draw();
      zone_play.reset();
    });
  }
}

PlayWarmUp::~PlayWarmUp() = default;

bool PlayWarmUp::step() {
  if (next == pieces.size()) return false;
  // Launching a zone asks for its music: the track asked for before (the
  // lab's) is asked for again.
  const std::string music = BackgroundMusic::current;
  Graphics::draw_unseen(pieces[next++]);
  BackgroundMusic::fade_to(music);
  return true;
}

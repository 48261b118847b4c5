#include "play/play_warm_up.h"

#include "play/path_select.h"
#include "play/play.h"
#include "teams/team.h"
#include "util/Graphics/Unseen.h"

PlayWarmUp::PlayWarmUp(Play& lab_play) : lab(lab_play) {}

PlayWarmUp::~PlayWarmUp() = default;

bool PlayWarmUp::step() {
  switch (done++) {
    case 0:
      Graphics::draw_unseen([this] { lab.draw(); });
      return true;
    case 1: {
      const World* world = Team::current ? Team::current->world.get() : nullptr;
      if (!world) return false;
      const auto entry = world->connections.find(&world->start_side);
      if (entry == world->connections.end() || !entry->second.zone) return false;
      const Zone* zone = entry->second.zone;
      zone_play = std::make_unique<Play>();
      zone_play->launch(zone, uint32_t(entry->second.side - zone->portals.data()));
      Graphics::draw_unseen([this] { zone_play->draw(); });
      return true;
    }
    case 2:
      zone_play->overlay = std::make_unique<PathSelectOverlay>(zone_play.get());
      Graphics::draw_unseen([this] { zone_play->draw(); });
      zone_play.reset();
      return true;
    default:
      return false;
  }
}

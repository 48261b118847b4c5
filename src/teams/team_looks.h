#pragma once
// The looks of team members and vehicles, assembled from the registered
// candidate sprites by the bytes of the SHA-1 digest of a name, so a name
// always looks the same. A member is a body, a costume, a face and the
// face's features, each part fitted by one of its boxes onto a box of the
// assembly; a vehicle is a shadow, two wheels, a spring and two body halves,
// all fitted by their "car" boxes. Nothing is cached: every call with a
// non-empty name makes a new MultiSprite.
//
// No GL work, so it may run on the loader thread while teams load (after
// the team sprites are registered).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sprites/sprite.h"

// Where the looks find their sprites. Unset members read as the registry of
// loaded sprites and no fallbacks.
struct TeamLookSprites {
  // Candidates by name, walked in name order.
  static std::function<const std::map<std::string, SpriteRef>&()> registry;
  // The unregistered sprites by name ("team-prof-none", "team-car-none",
  // "team-car-shadow", ...): the current handle, possibly null.
  static std::function<SpriteRef(const std::string&)> fallback;
};

// The members of a family: registered names prefix + "-" + a rest with no
// further "-" after its first character, in name order. An empty family is
// a broken installation: it lists the registry and stops.
std::vector<SpriteRef> possible_sprites(const std::string& prefix);

SpriteRef make_person_sprite(const std::string& name, const SpriteRef& fallback,
                             const std::string& prefix);
SpriteRef make_prof_sprite(const std::string& name);
SpriteRef make_kid1_sprite(const std::string& name);
SpriteRef make_kid2_sprite(const std::string& name);
SpriteRef make_car_sprite(const std::string& name);

// Installs the looks above into Team::looks, reading the fallbacks through
// the given function (the resource manifest's sprites by name).
void install_team_looks(std::function<SpriteRef(const std::string&)> fallback);

#pragma once
// What a caller of Zone::draw asks for: how far a portal view is open, the
// moment between ticks, mirroring, the vehicle picture, the gems' looks, an
// extra picture and a callback drawn between the layers and the vehicle.
// Every caller starts from the defaults and changes what it needs.
#include <functional>
#include <unordered_map>

#include "core/vector.h"
#include "sim/sim.h"  // PortalSize
#include "sprites/sprite.h"
#include "world/zone.h"

struct GemStyle;

struct DrawInfo {
  float fade = 1.0f;                   // portal view opening, 0 to 1; read only with portal
  const PortalSide* portal = nullptr;  // this zone is seen through that portal of its own
  float sub_tick = 0.0f;               // seconds from the state's tick to the drawn moment
  bool mirrored = false;               // swaps front and back of gems and disrupted layers
  SpriteRef car;                       // the vehicle: a MultiSprite of six parts, or empty
  bool draw_car = true;
  std::unordered_map<const Gem*, const GemStyle*> gem_styles;  // absent: no style
  SpriteRef extra;                                             // drawn after the main layers
  std::function<void()> callback;  // after the disrupted layers, before the vehicle
};

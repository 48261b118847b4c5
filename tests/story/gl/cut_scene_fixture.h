#pragma once
// Scripts and rooms for the tests of the cut scene and its viewer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Scene/mesh_fixture.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "story/cut_scene.h"

// A script read from text, which must read.
inline CutScript parse(const std::string& text) {
  std::istringstream in(text);
  CutScript s;
  EXPECT_TRUE(CutScene::load_script(&in, s, ""));
  return s;
}

// A green room 4 wide and 2 high standing on y = 0, framed whole by its
// camera; callers add the places of the actors.
inline MeshSprite* green_room() {
  auto* s = new MeshSprite(square(-2, 0, 2, 2, Vector<uint8_t, 4>(0, 200, 0, 255)));
  s->boxes["camera"] = SpriteBox(Vector2d(0, 1), Vector2d(2, 0), Vector2d(0, 1));
  return s;
}

// The room made by make loaded as "lab" and as the pad.
template <typename Make>
void load_rooms(Make make) {
  loaded_sprites().emplace("room-lab", make());
  loaded_sprites().emplace("room-pad", make());
}

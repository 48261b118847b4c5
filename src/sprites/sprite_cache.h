#pragma once
// Sprite cache files "%GAME%/sprites/NAME": a sprite's boxes and mesh as raw
// little-endian fields (no header). A cache is rebuilt from its SVG source
// "%GAME%/e_sprites/SOURCE.svg" when it is missing, not newer than the
// source, or unreadable. SOURCE is NAME or NAME cut at its last dashes, the
// cut-off words becoming the selection ("team-face-hair-1" may come from
// team-face.svg with the selection hair, 1). Plain code: loader thread.
#include <istream>
#include <ostream>
#include <string>

#include "sprites/svg_sprite.h"

void write_sprite_data(const SpriteData& data, std::ostream& out);
// False (reported) for a damaged or cut-short file or a triangle index past
// the vertices. Bytes after the triangles are ignored.
bool read_sprite_data(std::istream& in, SpriteData& data);
// The named sprite through its cache; false (reported) when there is none.
bool load_sprite_data(const std::string& name, SpriteData& data);

// make_seeds DIR: writes each fuzz target's seeds into DIR/<target>: binary
// records made by the real writers from the shipped data (so that they
// follow the formats as they change), and copies of the small shipped files
// each reader takes.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "Scene/font_load.h"
#include "core/config.h"
#include "core/game_data.h"
#include "editor/edit.h"
#include "fuzz_common.h"
#include "sim/path.h"
#include "sprites/sprite_cache.h"
#include "teams/team.h"
#include "world/level_file.h"
#include "world/world.h"

namespace {

std::string out_dir;
const std::string Data = ORMIK_FUZZ_DATA;

void put(const std::string& target, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(out_dir + "/" + target);
  std::ofstream out(out_dir + "/" + target + "/" + name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) {
    std::cerr << "cannot write seed " << target << "/" << name << "\n";
    std::exit(1);
  }
}

std::string file(const std::string& fs_path) {
  std::ifstream in(fs_path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Copies the files of a folder whose names end in suffix and that are at
// most max_size bytes.
void copy_dir(const std::string& target, const std::string& dir, const std::string& suffix,
              std::uintmax_t max_size) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || entry.file_size() > max_size) continue;
    if (name.size() < suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    put(target, name, file(entry.path().string()));
  }
}

// A path of a few runs of controls from the zone's first portal.
std::shared_ptr<Path> short_path(const Zone& zone) {
  auto p = std::make_shared<Path>();
  p->zone = &zone;
  p->from_portal = &zone.portals[0];
  p->world_state = WorldState(0, false);
  for (uint8_t c : {4, 5, 2, 4}) {
    DeadPathSeg s;
    s.control = Control::from_packed(c);
    s.ticks = 20;
    p->segs.push_back(s);
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds DIR\n";
    return 2;
  }
  out_dir = argv[1];
  fuzz::private_home();
  fuzz::publish_shipped_zones();

  // Compiled levels and short paths through them, the oldest path form
  // among them (Pth0 has no tags and, without segments, the same fields).
  for (const Zone* z : Zone::all_zones) {
    std::ostringstream level;
    write_level(level, *z);
    put("level", z->name, level.str());
    if (z->portals.empty()) continue;
    std::ostringstream path;
    short_path(*z)->save(path);
    put("path", z->name, path.str());
  }
  {
    auto p = short_path(*Zone::all_zones.front());
    p->segs.clear();
    std::ostringstream path;
    p->save(path);
    std::string bytes = path.str();
    bytes.replace(0, 4, "Pth0");
    bytes.erase(bytes.size() - 12, 4);  // tags, before the empty gold states
    put("path", "v0", bytes);
  }

  // The default settings as the program writes them.
  if (!GamePath(P_USER).make_dirs() || !save_config()) return 1;
  put("config", "defaults", file(GamePath(P_USER, "ormik.conf").to_fs_path()));

  // A team on a shipped world, with seen scenes and a journey.
  {
    Team team("Ada", "Bo", "Cy", "Dot");
    std::ifstream in(Data + "/worlds/1-small/world-11", std::ios::binary);
    team.world = World::load(in);
    if (!team.world) return 1;
    team.cutscenes = {"intro", "tutorial-move"};
    for (const Zone* z : Zone::all_zones)
      if (!z->portals.empty() && team.journey.size() < 2) team.journey.push_back(short_path(*z));
    team.filename = "seed";
    if (!team.save()) return 1;
    put("team", "seed", file(GamePath(P_USER, "teams", "seed", "info").to_fs_path()));
  }

  // A small mesh font: art glyphs, a two-character sequence and a kerning pair.
  {
    Scene::Font font;
    font.add_art_glyph('A', ".x.\nx.x\nxxx\nx.x\nX.x\n");
    font.add_art_glyph('V', "x.x\nx.x\nx.x\nx.x\n_X.\n");
    font.add_art_glyph('.', "X\n");
    font.get_table({Scene::Char('A'), Scene::Char('V')}, true)
        ->glyphs.push_back(Scene::GlyphIndex{2});
    font.glyphs[0].special_advance[Scene::GlyphIndex{1}] = Vector2f(0.5f, 0.0f);
    std::ostringstream out;
    Scene::write_mesh_font(font, out);
    put("mesh_font", "small", out.str());
  }

  // Sprite caches of a few small shipped drawings.
  for (const char* name : {"lab-filefront", "ui-name-car", "lab-computer-screen"}) {
    std::ifstream in(Data + "/e_sprites/" + name + ".svg", std::ios::binary);
    SpriteData sprite;
    if (!load_svg_sprite(in, {}, nullptr, sprite)) return 1;
    std::ostringstream out;
    write_sprite_data(sprite, out);
    put("sprite_cache", name, out.str());
  }
  // Shipped files as they are.
  copy_dir("editor_level", Data + "/e_levels", "", 4096);
  copy_dir("world", Data + "/worlds/1-small", "", 4096);
  copy_dir("world", Data + "/worlds/2-large", "", 4096);
  copy_dir("script", Data + "/dialog", "", 4096);
  put("name_table", "name.tables", file(Data + "/name.tables"));
  const std::string graphics = std::string(ORMIK_FUZZ_DATA) + "/../tests/data/graphics";
  copy_dir("txf", graphics, ".txf", 4096);
  copy_dir("png", graphics, ".png", 4096);
  copy_dir("png", Data + "/e_textures", ".png", 2048);
  copy_dir("png", Data + "/gems", ".png", 2048);

  // Pasted path text: as the program writes it, and as a player might.
  put("path_text", "written", " af12 3 c40 b7 cf1");
  put("path_text", "loose", "ffa 10\n\tca 2 99 x b");
  return 0;
}

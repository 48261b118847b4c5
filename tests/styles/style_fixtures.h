#pragma once
// Small zones and layer helpers shared by the style tests.
#include <string>
#include <vector>

#include "styles/style_layer.h"
#include "world/zone.h"

namespace style_test {

inline StaticGeom square(double x, double y, double half, uint8_t collide = 0, uint8_t type = 2) {
  StaticGeom g;
  g.type = type;
  g.collide = collide;
  g.corners = {Vector2d(x - half, y - half), Vector2d(x + half, y - half), Vector2d(x + half, y + half),
               Vector2d(x - half, y + half)};
  return g;
}

// Updates the layer, waits and returns its record.
inline const StyleLayer& run_layer(E_StyleLayer& layer, const Zone& zone) {
  layer.update(&zone);
  layer.wait();
  return *layer.computed();
}

inline std::string param(const ParamList& list, const std::string& name) {
  for (const auto& p : list)
    if (p.first == name) return p.second;
  return "<missing>";
}

}  // namespace style_test

#include <filesystem>
#include <unistd.h>

namespace style_test {

// Runs the test body with a fresh game data folder as the current directory.
struct TempGameDir {
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::path dir;
  TempGameDir() {
    dir = std::filesystem::temp_directory_path() / ("ormik-styles-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~TempGameDir() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
};

}  // namespace style_test

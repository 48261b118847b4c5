// The shipped levels and game paths, loaded from data/ as the game loads
// them, for tests that check the data against the engine.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/edit.h"
#include "sim/path.h"
#include "world/zone.h"
#include "test_data.h"

inline const std::string ShippedRoot = std::string(ORMIK_TEST_DATA) + "/../../data";

// The names of the files in a folder of the shipped data, in order.
inline std::set<std::string> shipped_names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(ShippedRoot + "/" + folder))
    names.insert(e.path().filename().string());
  return names;
}

// Every shipped level as a zone (without art), added to Zone::all_zones;
// a level that does not load is said in `problems`.
inline void load_shipped_zones(std::vector<std::unique_ptr<Zone>>& zones, std::string& problems) {
  for (const std::string& name : shipped_names("e_levels")) {
    std::ifstream in(ShippedRoot + "/e_levels/" + name, std::ios::binary);
    Edit edit(name);
    if (!edit.load(in)) problems += name + " does not load\n";
    zones.push_back(edit.make_zone(false));
    Zone::all_zones.push_back(zones.back().get());
  }
}

// Every shipped path by file name, loaded against Zone::all_zones; a path
// that does not load is said in `problems`.
inline std::map<std::string, std::shared_ptr<Path>> load_shipped_paths(std::string& problems) {
  std::map<std::string, std::shared_ptr<Path>> paths;
  for (const std::string& name : shipped_names("paths")) {
    std::ifstream in(ShippedRoot + "/paths/" + name, std::ios::binary);
    std::string error;
    testing::internal::CaptureStderr();
    std::shared_ptr<Path> p = Path::load(in, &error, nullptr);
    testing::internal::GetCapturedStderr();
    if (!p)
      problems += name + ": " + error + "\n";
    else
      paths.emplace(name, p);
  }
  return paths;
}

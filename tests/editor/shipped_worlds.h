// How the shipped world files are made from generated worlds: the order the
// writer makes them in, and the gem styles it hands out across them. The
// writer and the test that checks the files share these, so they cannot
// drift apart.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "world/world.h"

// The world files under `worlds` in the order the writer makes them: the
// size folders by name, in each the worlds by seed ("world-" and the seed
// in decimal, so a shorter name is a smaller seed).
inline std::vector<std::filesystem::path> shipped_world_files(const std::string& worlds) {
  std::vector<std::filesystem::path> files;
  for (const auto& size : std::filesystem::directory_iterator(worlds))
    for (const auto& file : std::filesystem::directory_iterator(size.path())) files.push_back(file.path());
  const auto key = [](const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    return std::make_tuple(p.parent_path().filename().string(), name.size(), name);
  };
  std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
  return files;
}

// Generation gives a world of n gems the first n styles of `list`; the
// shipped worlds hand the styles out in turn instead, so that across them
// every style appears. A world's styles move on by `first`, the number of
// gems of the worlds made before it (modulo the list). Returns the `first`
// of the next world.
inline size_t hand_out_gem_styles(World& w, const std::vector<const GemStyle*>& list, size_t first) {
  for (auto& [gem, style] : w.gem_styles) {
    const auto at = std::find(list.begin(), list.end(), style);
    if (at == list.end()) {
      ADD_FAILURE() << "gem " << gem->name << " has a style outside the list";
      continue;
    }
    style = list[(size_t(at - list.begin()) + first) % list.size()];
  }
  return (first + w.gem_styles.size()) % list.size();
}

#pragma once
// The fourteen gem looks, in their fixed order. A world record stores each
// gem's look as its position in this list and world generation hands looks
// out in this order, so rows are never reordered, inserted or removed.
// Plain data: the styles with their draw engines are built from it.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct GemStyleRow {
  const char* name;  // display name, shown in dialogue
  const char* id;    // story tag: the cut scene that collecting such a gem starts
};

inline constexpr std::array<GemStyleRow, 14> gem_style_table = {{
    {"Tolerance Opal", "gem-tolerance"},
    {"Wrath Ruby", "gem-wrath"},
    {"Bigotry Chrysotile", "gem-bigotry"},
    {"Charity Azurite", "gem-charity"},
    {"Greed Emerald", "gem-greed"},
    {"Sloth Galena", "gem-sloth"},
    {"Diligence Graphite", "gem-diligence"},
    {"Gluttony Hematite", "gem-gluttony"},
    {"Temperance Quartz", "gem-temperance"},
    {"Faith Diamond", "gem-faith"},
    {"Rationality Obsidian", "gem-rationality"},
    {"Humility Calcite", "gem-humility"},
    {"Hubris Scheelite", "gem-hubris"},
    {"Creativity Tourmaline", "gem-creativity"},
}};

// The name of a look's files: its last word in lower case. A blank empties
// what was gathered so far; ASCII capitals are lowered, other bytes kept.
inline std::string gem_file_key(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c == ' ')
      key.clear();
    else
      key.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
  }
  return key;
}

// World records store a gem's look as its position in the style table, so
// the table's order is part of every saved world.
#include "render/gem_style_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace world_zone_gem_style_table_test {

// Pins each row's display name, id and file key by position, so a reorder or rename fails at the
// index printed after the check.
TEST(GemStyleTable, OrderNamesAndKeysAreFixed) {
  const struct {
    const char* name;
    const char* id;
    const char* key;
  } want[] = {
      {"Tolerance Opal", "gem-tolerance", "opal"},
      {"Wrath Ruby", "gem-wrath", "ruby"},
      {"Bigotry Chrysotile", "gem-bigotry", "chrysotile"},
      {"Charity Azurite", "gem-charity", "azurite"},
      {"Greed Emerald", "gem-greed", "emerald"},
      {"Sloth Galena", "gem-sloth", "galena"},
      {"Diligence Graphite", "gem-diligence", "graphite"},
      {"Gluttony Hematite", "gem-gluttony", "hematite"},
      {"Temperance Quartz", "gem-temperance", "quartz"},
      {"Faith Diamond", "gem-faith", "diamond"},
      {"Rationality Obsidian", "gem-rationality", "obsidian"},
      {"Humility Calcite", "gem-humility", "calcite"},
      {"Hubris Scheelite", "gem-hubris", "scheelite"},
      {"Creativity Tourmaline", "gem-creativity", "tourmaline"},
  };
  // The count is checked first and fatally, so the loop below never indexes past either list.
  ASSERT_EQ(gem_style_table.size(), std::size(want));
  std::set<std::string> keys;
  for (size_t i = 0; i < gem_style_table.size(); ++i) {
    EXPECT_STREQ(gem_style_table[i].name, want[i].name) << i;
    EXPECT_STREQ(gem_style_table[i].id, want[i].id) << i;
    // The key is not stored in the table; it is computed from the display name.
    EXPECT_EQ(gem_file_key(gem_style_table[i].name), want[i].key) << i;
    keys.insert(gem_file_key(gem_style_table[i].name));
  }
  // Fourteen distinct keys for fourteen rows means no two looks share files.
  EXPECT_EQ(keys.size(), 14u);  // every look has files of its own
}

// gem_file_key keeps what follows the last blank and lowers only ASCII A to Z. A trailing blank or
// an empty name gives an empty key, and other bytes pass through unchanged.
TEST(GemStyleTable, FileKeyIsTheLastWordLowered) {
  EXPECT_EQ(gem_file_key("Goal"), "goal");
  EXPECT_EQ(gem_file_key("Generic"), "generic");
  EXPECT_EQ(gem_file_key("Ends in a blank "), "");
  EXPECT_EQ(gem_file_key("MiXeD CaSe"), "case");
  EXPECT_EQ(gem_file_key("Zed\xC3\x89t\xC3\xA9"), "zed\xC3\x89t\xC3\xA9");  // only ASCII capitals change
  EXPECT_EQ(gem_file_key(""), "");
}

}  // namespace world_zone_gem_style_table_test

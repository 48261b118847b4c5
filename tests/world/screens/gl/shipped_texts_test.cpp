// Every text the game shows from its shipped data is drawn by the shipped
// text font: the cut scenes of both variants with every team word filled
// in, the gem names, the world names, and the level names as the level menu
// title and the challenge files show them. A character the font does not
// have would be drawn as a placeholder box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Scene/font_load.h"
#include "editor/shipped_data.h"
#include "play/lab.h"
#include "render/gem_style_table.h"
#include "story/script.h"
#include "teams/dialog.h"
#include "world/screens/level_menu_model.h"
#include "world/world.h"
#include "world/zone.h"
#include "test_data.h"

namespace world_screens_gl_shipped_texts_test {

namespace {

namespace fs = std::filesystem;

const fs::path Data = fs::path(ORMIK_TEST_DATA) / ".." / ".." / "data";

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(Data / folder)) names.insert(e.path().filename().string());
  return names;
}

// Stand-ins for the fourteen gem styles: loading a world needs only that a
// style is there for each index.
char style_slots[14];
std::vector<const GemStyle*> fourteen_styles() {
  std::vector<const GemStyle*> list;
  for (char& c : style_slots) list.push_back(reinterpret_cast<const GemStyle*>(&c));
  return list;
}

// The shipped texts, each with where it comes from.
std::vector<std::pair<std::string, std::string>> shipped_texts() {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const GemStyleRow& row : gem_style_table) texts.emplace_back(row.name, "gem name");

  // The world files name their zones, which must be loaded first.
  std::vector<std::unique_ptr<Zone>> zones;
  std::string problems;
  const std::vector<Zone*> saved_zones = Zone::all_zones;
  Zone::all_zones.clear();
  const auto saved_styles = World::style_list;
  World::style_list = fourteen_styles;
  testing::internal::CaptureStderr();
  load_shipped_zones(zones, problems);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(problems, "");
  std::vector<std::unique_ptr<World>> worlds;
  for (const std::string& size : names_in("worlds"))
    for (const std::string& file : names_in("worlds/" + size)) {
      std::ifstream in(Data / "worlds" / size / file, std::ios::binary);
      std::string error;
      worlds.push_back(World::load(in, &error));
      if (!worlds.back()) {
        ADD_FAILURE() << size << "/" << file << ": " << error;
        worlds.pop_back();
        continue;
      }
      texts.emplace_back(worlds.back()->name, "world " + size + "/" + file);
    }
  EXPECT_FALSE(worlds.empty());

  for (const std::string& level : names_in("e_levels")) {
    Zone z;
    z.name = level;
    for (uint8_t gravity : {0, 4})
      for (bool mirrored : {false, true})
        texts.emplace_back(level_menu_title(z, WorldState(gravity, mirrored)), "level menu title");
    texts.emplace_back(file_label_name(level), "challenge file label");
  }

  std::vector<std::string> tags;
  for_each_cutscene_tag([&](std::string t) { tags.push_back(t); });
  for (const std::string& variant : names_in("dialog"))
    for (const std::string& tag : tags) {
      std::ifstream in(Data / "dialog" / variant);
      CutScript script;
      testing::internal::CaptureStderr();
      const bool found = load_cut_script(&in, script, tag);
      testing::internal::GetCapturedStderr();
      if (!found) {
        ADD_FAILURE() << variant << " has no " << tag;
        continue;
      }
      for (const auto& world : worlds) {
        DialogVariables vars = make_dialog_variables("Ada", "Bo", "Cy", "Dot", world.get());
        vars.emplace("Gem", gem_style_table[0].name);
        for (const CutDirection& d : script)
          for (const CutLine& line : d.lines) {
            bool failed = false;
            const std::string said = substitute(vars, line.text, &failed);
            EXPECT_FALSE(failed) << variant << " " << tag << ": " << line.text;
            texts.emplace_back(line.speaker, variant + " " + tag + " speaker");
            texts.emplace_back(said, variant + " " + tag);
          }
      }
    }
  worlds.clear();
  World::style_list = saved_styles;
  Zone::all_zones = saved_zones;
  return texts;
}

TEST(ShippedTexts, EveryCharacterIsDrawnByTheTextFont) {
  std::ifstream svg(Data / "e_fonts" / "blank_check.svg", std::ios::binary);
  ASSERT_TRUE(svg);
  std::unique_ptr<Scene::Font> font = Scene::load_svg_font(svg);
  ASSERT_TRUE(font);
  const size_t own_glyphs = font->glyphs.size();
  ASSERT_GT(own_glyphs, 90u);

  const auto texts = shipped_texts();
  ASSERT_GT(texts.size(), 1000u);
  for (const auto& [text, from] : texts) {
    // A character without a glyph of its own gets a placeholder box, added
    // to the font as it is met.
    const std::vector<Scene::Char> chars = Scene::Font::to_chars(text);
    const std::vector<Scene::GlyphIndex> glyphs = font->to_glyphs(chars);
    bool placeholder = false;
    for (const Scene::GlyphIndex& g : glyphs) placeholder = placeholder || g.idx >= own_glyphs;
    std::string boxed;
    for (Scene::Char c : chars) {
      const Scene::EncTable* own = font->get_table({c}, false);
      if (!own || own->glyphs.empty() || own->glyphs[0].idx >= own_glyphs) boxed += " " + std::to_string(c);
    }
    EXPECT_FALSE(placeholder) << from << ": \"" << text << "\" has boxes for the code points" << boxed;
    if (!text.empty()) {
      EXPECT_FALSE(font->get_mesh(glyphs, nullptr).triangles.empty()) << from << ": " << text;
    }
  }
}

// The title once had curly quotation marks, which the font lacks.
TEST(ShippedTexts, AMissingCharacterIsSeenAsABox) {
  std::ifstream svg(Data / "e_fonts" / "blank_check.svg", std::ios::binary);
  std::unique_ptr<Scene::Font> font = Scene::load_svg_font(svg);
  ASSERT_TRUE(font);
  const size_t own_glyphs = font->glyphs.size();
  const auto glyphs = font->to_glyphs(Scene::Font::to_chars("\xe2\x80\x9cx-lab-00\xe2\x80\x9d"));
  ASSERT_EQ(glyphs.size(), 10u);
  EXPECT_GE(glyphs.front().idx, own_glyphs);
  EXPECT_LT(glyphs[1].idx, own_glyphs);
}

}  // namespace

}  // namespace world_screens_gl_shipped_texts_test

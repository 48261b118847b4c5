// Default layer sets chosen by level name.
#include <gtest/gtest.h>

#include <set>

#include "style_fixtures.h"
#include "styles/default_styles.h"

namespace styles_default_styles_test {

namespace {

using namespace style_test;

// Joins the value of each layer's first pair, which the later tests require to be the type, into
// one letter string; a layer with no pairs makes at throw.
std::string letters(const std::vector<E_StyleLayer>& layers) {
  std::string s;
  for (const auto& l : layers) s += l.params.at(0).second;
  return s;
}

size_t pairs(const std::vector<E_StyleLayer>& layers) {
  size_t n = 0;
  for (const auto& l : layers) n += l.params.size();
  return n;
}

TEST(DefaultStyles, SetChosenByNamePrefix) {
  struct Case {
    const char* name;
    const char* letters;
  };
  // The 22-letter set expected for u-, u-mine, x-a-1, x-b-x and x-c- below.
  const char* const paper = "baabbbbsslbbbbssbbbbss";
  // Prefixes match case-sensitively and need their trailing dash: p, P-cave, x-a and x-lab get
  // nothing.
  const Case cases[] = {
      {"", ""},          {"p", ""},           {"p-", "brapbrrrbbbb"}, {"p-cave", "brapbrrrbbbb"},
      {"P-cave", ""},    {"u-", paper},       {"u-mine", paper},      {"x-a-1", paper},
      {"x-b-x", paper},  {"x-c-", paper},     {"x-a", ""},            {"x-t-move", ""},
      {"x-lab", ""},
  };
  for (const Case& c : cases) {
    // Two blank layers go in first, yet each expected string holds only the new letters, so the
    // call must replace the list rather than add to it.
    std::vector<E_StyleLayer> layers(2);
    make_default_style(c.name, layers);
    EXPECT_EQ(letters(layers), c.letters) << "'" << c.name << "'";
  }
}

TEST(DefaultStyles, ListsHaveTypeFirstAndNoRepeatedNames) {
  for (const char* name : {"p-x", "u-x"}) {
    std::vector<E_StyleLayer> layers;
    make_default_style(name, layers);
    EXPECT_EQ(pairs(layers), std::string(name) == "p-x" ? 113u : 226u);
    for (const auto& l : layers) {
      EXPECT_EQ(l.params.at(0).first, "type");
      std::set<std::string> names;
      for (const auto& p : l.params) EXPECT_TRUE(names.insert(p.first).second) << name << " " << p.first;
    }
  }
}

TEST(DefaultStyles, FirstLayersCarryTheNamedColoursAndTextures) {
  std::vector<E_StyleLayer> layers;
  make_default_style("p-x", layers);
  EXPECT_EQ(param(layers[0].params, "FillColor"), "( 0.05, 0.05, 0.05, 1 )");
  EXPECT_EQ(param(layers[0].params, "FillTexture"), "");
  EXPECT_EQ(param(layers[2].params, "LightTexture"), "");
  EXPECT_EQ(param(layers[1].params, "reverse"), "1");
  EXPECT_EQ(param(layers[5].params, "SplitSeed"), "8144");
  // Reuses the list filled for p-x, so these indices also rely on the call dropping the earlier
  // layers.
  make_default_style("x-a-1", layers);
  EXPECT_EQ(param(layers[0].params, "BackgroundColor"), "( 0.140743, 0.255591, 0.464759, 1 )");
  EXPECT_EQ(param(layers[0].params, "FillTexture"), "crumple");
  EXPECT_EQ(param(layers[8].params, "StrokeColor"), "( 0.85916, 0.85916, 0.85916, 0.798333 )");
  EXPECT_EQ(layers[9].params, (ParamList{{"type", "l"}, {"PaperTexture", "paper"}}));
  // Pairs of layers that differ only in the collide selection.
  for (size_t a : {10u, 12u, 14u, 16u, 18u, 20u}) {
    ParamList x = layers[a].params, y = layers[a + 1].params;
    EXPECT_EQ(param(x, "collide"), "f");
    EXPECT_EQ(param(y, "collide"), "b");
    // With collide forced to * in both copies, the two must then match pair for pair, order
    // included.
    for (auto* l : {&x, &y})
      for (auto& p : *l)
        if (p.first == "collide") p.second = "*";
    EXPECT_EQ(x, y) << a;
  }
}

TEST(DefaultStyles, PaperStyleOnlyAppends) {
  std::vector<E_StyleLayer> layers(1);
  add_paper_style(layers);
  // One blank layer plus 21 appended ones; the blank one stays first and empty.
  EXPECT_EQ(layers.size(), 22u);
  EXPECT_TRUE(layers[0].params.empty());
  // All 216 pairs belong to the appended layers.
  EXPECT_EQ(pairs(layers), 216u);
}

}  // namespace

}  // namespace styles_default_styles_test

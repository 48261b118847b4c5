/*
 * Builds the built-in layer lists as text parameters. Each helper appends one E_StyleLayer whose
 * list starts with a type letter, and the public builders stack these into the p and paper sets.
 * make_default_style clears the list and picks a set by the level-name prefix. Values stay as text
 * here; nothing is parsed or checked in these functions.
 */
#include "styles/default_styles.h"

#include "styles/style_params.h"

namespace {

// One layer: its type letter and its pairs, in order.
void add_layer(std::vector<E_StyleLayer>& layers, const char* letter, const ParamList& pairs) {
  layers.emplace_back();
  ParamList& params = layers.back().params;
  params.emplace_back("type", letter);
  for (const auto& pair : pairs) params.push_back(pair);
}

// Rock layers always collide with "*". The other arguments fill the listed parameter names one to
// one, in argument order.
void add_rock(std::vector<E_StyleLayer>& layers, const char* reverse, const char* target,
              const char* seed, const char* step, const char* length, const char* min_splits,
              const char* max_splits, const char* padding, const char* max_dis, const char* texture) {
  add_layer(layers, "r",
            {{"reverse", reverse}, {"target", target}, {"collide", "*"}, {"SplitSeed", seed},
             {"SplitStep", step}, {"SplitLengthFactor", length}, {"MinSplits", min_splits},
             {"MaxSplits", max_splits}, {"Padding", padding}, {"MaxDis", max_dis},
             {"Texture", texture}});
}

// Paper borders always use reverse 0 and OuterRadius 0, so only an inner rim can appear. The
// colours and textures are passed through as given.
void add_paper_border(std::vector<E_StyleLayer>& layers, const char* target, const char* collide,
                      const char* inner_radius, const char* inner, const char* outer,
                      const char* fill, const char* paper, const char* fill_texture) {
  add_layer(layers, "b",
            {{"reverse", "0"}, {"target", target}, {"collide", collide},
             {"InnerRadius", inner_radius}, {"OuterRadius", "0"}, {"InnerColor", inner},
             {"OuterColor", outer}, {"FillColor", fill}, {"PaperTexture", paper},
             {"FillTexture", fill_texture}});
}

void add_paper_stroke(std::vector<E_StyleLayer>& layers, const char* target, const char* collide,
                      const char* color) {
  add_layer(layers, "s",
            {{"reverse", "0"}, {"target", target}, {"collide", collide}, {"StrokeColor", color},
             {"StrokeWidth", "0.1"}, {"StrokeInset", "0.8"}, {"StrokeTexture", "stroke"},
             {"StrokeP", "( 0.1, 0.25, 0.75, 0.9 )"}, {"PaperTexture", "paper"}});
}

// Fixed ambient settings for the paper set; only the target varies.
void add_paper_ambient(std::vector<E_StyleLayer>& layers, const char* target) {
  add_layer(layers, "a",
            {{"reverse", "0"}, {"target", target}, {"collide", "*"}, {"Glow", "0"}, {"Length", "2"},
             {"Dilate", "0"}, {"InsideColor", "( 1, 1, 1, 0 )"}, {"OutsideColor", "( 1, 1, 1, 0 )"},
             {"LightColor", "( 0.3, 0.3, 0.3, 0 )"}, {"LightTexture", ""}});
}

// True when name begins with prefix: "p-1" with "p-" gives true, and "p" with "p-" gives false.
bool starts_with(const std::string& name, const char* prefix) {
  return name.compare(0, std::string(prefix).size(), prefix) == 0 &&
         name.size() >= std::string(prefix).size();
}

}  // namespace

// Both radii are 0, so the border job draws only the single box rectangle whenever fill equals
// background. Both calls from make_default_style pass equal colours.
void add_default_border(std::vector<E_StyleLayer>& layers, const Vector4f& background,
                        const Vector4f& fill, const std::string& texture) {
  add_layer(layers, "b",
            {{"reverse", "0"}, {"target", "s"}, {"collide", "*"}, {"InnerRadius", "0"},
             {"OuterRadius", "0"}, {"FillColor", style_text::write(fill)},
             {"BackgroundColor", style_text::write(background)}, {"FillTexture", texture},
             {"FillScale", "0.06"}});
}

void add_p_style(std::vector<E_StyleLayer>& layers) {
  // The first rock is the only one with reverse "1"; the others use "0".
  add_rock(layers, "1", "s", "8144", "0.5", "1.1", "4", "4", "4", "1", "green");
  add_layer(layers, "a",
            {{"reverse", "0"}, {"target", "s"}, {"collide", "*"}, {"Glow", "0"}, {"Length", "2.3"},
             {"Dilate", "0"}, {"InsideColor", "(1,1,1,0)"}, {"OutsideColor", "(1,1,1,0)"},
             {"LightColor", "(0.7,0.6,0.7,1)"}, {"LightTexture", ""}});
  add_layer(layers, "p", {{"ColorOut", "(0.5,0.5,0.5,0)"}, {"ColorIn", "(0,0,0,1)"}});
  add_layer(layers, "b",
            {{"reverse", "0"}, {"target", "d"}, {"collide", "*"}, {"InnerRadius", "0.1"},
             {"OuterRadius", "0"}, {"InnerColor", "(0,0,0,1)"}, {"OuterColor", "(0,0,0,0)"},
             {"FillColor", "(1,1,1,1)"}});
  add_rock(layers, "0", "d", "8144", "0.3", "2", "1", "2", "0", "2", "moss");
  add_rock(layers, "0", "s", "777555", "5", "1.5", "3", "3", "15", "10", "moss");
  add_rock(layers, "0", "s", "66132", "1.1", "1.7", "2", "3", "4", "3", "moss");
  add_border_layer(layers);
}

void add_border_layer(std::vector<E_StyleLayer>& layers) {
  // Gives one border per target and collide pair (s and d, each with f and b). All have a white
  // 0.1 rim and a white fill whose alpha is 0.5 for s and 0.9 for d.
  const char* const rows[4][3] = {
      {"s", "f", "(1,1,1,0.5)"}, {"s", "b", "(1,1,1,0.5)"}, {"d", "f", "(1,1,1,0.9)"}, {"d", "b", "(1,1,1,0.9)"}};
  for (const auto& row : rows) {
    add_layer(layers, "b",
              {{"reverse", "0"}, {"target", row[0]}, {"collide", row[1]}, {"InnerRadius", "0.1"},
               {"OuterRadius", "0"}, {"InnerColor", "(1,1,1,1)"}, {"FillColor", row[2]}});
  }
}

void add_paper_style(std::vector<E_StyleLayer>& layers) {
  add_paper_ambient(layers, "s");
  add_paper_ambient(layers, "d");
  // Borders with collide "*" are appended before the paper light layer "l", and the f and b
  // specific ones after it.
  add_paper_border(layers, "s", "*", "0", "( 0, 0, 0, 1 )", "( 0, 0, 0, 1 )",
                   "( 0.298619, 0.359502, 0.528004, 1 )", "", "");
  add_paper_border(layers, "d", "*", "0", "( 0, 0, 0, 1 )", "( 0, 0, 0, 1 )",
                   "( 0.50952, 0.547263, 0.666965, 1 )", "", "");
  add_paper_border(layers, "s", "*", "0", "( 0.9, 0.9, 0.9, 1 )", "( 0.1, 0.1, 0.1, 1 )",
                   "( 0.708754, 0.708754, 0.875275, 0.9 )", "paper", "fill-diag");
  add_paper_border(layers, "d", "*", "0", "( 0.7, 0.7, 0.7, 1 )", "( 0.1, 0.1, 0.1, 1 )",
                   "( 0.0727076, 0.201469, 0.468402, 1 )", "paper", "fill-dots");
  add_paper_stroke(layers, "s", "*", "( 1, 1, 1, 1 )");
  add_paper_stroke(layers, "d", "*", "( 0.85916, 0.85916, 0.85916, 0.798333 )");
  add_layer(layers, "l", {{"PaperTexture", "paper"}});
  for (const char* target : {"s", "d"}) {
    // Only the first character decides between the s values and the d values.
    const bool statics = target[0] == 's';
    const char* plain_fill = statics ? "( 1, 1, 1, 0.2 )" : "( 0.454099, 0.485368, 0.586991, 1 )";
    const char* paper_fill = statics ? "( 1, 1, 1, 1 )" : "( 0.187519, 0.231407, 0.505566, 0.8 )";
    const char* paper_texture = statics ? "fill-wave" : "fill-spin";
    // Each group covers f and then b before the next group starts, so both plain borders come
    // before both textured ones and the strokes come last.
    for (const char* collide : {"f", "b"})
      add_paper_border(layers, target, collide, "0.05", "( 1, 1, 1, 0 )", "( 0, 0, 0, 0 )",
                       plain_fill, "", "");
    for (const char* collide : {"f", "b"})
      add_paper_border(layers, target, collide, "0.05", "( 0, 0, 0, 0 )", "( 0, 0, 0, 0 )",
                       paper_fill, "paper", paper_texture);
    for (const char* collide : {"f", "b"}) add_paper_stroke(layers, target, collide, "( 1, 1, 1, 1 )");
  }
}

void make_default_style(const std::string& level_name, std::vector<E_StyleLayer>& layers) {
  layers.clear();
  // The "p-" test runs first. The paper prefixes are tried in order and the first match returns,
  // so a name that matches none leaves layers empty.
  if (starts_with(level_name, "p-")) {
    const Vector4f dark(0.05f, 0.05f, 0.05f, 1.0f);
    add_default_border(layers, dark, dark, "");
    add_p_style(layers);
    return;
  }
  for (const char* prefix : {"x-a-", "x-b-", "x-c-", "u-"}) {
    if (!starts_with(level_name, prefix)) continue;
    const Vector4f paper(0.140743f, 0.255591f, 0.464759f, 1.0f);
    add_default_border(layers, paper, paper, "crumple");
    add_paper_style(layers);
    return;
  }
}

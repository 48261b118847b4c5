/*
 * Tests how load_svg_sprite turns SVG markup into SpriteData. The helpers wrap a body in a full
 * document, load it with an optional selection path, and capture the logs and the success flag.
 * The tests cover how a "unit:" node sets the scale, with 256 document units per sprite unit as
 * the fallback, how "box:" nodes become boxes along their own transformed axes, and how
 * remove_unsel prunes "sel:" and "hide:" groups. They also check the warnings for empty boxes,
 * duplicate boxes, unused selections, out-of-range scales and broken markup.
 */
#include "sprites/svg_sprite.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Scene/scene_fixture.h"

namespace sprites_svg_sprite_test {

namespace {

// Wraps body in a complete SVG document and loads it with selection sel; logs and the success flag
// go only to the outputs that are given, and the data is returned as load_svg_sprite left it.
SpriteData load(const std::string& body, const std::vector<std::string>& sel = {},
                Logs* logs = nullptr, bool* ok = nullptr) {
  std::istringstream in(svg_doc(body));
  SpriteData data;
  bool loaded = false;
  Logs l = capture([&] { loaded = load_svg_sprite(in, sel, nullptr, data); });
  if (logs) *logs = l;
  if (ok) *ok = loaded;
  return data;
}

// Compares each component within 1e-5, because unit conversion divides and may round.
void expect_near(const Vector2f& a, const Vector2f& b, const std::string& what) {
  EXPECT_NEAR(a.c[0], b.c[0], 1e-5) << what;
  EXPECT_NEAR(a.c[1], b.c[1], 1e-5) << what;
}
void expect_near(const Vector2d& a, const Vector2d& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-5) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5) << what;
}

TEST(SvgSprite, UnitNodeDefinesSpriteUnits) {
  // The unit rectangle (10,20)-(110,70) becomes the unit square, unflipped.
  SpriteData d = load(rect(10, 20, 100, 50, "unit:") + rect(60, 45, 50, 25));
  expect_near(d.mesh.bounds.min, Vector2f(0.5f, 0.5f), "shape min");
  expect_near(d.mesh.bounds.max, Vector2f(1.0f, 1.0f), "shape max");

  // Without a unit node 256 document units make one sprite unit.
  d = load(rect(512, 256, 256, 256));
  // At 256 document units per sprite unit, the corner (512, 256) becomes (2, 1).
  expect_near(d.mesh.bounds.min, Vector2f(2.0f, 1.0f), "default unit");

  // "unit:x" and "Unit:" are ordinary, drawn nodes.
  for (const char* label : {"unit:x", "Unit:"}) {
    // Only the exact label "unit:" counts; these 128-wide squares are drawn and scaled by 256 to
    // 0.5.
    d = load(rect(0, 0, 128, 128, label));
    expect_near(d.mesh.bounds.max, Vector2f(0.5f, 0.5f), label);
  }
  // The unit node itself is not drawn, nor are box nodes.
  d = load(rect(10, 20, 100, 50, "unit:") + rect(0, 0, 1, 1, "box:b"));
  EXPECT_TRUE(d.mesh.verts.empty());
}

TEST(SvgSprite, UnitUnderTransformsAndEmptyUnits) {
  // The unit inside a scaled, moved group: sprite units follow the group.
  SpriteData d = load("<g transform=\"matrix(2,0,0,2,100,0)\">" + rect(0, 0, 10, 10, "unit:") +
                      rect(5, 5, 5, 5) + "</g>");
  // The group maps the unit to (100,0)-(120,20) and the inner square to (110,10)-(120,20), so the
  // square starts half a unit in from the unit's corner.
  expect_near(d.mesh.bounds.min, Vector2f(0.5f, 0.5f), "scaled");
  Logs logs;
  // An empty group labelled "unit:" has no bounds, so the loader warns and falls back to 256 per
  // unit: x = 256 becomes 1.
  d = load("<g inkscape:label=\"unit:\"/>" + rect(256, 0, 256, 256), {}, &logs);
  EXPECT_EQ(logs.err, "Found a 'unit:' but couldn't bound it.\n");
  expect_near(d.mesh.bounds.min, Vector2f(1.0f, 0.0f), "fallback unit");
}

TEST(SvgSprite, BoxesFollowTheirNodesAxes) {
  SpriteData d = load(rect(0, 0, 10, 10, "unit:") + rect(0, 0, 2, 1, "box:wheel"));
  ASSERT_EQ(d.boxes.count("wheel"), 1u);
  const SpriteBox& w = d.boxes["wheel"];
  // pos is the box's centre (1, 0.5) divided by the 10-unit scale; right and up are half the width
  // and half the height along the node's own x and y axes.
  expect_near(w.pos, Vector2d(0.1, 0.05), "pos");
  expect_near(w.right, Vector2d(0.1, 0.0), "right");
  expect_near(w.up, Vector2d(0.0, 0.05), "up");

  // A rotated group turns its box; an inner box is not part of the outer.
  Logs logs;
  // matrix(0,1,-1,0,0,0) sends (x,y) to (-y,x): the 2x2 square centred at (1,1) is centred at
  // (-1,1), and its x half-axis (1,0) turns to (0,1), each divided by 10.
  d = load(rect(0, 0, 10, 10, "unit:") +
               "<g transform=\"matrix(0,1,-1,0,0,0)\" inkscape:label=\"box:turned\">" +
               rect(0, 0, 2, 2) + rect(50, 50, 1, 1, "box:inner") + "</g>" +
               "<g inkscape:label=\"box:empty\"/>" + rect(0, 0, 1, 1, "box:wheel") +
               rect(0, 0, 4, 4, "box:wheel"),
           {}, &logs);
  const SpriteBox& t = d.boxes["turned"];
  expect_near(t.pos, Vector2d(-0.1, 0.1), "turned pos");
  expect_near(t.right, Vector2d(0.0, 0.1), "turned right");
  expect_near(t.up, Vector2d(-0.1, 0.0), "turned up");
  EXPECT_EQ(d.boxes.count("inner"), 1u);
  expect_near(d.boxes["empty"].right, Vector2d(0.0, 0.0), "empty");
  // The first wheel is 1 wide, so right is 0.5/10 = 0.05; the 4-wide duplicate only produces a
  // warning.
  expect_near(d.boxes["wheel"].right, Vector2d(0.05, 0.0), "first wheel wins");
  EXPECT_EQ(logs.err,
            "Box 'empty' has no bounds; using empty box.\nBox 'wheel' appears twice.\n");
}

std::string sel_group(const std::string& label, const std::string& inner = "") {
  return "<g inkscape:label=\"" + label + "\">" + inner + "</g>";
}

// The labels of a tree, depth first, children bracketed.
std::string labels(const SVG::Node& n) {
  std::string s = n.label;
  if (n.children.empty()) return s;
  s += "[";
  for (const SVG::Node& c : n.children) s += labels(c) + ",";
  return s + "]";
}

SVG::Document parse(const std::string& body) {
  std::istringstream in(svg_doc(body));
  SVG::Document doc;
  EXPECT_TRUE(SVG::load(in, doc));
  return doc;
}

TEST(SvgSprite, SelectionIsAPath) {
  const std::string body = sel_group("sel:a") + sel_group("sel:b-c", sel_group("hide:x")) +
                           sel_group("sel:b", sel_group("sel:c") + sel_group("sel:d")) +
                           sel_group("plain", sel_group("sel:b")) +
                           sel_group("hide:h", sel_group("sel:b"));
  struct Case {
    std::vector<std::string> sel;
    std::string kept;
    bool found;
    std::vector<std::string> missing;
  } cases[] = {
      // Ordinary groups pass the selection on unchanged.
      {{"b", "c"}, "[sel:b-c,sel:b[sel:c,],plain[sel:b,],]", true, {}},
      {{}, "[plain,]", true, {"a", "b", "b", "b"}},
      {{"x"}, "[plain,]", false, {}},
      {{"b"}, "[sel:b,plain[sel:b,],]", true, {"c", "c", "d"}},
  };
  for (const Case& c : cases) {
    // remove_unsel prunes the parsed tree in place, so each case starts from a fresh parse.
    SVG::Document doc = parse(body);
    bool found = false;
    std::vector<std::string> missing;
    remove_unsel(doc.root, c.sel, found, &missing);
    std::string kept = labels(doc.root);
    EXPECT_EQ(kept, c.kept) << c.sel.size();
    EXPECT_EQ(found, c.found) << kept;
    EXPECT_EQ(missing, c.missing) << kept;
  }
}

TEST(SvgSprite, UnusedSelectionOnlyWarns) {
  Logs logs;
  bool ok = false;
  // The selection x-y matches no "sel:" group, so the loader warns with the path joined by '-' and
  // still succeeds; the unselected group a is dropped, which leaves the 128 square ending at 0.5.
  SpriteData d = load(sel_group("sel:a", rect(0, 0, 256, 256)) + rect(0, 0, 128, 128), {"x", "y"},
                      &logs, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(logs.err, "Nothing specific when loading file '(from istream)' with sel 'x-y'.\n");
  expect_near(d.mesh.bounds.max, Vector2f(0.5f, 0.5f), "group a removed");
  load(rect(0, 0, 1, 1), {}, &logs);
  EXPECT_EQ(logs.err, "");

  bool scaled_ok = true;
  // A unit shrunk by 1e-30 against content grown by 1e10 puts the sprite out of range for its unit
  // box, and the load reports failure.
  load("<g inkscape:label=\"unit:\" transform=\"matrix(1e-30,0,0,1e-30,0,0)\">" +
           rect(0, 0, 1, 1) + "</g><g transform=\"matrix(1e10,0,0,1e10,0,0)\">" +
           rect(0, 0, 1, 1) + "</g>",
       {}, &logs, &scaled_ok);
  EXPECT_FALSE(scaled_ok);
  EXPECT_EQ(logs.err, "Sprite is out of range for its unit box.\n");

  // Malformed markup fails during SVG parsing, and that message goes to the out log rather than
  // err.
  std::istringstream broken("<svg><rect");
  SpriteData none;
  logs = capture([&] { ok = load_svg_sprite(broken, {}, nullptr, none); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(contains(logs.out, "Loading SVG '(from istream)' fails.\n")) << logs.out;
}

}  // namespace

}  // namespace sprites_svg_sprite_test

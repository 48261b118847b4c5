/*
 * Tests for SVG::load that check both the document it builds and the messages it prints. load_text
 * runs the stream form of load on a string while capturing stderr, then splits that output into
 * separate messages at each "Error parsing SVG: " prefix. The tests compare the resulting Document
 * (size, root children, styles, transforms, path commands) and the exact message list. svg() wraps
 * a body in a root element of fixed size, and repeat() builds deep nesting.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "geometry/svg.h"
#include "test_data.h"

namespace geometry_svg_reader_test {

namespace {

// The outcome of one load: the return value, the messages split from stderr, and whatever part of
// the document was built before any failure.
struct Loaded {
  bool ok;
  std::vector<std::string> errors;  // messages without the "Error parsing SVG: " prefix
  SVG::Document doc;
};

// Only stderr written during SVG::load is captured. Lines printed before the first prefixed line
// are dropped.
Loaded load_text(const std::string& text) {
  Loaded r;
  std::istringstream in(text);
  testing::internal::CaptureStderr();
  r.ok = SVG::load(in, r.doc);
  std::istringstream err(testing::internal::GetCapturedStderr());
  const std::string prefix = "Error parsing SVG: ";
  for (std::string line; std::getline(err, line);) {
    // rfind with start position 0 can only match at index 0, so this is a starts-with test.
    if (line.rfind(prefix, 0) == 0)
      r.errors.push_back(line.substr(prefix.size()));
    else if (!r.errors.empty())
      r.errors.back() += "\n" + line;  // a multi-line path-data message
  }
  return r;
}

// Returns an empty string when times is zero or negative.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The root is valid on its own: a bare width of 100 and a "px" height are both accepted. As a
// result, every error in the cases below comes from the body.
std::string svg(const std::string& body) {
  return "<svg width=\"100\" height=\"50px\">" + body + "</svg>";
}

TEST(SvgReader, ReadsTreeStylesAndInheritance) {
  Loaded r = load_text(
      "<?xml version=\"1.0\"?>\n"
      "<svg width=\"100\" height=\"50.5px\" xmlns:inkscape=\"x\">"
      " <g inkscape:label=\"layer\" transform=\"translate(1, 2)\""
      "    style=\"fill:#f0a;stroke:rgb(255,0,0);stroke-width:2;fill-rule:evenodd;"
      "stroke-linejoin:round;stroke-linecap:square;stroke-miterlimit:3;fill-opacity:1.5\">"
      "  <rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" style=\"stroke:none\"/>"
      "  <path d=\"M 0 0 L 1 1\" fill=\"#000000\" style=\"stroke-opacity:0.25\"/>"
      " </g>"
      " <g><g/></g>"
      "</svg>");
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.doc.width, 100.0);
  EXPECT_EQ(r.doc.height, 50.5);
  ASSERT_EQ(r.doc.root.children.size(), 1u);  // the empty group vanished
  const SVG::Node& g = r.doc.root.children[0];
  EXPECT_EQ(g.label, "layer");
  EXPECT_EQ(g.transform.m[0][2], 1.0);
  EXPECT_EQ(g.transform.m[1][2], 2.0);
  // A three-digit hex colour doubles each digit, so "a" becomes 0xaa. Red and green come out as
  // exactly 1 and 0.
  EXPECT_EQ(g.fill.color, Vector4f(1.0f, 0.0f, float(0xaa) / 255.0f, 1.0f));
  // The opacity of 1.5 is stored as written, with no clamping to 1.
  EXPECT_EQ(g.fill.opacity, 1.5f);
  EXPECT_EQ(g.stroke.color, Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(g.stroke_width, 2.0);
  // evenodd is stored as fill rule 0.
  EXPECT_EQ(g.fill_rule, 0);
  EXPECT_EQ(g.join, SVG::JoinRound);
  EXPECT_EQ(g.cap, SVG::CapSquare);
  EXPECT_EQ(g.miter_limit, 3.0);
  ASSERT_EQ(g.children.size(), 2u);

  const SVG::Node& rect = g.children[0];
  EXPECT_EQ(rect.commands, (std::vector<char>{'M', 'L', 'L', 'L', 'Z'}));
  EXPECT_EQ(rect.coords, (std::vector<Vector2d>{{1, 2}, {4, 2}, {4, 6}, {1, 6}}));
  // "none" paint is stored as an all-zero colour, alpha included.
  EXPECT_EQ(rect.stroke.color, Vector4f(0, 0, 0, 0));
  // Paint, width and fill rule are inherited; cap, join and miter limit are not.
  EXPECT_EQ(rect.fill.opacity, 1.5f);
  EXPECT_EQ(rect.stroke_width, 2.0);
  EXPECT_EQ(rect.fill_rule, 0);
  // These are the reader's defaults (bevel, butt, 4), not the group's round, square and 3.
  EXPECT_EQ(rect.join, SVG::JoinBevel);
  EXPECT_EQ(rect.cap, SVG::CapButt);
  EXPECT_EQ(rect.miter_limit, 4.0);
  EXPECT_TRUE(rect.label.empty());
  EXPECT_EQ(rect.transform, Transform2d::identity());

  const SVG::Node& path = g.children[1];
  EXPECT_EQ(path.commands, (std::vector<char>{'M', 'L'}));
  EXPECT_EQ(path.fill.color.c[2], float(0xaa) / 255.0f);  // the fill attribute is ignored
  EXPECT_EQ(path.stroke.opacity, 0.25f);
}

TEST(SvgReader, Transforms) {
  Loaded m = load_text(svg("<path d=\"M0 0\" transform=\"matrix(1,2,3,4,5,6)\"/>"));
  ASSERT_TRUE(m.ok);
  const Transform2d& t = m.doc.root.children[0].transform;
  // x' = a x + c y + e, y' = b x + d y + f
  EXPECT_EQ(t.m[0][0], 1.0);
  // The second matrix number, b, lands in row 1. The third, c, lands in row 0, column 1.
  EXPECT_EQ(t.m[0][1], 3.0);
  EXPECT_EQ(t.m[0][2], 5.0);
  EXPECT_EQ(t.m[1][0], 2.0);
  EXPECT_EQ(t.m[1][1], 4.0);
  EXPECT_EQ(t.m[1][2], 6.0);

  // Blanks around the numbers and the comma inside the parentheses are accepted.
  Loaded s = load_text(svg("<path d=\"M0 0\" transform=\"scale( 2 , 3 )\"/>"));
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.doc.root.children[0].transform.m[0][0], 2.0);
  EXPECT_EQ(s.doc.root.children[0].transform.m[1][1], 3.0);

  // Only the first transform of a list is read.
  Loaded both = load_text(svg("<path d=\"M0 0\" transform=\"translate(7,8) scale(2,2)\"/>"));
  ASSERT_TRUE(both.ok);
  const Transform2d& tb = both.doc.root.children[0].transform;
  EXPECT_EQ(tb.m[0][0], 1.0);
  EXPECT_EQ(tb.m[0][2], 7.0);
  EXPECT_EQ(tb.m[1][2], 8.0);
}

// One expected failure. The errors listed are the reader's own, in the order they are printed.
struct ErrorCase {
  const char* what;
  std::string text;
  std::vector<std::string> errors;
  bool stops;  // the XML parse is aborted after the listed errors
};

TEST(SvgReader, ErrorsHaveTheirExactTexts) {
  // Every case must make load return false, including cases whose parse goes on. A length error
  // prints two messages: first about the value, then about the element that needed it.
  const std::vector<ErrorCase> cases = {
      {"circle",
       svg("<circle cx=\"1\" cy=\"1\" r=\"1\"/>"),
       {"don't know how to write commands for 'circle'"},
       false},
      {"root units",
       "<svg width=\"10mm\" height=\"\"/>",
       {"Unsupported length modifier 'mm'.", "svg tag missing width", "Bad (empty) SVG length.",
        "svg tag missing height"},
       false},
      {"root size missing", "<svg/>", {"svg tag missing width", "svg tag missing height"}, false},
      {"rect units",
       svg("<rect x=\"0\" y=\"0\" width=\"3mm\" height=\"1\"/>"),
       {"Unsupported length modifier 'mm'.", "rect without x,y,width, or height."},
       false},
      {"rect missing",
       svg("<rect x=\"0\" y=\"0\" width=\"3\"/>"),
       {"rect without x,y,width, or height."},
       false},
      {"rotate",
       svg("<g transform=\"rotate(30)\"><path d=\"M0 0\"/></g>"),
       {"Unknown transform 'rotate(30)'."},
       true},
      {"scale with one number",
       svg("<g transform=\"scale(2)\"/>"),
       {"Error parsing scale command 'scale(2)'"},
       true},
      {"translate with one number",
       svg("<g transform=\"translate(2)\"/>"),
       {"Error parsing translate command 'translate(2)'"},
       true},
      {"matrix with five numbers",
       svg("<g transform=\"matrix(1,0,0,1,0)\"/>"),
       {"Error parsing matrix command 'matrix(1,0,0,1,0)'"},
       true},
      {"matrix with blanks as separators",
       svg("<g transform=\"matrix(1 0 0 1 0 0)\"/>"),
       {"Error parsing matrix command 'matrix(1 0 0 1 0 0)'"},
       true},
      {"colour name", svg("<g style=\"fill:red\"/>"), {"Bad CSS color 'red' for fill."}, false},
      {"empty paint", svg("<g style=\"stroke:\"/>"), {"Empty paint for stroke."}, false},
      {"short hex", svg("<g style=\"fill:#12345\"/>"), {"Bad CSS color '#12345' for fill."}, false},
      {"non-hex digit", svg("<g style=\"fill:#ggg\"/>"), {"Bad CSS color '#ggg' for fill."}, false},
      {"trailing semicolon and blank",
       svg("<g style=\"fill:#fff;stroke:none; \"/>"),
       {"No colon after ' ' while parsing style."},
       false},
      {"entry without colon",
       svg("<g style=\"fill:#fff; bogus  \"/>"),
       {"No colon after 'bogus' while parsing style."},
       false},
      {"opacity garbage",
       svg("<g style=\"fill-opacity:0.5x\"/>"),
       {"Bad opacity (or trailing garbage) '0.5x' for fill."},
       false},
      {"stroke width",
       svg("<g style=\"stroke-width:1em\"/>"),
       {"Unsupported length modifier 'em'.", "Bad stroke width '1em'"},
       false},
      {"miter limit",
       svg("<g style=\"stroke-miterlimit:\"/>"),
       {"Bad (empty) SVG length.", "Bad stroke miter limit ''"},
       false},
      {"keywords",
       svg("<g style=\"stroke-linecap:flat;stroke-linejoin:sharp;fill-rule:odd\"/>"),
       {"Unknown line cap 'flat'", "Unknown line join 'sharp'", "Unknown fill rule 'odd'"},
       false},
      {"path without d", svg("<path/>"), {"Path without 'd'"}, true},
      {"bad path data",
       svg("<path d=\"M0 0 Q1 1 2 2\"/>"),
       {"We don't handle quadratic curves.\nHad leftover data when parsing path: 'Q1 1 2 2'"},
       false},
      {"huge length",
       svg("<rect x=\"0\" y=\"0\" width=\"1" + std::string(400, '0') + "\" height=\"1\"/>"),
       {"SVG length out of range '1" + std::string(400, '0') + "'.",
        "rect without x,y,width, or height."},
       false},
      {"deep nesting",
       svg(repeat("<g>", 300) + "<path d=\"M0 0\"/>" + repeat("</g>", 300)),
       {"Elements nested more than 256 deep."},
       true},
      {"non-finite transform",
       svg("<g transform=\"scale(inf,1)\"/>"),
       {"Error parsing scale command 'scale(inf,1)'"},
       true},
  };
  // SCOPED_TRACE tags any failure with the case name, since all cases share one test.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded r = load_text(c.text);
    EXPECT_FALSE(r.ok);
    std::vector<std::string> got = r.errors;
    if (c.stops) {
      // An aborted parse adds one more message from the XML layer. Only its start and its ":
      // parsing aborted" text are checked, because it holds a position.
      ASSERT_EQ(got.size(), c.errors.size() + 1);
      EXPECT_EQ(got.back().rfind("Error at ", 0), 0u) << got.back();
      EXPECT_NE(got.back().find(": parsing aborted"), std::string::npos) << got.back();
      got.pop_back();
    }
    EXPECT_EQ(got, c.errors);
  }
}

TEST(SvgReader, StoppedParseKeepsWhatWasBuilt) {
  // skewX is an unknown transform, so the parse stops at this group.
  Loaded r = load_text(svg("<path d=\"M0 0\"/><g transform=\"skewX(3)\"/><path d=\"M1 1\"/>"));
  EXPECT_FALSE(r.ok);
  // The first path and the group opened before the stop stay; nothing after.
  ASSERT_EQ(r.doc.root.children.size(), 2u);
  EXPECT_EQ(r.doc.root.children[0].coords, (std::vector<Vector2d>{{0, 0}}));
}

TEST(SvgReader, ValidStylesLeaveNoErrors) {
  // Blanks around keys and values, upper-case hex and a leading-dot opacity are all accepted.
  Loaded r =
      load_text(svg("<path d=\"M0 0\" style=\" fill : #FFF ; stroke:none;stroke-opacity: .5\"/>"));
  ASSERT_TRUE(r.ok);
  const SVG::Node& n = r.doc.root.children[0];
  EXPECT_EQ(n.fill.color, Vector4f(1, 1, 1, 1));
  EXPECT_EQ(n.stroke.color, Vector4f(0, 0, 0, 0));
  EXPECT_EQ(n.stroke.opacity, 0.5f);

  // Percent channels map to fractions of 1, so 50% gives 0.5.
  Loaded pct = load_text(svg("<path d=\"M0 0\" style=\"fill:rgb( 50% , 100%, 0%)\"/>"));
  ASSERT_TRUE(pct.ok);
  EXPECT_EQ(pct.doc.root.children[0].fill.color, Vector4f(0.5f, 1.0f, 0.0f, 1.0f));
}

TEST(SvgReader, NestingUpToTheLimitLoads) {
  // The root and 255 elements inside it.
  Loaded r = load_text(svg(repeat("<g>", 254) + "<path d=\"M0 0\"/>" + repeat("</g>", 254)));
  ASSERT_TRUE(r.ok);
  const SVG::Node* n = &r.doc.root;
  // The walk passes the 254 groups and ends on the path, so each level must hold exactly one
  // child.
  for (int depth = 0; depth < 255; ++depth) {
    ASSERT_EQ(n->children.size(), 1u) << depth;
    n = &n->children[0];
  }
  EXPECT_EQ(n->coords, (std::vector<Vector2d>{{0, 0}}));
}

// An empty group without a label is pruned even after a failed rect inside it. Its parent then
// becomes empty and is pruned as well, while the labelled group stays.
TEST(SvgReader, LabelledEmptyNodesStay) {
  Loaded r = load_text(svg(
      "<g inkscape:label=\"marker\"/><g><g/><rect x=\"0\" y=\"0\" width=\"a\" height=\"1\"/></g>"));
  EXPECT_FALSE(r.ok);  // the unreadable rect
  ASSERT_EQ(r.doc.root.children.size(), 1u);
  EXPECT_EQ(r.doc.root.children[0].label, "marker");
}

TEST(SvgReader, TagsOutsideSvgAreIgnored) {
  // Tags outside <svg> are reported on stdout, not as errors, and load still succeeds. The size
  // stays 0 because no root was read.
  testing::internal::CaptureStdout();
  Loaded none = load_text("<html><body/></html>");
  std::string info = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.doc.width, 0.0);
  EXPECT_EQ(none.doc.height, 0.0);
  EXPECT_TRUE(none.doc.root.children.empty());
  EXPECT_EQ(info, "Ignoring tag 'html' outside <svg>.\nIgnoring tag 'body' outside <svg>.\n");

  testing::internal::CaptureStdout();
  // An <svg> nested inside another tag is still read as the root. The stdout capture here only
  // keeps the notice about <doc> out of the test output.
  Loaded inner = load_text("<doc><svg width=\"3\" height=\"4\"><path d=\"M1 2\"/></svg></doc>");
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(inner.ok);
  EXPECT_EQ(inner.doc.width, 3.0);
  EXPECT_EQ(inner.doc.root.children.size(), 1u);
}

TEST(SvgReader, MalformedXmlAndUnreadableFiles) {
  Loaded bad = load_text(svg("<g>"));
  EXPECT_FALSE(bad.ok);
  ASSERT_EQ(bad.errors.size(), 1u);
  EXPECT_EQ(bad.errors[0].rfind("Error at 1.", 0), 0u) << bad.errors[0];

  SVG::Document doc;
  testing::internal::CaptureStderr();
  // The file form of load reports an unopenable path as a stream read failure.
  EXPECT_FALSE(SVG::load(std::string(ORMIK_TEST_DATA) + "/geometry/no-such-file.svg", doc));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error parsing SVG: Failed reading stream.\n");
}

TEST(SvgReader, FeedsLargeFilesInPieces) {
  // Well over one 4096-byte buffer, and the fixture file through the file form.
  std::string body;
  for (int i = 0; i < 500; ++i) body += "<path d=\"M" + std::to_string(i) + " 0 L 1 1\"/>";
  Loaded r = load_text(svg(body));
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.root.children.size(), 500u);
  // Index 499 holding x = 499 shows that every path is kept, in order, across the buffer
  // boundaries.
  EXPECT_EQ(r.doc.root.children[499].coords[0], Vector2d(499, 0));

  SVG::Document doc;
  ASSERT_TRUE(SVG::load(std::string(ORMIK_TEST_DATA) + "/geometry/shapes.svg", doc));
  EXPECT_EQ(doc.width, 64.0);
  EXPECT_EQ(doc.height, 32.0);
  EXPECT_EQ(doc.root.children.size(), 2u);
}

}  // namespace

}  // namespace geometry_svg_reader_test

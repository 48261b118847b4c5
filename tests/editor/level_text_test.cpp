// The editor level text: writing, reading, escapes, and bad input.
#include <gtest/gtest.h>

#include <sstream>

#include "editor/dynamic_poly.h"
#include "editor/edit.h"
#include "editor/param_text.h"
#include "editor/smooth_arc_poly.h"

namespace editor_level_text_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

// Pairs the success flag that Edit::load returns with everything it printed, so a test can check
// both that a load failed and which message explains it.
struct Loaded {
  bool ok;
  std::string err;  // everything logged on the error and warning streams
};

// The stderr capture starts just before Edit::load and ends with GetCapturedStderr, so err holds
// exactly what that one load printed and the helper can be called again in the same test.
Loaded load_text(Edit& edit, const std::string& text) {
  std::istringstream in(text);
  CaptureStderr();
  const bool ok = edit.load(in);
  return {ok, GetCapturedStderr()};
}

// Writes the edit in the same text form that load_text reads, so tests can compare saved output
// byte for byte with input or with an earlier save.
std::string save_text(Edit& edit) {
  std::ostringstream out;
  edit.save(out);
  return out.str();
}

// One polygon with tag 1 and three vertices, one portal side named start, and music tune as the
// last record. A kind line ('p', 's', 'z') opens each record, and its parameters follow on lines
// that begin with a blank. verts[+] starts a new list element and verts[.] sets a field of the
// current one. The last seven characters, "z tune\n", are cut off by the bad-input test.
const char* const SmallLevel =
    "p poly 1\n"
    " collide 0\n"
    " verts[+].c0 0\n verts[.].c1 0\n"
    " verts[+].c0 4\n verts[.].c1 0\n"
    " verts[+].c0 4\n verts[.].c1 1\n"
    "s\n at.c0 2\n at.c1 -1.5\n up_dir 4\n name start\n"
    "z tune\n";

// Only backslash and newline are escaped, so a carriage return passes through unchanged. On
// reading, an unknown escape such as \t and a lone trailing backslash are kept literally. The loop
// checks that unescaping undoes escaping, including on strings that already look like escapes.
TEST(ParamEscapes, BackslashesAndNewlinesRoundTrip) {
  EXPECT_EQ(escape_param_value("a\\b"), "a\\\\b");
  EXPECT_EQ(escape_param_value("a\nb\r"), "a\\nb\r");
  EXPECT_EQ(unescape_param_value("a\\\\b\\nc"), "a\\b\nc");
  EXPECT_EQ(unescape_param_value("a\\tb\\"), "a\\tb\\");
  for (const std::string s : {"", "plain", "two  blanks ", "\\n", "\\\\n", "x\n\n\\"})
    EXPECT_EQ(unescape_param_value(escape_param_value(s)), s);
}

// Loading and then saving must give back the exact input text, so the writer's number format and
// record order must match this hand-written level. The name passed to the constructor survives the
// load.
TEST(LevelText, SmallLevelLoadsAndSavesTheSameLines) {
  Edit edit("lvl");
  ASSERT_TRUE(load_text(edit, SmallLevel).ok);
  EXPECT_EQ(edit.filename, "lvl");
  EXPECT_EQ(edit.music, "tune");
  ASSERT_EQ(edit.polys.size(), 1u);
  EXPECT_EQ(edit.polys[0]->tag, 1u);
  ASSERT_EQ(edit.portals.size(), 1u);
  EXPECT_EQ(edit.portals[0].at, Vector2d(2.0, -1.5));
  EXPECT_EQ(save_text(edit), SmallLevel);
}

// Builds one record of each kind in code rather than in text: a layer, a paint grid, a plain and a
// dynamic polygon, a constraint, a portal side, a gem, two claims and music.
TEST(LevelText, EveryRecordKindRoundTrips) {
  Edit edit("all");
  edit.layers.emplace_back();
  edit.layers[0].params = {{"type", "r"}, {"note", "a b\\c\nd"}};
  edit.paints.emplace_back(Vector2d(1.0, 2.0), Vector2d(0.1, 0.0), 0.0f);
  edit.paints[0].add_splats({Vector<double, 5>(1.5, 2.5, 0.2, 0.1, 1.0)});
  // add_poly numbers polygons in order, so base gets tag 1 and the dynamic polygon gets 2, which
  // the saved "p dynamic 2 / source_tag 1" lines below depend on.
  E_Poly* base = edit.add_poly(std::make_unique<E_Poly>());
  base->verts = {Vector2d(0.0, 0.0), Vector2d(2.0, 0.0), Vector2d(2.0, 2.0), Vector2d(0.0, 2.0)};
  auto dyn = std::make_unique<E_DynamicPoly>();
  dyn->set_source(base);
  // These components would be rounded by a short decimal form, so the later check that 1/3 comes
  // back bit for bit only passes if the writer keeps every digit.
  dyn->rel_pos = Vector3d(0.1, 123.4567, 1.0 / 3.0);
  edit.add_poly(std::move(dyn));
  edit.constraints.push_back(E_Constraint{2, Vector2d(1.0, 1.0), 0xFFFFFFFF, Vector2d(1.0, 3.0), "rope"});
  edit.portals.push_back(E_PortalSide{Vector2d(-1.0, 0.0), 6, "in"});
  edit.gems.push_back(E_Gem{Vector3d(1.0, 5.0, 0.5), "ruby", true, false});
  // claims is a set. These two claims differ in state, gems and ticks, so both are kept.
  edit.claims.insert(E_Claim{WorldState(2, true), "in", "in", {"ruby"}, 120});
  edit.claims.insert(E_Claim{WorldState(0, false), "in", "in", {}, 99});
  edit.music = "song with blanks";

  const std::string text = save_text(edit);
  // A claim without gems and a grid without splats write placeholders.
  EXPECT_NE(text.find(" gems[~] -dead string-\n"), std::string::npos);
  EXPECT_NE(text.find("p dynamic 2\n source_tag 1\n"), std::string::npos);
  // Numbers keep every digit, so a level saved and read builds the same zone.
  EXPECT_NE(text.find(" rel_pos.c1 123.4567\n"), std::string::npos);
  EXPECT_NE(text.find(" note a b\\\\c\\nd\n"), std::string::npos);

  Edit back("all");
  ASSERT_TRUE(load_text(back, text).ok);
  // A second save of the loaded copy must repeat the first save exactly, which shows that the
  // loader fills every field the writer reads.
  EXPECT_EQ(save_text(back), text);
  EXPECT_EQ(back.layers[0].params, edit.layers[0].params);
  EXPECT_EQ(back.paints[0].grid_values, edit.paints[0].grid_values);
  EXPECT_EQ(back.paints[0].loops, edit.paints[0].loops);
  auto* d = dynamic_cast<E_DynamicPoly*>(back.polys[1].get());
  ASSERT_NE(d, nullptr);
  // The loader relinks sources by tag, so the loaded dynamic polygon points at the loaded base and
  // not at the hand-built one.
  EXPECT_EQ(d->source, back.polys[0].get());
  EXPECT_EQ(d->rel_pos.c[2], 1.0 / 3.0);
  EXPECT_EQ(d->mass, 4.0);  // computed after loading
  // The hand-built edit never had its derived values computed, so they are computed here before
  // the two zones are compared; the loaded edit already has them.
  edit.compute_polys();
  EXPECT_EQ(*edit.make_zone(false), *back.make_zone(false));
}

// Each case must load with ok set, give the listed counts of polygons and portals and the listed
// music, and print the warning if one is given. Unknown records are skipped along with their
// parameter lines: after "p blob 3" is dropped, "p poly 4" still loads, which gives one polygon.
TEST(LevelText, LenientForms) {
  struct Case {
    const char* what;
    std::string text;
    size_t polys, portals;
    std::string music, warning;
  };
  // Among the cases: "later music wins" shows a second 'z' record replacing the first; "music with
  // blanks" keeps the trailing blank; "unknown source tag" shows that a source_tag naming no
  // polygon (77) is not an error.
  const Case cases[] = {
      {"empty input", "", 0, 0, "", ""},
      {"no final newline", std::string(SmallLevel).substr(0, std::string(SmallLevel).size() - 1), 1, 1, "tune", ""},
      {"empty lines anywhere", "\n\ns\n\n at.c0 1\n at.c1 1\n\n up_dir 0\n name a\n\nz \n\n", 0, 1, "", ""},
      {"only parameter lines", " a 1\n b 2\n", 0, 0, "", "Ignoring prefix data."},
      {"unknown kind", "q\n x 1\nz m\n", 0, 0, "m", "Ignoring unknown kind 'q'"},
      {"unknown polygon type", "p blob 3\n x 1\np poly 4\n", 1, 0, "", "Ignoring unknown polygon type 'blob'"},
      {"later music wins", "z one\nz two\n x y\n", 0, 0, "two", ""},
      {"extra lines after a record", "s\n at.c0 1\n at.c1 1\n up_dir 0\n name a\n more 1\n", 0, 1, "", ""},
      {"music with blanks", "z a b ", 0, 0, "a b ", ""},
      {"unknown source tag", "p smooth 2\n source_tag 77\n", 1, 0, "", ""},
  };
  for (const Case& c : cases) {
    Edit edit("x");
    const Loaded r = load_text(edit, c.text);
    EXPECT_TRUE(r.ok) << c.what << "\n" << r.err;
    EXPECT_EQ(edit.polys.size(), c.polys) << c.what;
    EXPECT_EQ(edit.portals.size(), c.portals) << c.what;
    EXPECT_EQ(edit.music, c.music) << c.what;
    // An empty warning means the case checks no message, not that stderr must be empty.
    if (!c.warning.empty()) {
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.what << "\n" << r.err;
    }
  }
}

// The two identical claim records collapse into one because claims is a set. The gems[+] lines
// fill a std::set, here {x, y}.
TEST(LevelText, EqualClaimsLoadAsOne) {
  const std::string claim = "m\n state.value 3\n from a\n to b\n gems[+] x\n gems[+] y\n ticks 10\n";
  Edit edit;
  ASSERT_TRUE(load_text(edit, claim + claim).ok);
  ASSERT_EQ(edit.claims.size(), 1u);
  EXPECT_EQ(edit.claims.begin()->gems, (std::set<std::string>{"x", "y"}));
}

TEST(LevelText, BadInputFailsWithItsMessageAndEmptiesTheModel) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> messages;
  };
  // The bad record is appended after SmallLevel minus its final "z tune\n", so a valid polygon and
  // portal are read before the failure.
  const std::string good = std::string(SmallLevel);
  const Case cases[] = {
      {"lines of a constraint swapped",
       "c\n point_a.c0 0\n tag_a 1\n point_a.c1 0\n tag_b 1\n point_b.c0 0\n point_b.c1 0\n type pin\n",
       {"Wrong prefix.\n  Want: tag_a\n   Got: point_a.c0", "Loading constraint failed"}},
      {"constraint cut short", "c\n tag_a 1\n", {"Out of data.", "Loading constraint failed"}},
      {"portal number unreadable", "s\n at.c0 x\n at.c1 0\n up_dir 4\n name a\n",
       {"Can't read string.", "Loading portalside failed"}},
      {"portal up_dir out of range", "s\n at.c0 0\n at.c1 0\n up_dir 8\n name a\n",
       {"not below 8", "Loading portalside failed"}},
      {"number too large", "s\n at.c0 1e999\n at.c1 0\n up_dir 4\n name a\n",
       {"Can't read string.", "Loading portalside failed"}},
      {"not a number", "s\n at.c0 nan\n at.c1 0\n up_dir 4\n name a\n",
       {"Can't read string.", "Loading portalside failed"}},
      {"portal out of range", "s\n at.c0 0\n at.c1 1e300\n up_dir 4\n name a\n",
       {"Portal side 'a' position is outside -1e6 to 1e6.", "Loading portalside failed"}},
      {"gem out of range", "g\n name a\n front_collide 0\n back_collide 0\n pos.c0 5e38\n pos.c1 0\n pos.c2 0\n",
       {"Gem 'a' position is outside -1e6 to 1e6.", "Loading gem failed"}},
      {"gem angle out of range",
       "g\n name a\n front_collide 0\n back_collide 0\n pos.c0 0\n pos.c1 0\n pos.c2 -1e39\n",
       {"Gem 'a' angle is outside -1e6 to 1e6.", "Loading gem failed"}},
      {"constraint point out of range",
       "c\n tag_a 1\n point_a.c0 0\n point_a.c1 0\n tag_b 2\n point_b.c0 1e39\n point_b.c1 0\n type pin\n",
       {"Constraint point_b is outside -1e6 to 1e6.", "Loading constraint failed"}},
      {"vertex out of range", "p poly 7\n collide 0\n verts[+].c0 0\n verts[.].c1 0\n verts[+].c0 1e39\n verts[.].c1 0\n",
       {"Polygon 7 vertex 1 is outside -1e6 to 1e6.", "Error reading poly."}},
      {"arc corner out of range", "p arc 7\n collide 0\n pts[+].c0 0\n pts[.].c1 -5e38\n pts[.].c2 0\n",
       {"Arc polygon 7 corner is outside -1e6 to 1e6.", "Error reading poly."}},
      {"body offset out of range", "p dynamic 4\n source_tag 3\n seed 0\n"
       " gravity 8\n density 1\n moment_factor 1\n rel_pos.c0 1e300\n rel_pos.c1 0\n rel_pos.c2 0\n",
       {"Dynamic polygon 4 rel_pos is outside -1e6 to 1e6.", "Error reading poly."}},
      {"gem bool not 0 or 1", "g\n name a\n front_collide 2\n back_collide 0\n pos.c0 0\n pos.c1 0\n pos.c2 0\n",
       {"Can't read string.", "Loading gem failed"}},
      {"claim state out of range", "m\n state.value 16\n from a\n to b\n gems[~] -dead string-\n ticks 1\n",
       {"not below 16", "Loading claim failed"}},
      {"claim without ticks", "m\n state.value 1\n from a\n to b\n", {"Out of data.", "Loading claim failed"}},
      {"paint grid without spacing", "t\n grid_at.c0 0\n grid_at.c1 0\n grid_right.c0 0\n grid_right.c1 0\n blank_value 0\n",
       {"out of range", "Loading paint failed"}},
      {"paint grid spacing just under its least",
       "t\n grid_at.c0 0\n grid_at.c1 0\n grid_right.c0 0.000999\n grid_right.c1 0\n blank_value 0\n",
       {"out of range", "Loading paint failed"}},
      {"paint splat of negative radius",
       "t\n grid_at.c0 0\n grid_at.c1 0\n grid_right.c0 0.1\n grid_right.c1 0\n blank_value 0\n"
       " splats[+].c0 0\n splats[.].c1 0\n splats[.].c2 -1\n splats[.].c3 0\n splats[.].c4 1\n",
       {"Paint splat radius out of range.", "Loading paint failed"}},
      {"paint grid of endless work",
       "t\n grid_at.c0 0\n grid_at.c1 0\n grid_right.c0 0.001\n grid_right.c1 0\n blank_value 0\n" +
           [] {
             std::string s;
             for (int i = 0; i < 600; ++i)
               s += " splats[+].c0 0\n splats[.].c1 0\n splats[.].c2 1000\n splats[.].c3 0\n splats[.].c4 1\n";
             return s;
           }(),
       {"Paint grid too large to replay.", "Loading paint failed"}},
      {"polygon without tag", "p poly\n", {"Polygon without type or possibly tag."}},
      {"polygon with a bad tag", "p poly x\n", {"Polygon without type or possibly tag."}},
      {"polygon list unreadable", "p poly 1\n collide 0\n verts[+].c0 a\n verts[.].c1 0\n",
       {"Can't read string.", "Error reading poly."}},
      {"dynamic list cut short", "p dynamic 1\n source_tag 2\n", {"Out of data.", "Error reading poly."}},
      {"music header without blank", "z", {"Loading music failed"}},
      {"music leaving its folder", "z ../../secret", {"not a plain file name", "Loading music failed"}},
      {"two polygons with the source tag",
       "p poly 1\n collide 0\np poly 1\n collide 0\np smooth 2\n source_tag 1\n",
       {"Ambiguous source", "Error connecting sources."}},
      // Tag 0 is "no source": a polygon carrying it would take a missing
      // source's place once saved.
      {"polygon with tag 0", "p poly 0\n collide 0\np smooth 2\n source_tag 0\n", {"Polygon with tag 0."}},
      {"tag 0 beside a dynamic polygon without source",
       "p poly 0 1\n collide 0\np dynamic 4\n source_tag 3\n seed 0\n gravity 8\n density 1\n"
       " moment_factor 1\n rel_pos.c0 0\n rel_pos.c1 0\n rel_pos.c2 0\n",
       {"Polygon with tag 0."}},
      {"polygon that is its own source", "p smooth 3\n source_tag 3\n", {"Error connecting sources."}},
      {"two polygons following each other", "p smooth 3\n source_tag 4\np dynamic 4\n source_tag 3\n seed 0\n"
       " gravity 8\n density 1\n moment_factor 1\n rel_pos.c0 0\n rel_pos.c1 0\n rel_pos.c2 0\n",
       {"Error connecting sources."}},
  };
  // A failed load must leave polys, portals, music and even the filename empty. A successful load
  // keeps the name.
  for (const Case& c : cases) {
    Edit edit("named");
    // Whatever came before the failing record is gone afterwards.
    const Loaded r = load_text(edit, good.substr(0, good.size() - 7) + c.text);
    EXPECT_FALSE(r.ok) << c.what;
    size_t at = 0;
    // Messages must appear in the listed order. Each search starts where the previous message was
    // found, so the specific message must come no later than the general "failed" line.
    for (const std::string& m : c.messages) {
      const size_t found = r.err.find(m, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": wanted '" << m << "' in\n" << r.err;
      if (found != std::string::npos) at = found;
    }
    EXPECT_TRUE(edit.polys.empty() && edit.portals.empty() && edit.music.empty() && edit.filename.empty())
        << c.what;
  }
}

// A successful load also drops what an earlier load brought: after the gem-only text, SmallLevel's
// polygon, portal and music are gone, while the filename stays.
TEST(LevelText, LoadingReplacesEverythingButTheName) {
  Edit edit("keep");
  ASSERT_TRUE(load_text(edit, SmallLevel).ok);
  ASSERT_TRUE(load_text(edit, "g\n name a\n front_collide 0\n back_collide 1\n pos.c0 1\n pos.c1 2\n pos.c2 0\n").ok);
  EXPECT_EQ(edit.filename, "keep");
  EXPECT_TRUE(edit.polys.empty());
  EXPECT_TRUE(edit.portals.empty());
  EXPECT_EQ(edit.music, "");
  ASSERT_EQ(edit.gems.size(), 1u);
  EXPECT_TRUE(edit.gems[0].back_collide);
}

TEST(LevelText, GarbageNeverCrashes) {
  // Cuts and byte flips of a full level must load or fail, never crash or hang.
  Edit full("g");
  // A level with a plain polygon, an arc polygon, a dynamic polygon using the plain one as its
  // source, a paint grid with a paint polygon, and a portal side, so damaged text hits every
  // reader.
  E_Poly* base = full.add_poly(std::make_unique<E_Poly>());
  base->verts = {Vector2d(0.0, 0.0), Vector2d(3.0, 0.0), Vector2d(3.0, 1.0), Vector2d(0.0, 1.0)};
  auto arc = std::make_unique<E_ArcPoly>();
  arc->pts = {Vector3d(0.0, 5.0, 0.5), Vector3d(3.0, 5.0, 0.5), Vector3d(3.0, 8.0, 0.5)};
  full.add_poly(std::move(arc));
  auto dyn = std::make_unique<E_DynamicPoly>();
  dyn->set_source(base);
  full.add_poly(std::move(dyn));
  full.paints.emplace_back(Vector2d(0.0, 0.0), Vector2d(0.1, 0.0), 0.0f);
  full.paints[0].add_splats({Vector<double, 5>(0.5, 0.5, 0.2, 0.1, 1.0)});
  auto paint = std::make_unique<E_PaintPoly>(Vector2d(0.5, 0.3));
  full.add_poly(std::move(paint));
  full.portals.push_back(E_PortalSide{Vector2d(1.0, 2.0), 4, "p"});
  const std::string text = save_text(full);

  // Loads every seventh prefix of the text and ignores the result. make_zone(true) runs even after
  // a partial or failed load, so the only demand is no crash or hang.
  for (size_t cut = 0; cut < text.size(); cut += 7) {
    Edit e("g");
    load_text(e, text.substr(0, cut));
    e.make_zone(true);
  }
  const char flips[] = {' ', '\n', 'x', '9', '-', '\\', '[', '.'};
  // Replaces every third byte with one of eight characters chosen by position, mostly characters
  // with meaning in the format: blanks, newlines, digits, signs, escapes and list markers.
  for (size_t at = 0; at < text.size(); at += 3) {
    std::string bad = text;
    bad[at] = flips[at % sizeof flips];
    Edit e("g");
    load_text(e, bad);
    e.make_zone(true);
  }
}

}  // namespace

namespace {

// Sources are linked after all records are read, so a polygon can name a source listed after it.
// The zone has one dynamic body with a nonempty shape and no static bodies.
TEST(LevelText, UsersListedBeforeTheirSourcesComputeInOnePass) {
  // dynamic 3 follows smooth 2, which follows plain 1; listed in reverse.
  const std::string text =
      "p dynamic 3\n source_tag 2\n seed 0\n gravity 8\n density 1\n moment_factor 1\n"
      " rel_pos.c0 0\n rel_pos.c1 0\n rel_pos.c2 0\n"
      "p smooth 2\n source_tag 1\n"
      "p poly 1\n collide 0\n verts[+].c0 0\n verts[.].c1 0\n verts[+].c0 2\n verts[.].c1 0\n"
      " verts[+].c0 2\n verts[.].c1 2\n verts[+].c0 0\n verts[.].c1 2\n";
  Edit edit("x");
  ASSERT_TRUE(load_text(edit, text).ok);
  auto zone = edit.make_zone(false);
  ASSERT_EQ(zone->dynamics.size(), 1u);
  EXPECT_FALSE(zone->dynamics[0].shape.empty());
  EXPECT_TRUE(zone->statics.empty());
}

}  // namespace

namespace {

// After a load, the next tag is one more than the highest loaded tag (7 gives 8), not the next
// number counted from before the load.
TEST(LevelText, NewPolygonsTakeTagsAboveTheLoadedOnes) {
  Edit edit("x");
  EXPECT_EQ(edit.add_poly(std::make_unique<E_Poly>())->tag, 1u);
  ASSERT_TRUE(load_text(edit, "p poly 3\n collide 0\np poly 7\n collide 0\n").ok);
  EXPECT_EQ(edit.add_poly(std::make_unique<E_Poly>())->tag, 8u);
}

}  // namespace

}  // namespace editor_level_text_test

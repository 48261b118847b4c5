/*
 * Tests two ways of building a Scene::Font and the choice between them: Scene::load_svg_font reads
 * labelled SVG groups ("font:" glyphs, each with a "unit:" box and geometry, plus "adv:" advance
 * boxes), and Scene::write_mesh_font and Scene::read_mesh_font turn a font into a binary cache and
 * back. Scene::load_font("f") decides by modification time whether to read the cache under fonts
 * or rebuild it from the source under e_fonts. from_svg and group build SVG bodies and capture
 * what loading prints, so tests can compare stdout and stderr exactly. FontFiles runs in a game
 * directory where files and their times are set by hand, and the LoadableFont test covers
 * installing a font or ending the program.
 */
#include "Scene/font_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Scene/scene_fixture.h"
#include "core/loader.h"

namespace Scene_font_load_test {

namespace {

using Scene::Font;

// Wraps body in an SVG document and loads it with the output captured. The logs are handed back
// only when logs is given, and the font is null when loading fails.
std::unique_ptr<Font> from_svg(const std::string& body, Logs* logs = nullptr) {
  std::istringstream in(svg_doc(body));
  std::unique_ptr<Font> font;
  Logs l = capture([&] { font = Scene::load_svg_font(in); });
  if (logs) *logs = l;
  return font;
}

// attrs goes inside the opening tag after the label, for example a transform.
std::string group(const std::string& label, const std::string& inner,
                  const std::string& attrs = "") {
  return "<g inkscape:label=\"" + label + "\" " + attrs + ">" + inner + "</g>";
}

// Every coordinate is scaled by 1/4, the unit box's height: the shape's x from 0.5 to 1.5 becomes
// 0.125 to 0.375, and the box's width of 2 gives an advance of 0.5. A one-letter glyph is listed
// in the root table's extension for code 65, not in the root's own glyph list. Vertices default to
// white.
TEST(SvgFont, GlyphIsMeasuredFromItsUnitBox) {
  auto font = from_svg(group("font:A", rect(0, 0, 2, 4, "unit:") + rect(0.5, 1, 1, 2)));
  ASSERT_TRUE(font);
  ASSERT_EQ(font->glyphs.size(), 1u);
  const Scene::Glyph& g = font->glyphs[0];
  EXPECT_EQ(g.advance, Vector2f(0.5f, 0.0f));
  EXPECT_EQ(g.mesh.bounds.min, Vector2f(0.125f, 0.25f));
  EXPECT_EQ(g.mesh.bounds.max, Vector2f(0.375f, 0.75f));
  EXPECT_EQ(g.mesh.verts[0].color, (Vector<uint8_t, 4>(255, 255, 255, 255)));
  ASSERT_EQ(font->enc.extensions->size(), 1u);
  EXPECT_EQ(font->enc.extensions->at(65).glyphs.size(), 1u);
  EXPECT_TRUE(font->enc.glyphs.empty());
  EXPECT_EQ(font->bounds.max, Vector2f(0.375f, 0.75f));
}

// Transforms on the glyph group and on an outer group, including a rotation matrix, must leave
// bounds and advance equal to the untransformed load.
TEST(SvgFont, TransformsOfTheGroupDoNotMatter) {
  const std::string inner = rect(0, 0, 2, 4, "unit:") + rect(0.5, 1, 1, 2);
  auto plain = from_svg(group("font:A", inner));
  for (const char* xf : {"transform=\"translate(7,3)\"", "transform=\"scale(3,2)\"",
                         "transform=\"matrix(0.6,0.8,-0.8,0.6,1,2)\""}) {
    auto moved = from_svg("<g transform=\"scale(2,2)\">" + group("font:A", inner, xf) + "</g>");
    ASSERT_TRUE(moved) << xf;
    EXPECT_EQ(moved->glyphs[0].mesh.bounds.min, plain->glyphs[0].mesh.bounds.min) << xf;
    EXPECT_EQ(moved->glyphs[0].mesh.bounds.max, plain->glyphs[0].mesh.bounds.max) << xf;
    EXPECT_EQ(moved->glyphs[0].advance, plain->glyphs[0].advance) << xf;
  }
}

// Each geometry child is meshed alone and appended: a small shape beside a
// large one keeps the vertices it has alone.
TEST(SvgFont, EachGeometryChildIsMeshedAlone) {
  // The mesh of both shapes must be the small shape's mesh followed by the large one's, exactly as
  // each is meshed alone.
  const std::string unit = rect(0, 0, 2000, 2000, "unit:");
  const std::string small = rect(0.1, 0.1, 0.3, 0.3), large = rect(0, 0, 1000, 1000);
  auto both = from_svg(group("font:A", unit + small + large));
  auto alone_small = from_svg(group("font:A", unit + small));
  auto alone_large = from_svg(group("font:A", unit + large));
  ASSERT_TRUE(both && alone_small && alone_large);
  const Scene::Mesh& a = alone_small->glyphs[0].mesh;
  const Scene::Mesh& b = alone_large->glyphs[0].mesh;
  std::vector<Vector2f> want;
  for (const Scene::Mesh* m : {&a, &b})
    for (const Scene::Vert& v : m->verts) want.push_back(v.pos);
  std::vector<Vector2f> got;
  for (const Scene::Vert& v : both->glyphs[0].mesh.verts) got.push_back(v.pos);
  EXPECT_EQ(got, want);
  std::vector<Vector3ui> tris = a.triangles;
  // The large mesh's triangle indices move up by the small mesh's vertex count, because its
  // vertices come after those.
  const unsigned base = unsigned(a.verts.size());
  for (const Vector3ui& t : b.triangles) tris.push_back(Vector3ui(t.c[0] + base, t.c[1] + base, t.c[2] + base));
  EXPECT_EQ(both->glyphs[0].mesh.triangles, tris);
}

// Each case gives the glyph count and the exact stdout and stderr. A space without geometry is
// silent, while a letter gets a note. A unit box inside a nested group is not found. A box with no
// fill and no stroke counts as empty, and its glyph prints "Doing 'x'" twice. A second unit box is
// reported, but the glyph is kept. A label that only begins with "unit:" is not a unit box.
TEST(SvgFont, GroupMessagesAndTheTrie) {
  struct Case {
    const char* what;
    std::string body;
    size_t glyphs;
    std::string out, err;
  } cases[] = {
      {"space without geometry", group("font: ", rect(0, 0, 1, 1, "unit:")), 1, "", ""},
      {"letter without geometry", group("font:x", rect(0, 0, 1, 1, "unit:")), 1,
       "Doing 'x':\n  Note: no geometry for this glyph.\n", ""},
      {"unit box nested deeper", group("font:x", "<g>" + rect(0, 0, 1, 1, "unit:") + "</g>"), 0,
       "Doing 'x':\n", "  No box for glyph.\nLoaded SVG font has no glyphs.\n"},
      {"empty unit box",
       group("font:x", "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" inkscape:label=\"unit:\" "
                       "style=\"fill:none;stroke:none\"/>"),
       0, "Doing 'x':\nDoing 'x':\n",
       "  Box was empty.\n  No box for glyph.\nLoaded SVG font has no glyphs.\n"},
      {"second unit box",
       group("font:x", rect(0, 0, 1, 1, "unit:") + rect(0, 0, 3, 3, "unit:") + rect(0, 0, 1, 1)),
       1, "Doing 'x':\n", "  Found two boxes for glyph.\n"},
      {"label that only begins with unit:",
       group("font:x", rect(0, 0, 1, 1, "unit:") + rect(0, 0, 3, 3, "unit:x")), 1, "", ""},
  };
  for (const Case& c : cases) {
    Logs logs;
    auto font = from_svg(c.body, &logs);
    // A null font counts as zero glyphs, so cases that fail to load still compare counts.
    EXPECT_EQ(font ? font->glyphs.size() : 0u, c.glyphs) << c.what;
    EXPECT_EQ(logs.out, c.out) << c.what;
    EXPECT_EQ(logs.err, c.err) << c.what;
  }
  // The second box is neither measured nor drawn; "unit:x" is geometry.
  auto font = from_svg(cases[5].body);
  EXPECT_EQ(font->glyphs[0].mesh.bounds.max, Vector2f(3.0f, 1.0f));
  // The advance of 1 comes from the first, 1 by 1 unit box, not the 3 by 3 second one.
  EXPECT_EQ(from_svg(cases[4].body)->glyphs[0].advance, Vector2f(1.0f, 0.0f));
}

// "fi" creates a table for f with a table for i below it, and f itself holds no glyph. Both "A"
// groups become glyphs (three in all, at indices 0, 1 and 2) and both are listed under A, with a
// note. to_glyphs picks index 1, the first "A".
TEST(SvgFont, SequencesAndDuplicates) {
  const std::string unit = rect(0, 0, 1, 1, "unit:");
  Logs logs;
  auto font = from_svg(group("font:fi", unit + rect(0, 0, 1, 1)) +
                           group("font:A", unit + rect(0, 0, 1, 1)) +
                           group("font:A", unit + rect(0, 0, 1, 1)),
                       &logs);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->glyphs.size(), 3u);
  Scene::EncTable* f = font->get_table({'f'}, false);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->glyphs.empty());
  ASSERT_TRUE(font->get_table({'f', 'i'}, false));
  EXPECT_EQ(font->get_table({'f', 'i'}, false)->glyphs.size(), 1u);
  Scene::EncTable* a = font->get_table({'A'}, false);
  ASSERT_EQ(a->glyphs.size(), 2u);
  EXPECT_EQ(font->to_glyphs({'A'})[0].idx, 1u);  // the first is used
  EXPECT_EQ(logs.out, "Doing 'A':\n  duplicate glyph.\n");
}

// The 2 by 4 unit box gives 0.5, and each plain "adv:" box adds 0.1: one box gives 0.6, two give
// 0.7. A named advance "AV" is refused with a message and leaves 0.5. An empty "adv:" group is
// reported as empty.
TEST(SvgFont, AdvanceBoxesAddUp) {
  const std::string glyph = group("font:A", rect(0, 0, 2, 4, "unit:") + rect(0, 0, 1, 1));
  const std::string adv = rect(50, 50, 0.1, 1, "adv:");
  // Boxes are measured on the mesher's grid, so only to its precision.
  EXPECT_NEAR(from_svg(glyph + adv)->glyphs[0].advance.c[0], 0.6f, 1e-5);
  EXPECT_NEAR(from_svg(adv + glyph + adv)->glyphs[0].advance.c[0], 0.7f, 1e-5);
  Logs logs;
  auto font = from_svg(glyph + rect(50, 50, 0.1, 1, "adv:AV"), &logs);
  EXPECT_FLOAT_EQ(font->glyphs[0].advance.c[0], 0.5f);
  EXPECT_EQ(logs.out, "Doing advance 'AV':\n");
  EXPECT_EQ(logs.err, "  Only the default advance is supported at the moment.\n");
  from_svg(glyph + "<g inkscape:label=\"adv:\"/>", &logs);
  EXPECT_EQ(logs.out, "Doing advance '':\n  Advance is empty.\n");
}

// A unit box of 1e-30 and a shape of 1e10: together past a float's range.
std::string tiny_unit() {
  return "<g inkscape:label=\"unit:\" transform=\"matrix(1e-30,0,0,1e-30,0,0)\">" +
         rect(0, 0, 1, 1) + "</g>";
}
std::string huge_shape() {
  return "<g transform=\"matrix(1e10,0,0,1e10,0,0)\">" + rect(0, 0, 1, 1) + "</g>";
}

// Glyph x's shape is 1e10 and its unit box 1e-30, so measuring the shape against the box needs
// 1e40, beyond a float. Only that glyph is skipped with an error; glyph y still loads.
TEST(SvgFont, GlyphScaledPastFloatsIsSkipped) {
  Logs logs;
  auto font = from_svg(group("font:x", tiny_unit() + huge_shape()) +
                           group("font:y", rect(0, 0, 1, 1, "unit:") + rect(0, 0, 1, 1)),
                       &logs);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->glyphs.size(), 1u);
  EXPECT_EQ(logs.err, "  Glyph is out of range for its unit box.\n");
}

// Broken XML gives no font and a message on stdout. Well-formed SVG without any font group gives
// no font and "no glyphs" on stderr.
TEST(SvgFont, BadSourcesGiveNoFont) {
  Logs logs;
  std::istringstream broken("<svg><g");
  logs = capture([&] { EXPECT_FALSE(Scene::load_svg_font(broken)); });
  EXPECT_TRUE(contains(logs.out, "SVG loading fails.\n"));
  EXPECT_FALSE(from_svg(rect(0, 0, 1, 1), &logs));
  EXPECT_EQ(logs.err, "Loaded SVG font has no glyphs.\n");
}

// One glyph for A with a square of 4 vertices and 2 triangles.
Font square_font() {
  Font font;
  Scene::Glyph g;
  for (auto p : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
    g.mesh.verts.push_back(Scene::Vert{{1, 2, 3, 4}, p});
  g.mesh.triangles = {Vector3ui(0, 1, 2), Vector3ui(0, 2, 3)};
  g.mesh.compute_bounds();
  g.advance = Vector2f(0.75f, 0.0f);
  font.glyphs.push_back(g);
  font.get_table({'A'}, true)->glyphs.push_back(Scene::GlyphIndex{0});
  return font;
}

// Serialises font with write_mesh_font and returns the bytes.
std::string cache_bytes(const Font& font) {
  std::ostringstream out;
  Scene::write_mesh_font(font, out);
  return out.str();
}

// A cache of no glyphs whose trie is a chain `depth` levels deep: each
// level an empty glyph list, one extension, its code point.
std::string deep_trie(size_t depth) {
  // Copies the eight bytes of v as they lie in memory, so the bytes follow the host's byte order.
  const auto u64 = [](uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
  std::string bytes = u64(0);
  for (size_t i = 0; i < depth; ++i) bytes += u64(0) + u64(1) + std::string("A\0\0\0", 4);
  return bytes + u64(0) + u64(0);
}

// The size check uses a fresh square_font, without the special advance. The round trip compares
// the bytes written again from the read font, so every field must survive, and data after a
// complete cache is ignored.
TEST(FontCache, LayoutAndRoundTrip) {
  Font font = square_font();
  font.glyphs[0].special_advance[Scene::GlyphIndex{0}] = Vector2f(0.5f, 0.0f);
  std::string bytes = cache_bytes(square_font());
  EXPECT_EQ(bytes.size(), 152u);

  bytes = cache_bytes(font);
  std::istringstream in(bytes + "trailing bytes are ignored");
  std::unique_ptr<Font> back;
  Logs logs = capture([&] { back = Scene::read_mesh_font(in); });
  ASSERT_TRUE(back);
  EXPECT_EQ(logs.err, "");
  EXPECT_EQ(cache_bytes(*back), bytes);
  EXPECT_EQ(back->glyphs[0].mesh.bounds.max, Vector2f(1.0f, 1.0f));
  EXPECT_EQ(back->glyphs[0].special_advance.at(Scene::GlyphIndex{0}), Vector2f(0.5f, 0.0f));
  EXPECT_EQ(back->to_glyphs({'A'})[0].idx, 0u);
  EXPECT_TRUE(back->get_table({'A'}, false)->extensions);
}

TEST(FontCache, EveryCutAndDamageIsAnError) {
  const std::string bytes = cache_bytes(square_font());
  // Every prefix shorter than the whole cache, from 0 bytes up, must be refused with the error
  // header, so no cut reads as a shorter valid font.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::istringstream in(bytes.substr(0, cut));
    std::unique_ptr<Font> back;
    Logs logs = capture([&] { back = Scene::read_mesh_font(in); });
    EXPECT_FALSE(back) << cut;
    EXPECT_TRUE(contains(logs.err, "Error reading mf font:\n[")) << cut;
  }
  // A count far beyond the file fails without allocating for it.
  std::string huge = bytes;
  huge[0] = '\xff', huge[7] = '\x7f';
  std::istringstream in(huge);
  Logs logs = capture([&] { EXPECT_FALSE(Scene::read_mesh_font(in)); });
  EXPECT_TRUE(contains(logs.err, "Error reading mf font:")) << logs.err;

  // A triangle index past the vertices, and a trie naming a missing glyph.
  std::string bad_index = bytes;
  bad_index[8 + 8 + 48 + 8] = 9;
  std::istringstream in2(bad_index);
  logs = capture([&] { EXPECT_FALSE(Scene::read_mesh_font(in2)); });
  EXPECT_TRUE(contains(logs.err, "Glyph mesh or advance out of range.")) << logs.err;
  std::string nan_advance = bytes;
  nan_advance.replace(8 + 8 + 48 + 8 + 24, 4, std::string("\0\0\xc0\x7f", 4));
  std::istringstream in4(nan_advance);
  logs = capture([&] { EXPECT_FALSE(Scene::read_mesh_font(in4)); });
  // A damaged advance and a bad triangle index both report the same range message.
  EXPECT_TRUE(contains(logs.err, "Glyph mesh or advance out of range.")) << logs.err;
  // A trie nested far deeper than any glyph text fails instead of
  // recursing through the stack; a shallow one reads.
  std::istringstream deep(deep_trie(50000));
  logs = capture([&] { EXPECT_FALSE(Scene::read_mesh_font(deep)); });
  EXPECT_TRUE(contains(logs.err, "Nested deeper than")) << logs.err.substr(0, 300);
  // A trie 100 levels deep must read with nothing on stderr; the limit reported below is 1000
  // fields.
  std::istringstream shallow(deep_trie(100));
  logs = capture([&] { EXPECT_TRUE(Scene::read_mesh_font(shallow)); });
  EXPECT_EQ(logs.err, "");
  // A glyph index of 5 in the trie must be refused, since square_font has only glyph 0.
  std::string bad_glyph = bytes;
  bad_glyph[bytes.size() - 12] = 5;
  std::istringstream in3(bad_glyph);
  logs = capture([&] { EXPECT_FALSE(Scene::read_mesh_font(in3)); });
  EXPECT_TRUE(contains(logs.err, "Encoding names a glyph the font lacks.")) << logs.err;
}

// A refused cache reports each kind of fault once, with how many there
// were and its place cut short: a trie nested past the limit gives
// thousands of lines thousands of names deep otherwise.
TEST(FontCache, RefusedCacheReportsEachFaultKindOnce) {
  std::istringstream deep(deep_trie(50000));
  Logs logs = capture([&] { EXPECT_FALSE(Scene::read_mesh_font(deep)); });
  EXPECT_LT(logs.err.size(), 2000u) << logs.err.substr(0, 2000);
  std::istringstream lines(logs.err);
  std::vector<std::string> messages;
  for (std::string line; std::getline(lines, line);)
    messages.push_back(line.substr(line.find("] ") == std::string::npos ? 0 : line.find("] ") + 2));
  ASSERT_GE(messages.size(), 3u) << logs.err;
  EXPECT_EQ(messages[0], "Error reading mf font:");
  EXPECT_EQ(messages[1], "Nested deeper than 1000 fields.");
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(std::adjacent_find(messages.begin(), messages.end()), messages.end()) << logs.err;
  EXPECT_TRUE(contains(logs.err, " (see above) missing vector item (")) << logs.err;
  EXPECT_TRUE(contains(logs.err, " times)\n")) << logs.err;
}

// Files for the font named "f": its SVG source under e_fonts and its cache under fonts. load
// captures the output of Scene::load_font("f") into *logs.
class FontFiles : public GameDirTest {
 protected:
  const std::string source = "e_fonts/f.svg";
  const std::string cache = "fonts/f";
  static std::string glyph_source(const char* letter) {
    return svg_doc(group(std::string("font:") + letter, rect(0, 0, 1, 1, "unit:") + rect(0, 0, 1, 1)));
  }
  std::unique_ptr<Font> load(Logs* logs) {
    std::unique_ptr<Font> font;
    *logs = capture([&] { font = Scene::load_font("f"); });
    return font;
  }
};

// The source's time is set 100 seconds ahead, so even the rebuilt cache is older than the source
// and load_font warns about it. Equal times also trigger a rebuild. A newer cache is used as it
// is: the source rewritten with B but dated earlier still gives the A font from the cache.
TEST_F(FontFiles, StaleOrMissingCacheIsRebuilt) {
  write_file(source, glyph_source("A"));
  set_mtime(source, time(nullptr) + 100);  // the rebuilt cache is not newer
  Logs logs;
  auto font = load(&logs);
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->get_table({'A'}, false));
  EXPECT_EQ(logs.err, "Regenerating font f from SVG.\n After regen, mf font f is still younger.\n");
  const std::string built = read_file(cache);
  EXPECT_FALSE(built.empty());

  // Same second: rebuilt again.
  set_mtime(cache, mtime(source));
  load(&logs);
  EXPECT_TRUE(contains(logs.err, "Regenerating font f")) << logs.err;

  // Cache newer: used as it is, silently.
  set_mtime(cache, mtime(source) + 1);
  write_file(source, glyph_source("B"));
  set_mtime(source, mtime(cache) - 1);
  font = load(&logs);
  EXPECT_EQ(logs.err + logs.out, "");
  EXPECT_TRUE(font->get_table({'A'}, false));
}

// A cache without a source loads silently. With neither file, load_font returns null and reports
// the missing font.
TEST_F(FontFiles, CacheAloneOrNothing) {
  write_file(cache, cache_bytes(square_font()));
  Logs logs;
  EXPECT_TRUE(load(&logs));
  EXPECT_EQ(logs.err + logs.out, "");
  std::filesystem::remove(cache);
  EXPECT_FALSE(load(&logs));
  EXPECT_EQ(logs.err, "Missing font 'f'\n");
}

// The source is newer but has no glyphs, so the rebuild fails. The old cache is still loaded, and
// its time stays 1000, showing it was not rewritten.
TEST_F(FontFiles, FailedRebuildKeepsTheOldCache) {
  write_file(cache, cache_bytes(square_font()));
  write_file(source, svg_doc(rect(0, 0, 1, 1)));
  set_mtime(cache, 1000);
  set_mtime(source, 2000);
  Logs logs;
  auto font = load(&logs);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->glyphs.size(), 1u);
  EXPECT_EQ(logs.err,
            "Regenerating font f from SVG.\nLoaded SVG font has no glyphs.\n"
            " Error loading font f for regeneration.\n");
  EXPECT_EQ(mtime(cache), 1000);
}

// Quitting stops a font's regeneration between glyphs, and the font cut
// short never becomes the cache. In its own process: the quit flag stays.
TEST_F(FontFiles, QuitDuringRegenerationWritesNoCache) {
  // The threadsafe style runs the body in a fresh process, so the quit flag set there does not
  // reach later tests. Exit code 0 requires that the load fails, that only the regeneration line
  // is printed and that no cache file exists.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write_file(source, glyph_source("A"));
  EXPECT_EXIT(
      {
        Loadable::request_quit();
        Logs logs;
        const bool loaded = bool(load(&logs));
        const bool quiet = logs.err == "Regenerating font f from SVG.\n";
        std::exit(!loaded && quiet && !std::filesystem::exists(cache) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(FontFiles, UnreadableNewerCacheIsRebuilt) {
  // Both a damaged file and an over-deep trie, as a cache newer than its source, are reported and
  // then rebuilt from the source, which gives the B font.
  for (const std::string& bad : {std::string("damaged"), deep_trie(50000)}) {
    write_file(source, glyph_source("B"));
    write_file(cache, bad);
    set_mtime(source, 1000);
    set_mtime(cache, 2000);
    Logs logs;
    auto font = load(&logs);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->get_table({'B'}, false));
    EXPECT_TRUE(contains(logs.err, "Error reading mf font:")) << logs.err.substr(0, 300);
    EXPECT_TRUE(contains(logs.err, "Regenerating font f from SVG.")) << logs.err.substr(0, 300);
  }
  Logs logs;
  // Without a source the damaged cache is only reported.
  write_file(cache, "damaged");
  std::filesystem::remove(source);
  EXPECT_FALSE(load(&logs));
}

// The cache is moved into place after the LoadableFont objects are made and before
// do_threaded_loading, and blank_check_font() is still null before loading. After cleanup, again
// is false and blank_check_font() points at the loaded font, while control_font() stays null. A
// missing font ends the program with exit code 1 and the messages shown.
TEST_F(FontFiles, LoadableFontInstallsOrEndsTheProgram) {
  write_file(cache, cache_bytes(square_font()));
  LoadableFont text(0, "blank_check", true);
  LoadableFont other(0, "control", true);
  EXPECT_EQ(blank_check_font(), nullptr);
  std::filesystem::rename(cache, "fonts/blank_check");
  text.do_threaded_loading();
  bool again = true;
  text.do_mainthread_cleanup(again);
  EXPECT_FALSE(again);
  ASSERT_TRUE(blank_check_font());
  EXPECT_EQ(blank_check_font(), text.font.get());
  EXPECT_EQ(control_font(), nullptr);

  EXPECT_EXIT(
      {
        other.do_threaded_loading();
        other.do_mainthread_cleanup(again);
      },
      testing::ExitedWithCode(1), "Missing font 'control'\nERROR: missing font 'control'.");
}

}  // namespace

}  // namespace Scene_font_load_test

#include "tools/svg_test.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Scene/scene_fixture.h"
#include "late_fifo_writer.h"
#include "tools_gl_fixture.h"

namespace tools_gl_svg_test_test {

namespace {

class SVGViewerTest : public ToolsGLTest {
 protected:
  // A red square with a box over its middle third.
  static void write_art() {
    std::ofstream("art.svg") << svg_doc(rect(0, 0, 90, 90, "", "#ff0000") +
                                        rect(30, 30, 30, 30, "box:mid", "#ff0000"));
  }
  static SDL_Event motion(int x, int y, Uint32 state) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = state;
    return e;
  }
};

TEST_F(SVGViewerTest, FitsTheSpriteToTheWindowOverGrey) {
  write_art();
  Logs logs;
  std::unique_ptr<SVGTest> view;
  logs = capture([&] { view = std::make_unique<SVGTest>("art.svg", ""); });
  ASSERT_TRUE(view->loaded());
  EXPECT_TRUE(contains(logs.out, "Loading took ")) << logs.out;
  EXPECT_EQ(view->title, "art.svg");
  const Box2f& b = view->sprite->mesh.bounds;
  EXPECT_NEAR(view->centre.x, (b.min.x + b.max.x) / 2, 1e-6);
  EXPECT_NEAR(view->scale, std::hypot(b.max.x - b.min.x, b.max.y - b.min.y) / 2, 1e-6);
  EXPECT_FALSE(view->wireframe);
  EXPECT_EQ(view->selected, view->sprite->boxes.end());

  view->draw();
  EXPECT_RGB(pixel(32, 24), 255, 0, 0, 2);
  EXPECT_RGB(pixel(1, 24), 128, 128, 128, 2);  // beside the square
}

TEST_F(SVGViewerTest, SelectionTextGoesToTheLoaderAndTheTitle) {
  // The wide part needs the selectors a then b, nested as the loader reads them.
  std::ofstream("sel.svg") << svg_doc(rect(0, 0, 10, 10) + "<g inkscape:label=\"sel:a\">" +
                                      "<g inkscape:label=\"sel:b\">" + rect(0, 0, 40, 10) +
                                      "</g></g>");
  std::unique_ptr<SVGTest> a, ab;
  capture([&] {
    a = std::make_unique<SVGTest>("sel.svg", "");
    ab = std::make_unique<SVGTest>("sel.svg", "a-b");
  });
  EXPECT_EQ(a->title, "sel.svg");
  ASSERT_TRUE(a->loaded());
  ASSERT_TRUE(ab->loaded());
  EXPECT_EQ(ab->title, "sel.svg + a-b");
  EXPECT_GT(ab->sprite->mesh.bounds.max.x - ab->sprite->mesh.bounds.min.x,
            a->sprite->mesh.bounds.max.x - a->sprite->mesh.bounds.min.x);
}

// A file that cannot be read is named with the reason; only one that was
// read is parsed, and a parse error is named as such. Either way nothing
// loads.
TEST_F(SVGViewerTest, MissingOrBrokenFileIsReportedAndNothingIsShown) {
  std::ofstream("broken.svg") << "<svg";
  std::ofstream("plain") << "a file, not a folder";
  std::filesystem::create_directory("folder.svg");
  const struct {
    const char* name;
    const char* line;  // said first
  } cases[] = {
      {"nope.svg", "Error reading file 'nope.svg': No such file or directory.\n"},
      {"plain/art.svg", "Error reading file 'plain/art.svg': Not a directory.\n"},
      {"folder.svg", "Error reading file 'folder.svg': Is a directory.\n"},
      {"broken.svg", "Error parsing SVG: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SVGTest> view;
    Logs logs = capture([&] { view = std::make_unique<SVGTest>(c.name, ""); });
    EXPECT_FALSE(view->loaded());
    EXPECT_EQ(logs.err.rfind(c.line, 0), 0u) << logs.err;
    EXPECT_EQ(contains(logs.err, "Error parsing SVG"), std::string(c.name) == "broken.svg")
        << logs.err;
    EXPECT_TRUE(contains(logs.err, std::string("Failed to load sprite from ") + c.name + "."))
        << logs.err;
  }
}

// A regular file is read whole, however large: the bound of what has no end
// of its own is not its.
TEST_F(SVGViewerTest, ARegularFileOverTheBoundOfAPipeLoads) {
  std::string art = svg_doc(rect(0, 0, 90, 90, "", "#ff0000"));
  // Padded with comments of a kilobyte each (a parser takes one huge token slowly).
  std::string padding;
  const std::string comment = "<!-- " + std::string(1014, 'x') + " -->\n";
  while (padding.size() <= size_t(17) << 20) padding += comment;
  art.insert(art.find("<svg"), padding);
  std::ofstream("large.svg") << art;
  ASSERT_GT(std::filesystem::file_size("large.svg"), size_t(17) << 20);
  std::unique_ptr<SVGTest> view;
  const Logs logs = capture([&] { view = std::make_unique<SVGTest>("large.svg", ""); });
  ASSERT_TRUE(view->loaded()) << logs.err;
  view->draw();
  EXPECT_RGB(pixel(32, 24), 255, 0, 0, 2);
}

// The file named is read whatever it is: a pipe, or a FIFO whose writer
// comes once the viewer waits on it.
TEST_F(SVGViewerTest, AFileFromAPipeOrAFifoLoads) {
  const std::string art = svg_doc(rect(0, 0, 90, 90, "", "#ff0000"));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], art.data(), art.size()), ssize_t(art.size()));
  close(fds[1]);
  ASSERT_EQ(mkfifo("fifo.svg", 0644), 0);
  LateFifoWriter writer("fifo.svg", art);
  for (const std::string& name : {"/dev/fd/" + std::to_string(fds[0]), std::string("fifo.svg")}) {
    std::unique_ptr<SVGTest> view;
    capture([&] { view = std::make_unique<SVGTest>(name, ""); });
    EXPECT_TRUE(view->loaded()) << name;
    if (!view->loaded()) continue;
    view->draw();
    EXPECT_RGB(pixel(32, 24), 255, 0, 0, 2);
  }
  close(fds[0]);
}

TEST_F(SVGViewerTest, KeysStepThroughBoxesAndToggleTheEdges) {
  write_art();
  std::unique_ptr<SVGTest> view;
  capture([&] { view = std::make_unique<SVGTest>("art.svg", ""); });
  ASSERT_TRUE(view->loaded());
  ASSERT_EQ(view->sprite->boxes.count("mid"), 1u);
  const auto none = view->sprite->boxes.end();
  view->draw();
  const auto plain = pixel(32, 24);

  view->handle_event(key(SDLK_DOWN, SDL_SCANCODE_DOWN));
  ASSERT_NE(view->selected, none);
  EXPECT_EQ(view->selected->first, "mid");
  view->draw();
  // The box is shaded half-way towards dark grey over the red.
  EXPECT_RGB(pixel(32, 24), (255 + 51) / 2, 25, 25, 4);
  EXPECT_NE(pixel(32, 24), plain);

  view->handle_event(key(SDLK_DOWN, SDL_SCANCODE_DOWN));
  EXPECT_EQ(view->selected, none);
  view->handle_event(key(SDLK_UP, SDL_SCANCODE_UP));
  EXPECT_EQ(view->selected->first, "mid");
  view->handle_event(key(SDLK_UP, SDL_SCANCODE_UP));
  EXPECT_EQ(view->selected, none);

  view->handle_event(key(SDLK_SPACE, SDL_SCANCODE_SPACE));
  EXPECT_TRUE(view->wireframe);
  view->handle_event(key(SDLK_SPACE, SDL_SCANCODE_SPACE));
  EXPECT_FALSE(view->wireframe);
}

TEST_F(SVGViewerTest, DraggingPansByThePointersMovementAndTheWheelZooms) {
  write_art();
  std::unique_ptr<SVGTest> view;
  capture([&] { view = std::make_unique<SVGTest>("art.svg", ""); });
  ASSERT_TRUE(view->loaded());
  const Vector2d c0 = view->centre;
  const double s = view->scale;
  view->handle_event(motion(32, 24, 0));  // the window centre, no button
  EXPECT_EQ(view->centre, c0);
  EXPECT_NEAR(view->mouse.x, 0.0, 1e-9);
  // 12 pixels right and 12 down: a quarter of the height, 0.5 view units each way.
  view->handle_event(motion(44, 36, SDL_BUTTON_LMASK));
  EXPECT_NEAR(view->centre.x, c0.x - 0.5 * s, 1e-6);
  EXPECT_NEAR(view->centre.y, c0.y + 0.5 * s, 1e-6);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  view->handle_event(wheel);
  EXPECT_NEAR(view->scale, s / 0.81, 1e-9);
}

}  // namespace

}  // namespace tools_gl_svg_test_test

#pragma once
// A raster computation: a style computation whose art the graphics driver
// paints. For each packet a subclass hands over, the packet's bounds are
// covered with 256 x 256-pixel tiles, each tile is rendered off screen on
// the main thread (the only thread with the OpenGL context), the tiles are
// joined into one image, the subclass post-processes it, and the image is
// cut into 32 x 32-texel quads. Finally the quads of every packet are packed
// into one atlas texture and become the textured quads of the layer (mode 1).
//
// The main thread takes part through mainthread_proc, a main-thread hook
// (see style_layer.h) that runs one queued hand-off per call; a hand-off renders
// tiles for up to a time slice.
#include <functional>
#include <memory>
#include <vector>

#include "core/box.h"
#include "core/matrix.h"
#include "styles/style_compute.h"

constexpr unsigned RasterTileSize = 256;
constexpr unsigned QuadSize = 32;

class RasterGutsCompute : public StyleGutsCompute {
 public:
  // One 32 x 32-texel piece of a packet's image: 1024 texels, or one when
  // all are equal (none when they are equal and transparent).
  struct Quad {
    Vector2ui quad_ll;
    std::vector<uint32_t> tex;
    Box2f box;  // world centres of the first and last texel
  };
  // The quads of one packet.
  struct QuadRange {
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t dynamic_idx = 0xFFFFFFFFu;
    Matrix<double, 2, 3> transform = Matrix<double, 2, 3>::identity();
  };

  RasterGutsCompute(char collide, float pixels_per_unit, bool use_float);
  std::unique_ptr<StyleLayer> compute() override;

  // Style thread: prepares the next packet for draw(); false when done.
  virtual bool next_packet(uint32_t& dynamic_idx, Matrix<double, 2, 3>& transform, Box2f& bounds) = 0;
  // Main thread: clears and paints the whole tile; the projection maps
  // tile_box onto the 256 x 256 viewport.
  virtual void draw(const Box2f& tile_box) = 0;
  // True when every pixel of the tile is known to come out as one word,
  // written to `word`; such a tile is not rendered. The default knows none.
  virtual bool uniform_tile(const Box2f& tile_box, uint32_t& word);
  // Style thread, once per packet, on the joined image (lowest row first).
  virtual void post(std::vector<uint32_t>& image, const Vector2ui& image_size);
  // Last touches to the finished layer.
  virtual void finish_layer(StyleLayer& layer);

  // Processes the next packet; false when there is none or the job was
  // cancelled (was_canceled tells which).
  bool run(std::vector<Quad>& quads, QuadRange& range, bool& was_canceled);

  // Queues fn for the main thread and blocks until it has run; false when
  // the style threads were stopped first (fn then never runs).
  static bool do_on_main_thread(const std::function<void()>& fn);
  // Runs at most one queued entry (main thread).
  static void mainthread_proc(void*);

  float pixels_per_unit;
  Vector2f origin;
  float tile_span = 0.0f;
  Vector2ui tiles;
  bool use_float;

 private:
  bool released = false;  // a tile was refused because the style threads stopped
};

class MakeAmbient;

// The painting of raster tiles, which needs the graphics side. A program
// installs it once at start-up: install_style_gl() (styles/style_gl.h) where
// it has graphics, or, where it has none and only computes and caches art,
// install_headless_style_drawing(), with which every raster layer comes out
// empty. A raster computation in a program that installed neither stops it
// with a message saying so.
struct StyleDrawing {
  // Renders one tile of `job` into 256 x 256 RGBA words (main thread).
  void (*render_tile)(RasterGutsCompute& job, const Box2f& tile_box, uint32_t* tile) = nullptr;
  // Paints one tile of the ambient style's light (main thread, from within
  // render_tile).
  void (*ambient_draw)(MakeAmbient& job, const Box2f& tile_box) = nullptr;
};
// Installs the drawing; tests install stand-ins the same way.
void install_style_drawing(const StyleDrawing& drawing);
void install_headless_style_drawing();
// The drawing installed; stops the program when none was.
const StyleDrawing& style_drawing();

// Cuts a joined image into quads (appended to `quads`); exposed for tests.
void cut_quads(const std::vector<uint32_t>& image, const Vector2ui& image_size, const Vector2f& origin,
               float tile_span, std::vector<RasterGutsCompute::Quad>& quads);
// Packs the quads into an atlas layer (mode 1) with one vertex range per
// range of quads; exposed for tests.
std::unique_ptr<StyleLayer> pack_quads(const std::vector<RasterGutsCompute::Quad>& quads,
                                       const std::vector<RasterGutsCompute::QuadRange>& ranges);

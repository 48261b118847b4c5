/*
 * Runs the raster style computations. A raster job's compute() loops run() over the subclass's
 * packets. For each packet, run() sizes a tile grid around the packet's bounds and fills uniform
 * tiles directly. It hands the other tiles to the main thread in time-sliced batches through a
 * mutex-guarded queue, then post-processes the joined image and cuts it into quads. pack_quads
 * finally lays every packet's quads into one atlas and builds the layer's vertices, applying each
 * packet's transform. The drawing seam decides whether tiles can be painted at all; the quit hook
 * unblocks style threads waiting on the queue.
 */
#include "styles/raster.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "core/assert.h"
#include "core/log.h"
#include "styles/style_layer.h"

// [SECTION] The drawing seam

namespace {
// Missing lasts until an install function runs; style_drawing() aborts while it holds.
enum class Drawing { Missing, Headless, Installed };
Drawing drawing_state = Drawing::Missing;
StyleDrawing installed_drawing;
}  // namespace

// Plain globals with no lock: installing has to happen before any computation reads them.
void install_style_drawing(const StyleDrawing& drawing) {
  installed_drawing = drawing;
  drawing_state = Drawing::Installed;
}

void install_headless_style_drawing() {
  // A default StyleDrawing has a null render_tile, which run() treats as headless and answers with
  // empty ranges.
  installed_drawing = StyleDrawing();
  drawing_state = Drawing::Headless;
}

const StyleDrawing& style_drawing() {
  if (drawing_state == Drawing::Missing) {
    log_error() << "Art styles cannot draw: no style drawing was installed at start-up "
                   "(install_style_gl, or install_headless_style_drawing in a program "
                   "without graphics)."
                << std::endl;
    std::abort();
  }
  return installed_drawing;
}

extern void (*style_pool_quit_hook)();

// [SECTION] Hand-off to the main thread

namespace {

// An entry is Queued until mainthread_proc pops it, then Running while fn runs, then Done. It
// becomes Dropped when quitting cleared the queue before it started.
enum EntryState { Queued, Running, Done, Dropped };

struct MainJob {
  std::function<void()> fn;
  // Points into the waiting caller's stack frame. This is valid because the caller blocks until
  // the state leaves Queued and Running, and every write happens under main_lock.
  EntryState* state;
};

SDL_mutex* main_lock = nullptr;
SDL_cond* done_cond = nullptr;
std::deque<MainJob>* main_jobs = nullptr;
// Once set, do_on_main_thread refuses every new hand-off.
bool quitting = false;  // guarded by main_lock
std::once_flag setup_once;

// Releases every style thread waiting for a tile that has not started.
void release_main_thread_waits() {
  // The quit hook can fire before any raster job created the lock.
  if (!main_lock) return;
  SDL_LockMutex(main_lock);
  quitting = true;
  // A Running entry is already off the queue, so its waiter is not dropped here. It waits for
  // mainthread_proc to mark it Done.
  for (MainJob& job : *main_jobs) *job.state = Dropped;
  main_jobs->clear();
  SDL_CondBroadcast(done_cond);
  SDL_UnlockMutex(main_lock);
}

void setup_hand_off() {
  // call_once keeps several style threads constructing raster jobs at once from creating the lock,
  // condition or queue twice.
  std::call_once(setup_once, [] {
    main_lock = SDL_CreateMutex();
    done_cond = SDL_CreateCond();
    main_jobs = new std::deque<MainJob>();
    ASSERT(main_lock);
    ASSERT(done_cond);
    style_pool_quit_hook = release_main_thread_waits;
    add_mainthread_hook(RasterGutsCompute::mainthread_proc, nullptr);
  });
}

}  // namespace

bool RasterGutsCompute::do_on_main_thread(const std::function<void()>& fn) {
  ASSERT(main_lock && done_cond);
  EntryState state = Queued;
  SDL_LockMutex(main_lock);
  if (quitting) {
    SDL_UnlockMutex(main_lock);
    return false;
  }
  // The queued entry holds a copy of fn; anything fn captures by reference stays valid because
  // this thread blocks until fn has run or been dropped.
  main_jobs->push_back({fn, &state});
  while (state == Queued || state == Running) SDL_CondWait(done_cond, main_lock);
  SDL_UnlockMutex(main_lock);
  return state == Done;
}

void RasterGutsCompute::mainthread_proc(void*) {
  if (!main_lock) return;
  SDL_LockMutex(main_lock);
  if (main_jobs->empty()) {
    SDL_UnlockMutex(main_lock);
    return;
  }
  // The entry is taken out under the lock, and fn then runs unlocked, so style threads can keep
  // queueing meanwhile.
  MainJob job = std::move(main_jobs->front());
  main_jobs->pop_front();
  ASSERT(job.state);
  *job.state = Running;
  SDL_UnlockMutex(main_lock);
  job.fn();
  // Published under the lock, so the waiting thread cannot miss it.
  SDL_LockMutex(main_lock);
  *job.state = Done;
  SDL_CondBroadcast(done_cond);
  SDL_UnlockMutex(main_lock);
}

// [SECTION] Computation

RasterGutsCompute::RasterGutsCompute(char collide, float pixels_per_unit, bool use_float)
    : StyleGutsCompute(collide), pixels_per_unit(pixels_per_unit), use_float(use_float) {
  // Rejects scales at or below 0.1 pixels per world unit.
  ASSERT(pixels_per_unit > 0.1f);
  setup_hand_off();
}

// The defaults below do nothing: no tile is known uniform, no post-processing and no final
// touches.
bool RasterGutsCompute::uniform_tile(const Box2f&, uint32_t&) { return false; }

void RasterGutsCompute::post(std::vector<uint32_t>&, const Vector2ui&) {}

void RasterGutsCompute::finish_layer(StyleLayer&) {}

std::unique_ptr<StyleLayer> RasterGutsCompute::compute() {
  std::vector<Quad> quads;
  // Holds one spare range for run() to fill. Each successful run appends the next spare, and the
  // unused last one is popped. For example, two packets leave three ranges before the pop and two
  // after.
  std::vector<QuadRange> ranges(1);
  bool was_canceled = false;
  while (run(quads, ranges.back(), was_canceled)) {
    // run() returns false when cancelled, so a true result never arrives with was_canceled set.
    ASSERT(!was_canceled);
    ranges.emplace_back();
  }
  ranges.pop_back();
  if (was_canceled) {
    // Stopped for shutdown while still wanted: an empty record keeps the
    // promise that a held computation delivers one.
    if (released) return std::make_unique<StyleLayer>();
    // A plain cancellation yields no layer at all.
    return nullptr;
  }
  std::unique_ptr<StyleLayer> layer = pack_quads(quads, ranges);
  layer->disrupt = disrupt();
  finish_layer(*layer);
  return layer;
}

// Level bounds beyond this many tiles on a side would need gigabytes of
// image; the grid is capped and stays centred on the bounds.
constexpr unsigned MaxTilesPerSide = 64;

// Milliseconds of tile rendering the main thread takes on per hand-off.
constexpr uint32_t MainThreadSliceMs = 40;

bool RasterGutsCompute::run(std::vector<Quad>& quads, QuadRange& range, bool& was_canceled) {
  was_canceled = false;
  // Zero bounds in case next_packet leaves them untouched.
  Box2f bounds(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));
  if (!next_packet(range.dynamic_idx, range.transform, bounds)) return false;
  range.start = uint32_t(quads.size());
  const StyleDrawing& drawing = style_drawing();
  if (!drawing.render_tile) {
    // Headless: nothing can paint the tiles, and an unpainted image would
    // post-process into solid quads, so the packet gives no quads at all.
    static std::once_flag warn_once;
    std::call_once(warn_once, [] {
      log_warning() << "No graphics to render art layers; raster layers stay empty." << std::endl;
    });
    range.length = 0;
    return true;
  }

  // Tiles per axis are the pixel size over 256, rounded up, from 1 to 64. For example, 10 units at
  // 100 pixels per unit is 1000 px: 1000/256 = 3.9 gives 3, and the loop raises it to 4 because
  // 768 < 1000. A NaN size stays at 1 tile and an infinite one becomes 64; both log the warning.
  for (int axis = 0; axis < 2; ++axis) {
    const float size = (bounds.max.c[axis] - bounds.min.c[axis]) * pixels_per_unit;
    unsigned t = 1;
    if (size / 256.0f >= 1.0f) t = size / 256.0f < float(MaxTilesPerSide) ? unsigned(size / 256.0f) : MaxTilesPerSide;
    while (t < MaxTilesPerSide && float(t * 256) < size) ++t;
    if (float(t * 256) < size || !std::isfinite(size))
      log_warning() << "Art layer bounds too large; the image covers only the middle." << std::endl;
    tiles.c[axis] = t;
  }
  // tile_span is the world length of 256 pixels. The origin centres the whole grid on the bounds;
  // in the 1000 px case the 10.24-unit grid overhangs 10 units by 0.12 on each side.
  tile_span = 256.0f / pixels_per_unit;
  for (int axis = 0; axis < 2; ++axis)
    origin.c[axis] = (bounds.min.c[axis] + bounds.max.c[axis]) * 0.5f - float(tiles.c[axis]) * tile_span * 0.5f;

  const Vector2ui image_size(256 * tiles.x, 256 * tiles.y);
  // The image is row-major with image_size.x words per row, lowest row first. Each tile is 256 x
  // 256 = 65536 words.
  std::vector<uint32_t> image(size_t(tiles.x) * tiles.y * 65536, 0);
  std::vector<uint32_t> tile(65536);
  const unsigned total = tiles.x * tiles.y;
  auto box_of = [&](unsigned t) {
    Box2f tile_box;
    // Tile indices run row by row: t % tiles.x is the column and t / tiles.x the row.
    tile_box.min = origin + Vector2f(float(t % tiles.x) * tile_span, float(t / tiles.x) * tile_span);
    tile_box.max = tile_box.min + Vector2f(tile_span, tile_span);
    return tile_box;
  };
  auto place = [&](unsigned t, const uint32_t* words, bool one_word) {
    const unsigned tx = t % tiles.x, ty = t / tiles.x;
    for (unsigned y = 0; y < 256; ++y) {
      // Start of the tile's row y: (256 * ty + y) full image rows, plus 256 * tx words across.
      auto row = image.begin() + std::ptrdiff_t((size_t(256) * ty + y) * image_size.x + 256 * tx);
      if (one_word) {
        std::fill(row, row + 256, *words);
      } else {
        std::copy(words + y * 256, words + y * 256 + 256, row);
      }
    }
  };
  // Tiles known to be one word are filled here and never rendered.
  std::vector<uint32_t> plain_word(total, 0);
  std::vector<char> plain(total, 0);
  // uniform_tile is asked for every tile on the style thread, before any hand-off.
  for (unsigned t = 0; t < total; ++t) plain[t] = uniform_tile(box_of(t), plain_word[t]);
  unsigned next = 0;
  for (;;) {
    // Runs of plain tiles are placed here, so each hand-off starts on a tile that needs rendering.
    for (; next < total && plain[next]; ++next) place(next, &plain_word[next], true);
    if (next >= total) break;
    // Progress counts tiles, and cancellation is seen only between hand-offs.
    set_progress("tiles", float(next) / float(total), &was_canceled);
    if (was_canceled) return false;
    // Tiles in row order, as many as fit the main thread's time slice (at
    // least one), so a frame is not drawn for every tile.
    unsigned done = next;
    // Runs on the main thread. The do-while renders at least one tile, places plain tiles it meets
    // without rendering them, and clears the tile buffer before each render.
    auto render_some = [&] {
      const uint32_t start = SDL_GetTicks();
      do {
        if (plain[done]) {
          place(done, &plain_word[done], true);
        } else {
          std::fill(tile.begin(), tile.end(), 0u);
          drawing.render_tile(*this, box_of(done), tile.data());
          place(done, tile.data(), false);
        }
        ++done;
      } while (done < total && SDL_GetTicks() - start < MainThreadSliceMs);
    };
    // A refused hand-off sets released, so compute() returns an empty layer instead of null.
    if (!do_on_main_thread(render_some)) {
      released = true;
      was_canceled = true;
      return false;
    }
    next = done;
  }
  set_progress("postprocess", 0.0f, &was_canceled);
  if (was_canceled) return false;
  // post() sees the whole joined image before it is cut.
  post(image, image_size);
  cut_quads(image, image_size, origin, tile_span, quads);
  range.length = uint32_t(quads.size()) - range.start;
  return true;
}

void cut_quads(const std::vector<uint32_t>& image, const Vector2ui& image_size, const Vector2f& origin,
               float tile_span, std::vector<RasterGutsCompute::Quad>& quads) {
  // Steps of 31 texels make neighbouring quads share one row and column of texels, so their boxes
  // meet edge to edge. A 256-wide image gives qx = 0, 31, ..., 248, which is 9 quads. The last
  // quad reads past the edge and repeats the border texel through the clamping below.
  for (unsigned qy = 0; qy < image_size.y; qy += QuadSize - 1) {
    for (unsigned qx = 0; qx < image_size.x; qx += QuadSize - 1) {
      RasterGutsCompute::Quad q;
      q.quad_ll = Vector2ui(qx, qy);
      ASSERT(q.quad_ll.x < image_size.x);
      ASSERT(q.quad_ll.y < image_size.y);
      ASSERT(image.size() == size_t(image_size.x) * image_size.y);
      q.tex.resize(QuadSize * QuadSize);
      bool uniform = true;
      for (unsigned y = 0; y < QuadSize; ++y) {
        const unsigned iy = std::min(qy + y, image_size.y - 1);
        for (unsigned x = 0; x < QuadSize; ++x) {
          const unsigned ix = std::min(qx + x, image_size.x - 1);
          q.tex[y * QuadSize + x] = image[size_t(iy) * image_size.x + ix];
          if (q.tex[y * QuadSize + x] != q.tex[0]) uniform = false;
        }
      }
      // A uniform quad shrinks to one texel. One whose top byte is zero, taken as transparent, is
      // dropped entirely.
      if (uniform) {
        q.tex.resize(1);
        if ((q.tex[0] >> 24) == 0) q.tex.clear();
      }
      // The box spans texel centres qx + 0.5 to qx + 31.5 in pixels, scaled to world units by
      // tile_span / 256. The next quad starts at qx + 31, so its box begins where this one ends.
      q.box.min = Vector2f((float(qx) + 0.5f) / 256.0f * tile_span, (float(qy) + 0.5f) / 256.0f * tile_span) + origin;
      q.box.max = Vector2f((float(qx) + 31.5f) / 256.0f * tile_span, (float(qy) + 31.5f) / 256.0f * tile_span) + origin;
      if (!q.tex.empty()) quads.push_back(std::move(q));
    }
  }
}

std::unique_ptr<StyleLayer> pack_quads(const std::vector<RasterGutsCompute::Quad>& quads,
                                       const std::vector<RasterGutsCompute::QuadRange>& ranges) {
  // Solid quads share cells of 1024 texels, one texel each; every full quad takes a whole cell.
  size_t solid_quads = 0, full_quads = 0;
  for (const auto& q : quads) {
    if (q.tex.size() == 1) ++solid_quads;
    if (q.tex.size() > 1) ++full_quads;
  }
  ASSERT(quads.size() == solid_quads + full_quads);
  const size_t solid_cells = (solid_quads + 1023) / 1024;
  const size_t total = solid_cells + full_quads;
  // The grid is near-square. For example, 3000 solid and 10 full quads give 3 + 10 = 13 cells:
  // rows = 3, and columns grow to 5 because 3 x 4 = 12 < 13.
  size_t rows = size_t(std::floor(std::sqrt(double(total))));
  while ((rows + 1) * (rows + 1) <= total) ++rows;  // guard the square root's rounding
  while (rows * rows > total) --rows;
  size_t columns = rows;
  if (rows * rows < total) {
    columns = rows + 1;
    while (rows * columns < total) ++columns;
  }
  // Corners name their cell in one byte a side: a larger atlas would wrap
  // them onto the wrong cells, so the layer is left empty instead.
  if (columns > 255 || rows > 255) {
    log_warning() << "Art layer needs an atlas of " << columns << " x " << rows
                  << " cells, more than 255 a side; the layer is left empty." << std::endl;
    return std::make_unique<StyleLayer>();
  }
  const Vector2ui tex_size(unsigned(columns * QuadSize), unsigned(rows * QuadSize));
  std::vector<uint32_t> atlas(size_t(tex_size.x) * tex_size.y, 0);

  auto layer = std::make_unique<StyleLayer>();
  layer->mode = 1;
  layer->quad_size = QuadSize;

  auto cell_at = [&](size_t index) {
    // The max avoids a modulo by zero when there are no quads and columns is 0.
    return Vector2ui(unsigned(index % std::max<size_t>(columns, 1) * QuadSize),
                     unsigned(index / std::max<size_t>(columns, 1) * QuadSize));
  };
  size_t solid_cell = 0;
  unsigned in_cell = 0;  // texel index within the current solid cell
  // Full quads take the cells after the solid cells.
  Vector2ui next_quad = cell_at(solid_cells);
  size_t next_cell = solid_cells;
  for (const auto& q : quads) {
    Vector4ub corner[4];
    if (q.tex.size() == 1) {
      const Vector2ui cell = cell_at(solid_cell);
      const unsigned sx = cell.x + in_cell % QuadSize, sy = cell.y + in_cell / QuadSize;
      atlas[size_t(sy) * tex_size.x + sx] = q.tex[0];
      // The colour names the texel as a 32-texel cell plus an offset within it. For example, sx =
      // 70, sy = 5 gives (2, 0, 6, 5); all four corners point at that one texel.
      const Vector4ub c(uint8_t(sx / 32), uint8_t(sy / 32), uint8_t(sx % 32), uint8_t(sy % 32));
      for (auto& k : corner) k = c;
      if (++in_cell == QuadSize * QuadSize) {
        in_cell = 0;
        ++solid_cell;
      }
    } else {
      ASSERT(next_quad.x + QuadSize <= tex_size.x);
      ASSERT(next_quad.y + QuadSize <= tex_size.y);
      for (unsigned y = 0; y < QuadSize; ++y)
        std::copy(q.tex.begin() + y * QuadSize, q.tex.begin() + y * QuadSize + QuadSize,
                  atlas.begin() + size_t(next_quad.y + y) * tex_size.x + next_quad.x);
      const uint8_t cx = uint8_t(next_quad.x / 32), cy = uint8_t(next_quad.y / 32);
      // Offsets 0 and 31 match the box's span from first to last texel centre.
      corner[0] = Vector4ub(cx, cy, 0, 0);
      corner[1] = Vector4ub(cx, cy, 31, 0);
      corner[2] = Vector4ub(cx, cy, 31, 31);
      corner[3] = Vector4ub(cx, cy, 0, 31);
      next_quad = cell_at(++next_cell);
    }
    // Corners go counter-clockwise from the box minimum, matching the corner colours above.
    const Vector2f pos[4] = {q.box.min, Vector2f(q.box.max.x, q.box.min.y), q.box.max,
                             Vector2f(q.box.min.x, q.box.max.y)};
    for (int k = 0; k < 4; ++k) {
      layer->verts.push_back(pos[k]);
      layer->colors.push_back(corner[k]);
    }
  }
  // Each packet's vertices get its own transform, four vertices per quad.
  for (const auto& range : ranges) {
    const auto& m = range.transform.m;
    for (uint32_t qi = range.start; qi < range.start + range.length; ++qi) {
      ASSERT(qi * 4 + 4 <= layer->verts.size());
      for (uint32_t k = qi * 4; k < qi * 4 + 4; ++k) {
        const double x = layer->verts[k].x, y = layer->verts[k].y;
        // Affine 2 x 3 transform, computed in double and stored as float.
        layer->verts[k] = Vector2f(float(m[0][0] * x + m[0][1] * y + m[0][2]), float(m[1][0] * x + m[1][1] * y + m[1][2]));
      }
    }
    // Packets with no quads add no range.
    if (range.length > 0) layer->ranges.push_back({4 * range.start, 4 * range.length, range.dynamic_idx});
  }
  layer->texture_size = tex_size;
  layer->texture_data = std::move(atlas);
  return layer;
}

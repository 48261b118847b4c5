#pragma once
// The editor-side form of one art layer of a zone: a style letter and a list
// of text parameters chosen by the level author. The layer owns its style's
// guts, launches a background computation whenever the style's inputs
// change, and hands out the finished StyleLayer record.
//
// Letters: 'a' ambient light, 'b' border rims and fills, 'l' paper light,
// 'p' portal glows, 'r' cracked rock, 's' paper strokes; any other letter
// gives an empty layer.
//
// One thread at a time uses a layer (the main thread in the editor, the
// loader thread while a level cache is regenerated); only the main thread
// draws. Exactly one of the computation and the result is set at any time.
#include <memory>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/text_data.h"
#include "world/zone.h"

class StyleGuts;
class StyleGutsCompute;

class E_StyleLayer {
 public:
  char type = 'b';
  ParamList params;  // after an update: ("type", letter), then the style's parameters
  std::vector<Matrix<float, 2, 3>> transforms;  // start placement of each dynamic body
  // Whether the last finished computation left the layer empty because its
  // art would cost too much.
  bool too_costly = false;
  // Whether the last finished computation was cut short by the style
  // threads stopping (its record is then not the layer's art).
  bool stopped = false;

  E_StyleLayer();
  ~E_StyleLayer();
  E_StyleLayer(E_StyleLayer&& from) noexcept;
  E_StyleLayer& operator=(E_StyleLayer&& from) noexcept;
  E_StyleLayer(const E_StyleLayer&) = delete;
  E_StyleLayer& operator=(const E_StyleLayer&) = delete;

  // Brings the layer up to date with `zone` (not null) and `params`;
  // launches a computation when anything the style reads changed.
  void update(const Zone* zone);
  // The finished record, or null while a computation runs.
  const StyleLayer* computed();
  // Draws the finished record or, while computing, the previous one
  // (main thread, defined with the drawing code).
  void draw();
  // Returns once computed() is non-null; on the main thread it runs the
  // main-thread hooks meanwhile.
  void wait();
  // "done" and 1 when finished, else the computation's step and fraction.
  void get_progress(std::string& step, float& fraction);

 private:
  std::unique_ptr<StyleGuts> guts;
  std::shared_ptr<StyleGutsCompute> guts_compute;
  std::unique_ptr<StyleLayer> guts_result;
  std::unique_ptr<StyleLayer> stale_result;
};

// Procedures that must run on the main thread once per frame, and that
// E_StyleLayer::wait also runs while it holds the main thread. Registration
// is safe from any thread.
void add_mainthread_hook(void (*fn)(void*), void* arg);
void remove_mainthread_hook(void (*fn)(void*), void* arg);
// Runs every main-thread hook once (main thread).
void run_mainthread_hooks();

#include "core/frame_hooks.h"

#include <cstddef>
#include <vector>

namespace {

struct FrameHook {
  FrameHookFn fn;
  void* arg;
  bool removed;
};

// Leaked on purpose: hooks may be removed by objects destroyed after main.
std::vector<FrameHook>& hooks() {
  static auto* h = new std::vector<FrameHook>();
  return *h;
}

bool claimed = false;

}  // namespace

void claim_frame() { claimed = true; }

bool frame_claimed() { return claimed; }

void add_frame_hook(FrameHookFn fn, void* arg) { hooks().push_back({fn, arg, false}); }

void remove_frame_hook(FrameHookFn fn, void* arg) {
  for (FrameHook& h : hooks()) {
    if (!h.removed && h.fn == fn && h.arg == arg) {
      h.removed = true;
      return;
    }
  }
}

void run_frame_hooks() {
  claimed = false;
  std::vector<FrameHook>& list = hooks();
  // Index walk: hooks may append (the vector may move) or mark entries while
  // we go, so no reference into the vector is held across a call.
  size_t i = 0;
  while (i < list.size()) {
    if (list[i].removed) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    FrameHook h = list[i];
    h.fn(h.arg);
    ++i;
  }
}

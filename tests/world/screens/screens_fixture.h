#pragma once
// The developer screens' tests: a player folder in HOME and the main-thread
// queue, both kept for the whole process since the path store is
// process-wide and its reader posts to the queue; zones made here live as
// long, because the store keeps pointers to the zones of its paths.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/frame_hooks.h"
#include "core/work_queue.h"
#include "sim/path_store.h"
#include "sim/paths_fixture.h"

// After the last test the path store's reader stops before the queue it
// posts to goes, as at the program's shutdown.
class StopPathsAtEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    PathsDB::shutdown();
    main_queue.reset();
  }
};
inline const auto* const stop_paths_at_end =
    ::testing::AddGlobalTestEnvironment(new StopPathsAtEnd);

inline void screens_process_setup() {
  static bool up = false;
  if (up) return;
  up = true;
  const std::string home = ::testing::TempDir() + "world_screens_" + std::to_string(getpid());
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  main_thread_id = SDL_ThreadID();
  main_queue = std::make_unique<MainThreadQueue>();
}

// A zone that lives until the process ends (held from a global, so the
// leak checker sees it reachable); the caller publishes it when needed.
inline Zone* lasting_zone(std::unique_ptr<Zone> z) {
  static auto* kept = new std::vector<Zone*>;
  kept->push_back(z.release());
  return kept->back();
}

inline SDL_Event press(SDL_Scancode code, uint16_t mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = mod;
  return e;
}

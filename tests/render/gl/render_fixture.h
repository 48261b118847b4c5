#pragma once
// The world rendering tests: the process window and a camera of 4 pixels per
// world unit centred on the origin.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "core/work_queue.h"
#include "util/Graphics/window_fixture.h"

class RenderTest : public ProcessWindowTest {
 protected:
  void SetUp() override {
    ProcessWindowTest::SetUp();
    if (HasFatalFailure()) return;
    main_thread_id = SDL_ThreadID();
    Framebuffer::output().bind();
    glViewport(0, 0, 64, 48);
    // As the program sets it at start-up.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    world_camera();
    clear(0, 0, 0);
  }

  static void world_camera() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-8, 8, -6, 6, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  static void clear(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  // The window pixel under a world point.
  static std::array<int, 3> at(double x, double y) {
    return pixel(int(std::floor((x + 8.0) * 4.0)), int(std::floor((y + 6.0) * 4.0)));
  }
  static bool lit(const std::array<int, 3>& p) { return p[0] + p[1] + p[2] > 30; }
  // A world point at the centre of a window pixel.
  static double centre_x(int px) { return -8.0 + (px + 0.5) * 0.25; }
  static double centre_y(int py) { return -6.0 + (py + 0.5) * 0.25; }
};

// A game data folder for a test: the current directory while it lives.
class GameDir {
 public:
  explicit GameDir(const std::string& name) {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "gems");
    std::filesystem::create_directories(dir_ / "textures");
    std::filesystem::current_path(dir_);
  }
  ~GameDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path old_, dir_;
};

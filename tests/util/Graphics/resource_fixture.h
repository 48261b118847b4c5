#pragma once
// A window test whose cached graphics resources go with its context: items
// that only the cache still holds are deleted before the context is, so
// tests in one process never see another context's names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "util/Graphics/Cache.h"
#include "util/Graphics/window_fixture.h"
#include "test_data.h"

class ResourceTest : public WindowTest {
 protected:
  void TearDown() override {
    Graphics::cache().garbage_collect();
    WindowTest::TearDown();
  }
};

// A resource test drawing in pixel units, y up, on a black window.
class PixelViewTest : public ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    glViewport(0, 0, 64, 48);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 48, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    clear();
  }
  static void clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  static std::vector<int> pixel(int x, int y) {
    unsigned char px[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
  }
  static bool any_lit() {
    std::vector<unsigned char> px(64 * 48 * 4);
    glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (size_t i = 0; i < px.size(); i += 4)
      if (px[i] || px[i + 1] || px[i + 2]) return true;
    return false;
  }
};

// A fixture file of the graphics tests.
inline std::string graphics_data(const std::string& name) {
  return std::string(ORMIK_TEST_DATA) + "/graphics/" + name;
}

inline std::vector<char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes bytes to a file in the test's temporary folder; returns its path.
// The files go when the test program ends.
inline std::string write_temp(const std::string& name, const std::vector<char>& bytes) {
  static struct Written {
    std::vector<std::string> paths;
    ~Written() {
      for (const std::string& p : paths) std::remove(p.c_str());
    }
  } written;
  const std::string path = testing::TempDir() + std::to_string(getpid()) + "-" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  written.paths.push_back(path);
  return path;
}

// An item of another class, to occupy a key.
struct ForeignItem : Graphics::CachableItem {
  explicit ForeignItem(uint32_t tag) : CachableItem(tag) {}
  void reload() override { loaded = true; }
};

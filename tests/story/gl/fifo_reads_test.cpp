// Readers of the files the program finds by itself, each handed a FIFO
// where its file should be: the story's tests link every one of them, from
// the image and font readers to the gem's mesh and the music. Each read
// fails at once, as for a file it cannot open, never waiting for a writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Sound/vorbis_node.h"
#include "fifo_watchdog.h"
#include "geometry/svg.h"
#include "render/vert_norm.h"
#include "util/Graphics/GLSLShader.h"
#include "util/Graphics/TexFont.h"
#include "util/Graphics/Texture.h"
#include "util/Graphics/image/png.h"
#include "util/Graphics/window_fixture.h"

namespace story_gl_fifo_reads_test {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// In a fresh folder of its own, which stands for the game's data folder.
class FifoReads : public ProcessWindowTest {
 protected:
  void SetUp() override {
    ProcessWindowTest::SetUp();
    if (HasFatalFailure()) return;
    std::string pattern = fs::temp_directory_path().string() + "/ormik-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    old_cwd = fs::current_path();
    fs::current_path(root);
  }
  void TearDown() override {
    if (root.empty()) return;
    fs::current_path(old_cwd);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root, old_cwd;
};

TEST_F(FifoReads, EachReaderFailsAtOnce) {
  const auto refused = [](const std::string& shown) {
    return "Error reading file '" + shown + "': Not a regular file.\n";
  };
  const struct {
    const char* what;
    std::string path;
    std::function<bool(const std::string&)> read;  // true when it read something
    std::string log;                                 // all it logs
  } cases[] = {
      {"a texture font", "odd.txf",
       [](const std::string& p) {
         TexFont* font = texfont_load(p);
         delete font;
         return font != nullptr;
       },
       refused("odd.txf")},
      {"a PNG", "odd.png",
       [](const std::string& p) {
         unsigned w = 0, h = 0;
         std::vector<uint32_t> px;
         return load_png(p, w, h, px, false);
       },
       refused("odd.png") + "  cannot open file.\n"},
      {"a texture", "odd-texture.png",
       [](const std::string& p) { return Graphics::get_texture(p, false, false).ref != nullptr; },
       refused("odd-texture.png") +
           "  cannot open file.\nTexture loading failed for odd-texture.png.\n"},
      {"an SVG", "odd.svg",
       [](const std::string& p) {
         SVG::Document doc;
         return SVG::load(p, doc);
       },
       refused("odd.svg") + "Error parsing SVG: Failed reading stream.\n"},
      {"a shader", "odd.vert",
       [](const std::string& p) {
         return Graphics::get_shader_object_from_file(p, GL_VERTEX_SHADER_ARB).ref != nullptr;
       },
       refused("odd.vert") + "Can't open file 'odd.vert' while loading shader.\n"},
      {"a music track", "music/odd.ogg",
       [](const std::string&) { return Sound::VorbisNode("odd").playing(); },
       refused("%GAME%/music/odd.ogg") + "Error getting music file 'odd'.\n"},
  };
  fs::create_directory("music");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(mkfifo(c.path.c_str(), 0644), 0);
    bool read = true;
    CaptureStderr();
    EXPECT_TRUE(returns_without_a_writer(c.path, [&] { read = c.read(c.path); }));
    const std::string log = GetCapturedStderr();
    EXPECT_FALSE(read);
    EXPECT_EQ(log, c.log);
  }
}

// The gem's mesh is read alike; without it the installation is broken.
TEST_F(FifoReads, TheGemsMeshFailsAtOnce) {
  fs::create_directory("gems");
  ASSERT_EQ(mkfifo("gems/odd.blob", 0644), 0);
  EXPECT_TRUE(returns_without_a_writer("gems/odd.blob", [] {
    EXPECT_DEATH(VertNorm("odd"),
                 "Error reading file '\\./gems/odd\\.blob': Not a regular file\\.\n"
                 "ERROR: missing file '\\./gems/odd\\.blob'");
  }));
}

}  // namespace story_gl_fifo_reads_test

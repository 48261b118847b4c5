// The exhaust drawn from a real history of simulated ticks.
#include <gtest/gtest.h>

#include "core/stderr_capture.h"
#include "own_process.h"
#include "render/flames.h"
#include "render/gl/render_fixture.h"
#include "sim/paths_fixture.h"
#include "sim/sim_thread.h"

namespace render_gl_flames_gl_test {

namespace {

class FlamesTest : public RenderTest {
 protected:
  ZonesFixture zones;
  Zone* box = zones.add(make_box_zone());

  static int glowing_pixels() {
    int n = 0;
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 48; ++y)
        if (pixel(x, y)[0] > 10) ++n;
    return n;
  }
};

TEST_F(FlamesTest, ThrustLeavesGlowingParticlesThatFadeAndStop) {
  SimThread thread(start_of(box));
  TreePtRef root(&thread);
  const Vector3f camera(0.0f, 0.0f, 1.0f);
  // Only the root: nothing.
  draw_smoke(&root, 0.0f, camera, 1.0f);
  EXPECT_EQ(glowing_pixels(), 0);

  TreePtRef idle(&thread);
  idle.apply_control({{thrust(0, 0), 40}}, 0);
  idle.wait();
  draw_smoke(&idle, 0.0f, camera, 1.0f);
  EXPECT_EQ(glowing_pixels(), 0);

  TreePtRef burning(&thread);
  burning.apply_control({{thrust(1, 1), 40}}, 0);
  burning.wait();
  draw_smoke(&burning, -0.005f, camera, 1.0f);
  const int glowing = glowing_pixels();
  EXPECT_GT(glowing, 5);
  // Drawn the same from the same history.
  clear(0, 0, 0);
  draw_smoke(&burning, -0.005f, camera, 1.0f);
  EXPECT_EQ(glowing_pixels(), glowing);
  clear(0, 0, 0);
  draw_smoke(&burning, -0.005f, camera, 0.0f);
  EXPECT_EQ(glowing_pixels(), 0);

  GLint program = 1, buffer = 1, blend_dst = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  glGetIntegerv(GL_BLEND_DST, &blend_dst);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(buffer, 0);
  EXPECT_EQ(blend_dst, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

namespace {

// A driver that loses the buffer's contents at every unmapping.
PFNGLUNMAPBUFFERARBPROC real_unmap = nullptr;
GLboolean APIENTRY always_lost(GLenum target) {
  real_unmap(target);
  return GL_FALSE;
}

}  // namespace

// The buffer is made once a process and kept: in a process of its own, no
// test has made it before.
TEST_F(FlamesTest, ABufferThatKeepsLosingItsContentsDropsTheParticles) {
  if (ran_in_own_process()) return;
  SimThread thread(start_of(box));
  TreePtRef burning(&thread);
  burning.apply_control({{thrust(1, 1), 40}}, 0);
  burning.wait();
  const Vector3f camera(0.0f, 0.0f, 1.0f);

  auto& unmap = GL_ARB_vertex_buffer_object_NAMESPACE::glUnmapBufferARB;
  real_unmap = unmap;
  unmap = always_lost;
  std::string err;
  {
    StderrCapture capture;
    draw_smoke(&burning, -0.005f, camera, 1.0f);
    draw_smoke(&burning, -0.005f, camera, 1.0f);
    err = capture.text();
  }
  unmap = real_unmap;
  EXPECT_EQ(err, "Could not fill the flame buffer; particles are not drawn.\n");
  EXPECT_EQ(glowing_pixels(), 0);
  GLint program = 1, buffer = 1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(buffer, 0);

  // A driver that keeps the contents again: the buffer is made and drawn.
  draw_smoke(&burning, -0.005f, camera, 1.0f);
  EXPECT_GT(glowing_pixels(), 5);
}

}  // namespace render_gl_flames_gl_test

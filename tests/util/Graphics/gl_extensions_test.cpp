#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"

// An extension of five entry points whose third a driver may lack.
// clang-format off
#define GL_ORMIK_test_five_ENTRIES(F) \
  F(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
  F(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer) \
  F(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer) \
  F(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus) \
  F(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)
#define GL_ORMIK_test_two_ENTRIES(F) \
  F(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
  F(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)
#define GL_ORMIK_test_none_ENTRIES(F)
#define GL_ORMIK_test_late_ENTRIES(F)
#define GL_ORMIK_test_unused_ENTRIES(F)
// clang-format on
ORMIK_GL_DECLARE_EXTENSION(GL_ORMIK_test_five)
ORMIK_GL_DEFINE_EXTENSION(GL_ORMIK_test_five)
ORMIK_GL_DECLARE_EXTENSION(GL_ORMIK_test_two)
ORMIK_GL_DEFINE_EXTENSION(GL_ORMIK_test_two)
ORMIK_GL_DECLARE_EXTENSION(GL_ORMIK_test_none)
ORMIK_GL_DEFINE_EXTENSION(GL_ORMIK_test_none)
ORMIK_GL_DECLARE_EXTENSION(GL_ORMIK_test_late)
ORMIK_GL_DEFINE_EXTENSION(GL_ORMIK_test_late)
ORMIK_GL_DECLARE_EXTENSION(GL_ORMIK_test_unused)
ORMIK_GL_DEFINE_EXTENSION(GL_ORMIK_test_unused)

namespace {

namespace five = GL_ORMIK_test_five_NAMESPACE;
namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;

void* without_blit(const char* name) {
  if (std::strcmp(name, "glBlitFramebuffer") == 0) return nullptr;
  return SDL_GL_GetProcAddress(name);
}

void start() {
  Graphics::screen_x = 64;
  Graphics::screen_y = 48;
  ASSERT_TRUE(Graphics::init(0));
}

TEST(GLExtensions, LoadOnlyOnceAContextExists) {
  namespace two = GL_ORMIK_test_two_NAMESPACE;
  two::require();
  GL_ORMIK_test_none_NAMESPACE::request();
  EXPECT_FALSE(two::have());
  EXPECT_FALSE(GL_ORMIK_test_none_NAMESPACE::have());
  EXPECT_EQ(two::glBindFramebuffer, nullptr);

  start();
  EXPECT_TRUE(two::have());
  EXPECT_NE(two::glBindFramebuffer, nullptr);
  EXPECT_NE(two::glBindRenderbuffer, nullptr);
  // Declared, without entry points: present whatever the driver says.
  EXPECT_TRUE(GL_ORMIK_test_none_NAMESPACE::have());
  // Never declared: never loaded.
  EXPECT_FALSE(GL_ORMIK_test_unused_NAMESPACE::have());
  // The framebuffer unit requires its extension, so it loaded with the start.
  EXPECT_TRUE(fbo::have());
  EXPECT_NE(fbo::glRenderbufferStorageMultisample, nullptr);

  // Declared after the start: loads at once.
  GL_ORMIK_test_late_NAMESPACE::request();
  EXPECT_TRUE(GL_ORMIK_test_late_NAMESPACE::have());
  Graphics::deinit();
}

TEST(GLExtensions, MissingEntryPointStopsTheLoadThere) {
  start();
  auto* sentinel4 = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(0x1);
  auto* sentinel5 = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(0x2);
  five::glCheckFramebufferStatus = sentinel4;
  five::glDeleteFramebuffers = sentinel5;
  GLExtensions::get_proc_address = without_blit;
  testing::internal::CaptureStderr();
  five::request();
  const std::string err = testing::internal::GetCapturedStderr();
  GLExtensions::get_proc_address = SDL_GL_GetProcAddress;

  EXPECT_EQ(err, "Loading (optional) extension GL_ORMIK_test_five fails.\n");
  EXPECT_FALSE(five::have());
  EXPECT_NE(five::glBindFramebuffer, nullptr);
  EXPECT_NE(five::glBindRenderbuffer, nullptr);
  EXPECT_EQ(five::glBlitFramebuffer, nullptr);
  EXPECT_EQ(five::glCheckFramebufferStatus, sentinel4);
  EXPECT_EQ(five::glDeleteFramebuffers, sentinel5);

  // A later load with every entry point present succeeds.
  five::request();
  EXPECT_TRUE(five::have());
  EXPECT_NE(five::glBlitFramebuffer, nullptr);
  Graphics::deinit();
}

TEST(GLExtensionsDeathTest, MissingRequiredExtensionEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        start();
        GLExtensions::get_proc_address = without_blit;
        five::require();
        std::exit(0);  // not reached
      },
      testing::ExitedWithCode(1), "Loading required extension GL_ORMIK_test_five fails.");
}

}  // namespace

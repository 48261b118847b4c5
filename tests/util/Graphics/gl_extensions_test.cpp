/*
 * Checks the GL extension loader generated by ORMIK_GL_DECLARE_EXTENSION and
 * ORMIK_GL_DEFINE_EXTENSION. Each extension gets a namespace holding its entry-point pointers,
 * together with request(), require() and have(). A missing required extension ends the program
 * with exit code 1. A request made before Graphics::init waits for a context, and one made after
 * it loads at once. Entry points are fetched through GLExtensions::get_proc_address in list order,
 * so a missing one stops the load there and leaves the later pointers untouched. The table tests
 * rebuild the generated list through ORMIK_GL_EXTENSIONS and check its size, order and entry
 * counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"

namespace util_Graphics_gl_extensions_test {

// An extension of five entry points whose third a driver may lack.
// clang-format off
#define GL_ORMIK_test_five_ENTRIES(F) \
  F(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
  F(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer) \
  F(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer) \
  F(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus) \
  F(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)
// Both of these entry points are expected to load once a context exists.
#define GL_ORMIK_test_two_ENTRIES(F) \
  F(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
  F(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)
// These have empty entry lists: none is requested before the start, late is requested after it,
// and unused is defined but never requested.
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

// This replaces GLExtensions::get_proc_address in two tests. It reports glBlitFramebuffer, the
// third entry of test_five, as absent and passes every other name on to SDL.
void* without_blit(const char* name) {
  if (std::strcmp(name, "glBlitFramebuffer") == 0) return nullptr;
  return SDL_GL_GetProcAddress(name);
}

// ASSERT_TRUE inside a void helper returns only from the helper, so a failed init does not stop
// the calling test by itself.
void start() {
  Graphics::screen_x = 64;
  Graphics::screen_y = 48;
  ASSERT_TRUE(Graphics::init(0));
}

TEST(GLExtensions, LoadOnlyOnceAContextExists) {
  namespace two = GL_ORMIK_test_two_NAMESPACE;
  // Requests made before the start are only recorded: have() stays false and the pointers stay
  // null until Graphics::init loads them.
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
  // Entries four and five are preset to distinct non-null values so the test can show that the
  // load never wrote them after the third entry failed.
  auto* sentinel4 = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(0x1);
  auto* sentinel5 = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(0x2);
  five::glCheckFramebufferStatus = sentinel4;
  five::glDeleteFramebuffers = sentinel5;
  GLExtensions::get_proc_address = without_blit;
  testing::internal::CaptureStderr();
  five::request();
  const std::string err = testing::internal::GetCapturedStderr();
  // The real lookup is put back before any assertion, so later loads and later tests use SDL's.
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
  // In the threadsafe style the child process reruns this test from the start, so the child opens
  // its own context and the parent's lookup is never replaced.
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

// The whole table, through its own list macros.
#define ORMIK_TEST_NAME(ext) #ext,
#define ORMIK_TEST_ENTRY_NAME(type, name) #name,
// Each ORMIK_GL_EXTENSIONS row becomes the extension's name plus its entry-point names, made by
// expanding that extension's own ENTRIES macro with a stringizing F.
#define ORMIK_TEST_ENTRIES(ext) {#ext, {ext##_ENTRIES(ORMIK_TEST_ENTRY_NAME)}},

struct TableRow {
  std::string name;
  std::vector<std::string> entries;
};

const std::vector<TableRow>& table() {
  // The table is static, so it is built once per process and every row keeps a fixed address.
  static const std::vector<TableRow> rows = {ORMIK_GL_EXTENSIONS(ORMIK_TEST_ENTRIES)};
  return rows;
}

// This is a linear search by name; an unknown name returns one shared empty row, whose entry count
// reads as 0.
const TableRow& row(const std::string& name) {
  for (const TableRow& r : table())
    if (r.name == name) return r;
  static const TableRow none{"(missing)", {}};
  return none;
}

TEST(GLExtensionTable, EveryExtensionInByteOrderWithItsEntryPoints) {
  // There are 313 extensions, and 149 of them have at least one entry point. An entry point listed
  // under two extensions fails the set insert.
  ASSERT_EQ(table().size(), 313u);
  size_t with_entries = 0;
  std::set<std::string> entry_points;
  for (size_t i = 0; i < table().size(); ++i) {
    const TableRow& r = table()[i];
    if (i > 0) {
      // A strict less-than also fails on a repeated name.
      EXPECT_LT(table()[i - 1].name, r.name);
    }
    if (!r.entries.empty()) ++with_entries;
    for (const std::string& e : r.entries)
      EXPECT_TRUE(entry_points.insert(e).second) << e << " held twice";
  }
  EXPECT_EQ(with_entries, 149u);
  // Byte order: an underscore sorts after capitals and digits.
  EXPECT_LT(&row("GL_SGIX_async"), &row("GL_SGI_color_table"));
  EXPECT_LT(&row("GL_SUNX_constant_data"), &row("GL_SUN_global_alpha"));
  EXPECT_LT(&row("GL_NV_register_combiners"), &row("GL_NV_register_combiners2"));

  const struct {
    const char* name;
    size_t count;
  } counts[] = {
      {"GL_ARB_framebuffer_object", 20},
      {"GL_ARB_multitexture", 34},
      {"GL_ARB_shader_objects", 39},
      {"GL_ARB_vertex_buffer_object", 11},
      {"GL_ARB_vertex_shader", 3},
      {"GL_EXT_blend_func_separate", 1},
      {"GL_ARB_fragment_shader", 0},
      {"GL_ARB_texture_non_power_of_two", 0},
      {"GL_EXT_direct_state_access", 186},
      {"GL_EXT_gpu_shader4", 11},
      {"GL_NV_vertex_program4", 23},
      {"GL_ARB_vertex_program", 62},
      {"GL_EXT_texture3", 2},
      {"GL_SUN_vertex", 40},
  };
  for (const auto& c : counts) EXPECT_EQ(row(c.name).entries.size(), c.count) << c.name;

  // Entry points are fetched in byte order of their pointer type's name.
  const std::vector<std::string>& fb = row("GL_ARB_framebuffer_object").entries;
  EXPECT_EQ(fb.front(), "glBindFramebuffer");
  // Entry 18 comes before entry 19 because PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC sorts before
  // PFNGLRENDERBUFFERSTORAGEPROC, since M precedes P. Sorted by function name,
  // glRenderbufferStorage would come first, being a prefix of the other.
  EXPECT_EQ(fb[18], "glRenderbufferStorageMultisample");
  EXPECT_EQ(fb[19], "glRenderbufferStorage");
  const std::vector<std::string>& perf = row("GL_AMD_performance_monitor").entries;
  const auto at = [&](const char* n) { return std::find(perf.begin(), perf.end(), n); };
  // Sorting by pointer type compares COUNTERSAMD with COUNTERSTRINGAMD, and A precedes T. Sorting
  // by function name would put String first, because S sorts before s.
  EXPECT_LT(at("glGetPerfMonitorCountersAMD"), at("glGetPerfMonitorCounterStringAMD"));
  // Shared entry points belong where the table says.
  const std::vector<std::string>& vp4 = row("GL_NV_vertex_program4").entries;
  EXPECT_NE(std::find(vp4.begin(), vp4.end(), "glVertexAttribI1iEXT"), vp4.end());
  const std::vector<std::string>& gp4 = row("GL_NV_geometry_program4").entries;
  EXPECT_NE(std::find(gp4.begin(), gp4.end(), "glFramebufferTextureLayerEXT"), gp4.end());
}

TEST(GLExtensionTable, OnlyDeclaredExtensionsLoad) {
  start();
  // Declared by the shader unit; no entry points, so present on any driver.
  EXPECT_TRUE(GL_ARB_fragment_shader_NAMESPACE::have());
  EXPECT_TRUE(GL_ARB_shader_objects_NAMESPACE::have());
  // Nothing declares these.
  EXPECT_FALSE(GL_SUN_vertex_NAMESPACE::have());
  EXPECT_FALSE(GL_SGIX_async_NAMESPACE::have());
  // The pointers of an undeclared extension stay null even after the start.
  EXPECT_EQ(GL_SUN_vertex_NAMESPACE::glColor3fVertex3fSUN, nullptr);
  Graphics::deinit();
}

}  // namespace

}  // namespace util_Graphics_gl_extensions_test

#undef GL_ORMIK_test_five_ENTRIES
#undef GL_ORMIK_test_two_ENTRIES
#undef GL_ORMIK_test_none_ENTRIES
#undef GL_ORMIK_test_late_ENTRIES
#undef GL_ORMIK_test_unused_ENTRIES
#undef ORMIK_TEST_NAME
#undef ORMIK_TEST_ENTRY_NAME
#undef ORMIK_TEST_ENTRIES

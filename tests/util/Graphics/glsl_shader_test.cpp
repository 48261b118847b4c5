/*
 * Tests the shader cache behind Graphics::get_program and the shader-object getters on a live
 * context from ResourceTest. Each shader text is compiled once into a cached shader object keyed
 * by its type and full source. Programs are linked from those objects and keyed by their stage
 * keys. A non-zero version argument prepends "#version 120\n" to each text. Compile, link and
 * lookup failures print to stderr, return an empty ref, and leave nothing cached, so a later call
 * tries again.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/GLSLShader.h"
#include "util/Graphics/resource_fixture.h"

namespace util_Graphics_glsl_shader_test {

namespace {

namespace SO = GL_ARB_shader_objects_NAMESPACE;
using Graphics::cache;
using Graphics::get_program;
using Graphics::ProgramObjectRef;
using Graphics::ShaderObjectRef;

const std::string kVertex = "void main() {\n  gl_Position = gl_Vertex;\n}";
const std::string kRed = "void main() {\n  gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n}";
const std::string kGreen = "void main() {\n  gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);\n}";
const std::string kBadVertex = "void main() {\n  gl_Position = undefined_thing;\n}";
// Compiles, but the function is never defined, so linking fails.
const std::string kUnlinkable =
    "void missing();\nvoid main() {\n  missing();\n  gl_FragColor = vec4(1.0);\n}";

// Builds the cache key for a shader made from one text: "shader:", the type number in decimal,
// "+", the full text with any prefix, then "/". Vertex keys use 35633 and fragment keys 35632, as
// the file-shader key below also shows. A program key is "program:" followed by its stage keys,
// vertex first.
std::string shader_key(unsigned type, const std::string& text) {
  return "shader:" + std::to_string(type) + "+" + text + "/";
}

class ShaderTest : public ResourceTest {
 protected:
  // A null result from find_key becomes "(not cached)", so a missing entry shows up in the failure
  // message instead of being dereferenced.
  std::string key_of(Graphics::CachableItem* item) {
    const std::string* key = cache().find_key(item);
    return key ? *key : std::string("(not cached)");
  }
};

// A link status of 1 means linked. Asking again with the same texts returns the same cached
// program. A different fragment text gives a new program, but the vertex object is shared because
// its key is unchanged.
TEST_F(ShaderTest, SameTextsGiveOneLinkedProgramUnderTheWholeSourceKey) {
  ProgramObjectRef a = get_program(kVertex, kRed, 1);
  ASSERT_TRUE(a.ref);
  EXPECT_TRUE(a.ref->loaded);
  EXPECT_NE(a.ref->handle, 0u);
  GLint linked = 0;
  SO::glGetObjectParameterivARB(a.ref->handle, GL_OBJECT_LINK_STATUS_ARB, &linked);
  EXPECT_EQ(linked, 1);
  EXPECT_EQ(key_of(a.ref), "program:" + shader_key(35633, "#version 120\n" + kVertex) +
                               shader_key(35632, "#version 120\n" + kRed));
  // Each stage is one source string: prefix, text and a newline.
  ASSERT_EQ(a.ref->objects.size(), 2u);
  // The stored source is prefix, text and one appended newline, as a single string.
  EXPECT_EQ(a.ref->objects[0].ref->sources,
            std::vector<std::string>{"#version 120\n" + kVertex + "\n"});
  EXPECT_EQ(a.ref->objects[1].ref->type, GLenum(GL_FRAGMENT_SHADER_ARB));

  ProgramObjectRef again = get_program(kVertex, kRed, 1);
  EXPECT_EQ(again.ref, a.ref);
  // Another fragment text shares the vertex shader object.
  ProgramObjectRef green = get_program(kVertex, kGreen, 1);
  ASSERT_TRUE(green.ref);
  EXPECT_NE(green.ref, a.ref);
  EXPECT_EQ(green.ref->objects[0].ref, a.ref->objects[0].ref);
}

// Version 0 adds no prefix, so the keys differ from the version-1 ones and a separate program is
// built.
TEST_F(ShaderTest, VersionZeroHasNoPrefixAndIsAnotherObject) {
  ProgramObjectRef v1 = get_program(kVertex, kRed, 1);
  ProgramObjectRef v0 = get_program(kVertex, kRed, 0);
  ASSERT_TRUE(v1.ref);
  ASSERT_TRUE(v0.ref);
  EXPECT_NE(v0.ref, v1.ref);
  EXPECT_EQ(key_of(v0.ref), "program:" + shader_key(35633, kVertex) + shader_key(35632, kRed));
}

// An empty text drops its stage, leaving a one-object program. With both texts empty the result is
// a null ref, and nothing is printed.
TEST_F(ShaderTest, EmptyTextsLeaveTheirStageOut) {
  ProgramObjectRef fragment_only = get_program("", kRed, 1);
  ASSERT_TRUE(fragment_only.ref);
  ASSERT_EQ(fragment_only.ref->objects.size(), 1u);
  EXPECT_EQ(fragment_only.ref->objects[0].ref->type, GLenum(GL_FRAGMENT_SHADER_ARB));
  ProgramObjectRef vertex_only = get_program(kVertex, "", 1);
  ASSERT_TRUE(vertex_only.ref);
  ASSERT_EQ(vertex_only.ref->objects.size(), 1u);
  EXPECT_EQ(vertex_only.ref->objects[0].ref->type, GLenum(GL_VERTEX_SHADER_ARB));

  testing::internal::CaptureStderr();
  EXPECT_FALSE(get_program("", "", 1).ref);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The bad vertex text fails to compile. The message starts with the reload header and ends with
// the prefixed source after a leading space. Neither key is cached afterwards, so the fragment was
// never compiled. Running the loop twice shows the failure is retried, not remembered.
TEST_F(ShaderTest, FailingVertexStopsTheFragmentAndIsTriedAgain) {
  const std::string fragment_key = shader_key(35632, "#version 120\n" + kGreen);
  for (int attempt = 0; attempt < 2; ++attempt) {
    testing::internal::CaptureStderr();
    ProgramObjectRef p = get_program(kBadVertex, kGreen, 1);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.ref);
    EXPECT_EQ(messages.rfind("CachedShaderObject::reload: Problem compiling shader:\n", 0), 0u)
        << messages;
    const std::string tail =
        "Shader compilation while loading:\n #version 120\n" + kBadVertex + "\n";
    ASSERT_GE(messages.size(), tail.size());
    EXPECT_EQ(messages.substr(messages.size() - tail.size()), tail) << messages;
    EXPECT_EQ(cache().get(shader_key(35633, "#version 120\n" + kBadVertex)), nullptr);
    // The fragment text was never compiled.
    EXPECT_EQ(cache().get(fragment_key), nullptr);
  }
}

// A link failure prints the linking header and trailer and returns null on both attempts, so the
// failed program is never cached. Both stages compiled, so the fragment object is still cached
// under its ordinary key.
TEST_F(ShaderTest, LinkFailureIsReportedAndNotKept) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    testing::internal::CaptureStderr();
    ProgramObjectRef p = get_program(kVertex, kUnlinkable, 1);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.ref);
    EXPECT_EQ(messages.rfind("CachedProgramObject: Problem linking program:\n", 0), 0u) << messages;
    const std::string tail = "Shader linking problem.\n";
    EXPECT_EQ(messages.substr(messages.size() - tail.size()), tail) << messages;
  }
  // The shader objects compiled and stay; the program does not.
  ShaderObjectRef fragment =
      Graphics::get_shader_object("#version 120\n" + kUnlinkable, GL_FRAGMENT_SHADER_ARB);
  ASSERT_TRUE(fragment.ref);
  EXPECT_EQ(key_of(fragment.ref), shader_key(35632, "#version 120\n" + kUnlinkable));
}

TEST_F(ShaderTest, CompileLogWithVisibleTextIsShownWithTheSource) {
  // Mesa's shader cache skips compiling a text it has seen in an earlier run,
  // and with it the log: a text of this run's own is compiled for real.
  const std::string text = "#extension GL_ORMIK_no_such_thing : warn\n// run " +
                           std::to_string(getpid()) + "." + std::to_string(time(nullptr)) + "\n" +
                           kVertex;
  testing::internal::CaptureStderr();
  ProgramObjectRef p = get_program(text, "", 0);
  const std::string messages = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(p.ref);
  // Warnings still give a program. The output starts with the warnings header and ends with the
  // source followed by two newlines.
  EXPECT_EQ(messages.rfind("Warnings while compiling shader:\n", 0), 0u) << messages;
  const std::string tail = "Shader source:\n" + text + "\n\n";
  ASSERT_GE(messages.size(), tail.size());
  EXPECT_EQ(messages.substr(messages.size() - tail.size()), tail) << messages;
}

// Only empty logs, logs of nothing but whitespace, and exactly "No errors.\n" are hidden. "No
// errors." without its newline, or with an extra one, counts as content.
TEST(ShaderLog, NoErrorsAndBlankLogsAreNotShown) {
  const struct {
    const char* log;
    bool shown;
  } cases[] = {
      {"", false},          {"No errors.\n", false},  {" \t\n\n ", false},
      {"No errors.", true}, {"No errors.\n\n", true}, {"\n0:1(1): warning\n", true},
      {"  .  ", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Graphics::detail::log_has_content(c.log), c.shown) << c.log;
}

// Each prefix gets a newline. Each file line becomes its own source string ending in a newline,
// including a last line that had none. The key holds the prefixes, then "/", then the path rather
// than the file's contents.
TEST_F(ShaderTest, FileLinesFollowThePrefixesEachWithANewline) {
  const std::string body = "void main() {\n  gl_Position = gl_Vertex;\n}";  // no final newline
  const std::string file = write_temp("shader.vert", std::vector<char>(body.begin(), body.end()));
  ShaderObjectRef s = Graphics::get_shader_object(std::vector<std::string>{"#version 120"}, file,
                                                  GL_VERTEX_SHADER_ARB);
  ASSERT_TRUE(s.ref);
  EXPECT_EQ(s.ref->sources, (std::vector<std::string>{"#version 120\n", "void main() {\n",
                                                      "  gl_Position = gl_Vertex;\n", "}\n"}));
  EXPECT_EQ(key_of(s.ref), "shader:35633+#version 120/" + file);

  // An empty file adds nothing after the prefixes.
  const std::string empty = write_temp("empty.frag", {});
  // The empty file adds no strings, so only the prefix with its newline remains.
  ShaderObjectRef e =
      Graphics::get_shader_object(std::vector<std::string>{kRed}, empty, GL_FRAGMENT_SHADER_ARB);
  ASSERT_TRUE(e.ref);
  EXPECT_EQ(e.ref->sources, std::vector<std::string>{kRed + "\n"});

  // A file that cannot be opened prints one line and yields an empty ref.
  const std::string missing = graphics_data("no_such.vert");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Graphics::get_shader_object_from_file(missing, GL_VERTEX_SHADER_ARB).ref);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Can't open file '" + missing + "' while loading shader.\n");
}

// A key held by an item of another class (ForeignItem) is refused with a message, not replaced.
// This holds for shader keys and for program keys alike. A one-object program's key is "program:"
// plus that object's key.
TEST_F(ShaderTest, KeysHeldByOtherClassesAndUncachedObjectsAreRefused) {
  const std::string skey = shader_key(35632, kGreen);
  cache().add(skey, new ForeignItem(Graphics::TEXTURE_ID));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Graphics::get_shader_object(kGreen, GL_FRAGMENT_SHADER_ARB).ref);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Item with key '" + skey + "' already in cache and not a shader object.\n");

  ShaderObjectRef red = Graphics::get_shader_object(kRed, GL_FRAGMENT_SHADER_ARB);
  ASSERT_TRUE(red.ref);
  const std::string pkey = "program:" + shader_key(35632, kRed);
  cache().add(pkey, new ForeignItem(Graphics::FONT_ID));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Graphics::get_program_object(red).ref);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Item with key '" + pkey + "' already in cache and not a program object.\n");

  // Built outside the getters, so not in the cache; an empty handle likewise.
  ShaderObjectRef loose(new Graphics::CachedShaderObject({kRed + "\n"}, GL_FRAGMENT_SHADER_ARB));
  // A shader built directly with new is not in the cache, and neither is a default
  // ShaderObjectRef. Both are refused with the same message.
  for (const ShaderObjectRef& bogus : {loose, ShaderObjectRef()}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Graphics::get_program_object(red, bogus).ref);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Bogus ShaderObjectRef in objects list -- not in cache!\n");
  }
}

// The quad covers the left half of clip space (x from -1 to 0), and the vertex shader passes
// positions through. So a pixel at a quarter of the width is green from the fragment shader, while
// one at three quarters keeps the black clear colour. Only RGB is compared.
TEST_F(ShaderTest, ProgramDrawsWithItsShaders) {
  ProgramObjectRef p = get_program(kVertex, kGreen, 1);
  ASSERT_TRUE(p.ref);
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  SO::glUseProgramObjectARB(p.ref->handle);
  glBegin(GL_QUADS);
  glVertex2f(-1.f, -1.f);
  glVertex2f(0.f, -1.f);
  glVertex2f(0.f, 1.f);
  glVertex2f(-1.f, 1.f);
  glEnd();
  SO::glUseProgramObjectARB(0);
  unsigned char left[4] = {}, right[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(Graphics::screen_x / 4, Graphics::screen_y / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
               left);
  glReadPixels(3 * Graphics::screen_x / 4, Graphics::screen_y / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
               right);
  EXPECT_EQ(std::vector<int>(left, left + 3), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(std::vector<int>(right, right + 3), (std::vector<int>{0, 0, 0}));
}

}  // namespace

}  // namespace util_Graphics_glsl_shader_test

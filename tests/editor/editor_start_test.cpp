// The level the program's start opens the editor on, by the name it was
// started with: a level text of that name first, even one named "edit" or
// "gem-test"; an empty level for those two names without one; none for any
// other name, which goes on to the cut-scene lookup.
#include <gtest/gtest.h>

#include "core/user_dir_fixture.h"
#include "editor/edit.h"
#include "editor/root_mode.h"

namespace editor_editor_start_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

// Two portal sides: one of each the level text knows.
const char* const TwoPortals =
    "s\n at.c0 -5\n at.c1 1.5\n up_dir 4\n name start\n"
    "s\n at.c0 25\n at.c1 1.5\n up_dir 4\n name exit\n";
const char* const Broken = "s\n at.c0 -5\n at.c1 north\n";

class EditorStartTest : public UserDirTest {};

TEST_F(EditorStartTest, LevelTextsComeBeforeTheEditorsOwnNames) {
  put(user() + "/e_levels/edit", TwoPortals);
  put(user() + "/e_levels/gem-test", TwoPortals);
  put(user() + "/e_levels/mine", TwoPortals);
  put(user() + "/e_levels/broken", Broken);
  struct Case {
    const char* mode;
    bool opens;
    const char* filename;
    size_t portals;
    bool gem_test;
    const char* message;  // on the error stream
  };
  const Case cases[] = {
      {"edit", true, "edit", 2, false, ""},
      {"gem-test", true, "gem-test", 2, false, ""},
      {"mine", true, "mine", 2, false, ""},
      {"broken", true, "", 0, false, "Loading 'broken' failed.\n"},
      {"nosuch", false, "", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    bool gem_test = true;
    CaptureStderr();
    const std::unique_ptr<Edit> edit = editor_start_level(c.mode, gem_test);
    const std::string err = GetCapturedStderr();
    ASSERT_EQ(edit != nullptr, c.opens);
    EXPECT_EQ(gem_test, c.gem_test);
    if (*c.message)
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    else
      EXPECT_EQ(err, "");
    if (!edit) continue;
    EXPECT_EQ(edit->filename, c.filename);
    EXPECT_EQ(edit->portals.size(), c.portals);
  }
}

TEST_F(EditorStartTest, WithoutATextEditAndGemTestOpenAnEmptyLevel) {
  for (const char* mode : {"edit", "gem-test"}) {
    SCOPED_TRACE(mode);
    bool gem_test = false;
    const std::unique_ptr<Edit> edit = editor_start_level(mode, gem_test);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->filename, "");
    EXPECT_TRUE(edit->portals.empty());
    EXPECT_EQ(gem_test, std::string(mode) == "gem-test");
  }
}

}  // namespace

}  // namespace editor_editor_start_test

// The game's own cut-scene scripts: a section for every story moment in
// each variant, parsed without a warning.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "story/script.h"
#include "test_data.h"

namespace story_dialog_data_test {

namespace {

TEST(DialogData, EveryMomentOfBothVariantsParsesWithoutWarnings) {
  std::vector<std::string> tags;
  for_each_cutscene_tag([&](std::string t) { tags.push_back(t); });
  for (const char* file : {"oracle", "sheriff"}) {
    for (const std::string& section : tags) {
      std::ifstream in(std::string(ORMIK_TEST_DATA) + "/../../data/dialog/" + file);
      ASSERT_TRUE(in) << file;
      CutScript script;
      testing::internal::CaptureStderr();
      EXPECT_TRUE(load_cut_script(&in, script, section)) << file << " " << section;
      // Without the name table the pronoun check warns about it, and only that.
      std::istringstream err(testing::internal::GetCapturedStderr());
      for (std::string line; std::getline(err, line);)
        EXPECT_EQ(line, "Missing genderer.") << file << " " << section;
      ASSERT_GE(script.size(), 1u) << file << " " << section;
      EXPECT_EQ(script.front().settings.count("Room"), 1u) << file << " " << section;
    }
  }
}

}  // namespace

}  // namespace story_dialog_data_test

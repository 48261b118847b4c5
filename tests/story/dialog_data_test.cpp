// The game's own cut-scene scripts parse cleanly and every intro is there.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "story/script.h"

namespace {

TEST(DialogData, OurScriptsParseWithoutWarningsAndHaveIntros) {
  for (const char* file : {"oracle", "sheriff"}) {
    for (const char* section : {"intro", "end-full"}) {
      std::ifstream in(std::string(ORMIK_TEST_DATA) + "/../../data/dialog/" + file);
      ASSERT_TRUE(in) << file;
      CutScript script;
      testing::internal::CaptureStderr();
      EXPECT_TRUE(load_cut_script(&in, script, section)) << file << " " << section;
      // Without the name table the pronoun check warns about it, and only that.
      std::istringstream err(testing::internal::GetCapturedStderr());
      for (std::string line; std::getline(err, line);)
        EXPECT_EQ(line, "Missing genderer.") << file << " " << section;
      EXPECT_GE(script.size(), 1u) << file << " " << section;
      EXPECT_EQ(script.front().settings.count("Room"), 1u) << file << " " << section;
    }
  }
}

}  // namespace

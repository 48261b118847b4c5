#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stderr_capture.h"
#include "teams/dialog.h"
#include "teams/genderer.h"
#include "world/world.h"

namespace teams_dialog_test {

namespace {

// Every name answers the class of a one-step table of four equal entries.
struct OneClassTable {
  uint8_t bytes[9];
  explicit OneClassTable(uint8_t cls) : bytes{0, 0, 0, 0, 4, 0, 0, 0, uint8_t(cls * 0x55)} {
    saved = genderer;
    genderer = GendererStep::at(bytes);
  }
  ~OneClassTable() { genderer = saved; }
  const GendererStep* saved;
};

// The colour of a coloured value "{col:xyz}...".
std::string color_of(const std::string& value) { return value.substr(5, 3); }

TEST(Substitute, Cases) {
  const DialogVariables vars = {{"Prof", "P"}, {"a{b", "AB"}, {"x", "{y}"}};
  struct Case {
    std::string text, result;
    bool failed;
  };
  const std::vector<Case> cases = {
      {"", "", false},
      {"no braces } here", "no braces } here", false},
      {"Hi {Prof}!", "Hi P!", false},
      {"{a{b}", "AB", false},         // a "{" inside a key is part of it
      {"{x}{Prof}", "{y}P", false},   // values are not scanned again
      {"{Prof} {Kid9}", "", true},    // what was substituted is dropped
      {"{}", "", true},
      {"open {Prof", "", true},
  };
  for (const Case& c : cases) {
    bool failed = !c.failed;
    EXPECT_EQ(substitute(vars, c.text, &failed), c.result) << c.text;
    EXPECT_EQ(failed, c.failed) << c.text;
  }
}

TEST(Substitute, WithoutAFlagFailuresAreLogged) {
  const DialogVariables vars = {{"Prof", "P"}};
  StderrCapture err;
  EXPECT_EQ(substitute(vars, "Hi {Kid9}.", nullptr), "");
  EXPECT_EQ(substitute(vars, "Hi {Prof", nullptr), "");
  EXPECT_EQ(err.text(),
            "Dialog substitution failure: Kid9 in line:\n\tHi {Kid9}.\n"
            "Dialog substitution failure: unclosed '{' in line:\n\tHi {Prof\n");
}

TEST(DialogVariables, ColoursFromTheNames) {
  OneClassTable table(2);
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> colors;
  };
  const std::vector<Case> cases = {
      {{"", "", "", ""}, {"a63", "39d", "4c7", "c8c"}},
      {{"Ada", "Bo", "Cy", "Dee"}, {"ca6", "8c4", "79d", "72c"}},
  };
  for (const Case& c : cases) {
    const DialogVariables v = make_dialog_variables(c.names[0], c.names[1], c.names[2], c.names[3], nullptr);
    EXPECT_EQ(color_of(v.at("Prof")), c.colors[0]);
    EXPECT_EQ(color_of(v.at("Kid1")), c.colors[1]);
    EXPECT_EQ(color_of(v.at("Kid2")), c.colors[2]);
    EXPECT_EQ(color_of(v.at("Car")), c.colors[3]);
  }
}

TEST(DialogVariables, EveryKeyAndTheWorldless) {
  OneClassTable table(2);
  const DialogVariables v = make_dialog_variables("Ada", "Bo", "Cy", "Dee", nullptr);
  EXPECT_EQ(v.size(), 53u);
  EXPECT_EQ(v.at("Prof"), "{col:ca6}Ada{col}");
  EXPECT_EQ(v.at("World"), "NotrealWorld");
  EXPECT_EQ(v.at("World:gems"), "{col:}fiforteen{col}");
  EXPECT_EQ(v.at("World:Gems"), "{col:}Fiforteen{col}");
  for (const char* var : {"Prof", "Kid1", "Kid2"})
    for (const char* tag : {":e", ":E", ":em", ":Em", ":eir", ":Eir", ":eirs", ":Eirs", ":emself", ":Emself",
                            ":hon", ":Hon"})
      EXPECT_TRUE(v.count(std::string(var) + tag)) << var << tag;
  EXPECT_FALSE(v.count("Car:hon"));
}

// Without a table every name is undecided, with one "Missing genderer." per
// character; empty names then fall in the sets their digest bytes pick.
TEST(DialogVariables, PronounsWithoutATable) {
  ASSERT_EQ(genderer, nullptr);
  StderrCapture err;
  const DialogVariables v = make_dialog_variables("", "", "", "", nullptr);
  EXPECT_EQ(err.text(), "Missing genderer.\nMissing genderer.\nMissing genderer.\n");
  EXPECT_EQ(v.at("Prof:e"), "{col:a63}he{col}");      // b = 198, even
  EXPECT_EQ(v.at("Kid1:Emself"), "{col:39d}Herself{col}");  // b = 229, odd
  EXPECT_EQ(v.at("Kid2:hon"), "{col:4c7}sir{col}");   // b = 142
  EXPECT_EQ(v.at("Car:Eirs"), "{col:c8c}Its{col}");    // b = 250
  EXPECT_EQ(v.at("Prof"), "{col:a63}{col}");           // an empty name, not capitalised
}

TEST(DialogVariables, TableClassesPickSets) {
  // The first byte b of the SHA-1 of "Prof", the name and the team's names
  // (the name first, then Bo, Cy, Dee) picks between the class's set and the
  // neutral one: below 4 for classes 0 and 1, below 16 for class 2, whose
  // other names take the set of b's parity.
  const struct {
    uint8_t cls;
    const char* name;  // its b
    const char* e;
  } cases[] = {
      {0, "Cis", "e"},  {0, "Aed", "she"}, {0, "Ada", "she"},  // 3, 4, 166
      {1, "Cis", "e"},  {1, "Aed", "he"},  {1, "Ada", "he"},
      {2, "Cyt", "e"},  {2, "Aon", "he"},  {2, "Dam", "she"},  // 15, 16, 17
      {2, "Ada", "he"},
  };
  for (const auto& c : cases) {
    OneClassTable table(c.cls);
    const DialogVariables v = make_dialog_variables(c.name, "Bo", "Cy", "Dee", nullptr);
    const std::string col = color_of(v.at("Prof"));
    EXPECT_EQ(v.at("Prof:e"), "{col:" + col + "}" + c.e + "{col}") << int(c.cls) << " " << c.name;
  }
}

TEST(DialogVariables, NeutralSetHonorific) {
  // Find names whose professor falls in the e-set (b below 16 of class 2).
  OneClassTable table(2);
  for (int i = 0; i < 400; ++i) {
    const std::string name = "n" + std::to_string(i);
    const DialogVariables v = make_dialog_variables(name, "", "", "", nullptr);
    const std::string c = color_of(v.at("Prof"));
    if (v.at("Prof:e") != "{col:" + c + "}e{col}") continue;
    EXPECT_EQ(v.at("Prof:E"), "{col:" + c + "}E{col}");
    EXPECT_EQ(v.at("Prof:hon"), "{col:" + c + "}your honor{col}");
    EXPECT_EQ(v.at("Prof:Hon"), "{col:" + c + "}Your Honor{col}");
    return;
  }
  FAIL() << "no neutral professor among 400 names";
}

TEST(DialogVariables, BracesInNamesAreLiteral) {
  OneClassTable table(2);
  const DialogVariables v = make_dialog_variables("a{b", "}", "", "", nullptr);
  EXPECT_EQ(v.at("Prof").substr(9), "{pre:3}a{b{col}");
  EXPECT_EQ(v.at("Kid1").substr(9), "{pre:1}}{col}");
}

TEST(DialogVariables, WorldGemsInWords) {
  OneClassTable table(2);
  Gem gems[16];
  World w;
  w.name = "Mire";
  struct Case {
    size_t gems;
    const char* lower;
    const char* upper;
  };
  for (const Case& c : {Case{0, "zero", "Zero"}, Case{14, "fourteen", "Fourteen"}, Case{15, "15", "15"}}) {
    w.gem_ids.clear();
    for (size_t i = 0; i < c.gems; ++i) w.gem_ids.emplace(&gems[i], uint32_t(i));
    const DialogVariables v = make_dialog_variables("A", "B", "C", "D", &w);
    EXPECT_EQ(v.at("World"), "Mire");
    EXPECT_EQ(v.at("World:gems"), std::string("{col:}") + c.lower + "{col}");
    EXPECT_EQ(v.at("World:Gems"), std::string("{col:}") + c.upper + "{col}");
  }
}

TEST(DialogVariables, NamesSubstitute) {
  OneClassTable table(2);
  const DialogVariables v = make_dialog_variables("Ada", "Bo", "Cy", "Dee", nullptr);
  bool failed = true;
  EXPECT_EQ(substitute(v, "{Prof}, {Kid2}, {Kid1}, and {Car}", &failed),
            "{col:ca6}Ada{col}, {col:79d}Cy{col}, {col:8c4}Bo{col}, and {col:72c}Dee{col}");
  EXPECT_FALSE(failed);
}

}  // namespace

}  // namespace teams_dialog_test

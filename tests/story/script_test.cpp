// The cut-scene script format: body lines as a table, how lines group into
// directions, sections within a file, and finding and registering a named
// script in a scratch game folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "story/script.h"

namespace story_script_test {

namespace {

// What parse returns: the loader's found result, the directions it filled, and everything it wrote
// to stderr during the call.
struct Parsed {
  bool found = false;
  CutScript script;
  std::string log;  // the warning stream
};

// The set of known variables is made on first use, which without a loaded
// name table reports that once: keep that out of the captures.
void warm_up() {
  // The static initialiser runs this once a process: one parse that uses {Prof}, with its stderr
  // captured and dropped, so later captures hold only each test's own messages.
  static const bool warmed = [] {
    CutScript s;
    std::istringstream in("(#) Prof: {Prof}\n");
    testing::internal::CaptureStderr();
    load_cut_script(&in, s, "");
    testing::internal::GetCapturedStderr();
    return true;
  }();
  (void)warmed;
}

// Parses the whole stream when section is empty, otherwise only the named section, capturing
// stderr around the load call alone.
Parsed parse(const std::string& text, const std::string& section = "") {
  warm_up();
  Parsed p;
  std::istringstream in(text);
  testing::internal::CaptureStderr();
  p.found = load_cut_script(&in, p.script, section);
  p.log = testing::internal::GetCapturedStderr();
  return p;
}

}  // namespace

// Each case parses one line on its own. A kept line becomes one direction holding one line; a
// dropped line leaves the script empty with its message, yet the load still reports found.
TEST(CutScript, BodyLines) {
  struct Case {
    const char* line;
    // Expected line, or none (dropped) with the message.
    bool kept;
    const char* speaker;
    const char* text;
    int32_t from, to, of;
    bool mirror;
    const char* message;
  };
  // From '(..##.)': from 2 (the dots before the first #), to 4, of 5 (the directive's length); in
  // '(.##.#)' to is 3, the end of the first run of #. A ~ before the speaker sets mirror, a [
  // opener gives narration that keeps its colon in the text, ) or ] closes either opener, and
  // spaces around the speaker and text are trimmed. Unknown or unclosed variables drop the line.
  const Case cases[] = {
      {"(..##.) Prof: Hello.", true, "Prof", "Hello.", 2, 4, 5, false, ""},
      {"(.#) ~Kid1: Hi", true, "Kid1", "Hi", 1, 2, 2, true, ""},
      {"(.##.#) Kid1: a:b", true, "Kid1", "a:b", 1, 3, 5, false, ""},
      {"[#] Note: this", true, "", "Note: this", 0, 1, 1, false, ""},
      {"(#) no colon here", true, "", "no colon here", 0, 1, 1, false, ""},
      {"( .## ]  Kid2 :  either closer  ", true, "Kid2", "either closer", 1, 3, 3, false, ""},
      {"[#) narration: colons stay", true, "", "narration: colons stay", 0, 1, 1, false, ""},
      {"(##) Prof: {Prof} waves at {Kid2:em} and the {Gem}.", true, "Prof",
       "{Prof} waves at {Kid2:em} and the {Gem}.", 0, 2, 2, false, ""},
      {"(#) ~: nobody", true, "", "nobody", 0, 1, 1, true, ""},
      {"(#) Prof: {Nobody} waves.", false, "", "", 0, 0, 0, false,
       "Bad variable in line:\n(#) Prof: {Nobody} waves.\n"},
      {"(#) Prof: {Prof waves.", false, "", "", 0, 0, 0, false, "Bad variable in line:\n(#) Prof: {Prof waves.\n"},
      {"(x) Prof: hi", false, "", "", 0, 0, 0, false,
       "Dialog doesn't have a directive like '..##.':\n(x) Prof: hi\n"},
      {"() Prof: hi", false, "", "", 0, 0, 0, false, "Can't use dialog with empty directive:\n() Prof: hi\n"},
      {"(Prof: hi", false, "", "", 0, 0, 0, false, "Can't use dialog with empty directive:\n(Prof: hi\n"},
      {"  Prof: hi  ", false, "", "", 0, 0, 0, false, "Ignoring dialog line:\nProf: hi\n"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.line);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.log, c.message) << c.line;
    if (!c.kept) {
      EXPECT_TRUE(p.script.empty()) << c.line;
      continue;
    }
    ASSERT_EQ(p.script.size(), 1u) << c.line;
    ASSERT_EQ(p.script[0].lines.size(), 1u) << c.line;
    const CutLine& l = p.script[0].lines[0];
    EXPECT_EQ(l.speaker, c.speaker) << c.line;
    EXPECT_EQ(l.text, c.text) << c.line;
    EXPECT_EQ(l.from, c.from) << c.line;
    EXPECT_EQ(l.to, c.to) << c.line;
    EXPECT_EQ(l.of, c.of) << c.line;
    EXPECT_EQ(l.mirror, c.mirror) << c.line;
  }
}

TEST(CutScript, LinesGroupIntoDirections) {
  // Leading blank lines and a # comment make no direction; '<Kid2 : exit-up >' gives Kid2 =
  // exit-up with the spaces trimmed, and the text after > is dropped with a warning.
  const Parsed p = parse(
      "\n\n# a comment\n"
      "<Room:lab>\n"
      "(#.) Prof: One.\n"
      "<Prof:left>   \n"
      "(.#) Kid1: Two.\n"
      "\n\n\n"
      "<Prof:a>\n"
      "<Prof:b>\n"
      "<Kid1:>\n"
      "<Kid2 : exit-up > trailing\n"
      "\n"
      "<Foo:bar>\n"
      "\n"
      "[#] Last line, no line feed.");
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.log,
            "Ignoring text after scene directive in line:\n<Kid2 : exit-up > trailing\n"
            "Ignoring unknown actor 'Foo'\n");
  // Four directions: each run of blank lines, however long, ends one, and the last line needs no
  // line feed.
  ASSERT_EQ(p.script.size(), 4u);
  for (const CutDirection& d : p.script) EXPECT_TRUE(d.wait);

  // Settings after a line still join that direction, as Prof:left joins the one that already holds
  // One.
  EXPECT_EQ(p.script[0].settings, (std::map<std::string, std::string>{{"Room", "lab"}, {"Prof", "left"}}));
  ASSERT_EQ(p.script[0].lines.size(), 2u);
  EXPECT_EQ(p.script[0].lines[0].text, "One.");
  EXPECT_EQ(p.script[0].lines[1].text, "Two.");

  // The first value of an actor stays.
  EXPECT_EQ(p.script[1].settings,
            (std::map<std::string, std::string>{{"Prof", "a"}, {"Kid1", ""}, {"Kid2", "exit-up"}}));
  EXPECT_TRUE(p.script[1].lines.empty());

  // A lone unknown setting still makes a direction.
  EXPECT_TRUE(p.script[2].settings.empty());
  EXPECT_TRUE(p.script[2].lines.empty());

  ASSERT_EQ(p.script[3].lines.size(), 1u);
  EXPECT_EQ(p.script[3].lines[0].text, "Last line, no line feed.");
}

TEST(CutScript, Sections) {
  // A header is dashes, a name and dashes again. While seeking, any other line starting with a
  // dash is warned of; while parsing, it ends the section without a word, so the second gem-greed
  // section is never reached.
  const std::string file =
      "lines before any section are neither parsed nor reported\n"
      "--- intro ---\n"
      "(#) Prof: Intro.\n"
      "---- gem-greed ----\n"
      "<Room:lab>\n"
      "(#) Prof: Greed.\n"
      "\n"
      "(#) Kid1: Again.\n"
      "- anything with a dash ends it\n"
      "(#) Prof: Not this.\n"
      "---gem-greed---\n"
      "(#) Prof: The second of the name.\n"
      "--- comments ---\n"
      "# only a comment\n"
      "\n"
      "--- end ---\n"
      "--- crlf ---\r\n"
      "(#) Prof: Hidden.\r\n";

  // Intro is passed over without a warning; the blank line splits Greed from Again, and the plain
  // dash line ends the section.
  Parsed p = parse(file, "gem-greed");
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.log, "");
  ASSERT_EQ(p.script.size(), 2u);
  EXPECT_EQ(p.script[0].settings.at("Room"), "lab");
  EXPECT_EQ(p.script[0].lines[0].text, "Greed.");
  EXPECT_EQ(p.script[1].lines[0].text, "Again.");

  p = parse(file, "intro");
  ASSERT_EQ(p.script.size(), 1u);
  EXPECT_EQ(p.script[0].lines[0].text, "Intro.");

  // The dash line is warned of while seeking; the section holds only a comment and a blank line,
  // so it ends at '--- end ---' with no direction, yet is still found.
  p = parse(file, "comments");
  EXPECT_TRUE(p.found);
  EXPECT_TRUE(p.script.empty());
  EXPECT_EQ(p.log,
            "section break with unexpected -'s:\n- anything with a dash ends it\n"
            "Ending section 'comments' with empty script.\n");

  // A header with anything after its dashes is no header.
  p = parse(file, "crlf");
  // The \r after the closing dashes makes the header fail, so the stream runs out and found is
  // false.
  EXPECT_FALSE(p.found);
  EXPECT_TRUE(p.script.empty());
  EXPECT_EQ(p.log,
            "section break with unexpected -'s:\n- anything with a dash ends it\n"
            "section break with unexpected -'s:\n--- crlf ---\r\n"
            "Section 'crlf' not found.\n");

  // Dashes only: no header while seeking, an end while parsing.
  p = parse("------\n--- a ---\n(#) Prof: A.\n------\n(#) Prof: After.\n", "a");
  // The dashes-only line before the header draws a warning; the one after A ends the section, so
  // After is never read.
  EXPECT_EQ(p.log, "section break with unexpected -'s:\n------\n");
  ASSERT_EQ(p.script.size(), 1u);
  EXPECT_EQ(p.script[0].lines[0].text, "A.");

  // Two dashes on either side make no header.
  p = parse("-- a --\n(#) Prof: A.\n--- a --\n-- a ---\n(#) Prof: B.\n", "a");
  EXPECT_FALSE(p.found);
  EXPECT_EQ(p.log,
            "section break with unexpected -'s:\n-- a --\n"
            "section break with unexpected -'s:\n--- a --\n"
            "section break with unexpected -'s:\n-- a ---\n"
            "Section 'a' not found.\n");

  // The whole stream: CR-LF line ends are trimmed away.
  p = parse("<Room:lab>\r\n(#) Prof: Hi.\r\n\r\n(#) Kid1: Bye.\r\n");
  EXPECT_EQ(p.log, "");
  ASSERT_EQ(p.script.size(), 2u);
  EXPECT_EQ(p.script[0].settings.at("Room"), "lab");
  EXPECT_EQ(p.script[1].lines[0].text, "Bye.");

  // The output is replaced, not appended to.
  CutScript script(3);
  std::istringstream in("(#) Prof: Only.\n");
  EXPECT_TRUE(load_cut_script(&in, script, ""));
  EXPECT_EQ(script.size(), 1u);
}

TEST(CutScript, TagsInStoryOrder) {
  std::vector<std::string> tags;
  for_each_cutscene_tag([&](std::string t) { tags.push_back(std::move(t)); });
  ASSERT_EQ(tags.size(), 22u);
  EXPECT_EQ(tags.front(), "intro");
  EXPECT_EQ(tags[1], "gem-charity");
  EXPECT_EQ(tags[14], "gem-creativity");
  EXPECT_EQ(tags[15], "shadow");
  EXPECT_EQ(tags.back(), "end-full");
}

namespace {

// A scratch game folder as the current directory.
class CutScriptFiles : public ::testing::Test {
 protected:
  // root is a scratch folder named by process and test; old_cwd keeps the working directory to go
  // back to.
  std::filesystem::path root, old_cwd;

  // remove_all first clears anything left from an earlier run with the same pid and test name;
  // after the directory change, lookups read files from the dialog folder under root.
  void SetUp() override {
    warm_up();
    root = std::filesystem::path(::testing::TempDir()) /
           ("story_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "dialog");
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(root);
  }
  // Leaves root before removing it, so the process doesn't stay in a deleted folder.
  void TearDown() override {
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(root);
  }
  // Binary mode writes the text's line ends exactly as given.
  void put(const std::string& name, const std::string& text) {
    std::ofstream(root / "dialog" / name, std::ios::binary) << text;
  }
  static CutScript find(const std::string& name, std::string* log) {
    CutScript s;
    testing::internal::CaptureStderr();
    find_cut_script(name, s);
    *log = testing::internal::GetCapturedStderr();
    return s;
  }
};

}  // namespace

// A file named by the whole name wins; otherwise a file named by a shorter leading part is read,
// with the rest as the section: oracle-gem-greed reads section gem-greed from oracle, while
// sheriff-gem-greed takes its own file over sheriff's section.
TEST_F(CutScriptFiles, WholeFileFirstThenSectionsOfShorterNames) {
  put("oracle", "--- gem-greed ---\n(#) Prof: From the section.\n--- intro ---\n");
  put("sheriff-gem-greed", "(#) Prof: From the whole file.\n");
  put("sheriff", "--- gem-greed ---\n(#) Prof: Never read.\n");
  put("empty-intro", "# nothing\n");
  std::string log;

  CutScript s = find("oracle-gem-greed", &log);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].lines[0].text, "From the section.");
  EXPECT_EQ(log, "");

  s = find("sheriff-gem-greed", &log);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].lines[0].text, "From the whole file.");

  // A whole file is used even when it holds no direction.
  s = find("empty-intro", &log);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(log, "");

  // The file exists but lacks the section; nothing shorter exists.
  s = find("oracle-shadow", &log);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(log, "Section 'shadow' not found.\nError loading 'shadow' from 'oracle'.\n");

  // No file under any of the names gives an empty script and no message.
  s = find("nobody-intro", &log);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(log, "");
}

// Loading only fills each resource's script; the main-thread cleanup registers it in cut_scripts,
// pointing at the resource's own script, while an empty script is warned of and left out.
TEST_F(CutScriptFiles, OnlyScriptsWithDirectionsAreRegistered) {
  put("oracle", "--- lost ---\n(#) Prof: Lost.\n");
  // Counting first keeps the size check right whatever else is already registered.
  const size_t before = cut_scripts().size();
  {
    // Phases above every allowed one: the loader never takes them itself.
    LoadableCutScript found(4000000000u, "oracle-lost");
    LoadableCutScript missing(4000000000u, "oracle-nothing");
    testing::internal::CaptureStderr();
    found.do_threaded_loading();
    missing.do_threaded_loading();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(found.script.size(), 1u);
    // again starts true so the check below shows that cleanup set it to false.
    bool again = true;
    testing::internal::CaptureStderr();
    found.do_mainthread_cleanup(again);
    EXPECT_FALSE(again);
    missing.do_mainthread_cleanup(again);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Script 'oracle-nothing' is empty.\n");
    EXPECT_EQ(cut_scripts().size(), before + 1);
    ASSERT_TRUE(cut_scripts().count("oracle-lost"));
    EXPECT_EQ(cut_scripts().at("oracle-lost"), &found.script);
    EXPECT_FALSE(cut_scripts().count("oracle-nothing"));
    cut_scripts().erase("oracle-lost");  // the resource goes with this scope
  }
}

}  // namespace story_script_test

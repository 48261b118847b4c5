/*
 * Covers the name-to-class table, which is a chain of steps. Each step is a host-order 4-byte salt
 * and entry count, followed by entries packed two bits each. A name picks an entry by taking the
 * SHA-1 of the name followed by the salt's bytes, folding the digest and reducing it modulo the
 * size. Entry 3 passes the name on to the next step, which hashes it again with its own salt.
 * Validation walks the chain and reports the first broken step by its byte offset. LoadTable reads
 * name.tables on the loading thread, but the global genderer is set only during main-thread
 * cleanup.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/stderr_capture.h"
#include "core/user_dir_fixture.h"
#include "teams/genderer.h"
#include "teams/team_build.h"
#include "test_data.h"

namespace teams_genderer_test {

namespace {

// The value's bytes in host order, which is how salt() and size() read the header back.
std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A step of salt and entries (a multiple of 4 of them).
std::string step(uint32_t salt, const std::vector<uint8_t>& entries) {
  // One byte per four entries, with entry k at bits 2*(k%4). For example, {3, 2, 1, 0} packs to 3
  // | 2<<2 | 1<<4 = 27.
  std::string packed(entries.size() / 4, '\0');
  for (size_t k = 0; k < entries.size(); ++k) packed[k / 4] = char(packed[k / 4] | (entries[k] << (2 * (k % 4))));
  return u32(salt) + u32(uint32_t(entries.size())) + packed;
}

// validate() gets the end of the string, so bytes after the last step are not examined; why
// receives the reason for a rejection.
bool valid(const std::string& bytes, std::string* why = nullptr) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  return GendererStep::at(p)->validate(p + bytes.size(), why);
}

// The slot a name takes in a step, computed as documented.
uint64_t slot(const std::string& name, uint32_t salt, uint32_t size) {
  // The salt is appended high byte first, so 0x01020304 adds the bytes 1, 2, 3, 4.
  std::string hashed = name;
  for (int shift = 24; shift >= 0; shift -= 8) hashed.push_back(char(salt >> shift));
  uint8_t d[20];
  sha1_of(hashed, d);
  // fold_digest reduces the 20-byte digest to 64 bits, and taking it modulo size picks the slot.
  return fold_digest(d) % size;
}

// A literal byte checks that entry 0 sits in the lowest two bits, the same order step() packs.
TEST(Genderer, EntriesArePackedLowBitsFirst) {
  const std::string bytes = u32(7) + u32(4) + "\x1B";
  const GendererStep* s = GendererStep::at(bytes.data());
  EXPECT_EQ(s->salt(), 7u);
  EXPECT_EQ(s->size(), 4u);
  EXPECT_EQ(s->entry(0), 3);
  EXPECT_EQ(s->entry(1), 2);
  EXPECT_EQ(s->entry(2), 1);
  EXPECT_EQ(s->entry(3), 0);
}

// Entries 0 to 2 answer directly. The empty name and names differing only in case each get their
// own slot.
TEST(Genderer, OneStepAnswersEveryNameAndIgnoresTrailingBytes) {
  const std::string bytes = step(1, {0, 1, 2, 1, 0, 0, 2, 1}) + "trailing junk";
  ASSERT_TRUE(valid(bytes));
  const GendererStep* s = GendererStep::at(bytes.data());
  for (const char* name : {"ada", "bo", "", "Ada"})
    EXPECT_EQ(s->gender(name), s->entry(uint32_t(slot(name, 1, 8)))) << name;
}

TEST(Genderer, EntryThreeHashesAgainWithTheNextSalt) {
  // Step 1 sends every name on; step 2 sends the slot of "kim" on again to
  // a step of all 1; the rest of step 2 is 0.
  const uint32_t s2 = 0x01020304;
  // All zeros except kim's slot, which sends kim on to the third step.
  std::vector<uint8_t> second(16, 0);
  second[slot("kim", s2, 16)] = 3;
  // The third step answers 1 for any name that reaches it.
  const std::string bytes = step(9, {3, 3, 3, 3}) + step(s2, second) + step(5, {1, 1, 1, 1});
  ASSERT_TRUE(valid(bytes));
  const GendererStep* s = GendererStep::at(bytes.data());
  EXPECT_EQ(s->gender("kim"), 1);
  for (const char* name : {"ada", "bo", "cy"})
    if (slot(name, s2, 16) != slot("kim", s2, 16)) {
      EXPECT_EQ(s->gender(name), 0) << name;
    }
}

// The second step begins at byte 9: an 8-byte header plus one packed byte for 4 entries. A last
// step holding entry 3 needs a further step, so it fails as a header running past the end. Even a
// size near 2^32 is reported as entries running past the end.
TEST(Genderer, BrokenTablesAreRejected) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"empty", "", "step at byte 0: header runs past the end"},
      {"seven bytes", std::string(7, '\0'), "step at byte 0: header runs past the end"},
      {"size 0", u32(1) + u32(0), "step at byte 0: size is 0"},
      {"size 6", u32(1) + u32(6) + "ab", "step at byte 0: size 6 is not a multiple of 4"},
      {"entries cut", u32(1) + u32(8) + "\xAA", "step at byte 0: entries run past the end"},
      {"huge size", u32(1) + u32(0xFFFFFFFC) + "\xAA", "step at byte 0: entries run past the end"},
      {"last step sends on", step(1, {2, 2, 2, 2}).substr(0, 8) + "\x03", "step at byte 9: header runs past the end"},
      {"second step cut", step(1, {3, 0, 0, 0}) + u32(2) + u32(8) + "\x00",
       "step at byte 9: entries run past the end"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(valid(c.bytes, &why)) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

// The game's own table: valid, and every listed name answers its class.
TEST(Genderer, ShippedTableAnswersItsList) {
  // The data folder is two levels above the test data folder.
  const std::string dir = std::string(ORMIK_TEST_DATA) + "/../../data/";
  std::ifstream in(dir + "name.tables", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  std::string why;
  ASSERT_TRUE(valid(bytes, &why)) << why;
  const GendererStep* table = GendererStep::at(bytes.data());
  std::ifstream list(dir + "name.tables.src");
  ASSERT_TRUE(list);
  std::string line;
  int names = 0;
  // Each line of the source list gives a name and its expected class; blank lines and lines
  // starting with '#' are skipped.
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    int cls = -1;
    fields >> name >> cls;
    EXPECT_EQ(table->gender(name), cls) << name;
    ++names;
  }
  // Makes sure an empty or unreadable list cannot pass without checking anything.
  EXPECT_GT(names, 20);
}

class LoadTableTest : public UserDirTest {
 protected:
  // Clears the global table so a published one does not carry over into later tests.
  void TearDown() override {
    genderer = nullptr;
    UserDirTest::TearDown();
  }
};

TEST_F(LoadTableTest, PublishesAValidTable) {
  put(root + "/name.tables", step(3, {1, 1, 1, 1}));
  LoadTable load(2);
  load.do_threaded_loading();
  EXPECT_EQ(genderer, nullptr);  // published on the main thread only
  bool again = true;
  // again comes back false, so no further cleanup round is requested.
  load.do_mainthread_cleanup(again);
  EXPECT_FALSE(again);
  ASSERT_NE(genderer, nullptr);
  EXPECT_EQ(genderer->gender("anyone"), 1);
  EXPECT_NE(load.table, nullptr);
}

TEST_F(LoadTableTest, MissingOrBrokenFileIsReportedNotPublished) {
  // nullptr stands for no file at all; the other two are files too short to hold a valid table.
  for (const char* bytes : std::initializer_list<const char*>{"", "short", nullptr}) {
    std::filesystem::remove(root + "/name.tables");
    if (bytes) put(root + "/name.tables", bytes);
    LoadTable load(2);
    StderrCapture err;
    load.do_threaded_loading();
    bool again = false;
    load.do_mainthread_cleanup(again);
    // rfind(..., 0) == 0 tests that the error text starts with this prefix.
    EXPECT_EQ(err.text().rfind("Error loading name.tables: ", 0), 0u);
    EXPECT_EQ(load.table, nullptr);
    EXPECT_EQ(genderer, nullptr);
  }
}

}  // namespace

}  // namespace teams_genderer_test

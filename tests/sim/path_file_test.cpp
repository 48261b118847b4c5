// The path record: both forms, strict and lenient loading, the failure
// texts in the order they are tested, and records that follow each other.
#include <gtest/gtest.h>

#include <sstream>

#include "sim/path.h"
#include "sim/paths_fixture.h"

namespace sim_path_file_test {

namespace {

// Builds a record field by field, as a file would hold it.
struct Record {
  // Fields get empty names; a string comes out as an 8-byte length and then its bytes, which the
  // offsets in PathWithoutEndAndGemOrder depend on.
  std::ostringstream out;
  WriteData w{out};
  template <typename T>
  Record& add(const T& v) {
    w("", &v);
    return *this;
  }
  Record& str(const std::string& s) { return add(s); }
  Record& u16(uint16_t v) { return add(v); }
  Record& u32(uint32_t v) { return add(v); }
  Record& u64(uint64_t v) { return add(v); }
  Record& u8(uint8_t v) { return add(v); }
  std::string bytes() const { return out.str(); }
};

// A "Pth1" record with the given names and no segments, trail or states.
std::string pth1(const std::string& zone, const std::string& from, uint16_t state,
                 const std::string& to, uint32_t ticks, const std::vector<std::string>& gems) {
  Record r;
  // The current-form fourcc, then zone, from portal, state, to portal, ticks, and the gem names as
  // a counted vector of strings.
  r.u32(0x31687450).str(zone).str(from).u16(state).str(to).u32(ticks).add(gems);
  // Zero counts for segments, trail frames and events, a zero tags word, then a zero count of gold
  // states, the same trailer bad_control spells out.
  r.u64(0).u64(0).u64(0).u32(0).u64(0);
  return r.bytes();
}

struct Loaded {
  std::shared_ptr<Path> path;
  std::string error;
  std::string warnings;
};

Loaded load(const std::string& bytes, bool lenient) {
  Loaded l;
  std::istringstream in(bytes);
  // A null warnings pointer asks for a strict load; passing one allows the lenient repairs, whose
  // texts are written there.
  l.path = Path::load(in, &l.error, lenient ? &l.warnings : nullptr);
  return l;
}

std::string saved(const Path& p) {
  std::ostringstream out;
  p.save(out);
  return out.str();
}

class PathFile : public ::testing::Test {
 protected:
  ZonesFixture zones;
  // The cave's portals 0 and 1 are "left" and "right", as RoundTripKeepsEverything checks.
  Zone* cave = zones.add(make_cave());
};

}  // namespace

TEST_F(PathFile, RoundTripKeepsEverything) {
  auto p = make_path(cave, "left", 9, {"c", "a"}, "right", 1234);
  p->segs = {{Control::from_packed(8), 1000}, {Control::from_packed(0), 234}};
  p->approx_frames = {ApproxFrame(), ApproxFrame()};
  p->approx_frames[1].tick = 1234;
  p->approx_frames[1].front_wheel = Vector2f(1.5f, -2.0f);
  p->approx_events = {{12, ApproxEvent::GEM, 3}, {40, ApproxEvent::FRONT_CHARGE, 0}};
  p->tags = 0xABCD;
  DrawState s;
  s.current_tick = 10;
  s.bursts.resize(2);
  s.bursts[1].rays.assign(60, Vector2f(1.0f, 1.0f));
  // The second gold state carries a burst with 60 rays, so vectors nested inside the states are
  // written and read back.
  p->gold_states = {DrawState(), s};

  const std::string bytes = saved(*p);
  Loaded l = load(bytes, false);
  ASSERT_TRUE(l.path) << l.error;
  EXPECT_EQ(l.error, "");
  EXPECT_EQ(l.path->zone, cave);
  EXPECT_EQ(l.path->from_portal, &cave->portals[0]);
  EXPECT_EQ(l.path->to_portal, &cave->portals[1]);
  EXPECT_EQ(l.path->world_state.value, 9);
  EXPECT_EQ(l.path->ticks, 1234u);
  // Stored sorted, loaded in stored order.
  ASSERT_EQ(l.path->gems.size(), 2u);
  EXPECT_EQ(l.path->gems[0]->name, "a");
  EXPECT_EQ(l.path->gems[1]->name, "c");
  ASSERT_EQ(l.path->segs.size(), 2u);
  EXPECT_EQ(l.path->segs[0].control.packed, 8);
  EXPECT_EQ(l.path->segs[1].ticks, 234u);
  EXPECT_EQ(l.path->approx_frames[1].front_wheel, Vector2f(1.5f, -2.0f));
  EXPECT_EQ(l.path->approx_events[0].index, 3);
  EXPECT_EQ(l.path->tags, 0xABCDu);
  ASSERT_EQ(l.path->gold_states.size(), 2u);
  EXPECT_EQ(l.path->gold_states[1].bursts[1].rays.size(), 60u);
  EXPECT_EQ(l.path->validation_info->state, ValidationInfo::PENDING);
  // Saving the loaded path must give the same bytes, so nothing is lost or reordered beyond the
  // gem sort.
  EXPECT_EQ(saved(*l.path), bytes);
}

TEST_F(PathFile, PathWithoutEndAndGemOrder) {
  auto p = make_path(cave, "up", 0, {}, "", 0);
  const std::string bytes = saved(*p);
  // fourcc, "cave", "up", state, then an empty name and FF FF FF FF.
  const size_t at = 4 + 8 + 4 + 8 + 2 + 2;
  ASSERT_GT(bytes.size(), at + 12);
  EXPECT_EQ(bytes.substr(0, 4), "Pth1");
  // An open end saves an empty to name and ticks of all ones, though make_path was given 0.
  EXPECT_EQ(bytes.substr(at, 12), std::string(8, '\0') + std::string(4, '\xFF'));

  Zone* z = zones.add(make_cave("names"));
  z->gems = {make_gem("b", 3, 3), make_gem("ab", 3, 3), make_gem("a", 3, 3)};
  auto q = make_path(z, "left", 0, {"b", "ab", "a"}, "up", 5);
  // Gem names are saved in byte order, "a" < "ab" < "b", whatever the zone's order or the order
  // given.
  EXPECT_EQ(saved(*q), pth1("names", "left", 0, "up", 5, {"a", "ab", "b"}));
}

TEST_F(PathFile, OlderFormReadsAndSavesAsCurrent) {
  Record r;
  r.u32(0x30687450).str("cave").str("left").u16(3).str("right").u32(3).add(std::vector<std::string>{"b"});
  r.u64(4);
  // In the old form each segment is a control byte and a 32-bit tick count, here all 1.
  for (uint8_t b : {33, 16, 19, 4}) r.u8(b).u32(1);
  r.u64(0).u64(0).u64(0);  // trail, events, no tags word, states
  Loaded l = load(r.bytes(), false);
  ASSERT_TRUE(l.path) << l.error;
  std::vector<int> packed;
  for (const DeadPathSeg& s : l.path->segs) packed.push_back(s.control.packed);
  // 33: digits 2 and 2 (both +1); 16 and 19: no thrust; 4: up/down +0, fore/aft -1.
  EXPECT_EQ(packed, (std::vector<int>{8, 4, 4, 1}));
  // With no tags word in the record, tags load as 0.
  EXPECT_EQ(l.path->tags, 0u);
  const std::string again = saved(*l.path);
  // Saving writes the current fourcc, and that record loads back with the converted controls.
  EXPECT_EQ(again.substr(0, 4), "Pth1");
  Loaded l2 = load(again, false);
  ASSERT_TRUE(l2.path) << l2.error;
  EXPECT_EQ(l2.path->segs[0].control.packed, 8);
}

TEST_F(PathFile, FailureTextsInTheOrderOfTheTests) {
  Record trunc;
  trunc.u32(0x31687450).str("cave").str("left");
  Record bad_control;
  // After the empty gem list comes one segment with control byte 9, then the usual empty trailer.
  bad_control.u32(0x31687450).str("cave").str("left").u16(0).str("right").u32(5).u64(0);
  bad_control.u64(1).u8(9).u32(5).u64(0).u64(0).u32(0).u64(0);
  struct Case {
    std::string bytes;
    std::string error;
  } cases[] = {
      {"", "Missing or unknown fourcc '\?\?\?\?'"},
      {"Pth", "Missing or unknown fourcc 'Pth?'"},
      {"Pth2", "Missing or unknown fourcc 'Pth2'"},
      {std::string("\x01Pth", 4), "Missing or unknown fourcc '?Pth'"},
      {pth1("cave", "left", 16, "right", 5, {}), "too-large world state 16."},
      // Checked after every field has been read: a bad name does not come first.
      {pth1("nowhere", "left", 16, "right", 5, {}), "too-large world state 16."},
      {pth1("nowhere", "left", 0, "right", 5, {}), "unfound zone name 'nowhere'."},
      {pth1("cave", "door", 0, "right", 5, {}), "missing from portal 'cave/door'."},
      {pth1("cave", "left", 0, "door", 5, {}), "missing to portal 'cave/door'."},
      {pth1("cave", "left", 0, "right", 5, {"x", "a", "y"}), "missing gems 'y','x'."},
      {pth1("cave", "left", 0, "right", 0xFFFFFFFF, {}), "to portal 'cave/right' without ticks."},
      {bad_control.bytes(), "bad control byte 9 in segment 0."},
  };
  // Missing or unprintable fourcc bytes show as '?'; a state of 16 fails though 9 loads, and ticks
  // of all ones with a named to portal fail too.
  for (const Case& c : cases) {
    Loaded l = load(c.bytes, false);
    EXPECT_FALSE(l.path) << c.error;
    EXPECT_EQ(l.error, c.error);
  }
  Loaded t = load(trunc.bytes(), false);
  EXPECT_FALSE(t.path);
  // The stream ends after "left" at offset 28, so the first error gives 30, the end of the
  // two-byte state, and every later field logs as well, down to gold_states.
  EXPECT_EQ(t.error.substr(0, t.error.find('\n')), "[30/world_state] Failed reading uint16_t.");
  EXPECT_NE(t.error.find("[86/gold_states]  (see above) missing vector size"), std::string::npos)
      << t.error;
}

TEST_F(PathFile, FailureGoesToTheWarningLogWithoutAnErrorText) {
  testing::internal::CaptureStderr();
  std::istringstream in("Pth2");
  // With no error pointer the text goes to stderr behind "Error loading path: ".
  EXPECT_FALSE(Path::load(in, nullptr, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error loading path: Missing or unknown fourcc 'Pth2'\n");
}

TEST_F(PathFile, HugeCountsFailWithoutAllocating) {
  Record r;
  r.u32(0x31687450).str("cave").str("left").u16(0).str("right").u32(5).u64(0);
  // A count of 2^60 segments followed by a single one: the load must fail, and its text must name
  // segs.
  r.u64(uint64_t(1) << 60).u8(4).u32(1);
  Loaded l = load(r.bytes(), false);
  EXPECT_FALSE(l.path);
  EXPECT_NE(l.error.find("segs"), std::string::npos) << l.error;
  Record f;
  f.u32(0x31687450).str("cave").str("left").u16(0).str("right").u32(5).u64(0).u64(0);
  // A trail count of 2^40 with nothing after it fails while reading the approx_frames vector.
  f.u64(uint64_t(1) << 40);
  Loaded lf = load(f.bytes(), false);
  EXPECT_FALSE(lf.path);
  EXPECT_NE(lf.error.find("approx_frames] Failed reading vector."), std::string::npos) << lf.error;
}

TEST_F(PathFile, LenientLoadRepairsAndWarns) {
  zones.add(make_cave("x-b-01-cave"));
  // Only x-b-01-cave exists, so strict loading cannot find x-a-01-cave.
  Loaded strict = load(pth1("x-a-01-cave", "left", 0, "right", 5, {}), false);
  EXPECT_FALSE(strict.path);
  EXPECT_EQ(strict.error, "unfound zone name 'x-a-01-cave'.");
  Loaded generic = load(pth1("x-a-01-cave", "left", 0, "right", 5, {}), true);
  ASSERT_TRUE(generic.path) << generic.error;
  // Leniently the letter after "x-" acts as a wildcard, which matches the existing zone and leaves
  // a warning.
  EXPECT_EQ(generic.path->zone->name, "x-b-01-cave");
  EXPECT_EQ(generic.warnings, "Zone name matched generically");
  // Each digit is a wildcard too.
  for (const char* renumbered : {"x-b-02-cave", "x-b-11-cave", "x-c-99-cave"}) {
    Loaded l = load(pth1(renumbered, "left", 0, "right", 5, {}), true);
    ASSERT_TRUE(l.path) << renumbered << ": " << l.error;
    EXPECT_EQ(l.path->zone->name, "x-b-01-cave") << renumbered;
  }
  // No "-" at byte 6: no wildcard form.
  Loaded short_name = load(pth1("x-a-1-cave", "left", 0, "right", 5, {}), true);
  EXPECT_FALSE(short_name.path);
  EXPECT_EQ(short_name.error, "unfound zone name 'x-a-1-cave'.");

  Loaded end = load(pth1("cave", "left", 0, "door", 5, {}), true);
  ASSERT_TRUE(end.path);
  // A missing to portal leniently becomes an open end, no to portal and ticks of all ones, with a
  // warning instead of an error.
  EXPECT_EQ(end.path->to_portal, nullptr);
  EXPECT_EQ(end.path->ticks, 0xFFFFFFFFu);
  EXPECT_EQ(end.warnings, "missing to portal 'cave/door'.");

  Loaded two = load(pth1("cave", "gone", 0, "right", 5, {"x", "b", "y"}), true);
  ASSERT_TRUE(two.path);
  // A missing from portal falls back to portals[0], unknown gems are dropped while "b" is kept,
  // and the warnings are joined by newlines.
  EXPECT_EQ(two.path->from_portal, &cave->portals[0]);
  ASSERT_EQ(two.path->gems.size(), 1u);
  EXPECT_EQ(two.path->gems[0]->name, "b");
  EXPECT_EQ(two.warnings, "missing from portal 'cave/gone'.\nmissing gems 'y','x'.");

  // A zone without portals cannot lend a start portal.
  auto bare = make_cave("bare");
  bare->portals.clear();
  zones.add(std::move(bare));
  Loaded none = load(pth1("bare", "left", 0, "", 0xFFFFFFFF, {}), true);
  EXPECT_FALSE(none.path);
  // Even leniently the load fails, with the same text strict loading gives.
  EXPECT_EQ(none.error, "missing from portal 'bare/left'.");
}

TEST_F(PathFile, DuplicateNamesLogAndTheLastWins) {
  auto dup = make_cave("cave");
  // A second zone also named "cave", whose extra "left" portal sits at index 3, after the three
  // portals make_cave gives.
  dup->portals.push_back(make_portal("left", 9, 9));
  Zone* second = zones.add(std::move(dup));
  testing::internal::CaptureStderr();
  Loaded l = load(pth1("cave", "left", 0, "", 0xFFFFFFFF, {"a", "a"}), false);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(l.path) << l.error;
  EXPECT_EQ(l.path->zone, second);
  // The last zone and the last portal with a duplicate name are taken, and each duplicate is
  // logged once.
  EXPECT_EQ(l.path->from_portal, &second->portals[3]);
  ASSERT_EQ(l.path->gems.size(), 2u);
  // Repeated gem names are not merged: both entries point to the same gem.
  EXPECT_EQ(l.path->gems[0], l.path->gems[1]);
  EXPECT_EQ(log,
            "Duplicate zone name 'cave' found when loading path.\n"
            "Duplicate portal name 'cave/left' found while loading path.\n");
}

TEST_F(PathFile, RecordsFollowOneAnother) {
  auto a = make_path(cave, "left", 1, {"a"}, "right", 10);
  auto b = make_path(cave, "right", 2, {}, "", 0);
  // Two records back to back, then foreign text; each load must take exactly its own record.
  std::istringstream in(saved(*a) + saved(*b) + "tail");
  std::string error;
  auto la = Path::load(in, &error, nullptr);
  auto lb = Path::load(in, &error, nullptr);
  ASSERT_TRUE(la && lb) << error;
  EXPECT_EQ(la->key(), a->key());
  EXPECT_EQ(lb->key(), b->key());
  std::string rest;
  in >> rest;
  // The stream is left at the first byte after the second record.
  EXPECT_EQ(rest, "tail");
}

TEST_F(PathFile, GemEventsMustNameAZoneGem) {
  auto p = make_path(cave, "left", 0, {}, "right", 5);
  // Index 4 names no gem of the cave; save accepts it, and the check happens on load.
  p->approx_events = {{3, ApproxEvent::GEM, 4}};
  Loaded l = load(saved(*p), false);
  EXPECT_FALSE(l.path);
  EXPECT_EQ(l.error, "gem event index 4 out of range.");
}

}  // namespace sim_path_file_test

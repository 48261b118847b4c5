// The manifest as built before main: what loads in which phase and order,
// and the templates that stand in for missing art. Nothing is loaded here.
#include "resources/manifest.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace resources_manifest_manifest_test {

namespace {

// Scans by name; on a miss it records a failure and returns the first entry so the test can go on.
const ManifestEntry& entry(const std::string& name) {
  for (const ManifestEntry& e : manifest_entries())
    if (e.name == name) return e;
  ADD_FAILURE() << "no entry " << name;
  return manifest_entries().front();
}

// A miss gives all.size(), so any order comparison with it fails instead of matching.
size_t position(const std::string& name) {
  const auto& all = manifest_entries();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].name == name) return i;
  ADD_FAILURE() << "no entry " << name;
  return all.size();
}

// The static_cast assumes the named entry is a sprite; only sprite names may be passed.
const LoadableSprite& sprite(const std::string& name) {
  return *static_cast<const LoadableSprite*>(entry(name).loadable);
}

// Checks pos, right and up component by component; a failure is labelled with the name and 0, 1 or
// 2 for the vector.
void expect_box(const SpriteBox& box, Vector2d pos, Vector2d right, Vector2d up,
                const std::string& what) {
  const Vector2d got[3] = {box.pos, box.right, box.up};
  const Vector2d want[3] = {pos, right, up};
  for (int i = 0; i < 3; ++i)
    for (int d = 0; d < 2; ++d) EXPECT_DOUBLE_EQ(got[i].c[d], want[i].c[d]) << what << " " << i;
}

TEST(Manifest, PhasesHoldTheirEntriesAndOnlyTheTeamsWaitForATrigger) {
  std::map<unsigned, int> per_phase;
  std::map<ManifestEntry::Kind, int> per_kind;
  std::set<const Loadable*> distinct;
  for (const ManifestEntry& e : manifest_entries()) {
    ++per_phase[e.loadable->phase];
    ++per_kind[e.kind];
    distinct.insert(e.loadable);
    // Only the teams entry starts untriggered, and the levels loader is given it as its
    // teams_loader.
    EXPECT_EQ(e.loadable->triggered, e.kind != ManifestEntry::Teams) << e.name;
  }
  // No two entries share a Loadable.
  EXPECT_EQ(distinct.size(), manifest_entries().size());
  // 2 + 13 + 128 + 56 + 74 = 273, the full manifest.
  const std::map<unsigned, int> phases = {{0, 2}, {2, 13}, {3, 128}, {4, 56}, {5, 74}};
  EXPECT_EQ(per_phase, phases);
  EXPECT_EQ(per_kind[ManifestEntry::Font], 2);
  EXPECT_EQ(per_kind[ManifestEntry::Sample], 26);
  EXPECT_EQ(per_kind[ManifestEntry::Sprite], 197);
  // These kinds cover 269 entries; the other four are of other kinds.
  EXPECT_EQ(per_kind[ManifestEntry::CutScript], 44);
  EXPECT_EQ(LoadZones::teams_loader, &load_teams);
  // Nothing is loaded in this test, so no phase is done.
  EXPECT_FALSE(Loadable::phase_done(0));
  EXPECT_FALSE(Loadable::phase_done(4));
}

TEST(Manifest, OrderWithinPhases) {
  // Fonts first; phase 2 loads the intro samples, then the product name,
  // then the name table and the gem engines.
  EXPECT_EQ(manifest_entries()[0].name, "blank_check");
  EXPECT_EQ(manifest_entries()[1].name, "control");
  EXPECT_LT(position("intro-ormik-k"), position("intro-ormik"));
  EXPECT_EQ(position("intro-ormik") + 1, position("name.tables"));
  EXPECT_EQ(position("name.tables") + 1, position("gems"));
  EXPECT_EQ(position("gems") + 1, position("levels"));
  EXPECT_EQ(manifest_entries().size(), 273u);
  // Phase 4: the levels, the platform, the name entry, the scripts.
  std::vector<std::string> phase4;
  for (const ManifestEntry& e : manifest_entries())
    if (e.loadable->phase == 4) phase4.push_back(e.name);
  ASSERT_EQ(phase4.size(), 56u);
  EXPECT_EQ(phase4[0], "levels");
  EXPECT_EQ(phase4[1], "teams");  // constructed here, loaded last once triggered
  EXPECT_EQ(phase4[2], "team-platform");
  EXPECT_EQ(phase4[3], "ui-name-prof");
  // 22 scenes per variant: sheriff at positions 12 to 33 of phase 4, oracle at 34 to 55.
  EXPECT_EQ(phase4[12], "sheriff-intro");
  EXPECT_EQ(phase4[33], "sheriff-end-full");
  EXPECT_EQ(phase4[34], "oracle-intro");
  EXPECT_EQ(phase4[55], "oracle-end-full");
  // The faces interleave their parts per number.
  EXPECT_EQ(position("team-face-mouth-1") + 1, position("team-face-hair-2"));
  EXPECT_EQ(position("team-face-mouth-8") + 1, position("team-face-hair-9"));
  EXPECT_EQ(position("team-car-spring-1") + 1, position("team-car-bwheel-2"));
}

TEST(Manifest, GlobalNamesFollowTheResourceNames) {
  EXPECT_EQ(font_blank_check.name, "blank_check");
  EXPECT_EQ(sample_omk_up.name, "omk-up");
  EXPECT_EQ(sample_platform_impact_3.name, "platform-impact-3");
  EXPECT_EQ(sprite_team_platform.name, "team-platform");
  EXPECT_EQ(sprite_lab_memory_end_badgravity.name, "lab-memory-end-badgravity");
  EXPECT_EQ(script_oracle_end_full.name, "oracle-end-full");
  EXPECT_EQ(script_sheriff_gem_charity.phase, 4u);
  for (const ManifestEntry& e : manifest_entries()) {
    if (e.kind != ManifestEntry::Sample) continue;
    // Every sample is found by its name and resolves to its own entry.
    EXPECT_EQ(LoadableSample::find(e.name), e.loadable) << e.name;
  }
}

TEST(Manifest, TemplatesCarryTheNamedBoxesOfTheirSprites) {
  const BlankSprite& platform = sprite("team-platform").placeholder;
  // The platform template spans 2 by 0.4 in a pink-red colour.
  EXPECT_EQ(platform.box.min, Vector2d(-1.0, -0.2));
  EXPECT_EQ(platform.box.max, Vector2d(1.0, 0.2));
  EXPECT_EQ(platform.color, Vector4f(1.0f, 0.0f, 0.5f, 1.0f));
  ASSERT_EQ(platform.boxes.size(), 6u);
  expect_box(platform.boxes.at("car"), {0, 0.1}, {1, 0}, {0, 0.5}, "car");
  expect_box(platform.boxes.at("prof"), {-0.8, 0}, {0.2, 0}, {0, 0.4}, "prof");
  expect_box(platform.boxes.at("kid1"), {-0.3, 0}, {0.2, 0}, {0, 0.3}, "kid1");
  expect_box(platform.boxes.at("kid2"), {0.2, 0}, {0.2, 0}, {0, 0.3}, "kid2");
  expect_box(platform.boxes.at("info-names"), {0, 0}, {1, 0}, {0, 1}, "info-names");

  // The person templates share the same head and body boxes.
  for (const char* name : {"team-prof-none", "team-kid1-2", "team-kid2-3"}) {
    const BlankSprite& person = sprite(name).placeholder;
    ASSERT_EQ(person.boxes.size(), 2u) << name;
    expect_box(person.boxes.at("head"), {0, 0}, {1, 0}, {0, 1}, name);
    expect_box(person.boxes.at("body"), {0, 1}, {0.5, 0}, {0, 1}, name);
  }

  const BlankSprite& grey = sprite("team-face-hair-3").placeholder;
  // A template without named boxes gets the default square and half-transparent grey.
  EXPECT_TRUE(grey.boxes.empty());
  EXPECT_EQ(grey.box.min, Vector2d(-1.0, -1.0));
  EXPECT_EQ(grey.box.max, Vector2d(1.0, 1.0));
  EXPECT_EQ(grey.color, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));

  const std::map<std::string, size_t> box_counts = {
      {"lab", 14},          {"lab-computer", 10}, {"computer-body", 5}, {"room-pad", 4},
      {"lab-userfront", 2}, {"ui-name-car", 1},   {"team-car-none", 1}, {"lab-memory-shadow", 1}};
  for (const auto& [name, count] : box_counts)
    EXPECT_EQ(sprite(name).placeholder.boxes.size(), count) << name;
  // Box names keep their case.
  EXPECT_TRUE(sprite("room-forest").placeholder.boxes.count("Kid2"));
  EXPECT_TRUE(sprite("lab").placeholder.boxes.count("challenge-file-2"));

  size_t all_boxes = 0;
  for (const ManifestEntry& e : manifest_entries())
    if (e.kind == ManifestEntry::Sprite) all_boxes += sprite(e.name).placeholder.boxes.size();
  // The named boxes of all 197 sprite templates added up.
  EXPECT_EQ(all_boxes, 128u);
}

TEST(Manifest, RegistrationAndBakeSizes) {
  struct Case {
    const char* name;
    bool registered;
    float bake;
  } cases[] = {
      {"intro-ormik", true, -1.0f},       {"team-platform", false, 1.0f},
      {"team-prof-none", false, 0.5f},    {"team-prof-1", true, 0.5f},
      {"team-face-1", true, -1.0f},       {"team-face-nose-4", true, 0.25f},
      {"team-car-none", false, 1.0f},     {"team-car-fbody-5", true, 0.5f},
      {"marker-losttime", false, 0.5f},   {"lab", false, 4.0f},
      {"lab-computer-l-3", true, 0.1f},   {"computer-body", false, 0.2f},
      {"computer-message-7", true, 0.2f}, {"lab-memory-intro", true, 0.5f},
      {"ui-name-instr", true, -1.0f},     {"ui-name-go-bot", false, 1.0f},
      {"room-temple", true, 1.0f},
  };
  for (const Case& c : cases) {
    const LoadableSprite& s = sprite(c.name);
    EXPECT_EQ(s.register_by_name, c.registered) << c.name;
    // Each case expects the same bake size on both axes.
    EXPECT_EQ(s.bake_size, Vector2f(c.bake, c.bake)) << c.name;
  }
  int registered = 0;
  for (const ManifestEntry& e : manifest_entries())
    if (e.kind == ManifestEntry::Sprite && sprite(e.name).register_by_name) ++registered;
  // Not registered: the platform, the five fallbacks, the markers, the lab and
  // its computer, the computer display but its digits, and eight name-entry sprites.
  EXPECT_EQ(registered, 197 - (1 + 5 + 6 + 1 + 2 + 1 + 2 + 1 + 1 + 3 + 1 + 8));
}

}  // namespace

}  // namespace resources_manifest_manifest_test

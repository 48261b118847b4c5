// The first zone of every shipped world, driven as a newcomer would: forward
// held from the moment the vehicle comes out of the start portal. Going back
// through that portal ends the journey, so the way ahead must lead to a gem
// or to another portal without crossing the start portal again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/shipped_data.h"
#include "sim/sim.h"
#include "world/world.h"

namespace world_shipped_first_zone_test {

namespace {

// One row per shipped world file, by world size folder and name.
const std::vector<std::string> ShippedWorlds = {
    "1-small/world-11", "1-small/world-13",  "1-small/world-26", "2-large/world-194",
    "2-large/world-195", "2-large/world-196", "3-whole/world-37",
};

// Forward is held this long at most: far longer than a newcomer would
// hold it before trying something else.
constexpr uint32_t HoldTicks = 2000;

char style_slots[14];
std::vector<const GemStyle*> fourteen_styles() {
  std::vector<const GemStyle*> list;
  for (char& c : style_slots) list.push_back(reinterpret_cast<const GemStyle*>(&c));
  return list;
}

// How a forward run from the start portal ended.
struct Drive {
  std::string reached;  // "gem <name>", "portal <name>", or empty
  uint32_t tick = 0;
  bool back_through_start = false;
};

Drive hold_forward(const Start& start) {
  Sim sim(start);
  Control forward;
  forward.set_fore_aft_thrust(1);
  Drive d;
  while (sim.state.status == STATUS_PLAYING && sim.state.current_tick < HoldTicks) {
    sim.tick(forward);
    d.tick = sim.state.current_tick;
    for (const GemInfo& g : sim.state.gems)
      if (g.src->collectable() && g.activated_tick != 0xFFFFFFFF) {
        d.reached = "gem " + g.src->name;
        return d;
      }
  }
  if (sim.state.status == STATUS_WON) {
    if (sim.state.exit_portal == start.portal)
      d.back_through_start = true;
    else
      d.reached = "portal " + start.zone->portals[sim.state.exit_portal].name;
  }
  return d;
}

class ShippedFirstZone : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    saved_zones = Zone::all_zones;
    Zone::all_zones.clear();
    load_shipped_zones(zones, problems);
    saved_styles = World::style_list;
    World::style_list = fourteen_styles;
  }
  static void TearDownTestSuite() {
    World::style_list = saved_styles;
    Zone::all_zones = saved_zones;
    zones.clear();
  }
  void SetUp() override { ASSERT_EQ(problems, ""); }

  static inline std::vector<std::unique_ptr<Zone>> zones;
  static inline std::vector<Zone*> saved_zones;
  static inline std::string problems;
  static inline std::vector<const GemStyle*> (*saved_styles)() = nullptr;
};

TEST_P(ShippedFirstZone, ForwardLeadsAwayFromTheStart) {
  std::ifstream in(ShippedRoot + "/worlds/" + GetParam(), std::ios::binary);
  ASSERT_TRUE(in) << "no such shipped world";
  std::string error;
  std::unique_ptr<World> w = World::load(in, &error);
  ASSERT_TRUE(w) << error;

  // Leaving the lab leaves the start side: the vehicle comes out of the
  // side joined to it, in the world state that connection gives.
  const PortalConnection first = w->connections.at(&w->start_side);
  ASSERT_NE(first.zone, nullptr);
  const uint32_t portal = uint32_t(first.side - first.zone->portals.data());
  ASSERT_LT(portal, first.zone->portals.size());
  const WorldState arrival = through_portal(w->start_side, WorldState(), *first.side, first.flip);

  const Drive d = hold_forward(Start{first.zone, portal, arrival});
  SCOPED_TRACE(first.zone->name + "/" + first.side->name + ", world state " + std::to_string(arrival.value));
  EXPECT_FALSE(d.back_through_start) << "forward turned back into the start portal at tick " << d.tick;
  EXPECT_NE(d.reached, "") << "forward reached no gem and no other portal in " << d.tick << " ticks";
}

INSTANTIATE_TEST_SUITE_P(Worlds, ShippedFirstZone, ::testing::ValuesIn(ShippedWorlds),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The table holds every shipped world, so a new one cannot go undriven.
TEST(ShippedFirstZones, EveryShippedWorldHasARow) {
  std::set<std::string> files;
  for (const auto& size : std::filesystem::directory_iterator(ShippedRoot + "/worlds"))
    for (const auto& file : std::filesystem::directory_iterator(size.path()))
      files.insert(size.path().filename().string() + "/" + file.path().filename().string());
  EXPECT_EQ(files, std::set<std::string>(ShippedWorlds.begin(), ShippedWorlds.end()));
}

}  // namespace

}  // namespace world_shipped_first_zone_test

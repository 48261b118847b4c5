#pragma once
// Player and game data in a temporary home, two small zones in
// Zone::all_zones, and a one-zone world "Tiny" installed as the game data's
// only world (%GAME%/worlds/small/tiny). Listed teams, the current team and
// the installed scripts are cleared afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/user_dir_fixture.h"
#include "sim/paths_fixture.h"
#include "teams/team.h"
#include "world/world.h"

// The world record of "Tiny": the start side joined to alpha's portal "in".
inline std::string tiny_world_bytes(const Zone* alpha, const std::string& name = "Tiny") {
  World w;
  w.name = name;
  w.start_side.name = "start";
  w.connections.emplace(&w.start_side, PortalConnection{alpha, &alpha->portals[0], false});
  w.connections.emplace(&alpha->portals[0], PortalConnection{nullptr, &w.start_side, false});
  std::ostringstream out;
  w.save(out);
  return out.str();
}

class TeamsTest : public UserDirTest {
 protected:
  void SetUp() override {
    UserDirTest::SetUp();
    alpha = make_zone("alpha", {"in", "out"});
    beta = make_zone("beta", {"b0", "b1"});
    saved_zones = Zone::all_zones;
    Zone::all_zones = {alpha.get(), beta.get()};
    put(root + "/worlds/small/tiny", tiny_world_bytes(alpha.get()));
  }
  void TearDown() override {
    for (Team* t : Team::all_teams) delete t;
    Team::all_teams.clear();
    Team::current = nullptr;
    Team::scripts = nullptr;
    Zone::all_zones = saved_zones;
    UserDirTest::TearDown();
  }

  static std::unique_ptr<Zone> make_zone(const std::string& name, std::vector<std::string> portals) {
    auto z = std::make_unique<Zone>();
    z->name = name;
    for (size_t i = 0; i < portals.size(); ++i) z->portals.push_back(make_portal(portals[i], double(i), 0));
    return z;
  }

  // A finished run through a zone between its two portals.
  static PathPtr run(const Zone* z, uint32_t ticks) {
    auto p = make_path(z, z->portals[0].name, 0, {}, z->portals[1].name, ticks);
    p->segs.push_back(DeadPathSeg{});
    p->segs.back().ticks = ticks;
    return p;
  }

  // A team with the Tiny world, not listed.
  std::unique_ptr<Team> tiny_team(const std::string& a, const std::string& b, const std::string& c,
                                  const std::string& d) {
    auto t = std::make_unique<Team>(a, b, c, d);
    std::istringstream in(tiny_world_bytes(alpha.get()));
    t->world = World::load(in);
    return t;
  }

  std::string team_file(const std::string& dir) const { return user() + "/teams/" + dir + "/info"; }

  std::unique_ptr<Zone> alpha, beta;
  std::vector<Zone*> saved_zones;
};

// Scripts by name; playing one makes a marker scene that remembers what it
// was made from.
class CutScene {
 public:
  std::string script;
  DialogVariables extra;
};

class FakeScripts : public CutsceneScripts {
 public:
  std::vector<std::string> list;
  std::vector<std::string> names() const override { return list; }
  bool has(const std::string& name) const override {
    for (const std::string& n : list)
      if (n == name) return true;
    return false;
  }
  CutScenePtr play(const std::string& name, Team&, const DialogVariables& extra) const override {
    auto scene = std::make_shared<CutScene>();
    scene->script = name;
    scene->extra = extra;
    return scene;
  }
};

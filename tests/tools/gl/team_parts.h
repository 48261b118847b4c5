#pragma once
// Stand-in families of team parts for the box shot and the posters: plain
// black squares carrying the boxes the looks fit parts by ("body", "head",
// "car"), so made figures draw and can be measured.
#include <map>
#include <string>

#include "sprites/sprite.h"
#include "teams/team_looks.h"

class TeamParts {
 public:
  TeamParts() {
    const SpriteBox body(Vector2d(0, 1), Vector2d(1, 0), Vector2d(0, 1));
    const SpriteBox head(Vector2d(0, 1.5), Vector2d(0.5, 0), Vector2d(0, 0.5));
    for (const char* role : {"team-prof", "team-kid1", "team-kid2"}) {
      family(role, 2, {{"body", body}, {"head", head}});
      family(std::string(role) + "-costume", 2, {{"body", body}});
    }
    family("team-face", 1, {{"head", SpriteBox()}});
    for (const char* p : {"bwheel", "fwheel", "spring", "bbody", "fbody"}) {
      family(std::string("team-car-") + p, 2,
             {{"car", SpriteBox(Vector2d(0, 1), Vector2d(2, 0), Vector2d(0, 1))}});
    }
    TeamLookSprites::registry = [this]() -> const std::map<std::string, SpriteRef>& {
      return registry;
    };
    TeamLookSprites::fallback = [](const std::string&) { return SpriteRef(); };
  }
  ~TeamParts() {
    TeamLookSprites::registry = nullptr;
    TeamLookSprites::fallback = nullptr;
  }

  std::map<std::string, SpriteRef> registry;

 private:
  void family(const std::string& prefix, int n, const std::map<std::string, SpriteBox>& boxes) {
    for (int i = 1; i <= n; ++i) {
      auto* s = new BlankSprite(Box2d(Vector2d(-1, 0), Vector2d(1, 2)), Vector4f(0, 0, 0, 1));
      s->boxes = boxes;
      registry[prefix + "-" + std::to_string(i)] = SpriteRef(s);
    }
  }
};

#pragma once
// The scene object that shows one team: its vehicle and three members
// standing on a platform, with a line of names and a line of progress. It
// draws nothing itself: set_team assembles one picture from the platform's
// layout boxes, the team's looks and two typeset lines, and makes it the
// object's only child. Main thread (the lines are typeset and baked).
#include <functional>
#include <string>

#include "Scene/object.h"
#include "sprites/sprite.h"
#include "sprites/typeset.h"

class Team;

class TeamObject : public Scene::Object {
 public:
  explicit TeamObject(const Team* team);

  // Shows the team as it is now (null: empty-name looks, no lines); later
  // changes of the team show after the next call.
  void set_team(const Team* team);

  const Team* team = nullptr;  // not owned
  // Without the two lines, from the next set_team on.
  bool hide_info = false;

  // The layout sprite with the boxes "car", "prof", "kid1", "kid2",
  // "info-names" and "info-other"; installed by the resources. Unset or
  // null: every box is the unit box.
  static std::function<SpriteRef()> platform;
  // Typesets a line; typeset_sprite unless replaced.
  static std::function<SpriteRef(const std::string&, const TypesetParams&)> typeset;
};

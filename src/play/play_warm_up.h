#pragma once
// Draws unseen, one piece a call, what the first frames of a team's play
// draw, so that a loading screen can take the driver's first-use work off
// them: the lab as launched, the world's first zone as entered from its
// start, and the path-select overlay over that zone. Main thread only, with
// Team::current set and its world loaded.
#include <memory>

class Play;

class PlayWarmUp {
 public:
  // lab: the launched lab, borrowed; drawn, never updated.
  explicit PlayWarmUp(Play& lab);
  ~PlayWarmUp();
  PlayWarmUp(const PlayWarmUp&) = delete;
  PlayWarmUp& operator=(const PlayWarmUp&) = delete;

  // Draws the next piece and answers true; false, drawing nothing, once
  // every piece has been drawn.
  bool step();

 private:
  Play& lab;
  int done = 0;
  std::unique_ptr<Play> zone_play;  // the first zone, dropped after its last piece
};

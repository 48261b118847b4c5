#pragma once
// Draws unseen, one piece a call, what the first frames of a team's play
// draw, so that a loading screen can take the driver's first-use work off
// them: the world's first zone bare and as entered from its start, fading
// out through a portal and the next zone as travel arrives there, the lab
// as launched, and the path-select overlay over that zone. Main thread only, with
// Team::current set and its world loaded.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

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
  std::vector<std::function<void()>> pieces;
  size_t next = 0;
  std::unique_ptr<Play> zone_play;  // the first zone, dropped after its last piece
};

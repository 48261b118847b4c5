#pragma once
// Draws unseen, one piece a call, what the first frames of a team's play
// draw, so that a loading screen can take the driver's first use of each way
// of drawing off them: the gem styles, gem pictures and kinds of art layer
// of the world's first zone and its neighbours on their own, into the
// output and into the target neighbours are drawn in; the portal opening
// and the trail's car; the first zone bare and each neighbour through its
// portal; the lab; a throwaway play of the first zone made, launched, drawn
// as entered and as driven (thrust and fast time, its flames and thrust
// indicator first alone), fading out through a portal, with path select
// (its parts first alone), with the team's intro scene over it, and
// arriving in the next zone. Changes nothing the player keeps: the music
// asked for before each piece is asked for again. Main thread only, with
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

  // Draws the next piece (and the ones after it while they are quick) and
  // answers true; false, drawing nothing, once every piece has been drawn.
  bool step();

  // What is drawn first and where it leads (in the source file).
  struct Plan;

 private:
  struct Piece {
    const char* name;  // for the start-up trace
    std::function<void()> draw;
  };

  void add(const char* name, std::function<void()> draw);
  void add_first_uses(const Plan& plan);
  void add_opening_and_trail(const Plan& plan);
  void add_zones_bare(const Plan& plan);
  void add_entry(const Plan& plan, Play& lab);
  void add_driving();
  void add_travel_out(const Plan& plan);
  void add_path_select();
  void add_scene();
  void add_arrival(const Plan& plan);

  std::vector<Piece> pieces;
  size_t next = 0;
  std::unique_ptr<Play> zone_play;  // the first zone, dropped after its last piece
};

#pragma once
// The in-game screen: plays one zone at a time on a simulation thread, turns
// the bound keys into vehicle controls and the flow of time, records won runs
// as paths, carries the current team from zone to zone through portals,
// hosts the lab and its computers, shows one overlay at a time (cut scenes,
// prompts, settings, path select) and keeps the camera and the play sounds
// in step with the vehicle.
//
// A Play is made by its caller, launched once, run with Basis::run and
// destroyed when the run returns. Main thread only.
//
// The members' uses are spread over play_gl.cpp (object, launch, overlay
// slot, queries, key help), play_update_gl.cpp (the frame),
// play_camera_gl.cpp (camera, portal glow, sound placement),
// play_input_gl.cpp (events), play_lab_gl.cpp (the lab's keys and prompts),
// lab_screen_gl.cpp (the lab's pictures) and play_draw_gl.cpp (drawing).
// The path-select overlay is path_select.h; the models below the screen
// (camera maths, control tree, path selection, clipboard text, time glyph)
// build and test without a window.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "audio/play_sound.h"
#include "core/vector.h"
#include "play/camera.h"
#include "play/lab.h"
#include "play/overlay.h"
#include "sim/best_times.h"
#include "sim/futures.h"
#include "sim/path.h"
#include "sim/sim_thread.h"
#include "sim/time_control.h"
#include "sprites/sprite.h"
#include "util/Basis/Screen.h"
#include "util/Graphics/Framebuffer.h"
#include "world/zone.h"

class PathSelectOverlay;
struct World;
struct PortalConnection;

// One level of the portal glimmer's noise texture (every level alike).
void glimmer_level(uint32_t level, const Vector2ui& size, std::vector<Vector4ub>& pixels);

enum PlayMode : uint32_t {
  MODE_DIRECT = 0,       // playing, or standing in the lab
  MODE_PATH_SELECT = 1,  // the path-select overlay is open
  MODE_TRAVEL_OUT = 2,   // fading out of a zone
  MODE_TRAVEL_IN = 3,    // fading into the next
};


// The lab zone "x-lab" (a built-in stand-in, with a warning, when no level
// has that name); found once.
const Zone* lab_zone();

// The notice of saves that failed (failed_saves_lines and what is done
// about them), as the play screen and the menu of teams show it; empty when
// nothing is left unsaved.
std::string save_notice_words();
// How that notice is typeset: white words on a dark panel, centred across
// the view and hanging from top.
TypesetParams save_notice_params(double top);

// The text of the one-time tutorial offer.
std::string tutorial_offer_text();

class Play : public Basis::Screen, public PlayCamera {
 public:
  Play();
  ~Play() override;
  Play(const Play&) = delete;
  Play& operator=(const Play&) = delete;

  void update(float dt) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;
  // The lab with no overlay open is drawn at the idle rate: only its lights
  // and glimmer move until a key is pressed.
  void pace_frame() override;

  // ---- Launching (play_gl.cpp) ----
  // Takes the simulation and a cursor on it (both left empty).
  void launch(std::unique_ptr<SimThread>& sim, std::unique_ptr<TreePtRef>& cursor);
  void launch(const Start& start);
  void launch(const Zone* zone, uint32_t portal);
  // Starts at the path's beginning and queues its controls for replay.
  void launch(const Path& path);
  // Starts the current team in the lab.
  void launch_lab();

  // Installs the overlay (taking it) in place of the current one; an empty
  // pointer closes the current one. mute fades the play sounds and the
  // music out while it is shown.
  void set_overlay(std::unique_ptr<Overlay>& overlay, bool mute);
  void set_overlay(std::unique_ptr<Overlay>&& overlay, bool mute) { set_overlay(overlay, mute); }

  // A challenge or user level played alone.
  bool is_single_level() const;
  // The current team has a journey to continue.
  bool has_journey() const;
  // The run so far, from the zone's start to the cursor.
  std::unique_ptr<Path> extract_path() const;

  // ---- The frame (play_update_gl.cpp) ----
  // One tick forward of the cursor with control, and its sounds.
  void tick_with_sound(Control control);
  // Leaves a won zone through its exit portal.
  void onward();
  void update_journey_info();

  // ---- Camera, glow and sound (play_camera_gl.cpp) ----
  void adjust_camera(float t, float k);
  void update_camera_and_sound(float dt, double speed);
  void update_portal_fades(float dt);
  uint32_t mouse_over_portal() const;
  bool handle_camera_mouse(const SDL_Event& event);

  // ---- Members ----
  std::vector<PortalFade> portal_fades;
  float glimmer_offset = 0.0f;
  PlaySound play_sound;
  std::unique_ptr<SimThread> sim_thread;
  uint32_t mode = MODE_DIRECT;
  const PortalSide* travel_portal = nullptr;
  double travel_fade = 0.0;
  std::unique_ptr<SimThread> travel_prev_sim;
  std::unique_ptr<TreePtRef> travel_prev_at;
  double tick_acc = 0.0;
  TimeControl time_control;
  TimeIndicator time_indicator;
  std::unique_ptr<TreePtRef> at;
  Futures futures;
  bool result_pending = false;
  bool result_team_best = false;
  bool result_par = false;
  std::unordered_set<const Gem*> announced_gems{10};
  Control control = Control::from_packed(4);
  std::deque<Control> control_queue;
  std::deque<std::deque<Control>> video_queue;
  double video_delay = 0.0;
  std::unique_ptr<Overlay> overlay;
  bool overlay_muted = false;
  std::deque<const char*> cutscene_queue;
  std::vector<const Gem*> journey_gems;
  uint32_t journey_ticks = 0;
  Vector2ui lab_choice = Vector2ui(1u, 1u);
  double screen_phase = 0.0;
  bool computer_open = false;
  Vector2ui challenge_choice = Vector2ui(0u, 0u);
  double challenge_scroll[3] = {2.5, 2.7, 0.9};
  std::string memory_choice = "intro";
  std::unique_ptr<PathsComputer> paths_computer;
  ComputerLights computer_lights{};
  double lights_timer = 0.0;
  uint32_t idle_since_ms = 0;  // the last frame's time, for the lab's idle pacing
  // What the idle lab shows that only input changes; while it stays as in
  // the frame before, a frame redraws only the parts that move by
  // themselves (play_draw_gl.cpp).
  struct LabLook {
    Vector2f centre{0.0f, 0.0f}, up{0.0f, 0.0f};
    float half_height = 0.0f, mirror = 0.0f;
    Vector2ui lab_choice{0u, 0u}, challenge_choice{0u, 0u};
    bool computer_open = false, computer = false;
    std::string memory_choice;
    double challenge_scroll[3] = {0.0, 0.0, 0.0};
    size_t journey_gems = 0;
    uint32_t journey_ticks = 0;
    const Zone* zone = nullptr;
    const void* team = nullptr;
    bool journey = false;
    std::vector<const void*> key_help;
    bool operator==(const LabLook&) const = default;
  };
  LabLook drawn_look;
  ComputerLights drawn_lights{};
  std::vector<float> drawn_fades;
  Framebuffer::Rect drawn_moving;
  PathSelectOverlay* path_select_overlay = nullptr;
  bool show_keys = false;
  // Until the player has gone on through a portal with the onward key, a run
  // stopped at a portal shows how to go on even while the key help is
  // hidden; set then, or when the keys key hides that list.
  bool onward_keys_done = false;
  SpriteRef key_help_hidden;
  SpriteRef key_help_lab;
  SpriteRef key_help_lab_menu;
  SpriteRef key_help_lab_open;
  SpriteRef key_help_at_start;
  SpriteRef key_help_playing;
  SpriteRef key_help_won;

  // The typesetter of the key help; tests put a stand-in here.
  static SpriteRef (*typeset)(const std::string& text, const TypesetParams& params);

  // The journey as saved when a whole-journey replay emptied it; while the
  // replay has re-recorded less than this, the team is not saved, so the
  // saved journey is never cut short.
  std::vector<PathPtr> replayed_journey;
  // Play's save point: the current team's (unless that would cut its saved
  // journey short), then every save that failed before is tried again.
  void save_team();
  // For leaving play: gives the team back the whole journey a replay under
  // way emptied, then tries every save that failed again.
  void restore_journey_and_retry_saves();
  // What failed to save, shown at the top of the screen until a later save
  // succeeds; remade when the reasons change.
  std::string save_notice_text;
  SpriteRef save_notice;
  void update_save_notice();

  // ---- Used by the overlays and the lab ----
  void build_key_help();
  // The key-help sprites to draw this frame (none, one or two), and the
  // notice of a failed save.
  std::vector<SpriteRef> key_help_choice() const;
  // The key help alone, without the notice.
  std::vector<SpriteRef> key_help_lines() const;
  // In a zone, the run won or left through a portal.
  bool stopped_at_portal() const;
  // Stopped at a portal, the keys to go on are shown while the help is hidden.
  bool shows_onward_keys() const;
  // The keys key: hides the list shown (the keys to go on too) or shows the
  // list for the hint, also while nothing is drawn (a replay).
  void toggle_key_help();
  // The chosen key help, each text on a dark ground fitted around it.
  void draw_key_help() const;
  void rewind_input(const SDL_Event& event, bool& done);
  void tutorial_offer_input(const SDL_Event& event, bool& done);
  // Runs the tutorial nested, with play sounds and music faded around it.
  void run_tutorial();
  bool in_lab() const;
  // Copy and paste of the run as clipboard path text.
  void copy_path();
  void paste_path();
  // Replays the run (whole_journey: the whole journey) as a video.
  void start_video(bool whole_journey);
  // Quit and backward in a zone.
  void quit_key();
  void backward_key();
  // Puts the player's team on the way out of the zone into the given start.
  void prepare_travel_to(const Start& start, const std::vector<DeadPathSeg>* replay);
  // The lab branch of handle_event (play_lab_gl.cpp).
  void handle_lab_event(const SDL_Event& event);
  void journey_input(const SDL_Event& event, bool& done);
  void paths_computer_input(const SDL_Event& event, bool& done);
  void recall_input(const SDL_Event& event, bool& done);
  // Drawing helpers (play_draw_gl.cpp).
  void update_result_flags();
  void draw_lab_highlights();
  // With the computer open, the box of the chosen memory or file in the lab
  // screen sprite S, which pulses; false when there is none.
  bool chosen_box(const Sprite& S, SpriteBox& box) const;
  // Starts the frame: the idle lab redraws only what moves by itself.
  void begin_lab_frame();
  // The path computer's readout in the lower right corner.
  void draw_readout(const FutureInfo& fi);

 private:
  // ---- Steps of the frame, in the order update runs them (play_update_gl.cpp) ----
  // Cut scenes, then the one-time tutorial offer.
  void show_queued_scenes();
  void run_overlay(float dt);
  // A journey replay goes on into the next zone.
  void hand_over_replay();
  void read_time_keys(float dt, double& rate, int& dir);
  void animate_lab(float dt);
  void step_lab_lights(float dt);
  void ease_challenge_columns(float dt);
  void travel_out(float dt);
  // The connection the travel goes through (null without a travel portal);
  // false when the world has none, and the team is sent back to the lab.
  bool find_travel_connection(const PortalConnection*& conn);
  void travel_in(float dt);
  // The keys (or the queued replay) into control.
  void read_control();
  // Adds this frame's time to tick_acc; returns the speed of play.
  double owe_time(float dt, double rate, int dir);
  // Whole ticks back while tick_acc owes them; true when it owed any.
  bool tick_backward(bool& moved);
  // Whole ticks forward while tick_acc owes them; true when any was run.
  bool tick_forward(bool queued);
  // The next control of a replay into control; false when none is left.
  bool take_queued_control();
  // A won run is recorded, a lost one queues its scene.
  void record_outcome(bool was_over, bool queued);
  // Queues the scene of each gem taken between the two ticks.
  void announce_gems(uint32_t start_tick, uint32_t end_tick);

  // ---- Steps of drawing, in the order draw runs them (play_draw_gl.cpp) ----
  // Loads the world view; returns its centre and half height.
  Vector3f set_world_view() const;
  void draw_zone_and_vehicle(const Zone& zone, bool lab);
  DrawInfo zone_draw_info(const Zone& zone, bool lab);
  void park_lab_car(DrawState& ds, DrawInfo& info);
  // Moves the wheels toward the travel portal's mouth by the fade.
  void place_travelling_wheels(DrawState& ds) const;
  void draw_portals(const Zone& zone, const World& world, bool lab);
  // The zone behind portal i of the current zone.
  void draw_neighbour(size_t i, const Zone& to_zone, const PortalSide& to_portal, bool flip);
  void draw_path_select_or_smoke(const Vector3f& view);
  void draw_best_route_marker(FutureInfo& fi);
  void draw_result_marker();
  void set_screen_view() const;
  void draw_times_and_gem_rows(const Zone& zone, const World* world, bool lab);
  void draw_travel_tint() const;

  // ---- Steps of the lab's keys, as handle_lab_event picks them (play_lab_gl.cpp) ----
  void challenge_files_key(SDL_Scancode k);
  // Runs the chosen challenge file nested, then marks the team for it.
  void play_challenge();
  void memory_board_key(SDL_Scancode k);
  // The nearest unlocked memory within 60 degrees of the direction.
  void choose_memory(const Vector2d& d);
  void move_lab_choice(SDL_Scancode k);
  // The select key on the chosen computer.
  void activate_computer(const SDL_Event& event);
  void open_computer();
  void toggle_paths_computer(const SDL_Event& event);
  void start_journey(const SDL_Event& event);
  void ask_recall();
};

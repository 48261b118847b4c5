#pragma once
// The lab hub's pictures: the lab screen sprite (the lab art with the team's
// kids, the challenge files, the unlocked memories, the computer's lights
// and screen), the computer labels and the challenge file labels, and the
// boxes the camera, the parking and the highlights read from them.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/vector.h"
#include "sprites/sprite.h"

class Play;
struct Zone;

// Nine indicator lights of the lab computer, 0 off.
using ComputerLights = std::array<uint8_t, 9>;

// A new lab screen sprite for these challenge scrolls, lights and screen.
SpriteRef make_overlay(const Vector3d& challenge_scroll, const ComputerLights& lights, bool screen_on);
// The play screen's lab sprite: its scrolls, and with lights its computer
// lights (else all off).
SpriteRef lab_screen_sprite(const Play& play, bool lights, bool screen_on);
// A box of the lab screen sprite with the lights and the screen off; the
// unit box when there is none.
SpriteBox lab_screen_box(const Play& play, const std::string& name);

// Where make_overlay puts the computer's lights: a box around each, in the
// sprite's units.
std::vector<SpriteBox> lab_light_boxes();

// The cut-scene tags in the order of the memory board.
const std::vector<std::string>& memory_tags();

// The computer labels, built once per process: dim (weight 0.5) and lit.
struct ComputerLabels {
  SpriteRef recall_label, recall_label_lit;
  SpriteRef continue_label, continue_label_lit;
  SpriteRef start_label, start_label_lit;
  SpriteRef memories_label, memories_label_lit;
  SpriteRef computer_label, computer_label_lit;
  SpriteRef challenge_label, challenge_label_lit;
};
ComputerLabels& computer_labels();
void init_lab_computers();
SpriteRef make_computer_label(const SpriteBox& box, const std::string& title, const std::string& subtitle,
                              float weight);

// One label per challenge zone, by column (c, b, a tiers).
extern std::vector<std::vector<SpriteRef>> file_labels;
// Brings file_labels up to date: a label is made again only when what it
// shows (name, par, the team's best) or how it is baked (window size,
// baking, font, file front) changed.
void update_file_labels();
// What init_lab_computers and update_file_labels make, a label at a time
// while more() answers true after each, so that the work can be spread over
// loading frames (at least one label a call); true, making nothing, once
// every label is made and up to date. Main thread only.
bool make_lab_labels(const std::function<bool()>& more);
// make_lab_labels for a loading frame: labels while the frame budget
// (core/frame_budget.h) lasts.
bool make_lab_labels_in_a_frame();
// A challenge zone's name as its file shows it: "x-a-01-jump" is "jump".
std::string file_label_name(const std::string& zone_name);
// The par of a challenge zone (its last claim from portal 0 in world state 0
// taking every gem) and the team's best finished time; 0xFFFFFFFF for none.
uint32_t file_par(const Zone& zone);
uint32_t file_best(const Zone& zone);

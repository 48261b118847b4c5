#pragma once
// The resource manifest: every font, sound sample, sprite, cut-scene script,
// table and data loader that the game loads in the background, each a global
// Loadable built before main runs. Construction registers each with the
// loader under its phase, so this unit alone decides what loads in which
// phase and, within a phase, in which order (the order of definition).
//
// Phases: 0 the two mesh fonts; 2 the intro samples, the product-name
// sprite, the name table and the gem draw engines; 3 the team-look sprites;
// 4 the levels, the team platform and name-entry sprites, the cut-scene
// scripts and, last, the saved teams (triggered by the levels loader); 5 the
// play samples and the play-screen sprites.
//
// A result may be read only after a loading screen has waited for its
// phase; before that it may be null. The entries live until the process
// ends and are never destroyed.
#include <string>
#include <vector>

#include "Scene/font_load.h"
#include "Sound/sample_data.h"
#include "render/gem_style.h"
#include "sprites/loadable_sprite.h"
#include "story/script.h"
#include "teams/genderer.h"
#include "teams/load_teams.h"
#include "world/load_zones.h"

// The levels loader of the manifest. Its main-thread set-up, which runs just
// before the levels load, hands the lower layers what they call up into:
// the level editor's model for rebuilding levels, the loading of the shared
// recorded paths, the team platform, the team looks with their fallbacks,
// the cut-scene player with its scripts, and the play screen's sprites.
class ManifestZones : public LoadZones {
 public:
  explicit ManifestZones(int phase) : LoadZones(phase) {}
  void do_mainthread_setup(bool& again) override;
};

// Installs the hooks of ManifestZones' set-up; each is installed once and
// never replaces one someone else installed.
void install_resource_hooks();

// The handle of the manifest's sprite of that name: null before its phase
// has loaded, the template when its art is missing, empty for a name the
// manifest does not list. The play screen finds its sprites through it, and
// the team looks their fallbacks (on the loader thread while teams load,
// when every sprite they ask for has long been loaded).
SpriteRef manifest_sprite(const std::string& name);

// One entry of the manifest, for listing and checking it.
struct ManifestEntry {
  enum Kind { Font, Sample, Sprite, CutScript, Table, Gems, Zones, Teams };
  Kind kind;
  // The resource name; for the loaders "name.tables", "gems", "levels", "teams".
  std::string name;
  Loadable* loadable;
};

// Every entry in construction order.
const std::vector<ManifestEntry>& manifest_entries();

// ---- The entries ----
extern LoadableFont& font_blank_check;
extern LoadableFont& font_control;
extern LoadableSample& sample_intro_plenk_p;
extern LoadableSample& sample_intro_plenk_l;
extern LoadableSample& sample_intro_plenk_e;
extern LoadableSample& sample_intro_plenk_n;
extern LoadableSample& sample_intro_plenk_k;
extern LoadableSample& sample_intro_ormik_o;
extern LoadableSample& sample_intro_ormik_r;
extern LoadableSample& sample_intro_ormik_m;
extern LoadableSample& sample_intro_ormik_i;
extern LoadableSample& sample_intro_ormik_k;
extern LoadableSample& sample_omk_up;
extern LoadableSample& sample_omk_down;
extern LoadableSample& sample_omk_fore;
extern LoadableSample& sample_omk_aft;
extern LoadableSample& sample_omk_on_front;
extern LoadableSample& sample_omk_on_back;
extern LoadableSample& sample_wheel_hit_front;
extern LoadableSample& sample_wheel_hit_back;
extern LoadableSample& sample_gem_impact_1;
extern LoadableSample& sample_gem_impact_2;
extern LoadableSample& sample_gem_impact_3;
extern LoadableSample& sample_burst_impact;
extern LoadableSample& sample_burst;
extern LoadableSample& sample_platform_impact_1;
extern LoadableSample& sample_platform_impact_2;
extern LoadableSample& sample_platform_impact_3;
extern LoadableSprite& sprite_intro_ormik;
extern LoadTable& load_table;
extern LoadGems& load_gems;
extern ManifestZones& load_zones;
extern LoadTeams& load_teams;
extern LoadableSprite& sprite_team_platform;
extern LoadableSprite& sprite_team_prof_none;
extern LoadableSprite& sprite_team_prof_1;
extern LoadableSprite& sprite_team_prof_2;
extern LoadableSprite& sprite_team_prof_3;
extern LoadableSprite& sprite_team_kid1_none;
extern LoadableSprite& sprite_team_kid1_1;
extern LoadableSprite& sprite_team_kid1_2;
extern LoadableSprite& sprite_team_kid1_3;
extern LoadableSprite& sprite_team_kid2_none;
extern LoadableSprite& sprite_team_kid2_1;
extern LoadableSprite& sprite_team_kid2_2;
extern LoadableSprite& sprite_team_kid2_3;
extern LoadableSprite& sprite_team_face_1;
extern LoadableSprite& sprite_team_face_hair_1;
extern LoadableSprite& sprite_team_face_leye_1;
extern LoadableSprite& sprite_team_face_reye_1;
extern LoadableSprite& sprite_team_face_nose_1;
extern LoadableSprite& sprite_team_face_mouth_1;
extern LoadableSprite& sprite_team_face_hair_2;
extern LoadableSprite& sprite_team_face_leye_2;
extern LoadableSprite& sprite_team_face_reye_2;
extern LoadableSprite& sprite_team_face_nose_2;
extern LoadableSprite& sprite_team_face_mouth_2;
extern LoadableSprite& sprite_team_face_hair_3;
extern LoadableSprite& sprite_team_face_leye_3;
extern LoadableSprite& sprite_team_face_reye_3;
extern LoadableSprite& sprite_team_face_nose_3;
extern LoadableSprite& sprite_team_face_mouth_3;
extern LoadableSprite& sprite_team_face_hair_4;
extern LoadableSprite& sprite_team_face_leye_4;
extern LoadableSprite& sprite_team_face_reye_4;
extern LoadableSprite& sprite_team_face_nose_4;
extern LoadableSprite& sprite_team_face_mouth_4;
extern LoadableSprite& sprite_team_face_hair_5;
extern LoadableSprite& sprite_team_face_leye_5;
extern LoadableSprite& sprite_team_face_reye_5;
extern LoadableSprite& sprite_team_face_nose_5;
extern LoadableSprite& sprite_team_face_mouth_5;
extern LoadableSprite& sprite_team_face_hair_6;
extern LoadableSprite& sprite_team_face_leye_6;
extern LoadableSprite& sprite_team_face_reye_6;
extern LoadableSprite& sprite_team_face_nose_6;
extern LoadableSprite& sprite_team_face_mouth_6;
extern LoadableSprite& sprite_team_face_hair_7;
extern LoadableSprite& sprite_team_face_leye_7;
extern LoadableSprite& sprite_team_face_reye_7;
extern LoadableSprite& sprite_team_face_nose_7;
extern LoadableSprite& sprite_team_face_mouth_7;
extern LoadableSprite& sprite_team_face_hair_8;
extern LoadableSprite& sprite_team_face_leye_8;
extern LoadableSprite& sprite_team_face_reye_8;
extern LoadableSprite& sprite_team_face_nose_8;
extern LoadableSprite& sprite_team_face_mouth_8;
extern LoadableSprite& sprite_team_face_hair_9;
extern LoadableSprite& sprite_team_face_hair_10;
extern LoadableSprite& sprite_team_face_hair_11;
extern LoadableSprite& sprite_team_face_hair_12;
extern LoadableSprite& sprite_team_face_hair_13;
extern LoadableSprite& sprite_team_face_hair_14;
extern LoadableSprite& sprite_team_kid1_costume_1;
extern LoadableSprite& sprite_team_kid1_costume_2;
extern LoadableSprite& sprite_team_kid1_costume_3;
extern LoadableSprite& sprite_team_kid1_costume_4;
extern LoadableSprite& sprite_team_kid1_costume_5;
extern LoadableSprite& sprite_team_kid1_costume_6;
extern LoadableSprite& sprite_team_kid1_costume_7;
extern LoadableSprite& sprite_team_kid1_costume_8;
extern LoadableSprite& sprite_team_kid1_costume_9;
extern LoadableSprite& sprite_team_kid1_costume_10;
extern LoadableSprite& sprite_team_kid1_costume_11;
extern LoadableSprite& sprite_team_kid1_costume_12;
extern LoadableSprite& sprite_team_kid1_costume_13;
extern LoadableSprite& sprite_team_kid1_costume_14;
extern LoadableSprite& sprite_team_kid2_costume_1;
extern LoadableSprite& sprite_team_kid2_costume_2;
extern LoadableSprite& sprite_team_kid2_costume_3;
extern LoadableSprite& sprite_team_kid2_costume_4;
extern LoadableSprite& sprite_team_kid2_costume_5;
extern LoadableSprite& sprite_team_kid2_costume_6;
extern LoadableSprite& sprite_team_kid2_costume_7;
extern LoadableSprite& sprite_team_kid2_costume_8;
extern LoadableSprite& sprite_team_kid2_costume_9;
extern LoadableSprite& sprite_team_kid2_costume_10;
extern LoadableSprite& sprite_team_kid2_costume_11;
extern LoadableSprite& sprite_team_kid2_costume_12;
extern LoadableSprite& sprite_team_kid2_costume_13;
extern LoadableSprite& sprite_team_kid2_costume_14;
extern LoadableSprite& sprite_team_prof_costume_1;
extern LoadableSprite& sprite_team_prof_costume_2;
extern LoadableSprite& sprite_team_prof_costume_3;
extern LoadableSprite& sprite_team_prof_costume_4;
extern LoadableSprite& sprite_team_prof_costume_5;
extern LoadableSprite& sprite_team_prof_costume_6;
extern LoadableSprite& sprite_team_prof_costume_7;
extern LoadableSprite& sprite_team_prof_costume_8;
extern LoadableSprite& sprite_team_prof_costume_9;
extern LoadableSprite& sprite_team_prof_costume_10;
extern LoadableSprite& sprite_team_prof_costume_11;
extern LoadableSprite& sprite_team_prof_costume_12;
extern LoadableSprite& sprite_team_prof_costume_13;
extern LoadableSprite& sprite_team_prof_costume_14;
extern LoadableSprite& sprite_team_car_none;
extern LoadableSprite& sprite_team_car_shadow;
extern LoadableSprite& sprite_team_car_bwheel_1;
extern LoadableSprite& sprite_team_car_fwheel_1;
extern LoadableSprite& sprite_team_car_bbody_1;
extern LoadableSprite& sprite_team_car_fbody_1;
extern LoadableSprite& sprite_team_car_spring_1;
extern LoadableSprite& sprite_team_car_bwheel_2;
extern LoadableSprite& sprite_team_car_fwheel_2;
extern LoadableSprite& sprite_team_car_bbody_2;
extern LoadableSprite& sprite_team_car_fbody_2;
extern LoadableSprite& sprite_team_car_spring_2;
extern LoadableSprite& sprite_team_car_bwheel_3;
extern LoadableSprite& sprite_team_car_fwheel_3;
extern LoadableSprite& sprite_team_car_bbody_3;
extern LoadableSprite& sprite_team_car_fbody_3;
extern LoadableSprite& sprite_team_car_spring_3;
extern LoadableSprite& sprite_team_car_bwheel_4;
extern LoadableSprite& sprite_team_car_fwheel_4;
extern LoadableSprite& sprite_team_car_bbody_4;
extern LoadableSprite& sprite_team_car_fbody_4;
extern LoadableSprite& sprite_team_car_spring_4;
extern LoadableSprite& sprite_team_car_bwheel_5;
extern LoadableSprite& sprite_team_car_fwheel_5;
extern LoadableSprite& sprite_team_car_bbody_5;
extern LoadableSprite& sprite_team_car_fbody_5;
extern LoadableSprite& sprite_team_car_spring_5;
extern LoadableSprite& sprite_marker_won;
extern LoadableSprite& sprite_marker_wonbest;
extern LoadableSprite& sprite_marker_wonpar;
extern LoadableSprite& sprite_marker_wonbestpar;
extern LoadableSprite& sprite_marker_lost;
extern LoadableSprite& sprite_marker_losttime;
extern LoadableSprite& sprite_lab;
extern LoadableSprite& sprite_lab_filefront;
extern LoadableSprite& sprite_lab_userfront;
extern LoadableSprite& sprite_lab_computer;
extern LoadableSprite& sprite_lab_computer_screen_on;
extern LoadableSprite& sprite_lab_computer_screen_off;
extern LoadableSprite& sprite_lab_computer_l_1;
extern LoadableSprite& sprite_lab_computer_l_2;
extern LoadableSprite& sprite_lab_computer_l_3;
extern LoadableSprite& sprite_lab_computer_l_4;
extern LoadableSprite& sprite_computer_body;
extern LoadableSprite& sprite_computer_paper;
extern LoadableSprite& sprite_computer_message_rec;
extern LoadableSprite& sprite_computer_message_recgem;
extern LoadableSprite& sprite_computer_message_norec;
extern LoadableSprite& sprite_computer_message_marker;
extern LoadableSprite& sprite_computer_message_0;
extern LoadableSprite& sprite_computer_message_1;
extern LoadableSprite& sprite_computer_message_2;
extern LoadableSprite& sprite_computer_message_3;
extern LoadableSprite& sprite_computer_message_4;
extern LoadableSprite& sprite_computer_message_5;
extern LoadableSprite& sprite_computer_message_6;
extern LoadableSprite& sprite_computer_message_7;
extern LoadableSprite& sprite_computer_message_8;
extern LoadableSprite& sprite_computer_message_9;
extern LoadableSprite& sprite_lab_memory_intro;
extern LoadableSprite& sprite_lab_memory_gem_charity;
extern LoadableSprite& sprite_lab_memory_gem_greed;
extern LoadableSprite& sprite_lab_memory_gem_tolerance;
extern LoadableSprite& sprite_lab_memory_gem_wrath;
extern LoadableSprite& sprite_lab_memory_gem_bigotry;
extern LoadableSprite& sprite_lab_memory_gem_sloth;
extern LoadableSprite& sprite_lab_memory_gem_diligence;
extern LoadableSprite& sprite_lab_memory_gem_gluttony;
extern LoadableSprite& sprite_lab_memory_gem_temperance;
extern LoadableSprite& sprite_lab_memory_gem_faith;
extern LoadableSprite& sprite_lab_memory_gem_rationality;
extern LoadableSprite& sprite_lab_memory_gem_humility;
extern LoadableSprite& sprite_lab_memory_gem_hubris;
extern LoadableSprite& sprite_lab_memory_gem_creativity;
extern LoadableSprite& sprite_lab_memory_shadow;
extern LoadableSprite& sprite_lab_memory_lost;
extern LoadableSprite& sprite_lab_memory_end_badgravity;
extern LoadableSprite& sprite_lab_memory_end_badmirror;
extern LoadableSprite& sprite_lab_memory_end_none;
extern LoadableSprite& sprite_lab_memory_end_some;
extern LoadableSprite& sprite_lab_memory_end_full;
extern LoadableSprite& sprite_ui_name_prof;
extern LoadableSprite& sprite_ui_name_kid1;
extern LoadableSprite& sprite_ui_name_kid2;
extern LoadableSprite& sprite_ui_name_car;
extern LoadableSprite& sprite_ui_name_instr;
extern LoadableSprite& sprite_ui_name_go_bubble;
extern LoadableSprite& sprite_ui_name_go_top;
extern LoadableSprite& sprite_ui_name_go_mid;
extern LoadableSprite& sprite_ui_name_go_bot;
extern LoadableSprite& sprite_room_forest;
extern LoadableSprite& sprite_room_pasture;
extern LoadableSprite& sprite_room_temple;
extern LoadableSprite& sprite_room_pad;
extern LoadableCutScript& script_sheriff_intro;
extern LoadableCutScript& script_sheriff_gem_charity;
extern LoadableCutScript& script_sheriff_gem_greed;
extern LoadableCutScript& script_sheriff_gem_tolerance;
extern LoadableCutScript& script_sheriff_gem_wrath;
extern LoadableCutScript& script_sheriff_gem_bigotry;
extern LoadableCutScript& script_sheriff_gem_sloth;
extern LoadableCutScript& script_sheriff_gem_diligence;
extern LoadableCutScript& script_sheriff_gem_gluttony;
extern LoadableCutScript& script_sheriff_gem_temperance;
extern LoadableCutScript& script_sheriff_gem_faith;
extern LoadableCutScript& script_sheriff_gem_rationality;
extern LoadableCutScript& script_sheriff_gem_humility;
extern LoadableCutScript& script_sheriff_gem_hubris;
extern LoadableCutScript& script_sheriff_gem_creativity;
extern LoadableCutScript& script_sheriff_shadow;
extern LoadableCutScript& script_sheriff_lost;
extern LoadableCutScript& script_sheriff_end_badgravity;
extern LoadableCutScript& script_sheriff_end_badmirror;
extern LoadableCutScript& script_sheriff_end_none;
extern LoadableCutScript& script_sheriff_end_some;
extern LoadableCutScript& script_sheriff_end_full;
extern LoadableCutScript& script_oracle_intro;
extern LoadableCutScript& script_oracle_gem_charity;
extern LoadableCutScript& script_oracle_gem_greed;
extern LoadableCutScript& script_oracle_gem_tolerance;
extern LoadableCutScript& script_oracle_gem_wrath;
extern LoadableCutScript& script_oracle_gem_bigotry;
extern LoadableCutScript& script_oracle_gem_sloth;
extern LoadableCutScript& script_oracle_gem_diligence;
extern LoadableCutScript& script_oracle_gem_gluttony;
extern LoadableCutScript& script_oracle_gem_temperance;
extern LoadableCutScript& script_oracle_gem_faith;
extern LoadableCutScript& script_oracle_gem_rationality;
extern LoadableCutScript& script_oracle_gem_humility;
extern LoadableCutScript& script_oracle_gem_hubris;
extern LoadableCutScript& script_oracle_gem_creativity;
extern LoadableCutScript& script_oracle_shadow;
extern LoadableCutScript& script_oracle_lost;
extern LoadableCutScript& script_oracle_end_badgravity;
extern LoadableCutScript& script_oracle_end_badmirror;
extern LoadableCutScript& script_oracle_end_none;
extern LoadableCutScript& script_oracle_end_some;
extern LoadableCutScript& script_oracle_end_full;

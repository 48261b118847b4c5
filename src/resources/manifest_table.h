#pragma once
// The manifest's one table: every entry, in construction order, with its
// phase and what it is built from. manifest.h declares the globals from it
// and manifest.cpp defines them and lists them from it, so a resource is
// added here and nowhere else.
//
// Rows, one per entry:
//   FONT(global, phase, font name)
//   SAMPLE(global, phase, sample name)
//   SPRITE(global, phase, sprite name, template, register by name, bake size)
//   LOADER(class, global, ManifestEntry kind, listed name, phase)
//   SCRIPT(global, phase, script name)
// Templates and bake sizes name manifest.cpp's helpers: grey() the plain
// grey square, boxes({...}) the grey square with identity boxes of those
// names, person() a team member's head and body, platform() the pink bar
// of the team platform; kNoBake for never baked, else kBake* the largest
// on-screen size as fractions of the window.
//
// Phases: 0 the two mesh fonts; 2 the intro samples, the product-name
// sprite, the name table and the gem draw engines; 3 the team-look sprites;
// 4 the levels, the team platform and name-entry sprites, the cut-scene
// scripts and, last, the saved teams (constructed here, triggered by the
// levels loader); 5 the play samples and the play-screen sprites.

// clang-format off
#define ORMIK_MANIFEST(FONT, SAMPLE, SPRITE, LOADER, SCRIPT) \
  FONT(font_blank_check, 0, "blank_check") \
  FONT(font_control, 0, "control") \
  SAMPLE(sample_intro_plenk_p, 2, "intro-plenk-p") \
  SAMPLE(sample_intro_plenk_l, 2, "intro-plenk-l") \
  SAMPLE(sample_intro_plenk_e, 2, "intro-plenk-e") \
  SAMPLE(sample_intro_plenk_n, 2, "intro-plenk-n") \
  SAMPLE(sample_intro_plenk_k, 2, "intro-plenk-k") \
  SAMPLE(sample_intro_ormik_o, 2, "intro-ormik-o") \
  SAMPLE(sample_intro_ormik_r, 2, "intro-ormik-r") \
  SAMPLE(sample_intro_ormik_m, 2, "intro-ormik-m") \
  SAMPLE(sample_intro_ormik_i, 2, "intro-ormik-i") \
  SAMPLE(sample_intro_ormik_k, 2, "intro-ormik-k") \
  SAMPLE(sample_omk_up, 5, "omk-up") \
  SAMPLE(sample_omk_down, 5, "omk-down") \
  SAMPLE(sample_omk_fore, 5, "omk-fore") \
  SAMPLE(sample_omk_aft, 5, "omk-aft") \
  SAMPLE(sample_omk_on_front, 5, "omk-on-front") \
  SAMPLE(sample_omk_on_back, 5, "omk-on-back") \
  SAMPLE(sample_wheel_hit_front, 5, "wheel-hit-front") \
  SAMPLE(sample_wheel_hit_back, 5, "wheel-hit-back") \
  SAMPLE(sample_gem_impact_1, 5, "gem-impact-1") \
  SAMPLE(sample_gem_impact_2, 5, "gem-impact-2") \
  SAMPLE(sample_gem_impact_3, 5, "gem-impact-3") \
  SAMPLE(sample_burst_impact, 5, "burst-impact") \
  SAMPLE(sample_burst, 5, "burst") \
  SAMPLE(sample_platform_impact_1, 5, "platform-impact-1") \
  SAMPLE(sample_platform_impact_2, 5, "platform-impact-2") \
  SAMPLE(sample_platform_impact_3, 5, "platform-impact-3") \
  SPRITE(sprite_intro_ormik, 2, "intro-ormik", grey(), true, kNoBake) \
  LOADER(LoadTable, load_table, Table, "name.tables", 2) \
  LOADER(LoadGems, load_gems, Gems, "gems", 2) \
  LOADER(ManifestZones, load_zones, Zones, "levels", 4) \
  LOADER(LoadTeams, load_teams, Teams, "teams", 4) \
  SPRITE(sprite_team_platform, 4, "team-platform", platform(), false, kBakeWhole) \
  SPRITE(sprite_team_prof_none, 3, "team-prof-none", person(), false, kBakeHalf) \
  SPRITE(sprite_team_prof_1, 3, "team-prof-1", person(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_2, 3, "team-prof-2", person(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_3, 3, "team-prof-3", person(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_none, 3, "team-kid1-none", person(), false, kBakeHalf) \
  SPRITE(sprite_team_kid1_1, 3, "team-kid1-1", person(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_2, 3, "team-kid1-2", person(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_3, 3, "team-kid1-3", person(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_none, 3, "team-kid2-none", person(), false, kBakeHalf) \
  SPRITE(sprite_team_kid2_1, 3, "team-kid2-1", person(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_2, 3, "team-kid2-2", person(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_3, 3, "team-kid2-3", person(), true, kBakeHalf) \
  SPRITE(sprite_team_face_1, 3, "team-face-1", grey(), true, kNoBake) \
  SPRITE(sprite_team_face_hair_1, 3, "team-face-hair-1", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_leye_1, 3, "team-face-leye-1", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_reye_1, 3, "team-face-reye-1", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_nose_1, 3, "team-face-nose-1", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_mouth_1, 3, "team-face-mouth-1", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_2, 3, "team-face-hair-2", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_leye_2, 3, "team-face-leye-2", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_reye_2, 3, "team-face-reye-2", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_nose_2, 3, "team-face-nose-2", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_mouth_2, 3, "team-face-mouth-2", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_3, 3, "team-face-hair-3", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_leye_3, 3, "team-face-leye-3", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_reye_3, 3, "team-face-reye-3", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_nose_3, 3, "team-face-nose-3", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_mouth_3, 3, "team-face-mouth-3", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_4, 3, "team-face-hair-4", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_leye_4, 3, "team-face-leye-4", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_reye_4, 3, "team-face-reye-4", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_nose_4, 3, "team-face-nose-4", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_mouth_4, 3, "team-face-mouth-4", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_5, 3, "team-face-hair-5", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_leye_5, 3, "team-face-leye-5", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_reye_5, 3, "team-face-reye-5", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_nose_5, 3, "team-face-nose-5", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_mouth_5, 3, "team-face-mouth-5", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_6, 3, "team-face-hair-6", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_leye_6, 3, "team-face-leye-6", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_reye_6, 3, "team-face-reye-6", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_nose_6, 3, "team-face-nose-6", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_mouth_6, 3, "team-face-mouth-6", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_7, 3, "team-face-hair-7", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_leye_7, 3, "team-face-leye-7", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_reye_7, 3, "team-face-reye-7", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_nose_7, 3, "team-face-nose-7", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_mouth_7, 3, "team-face-mouth-7", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_8, 3, "team-face-hair-8", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_leye_8, 3, "team-face-leye-8", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_reye_8, 3, "team-face-reye-8", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_nose_8, 3, "team-face-nose-8", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_mouth_8, 3, "team-face-mouth-8", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_9, 3, "team-face-hair-9", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_10, 3, "team-face-hair-10", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_11, 3, "team-face-hair-11", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_12, 3, "team-face-hair-12", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_13, 3, "team-face-hair-13", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_face_hair_14, 3, "team-face-hair-14", grey(), true, kBakeQuarter) \
  SPRITE(sprite_team_kid1_costume_1, 3, "team-kid1-costume-1", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_2, 3, "team-kid1-costume-2", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_3, 3, "team-kid1-costume-3", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_4, 3, "team-kid1-costume-4", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_5, 3, "team-kid1-costume-5", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_6, 3, "team-kid1-costume-6", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_7, 3, "team-kid1-costume-7", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_8, 3, "team-kid1-costume-8", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_9, 3, "team-kid1-costume-9", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_10, 3, "team-kid1-costume-10", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_11, 3, "team-kid1-costume-11", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_12, 3, "team-kid1-costume-12", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_13, 3, "team-kid1-costume-13", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid1_costume_14, 3, "team-kid1-costume-14", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_1, 3, "team-kid2-costume-1", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_2, 3, "team-kid2-costume-2", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_3, 3, "team-kid2-costume-3", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_4, 3, "team-kid2-costume-4", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_5, 3, "team-kid2-costume-5", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_6, 3, "team-kid2-costume-6", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_7, 3, "team-kid2-costume-7", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_8, 3, "team-kid2-costume-8", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_9, 3, "team-kid2-costume-9", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_10, 3, "team-kid2-costume-10", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_11, 3, "team-kid2-costume-11", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_12, 3, "team-kid2-costume-12", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_13, 3, "team-kid2-costume-13", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_kid2_costume_14, 3, "team-kid2-costume-14", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_1, 3, "team-prof-costume-1", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_2, 3, "team-prof-costume-2", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_3, 3, "team-prof-costume-3", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_4, 3, "team-prof-costume-4", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_5, 3, "team-prof-costume-5", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_6, 3, "team-prof-costume-6", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_7, 3, "team-prof-costume-7", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_8, 3, "team-prof-costume-8", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_9, 3, "team-prof-costume-9", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_10, 3, "team-prof-costume-10", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_11, 3, "team-prof-costume-11", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_12, 3, "team-prof-costume-12", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_13, 3, "team-prof-costume-13", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_prof_costume_14, 3, "team-prof-costume-14", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_none, 3, "team-car-none", boxes({"car"}), false, kBakeWhole) \
  SPRITE(sprite_team_car_shadow, 3, "team-car-shadow", grey(), false, kBakeWhole) \
  SPRITE(sprite_team_car_bwheel_1, 3, "team-car-bwheel-1", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_fwheel_1, 3, "team-car-fwheel-1", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_bbody_1, 3, "team-car-bbody-1", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_fbody_1, 3, "team-car-fbody-1", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_spring_1, 3, "team-car-spring-1", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_bwheel_2, 3, "team-car-bwheel-2", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_fwheel_2, 3, "team-car-fwheel-2", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_bbody_2, 3, "team-car-bbody-2", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_fbody_2, 3, "team-car-fbody-2", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_spring_2, 3, "team-car-spring-2", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_bwheel_3, 3, "team-car-bwheel-3", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_fwheel_3, 3, "team-car-fwheel-3", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_bbody_3, 3, "team-car-bbody-3", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_fbody_3, 3, "team-car-fbody-3", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_spring_3, 3, "team-car-spring-3", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_bwheel_4, 3, "team-car-bwheel-4", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_fwheel_4, 3, "team-car-fwheel-4", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_bbody_4, 3, "team-car-bbody-4", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_fbody_4, 3, "team-car-fbody-4", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_spring_4, 3, "team-car-spring-4", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_bwheel_5, 3, "team-car-bwheel-5", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_fwheel_5, 3, "team-car-fwheel-5", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_bbody_5, 3, "team-car-bbody-5", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_fbody_5, 3, "team-car-fbody-5", grey(), true, kBakeHalf) \
  SPRITE(sprite_team_car_spring_5, 3, "team-car-spring-5", grey(), true, kBakeHalf) \
  SPRITE(sprite_marker_won, 5, "marker-won", grey(), false, kBakeHalf) \
  SPRITE(sprite_marker_wonbest, 5, "marker-wonbest", grey(), false, kBakeHalf) \
  SPRITE(sprite_marker_wonpar, 5, "marker-wonpar", grey(), false, kBakeHalf) \
  SPRITE(sprite_marker_wonbestpar, 5, "marker-wonbestpar", grey(), false, kBakeHalf) \
  SPRITE(sprite_marker_lost, 5, "marker-lost", grey(), false, kBakeHalf) \
  SPRITE(sprite_marker_losttime, 5, "marker-losttime", grey(), false, kBakeHalf) \
  SPRITE(sprite_lab, 5, "lab", \
         boxes({"prof", "kid1", "kid2", "car", "camera", "portal", "play", "recall", \
                "challenge", "challenge-file-0", "challenge-file-1", "challenge-file-2", \
                "computer", "memories"}), false, kBakeLab) \
  SPRITE(sprite_lab_filefront, 5, "lab-filefront", boxes({"box", "label"}), false, kBakeHalf) \
  SPRITE(sprite_lab_userfront, 5, "lab-userfront", boxes({"box", "label"}), false, kBakeHalf) \
  SPRITE(sprite_lab_computer, 5, "lab-computer", \
         boxes({"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "screen"}), false, \
         kBakeHalf) \
  SPRITE(sprite_lab_computer_screen_on, 5, "lab-computer-screen-on", \
         boxes({"box"}), false, kBakeHalf) \
  SPRITE(sprite_lab_computer_screen_off, 5, "lab-computer-screen-off", \
         boxes({"box"}), false, kBakeHalf) \
  SPRITE(sprite_lab_computer_l_1, 5, "lab-computer-l-1", boxes({"box"}), true, kBakeTenth) \
  SPRITE(sprite_lab_computer_l_2, 5, "lab-computer-l-2", boxes({"box"}), true, kBakeTenth) \
  SPRITE(sprite_lab_computer_l_3, 5, "lab-computer-l-3", boxes({"box"}), true, kBakeTenth) \
  SPRITE(sprite_lab_computer_l_4, 5, "lab-computer-l-4", boxes({"box"}), true, kBakeTenth) \
  SPRITE(sprite_computer_body, 5, "computer-body", \
         boxes({"l1", "l2", "l3", "l4", "l5"}), false, kBakeFifth) \
  SPRITE(sprite_computer_paper, 5, "computer-paper", boxes({"message"}), false, kBakeHalf) \
  SPRITE(sprite_computer_message_rec, 5, "computer-message-rec", boxes({"box"}), false, kBakeHalf) \
  SPRITE(sprite_computer_message_recgem, 5, "computer-message-recgem", \
         boxes({"box"}), false, kBakeHalf) \
  SPRITE(sprite_computer_message_norec, 5, "computer-message-norec", \
         boxes({"box"}), false, kBakeHalf) \
  SPRITE(sprite_computer_message_marker, 5, "computer-message-marker", \
         boxes({"portal"}), false, kBakeFifth) \
  SPRITE(sprite_computer_message_0, 5, "computer-message-0", boxes({"box"}), true, kBakeFifth) \
  SPRITE(sprite_computer_message_1, 5, "computer-message-1", boxes({"box"}), true, kBakeFifth) \
  SPRITE(sprite_computer_message_2, 5, "computer-message-2", boxes({"box"}), true, kBakeFifth) \
  SPRITE(sprite_computer_message_3, 5, "computer-message-3", boxes({"box"}), true, kBakeFifth) \
  SPRITE(sprite_computer_message_4, 5, "computer-message-4", boxes({"box"}), true, kBakeFifth) \
  SPRITE(sprite_computer_message_5, 5, "computer-message-5", boxes({"box"}), true, kBakeFifth) \
  SPRITE(sprite_computer_message_6, 5, "computer-message-6", boxes({"box"}), true, kBakeFifth) \
  SPRITE(sprite_computer_message_7, 5, "computer-message-7", boxes({"box"}), true, kBakeFifth) \
  SPRITE(sprite_computer_message_8, 5, "computer-message-8", boxes({"box"}), true, kBakeFifth) \
  SPRITE(sprite_computer_message_9, 5, "computer-message-9", boxes({"box"}), true, kBakeFifth) \
  SPRITE(sprite_lab_memory_intro, 5, "lab-memory-intro", boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_charity, 5, "lab-memory-gem-charity", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_greed, 5, "lab-memory-gem-greed", boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_tolerance, 5, "lab-memory-gem-tolerance", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_wrath, 5, "lab-memory-gem-wrath", boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_bigotry, 5, "lab-memory-gem-bigotry", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_sloth, 5, "lab-memory-gem-sloth", boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_diligence, 5, "lab-memory-gem-diligence", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_gluttony, 5, "lab-memory-gem-gluttony", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_temperance, 5, "lab-memory-gem-temperance", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_faith, 5, "lab-memory-gem-faith", boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_rationality, 5, "lab-memory-gem-rationality", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_humility, 5, "lab-memory-gem-humility", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_hubris, 5, "lab-memory-gem-hubris", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_gem_creativity, 5, "lab-memory-gem-creativity", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_shadow, 5, "lab-memory-shadow", boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_lost, 5, "lab-memory-lost", boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_end_badgravity, 5, "lab-memory-end-badgravity", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_end_badmirror, 5, "lab-memory-end-badmirror", \
         boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_end_none, 5, "lab-memory-end-none", boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_end_some, 5, "lab-memory-end-some", boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_lab_memory_end_full, 5, "lab-memory-end-full", boxes({"box"}), true, kBakeHalf) \
  SPRITE(sprite_ui_name_prof, 4, "ui-name-prof", boxes({"name"}), false, kBakeWhole) \
  SPRITE(sprite_ui_name_kid1, 4, "ui-name-kid1", boxes({"name"}), false, kBakeWhole) \
  SPRITE(sprite_ui_name_kid2, 4, "ui-name-kid2", boxes({"name"}), false, kBakeWhole) \
  SPRITE(sprite_ui_name_car, 4, "ui-name-car", boxes({"name"}), false, kBakeWhole) \
  SPRITE(sprite_ui_name_instr, 4, "ui-name-instr", boxes({"box"}), true, kNoBake) \
  SPRITE(sprite_ui_name_go_bubble, 4, "ui-name-go-bubble", grey(), false, kBakeWhole) \
  SPRITE(sprite_ui_name_go_top, 4, "ui-name-go-top", grey(), false, kBakeWhole) \
  SPRITE(sprite_ui_name_go_mid, 4, "ui-name-go-mid", grey(), false, kBakeWhole) \
  SPRITE(sprite_ui_name_go_bot, 4, "ui-name-go-bot", grey(), false, kBakeWhole) \
  SPRITE(sprite_room_forest, 5, "room-forest", \
         boxes({"camera", "Prof", "Kid1", "Kid2"}), true, kBakeWhole) \
  SPRITE(sprite_room_pasture, 5, "room-pasture", \
         boxes({"camera", "Prof", "Kid1", "Kid2"}), true, kBakeWhole) \
  SPRITE(sprite_room_temple, 5, "room-temple", \
         boxes({"camera", "Prof", "Kid1", "Kid2"}), true, kBakeWhole) \
  SPRITE(sprite_room_pad, 5, "room-pad", \
         boxes({"camera", "Prof", "Kid1", "Kid2"}), true, kBakeWhole) \
  SCRIPT(script_sheriff_intro, 4, "sheriff-intro") \
  SCRIPT(script_sheriff_gem_charity, 4, "sheriff-gem-charity") \
  SCRIPT(script_sheriff_gem_greed, 4, "sheriff-gem-greed") \
  SCRIPT(script_sheriff_gem_tolerance, 4, "sheriff-gem-tolerance") \
  SCRIPT(script_sheriff_gem_wrath, 4, "sheriff-gem-wrath") \
  SCRIPT(script_sheriff_gem_bigotry, 4, "sheriff-gem-bigotry") \
  SCRIPT(script_sheriff_gem_sloth, 4, "sheriff-gem-sloth") \
  SCRIPT(script_sheriff_gem_diligence, 4, "sheriff-gem-diligence") \
  SCRIPT(script_sheriff_gem_gluttony, 4, "sheriff-gem-gluttony") \
  SCRIPT(script_sheriff_gem_temperance, 4, "sheriff-gem-temperance") \
  SCRIPT(script_sheriff_gem_faith, 4, "sheriff-gem-faith") \
  SCRIPT(script_sheriff_gem_rationality, 4, "sheriff-gem-rationality") \
  SCRIPT(script_sheriff_gem_humility, 4, "sheriff-gem-humility") \
  SCRIPT(script_sheriff_gem_hubris, 4, "sheriff-gem-hubris") \
  SCRIPT(script_sheriff_gem_creativity, 4, "sheriff-gem-creativity") \
  SCRIPT(script_sheriff_shadow, 4, "sheriff-shadow") \
  SCRIPT(script_sheriff_lost, 4, "sheriff-lost") \
  SCRIPT(script_sheriff_end_badgravity, 4, "sheriff-end-badgravity") \
  SCRIPT(script_sheriff_end_badmirror, 4, "sheriff-end-badmirror") \
  SCRIPT(script_sheriff_end_none, 4, "sheriff-end-none") \
  SCRIPT(script_sheriff_end_some, 4, "sheriff-end-some") \
  SCRIPT(script_sheriff_end_full, 4, "sheriff-end-full") \
  SCRIPT(script_oracle_intro, 4, "oracle-intro") \
  SCRIPT(script_oracle_gem_charity, 4, "oracle-gem-charity") \
  SCRIPT(script_oracle_gem_greed, 4, "oracle-gem-greed") \
  SCRIPT(script_oracle_gem_tolerance, 4, "oracle-gem-tolerance") \
  SCRIPT(script_oracle_gem_wrath, 4, "oracle-gem-wrath") \
  SCRIPT(script_oracle_gem_bigotry, 4, "oracle-gem-bigotry") \
  SCRIPT(script_oracle_gem_sloth, 4, "oracle-gem-sloth") \
  SCRIPT(script_oracle_gem_diligence, 4, "oracle-gem-diligence") \
  SCRIPT(script_oracle_gem_gluttony, 4, "oracle-gem-gluttony") \
  SCRIPT(script_oracle_gem_temperance, 4, "oracle-gem-temperance") \
  SCRIPT(script_oracle_gem_faith, 4, "oracle-gem-faith") \
  SCRIPT(script_oracle_gem_rationality, 4, "oracle-gem-rationality") \
  SCRIPT(script_oracle_gem_humility, 4, "oracle-gem-humility") \
  SCRIPT(script_oracle_gem_hubris, 4, "oracle-gem-hubris") \
  SCRIPT(script_oracle_gem_creativity, 4, "oracle-gem-creativity") \
  SCRIPT(script_oracle_shadow, 4, "oracle-shadow") \
  SCRIPT(script_oracle_lost, 4, "oracle-lost") \
  SCRIPT(script_oracle_end_badgravity, 4, "oracle-end-badgravity") \
  SCRIPT(script_oracle_end_badmirror, 4, "oracle-end-badmirror") \
  SCRIPT(script_oracle_end_none, 4, "oracle-end-none") \
  SCRIPT(script_oracle_end_some, 4, "oracle-end-some") \
  SCRIPT(script_oracle_end_full, 4, "oracle-end-full")
// clang-format on

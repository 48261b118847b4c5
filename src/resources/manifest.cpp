// Every resource the game loads, in the order the loader takes them within a
// phase. Missing art falls back to each sprite's template (a grey square, or
// the pink bar of the team platform) with the template's named boxes, which
// is what code that lays parts out on a sprite looks up.
#include "resources/manifest.h"

#include <initializer_list>
#include <map>
#include <memory>

#include "core/box.h"
#include "core/vector.h"
#include "editor/edit.h"
#include "play/overlay.h"
#include "render/gem_style.h"
#include "story/cut_scene.h"
#include "teams/team.h"
#include "teams/team_looks.h"
#include "teams/team_object.h"
#include "world/gen_level.h"

namespace {

// Bake sizes: the largest on-screen size, as fractions of the window, at
// which a sprite is baked into a texture; kNoBake: never baked.
const Vector2f kNoBake(-1.0f, -1.0f);
const Vector2f kBakeTenth(0.1f, 0.1f);
const Vector2f kBakeFifth(0.2f, 0.2f);
const Vector2f kBakeQuarter(0.25f, 0.25f);
const Vector2f kBakeHalf(0.5f, 0.5f);
const Vector2f kBakeWhole(1.0f, 1.0f);
const Vector2f kBakeLab(4.0f, 4.0f);

// The plain template: a half-transparent grey square.
BlankSprite grey() {
  return BlankSprite(Box2d(Vector2d(-1.0, -1.0), Vector2d(1.0, 1.0)),
                     Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
}

BlankSprite with_box(const BlankSprite& base, const std::string& name, const SpriteBox& box) {
  return BlankSprite(base, std::make_pair(name, box));
}

// The grey square with identity boxes of the given names.
BlankSprite boxes(std::initializer_list<const char*> names) {
  BlankSprite s = grey();
  for (const char* name : names) s = with_box(s, name, SpriteBox());
  return s;
}

// An opaque pink bar with the places of the vehicle, the three members and
// the two lines of text.
BlankSprite platform_template() {
  BlankSprite s(Box2d(Vector2d(-1.0, -0.2), Vector2d(1.0, 0.2)), Vector4f(1.0f, 0.0f, 0.5f, 1.0f));
  s = with_box(s, "car", SpriteBox(0.0, 0.1, 1.0, 0.0, 0.5));
  s = with_box(s, "prof", SpriteBox(-0.8, 0.0, 0.2, 0.0, 2.0));
  s = with_box(s, "kid1", SpriteBox(-0.3, 0.0, 0.2, 0.0, 1.5));
  s = with_box(s, "kid2", SpriteBox(0.2, 0.0, 0.2, 0.0, 1.5));
  s = with_box(s, "info-names", SpriteBox());
  s = with_box(s, "info-other", SpriteBox());
  return s;
}

extern const SpriteBox team_body_box;

// A team member: face on "head", costume on "body".
BlankSprite person_template() {
  return with_box(with_box(grey(), "head", SpriteBox()), "body", team_body_box);
}

}  // namespace

// ---- The entries, in construction order ----
//
// Each entry is made once and never destroyed: a process that ends through
// exit() while the loader thread still works (the display went away, say)
// must not tear down loadables under it. Every entry lives until the
// process ends.

LoadableFont& font_blank_check = *new LoadableFont(0, "blank_check");
LoadableFont& font_control = *new LoadableFont(0, "control");
LoadableSample& sample_intro_plenk_p = *new LoadableSample(2, "intro-plenk-p");
LoadableSample& sample_intro_plenk_l = *new LoadableSample(2, "intro-plenk-l");
LoadableSample& sample_intro_plenk_e = *new LoadableSample(2, "intro-plenk-e");
LoadableSample& sample_intro_plenk_n = *new LoadableSample(2, "intro-plenk-n");
LoadableSample& sample_intro_plenk_k = *new LoadableSample(2, "intro-plenk-k");
LoadableSample& sample_intro_ormik_o = *new LoadableSample(2, "intro-ormik-o");
LoadableSample& sample_intro_ormik_r = *new LoadableSample(2, "intro-ormik-r");
LoadableSample& sample_intro_ormik_m = *new LoadableSample(2, "intro-ormik-m");
LoadableSample& sample_intro_ormik_i = *new LoadableSample(2, "intro-ormik-i");
LoadableSample& sample_intro_ormik_k = *new LoadableSample(2, "intro-ormik-k");
LoadableSample& sample_omk_up = *new LoadableSample(5, "omk-up");
LoadableSample& sample_omk_down = *new LoadableSample(5, "omk-down");
LoadableSample& sample_omk_fore = *new LoadableSample(5, "omk-fore");
LoadableSample& sample_omk_aft = *new LoadableSample(5, "omk-aft");
LoadableSample& sample_omk_on_front = *new LoadableSample(5, "omk-on-front");
LoadableSample& sample_omk_on_back = *new LoadableSample(5, "omk-on-back");
LoadableSample& sample_wheel_hit_front = *new LoadableSample(5, "wheel-hit-front");
LoadableSample& sample_wheel_hit_back = *new LoadableSample(5, "wheel-hit-back");
LoadableSample& sample_gem_impact_1 = *new LoadableSample(5, "gem-impact-1");
LoadableSample& sample_gem_impact_2 = *new LoadableSample(5, "gem-impact-2");
LoadableSample& sample_gem_impact_3 = *new LoadableSample(5, "gem-impact-3");
LoadableSample& sample_burst_impact = *new LoadableSample(5, "burst-impact");
LoadableSample& sample_burst = *new LoadableSample(5, "burst");
LoadableSample& sample_platform_impact_1 = *new LoadableSample(5, "platform-impact-1");
LoadableSample& sample_platform_impact_2 = *new LoadableSample(5, "platform-impact-2");
LoadableSample& sample_platform_impact_3 = *new LoadableSample(5, "platform-impact-3");
LoadableSprite& sprite_intro_ormik = *new LoadableSprite(2, "intro-ormik", grey(), true, kNoBake);
LoadTable& load_table = *new LoadTable(2);
LoadGems& load_gems = *new LoadGems(2);
ManifestZones& load_zones = *new ManifestZones(4);
LoadTeams& load_teams = *new LoadTeams(4);  // deferred: the levels loader triggers it
LoadableSprite& sprite_team_platform =
    *new LoadableSprite(4, "team-platform", platform_template(), false, kBakeWhole);

namespace {
// Shared by the twelve team members' templates.
const SpriteBox team_body_box(Vector2d(0.0, 1.0), Vector2d(0.5, 0.0), Vector2d(0.0, 1.0));
}  // namespace

LoadableSprite& sprite_team_prof_none =
    *new LoadableSprite(3, "team-prof-none", person_template(), false, kBakeHalf);
LoadableSprite& sprite_team_prof_1 =
    *new LoadableSprite(3, "team-prof-1", person_template(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_2 =
    *new LoadableSprite(3, "team-prof-2", person_template(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_3 =
    *new LoadableSprite(3, "team-prof-3", person_template(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_none =
    *new LoadableSprite(3, "team-kid1-none", person_template(), false, kBakeHalf);
LoadableSprite& sprite_team_kid1_1 =
    *new LoadableSprite(3, "team-kid1-1", person_template(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_2 =
    *new LoadableSprite(3, "team-kid1-2", person_template(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_3 =
    *new LoadableSprite(3, "team-kid1-3", person_template(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_none =
    *new LoadableSprite(3, "team-kid2-none", person_template(), false, kBakeHalf);
LoadableSprite& sprite_team_kid2_1 =
    *new LoadableSprite(3, "team-kid2-1", person_template(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_2 =
    *new LoadableSprite(3, "team-kid2-2", person_template(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_3 =
    *new LoadableSprite(3, "team-kid2-3", person_template(), true, kBakeHalf);
LoadableSprite& sprite_team_face_1 = *new LoadableSprite(3, "team-face-1", grey(), true, kNoBake);
LoadableSprite& sprite_team_face_hair_1 =
    *new LoadableSprite(3, "team-face-hair-1", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_leye_1 =
    *new LoadableSprite(3, "team-face-leye-1", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_reye_1 =
    *new LoadableSprite(3, "team-face-reye-1", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_nose_1 =
    *new LoadableSprite(3, "team-face-nose-1", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_mouth_1 =
    *new LoadableSprite(3, "team-face-mouth-1", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_2 =
    *new LoadableSprite(3, "team-face-hair-2", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_leye_2 =
    *new LoadableSprite(3, "team-face-leye-2", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_reye_2 =
    *new LoadableSprite(3, "team-face-reye-2", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_nose_2 =
    *new LoadableSprite(3, "team-face-nose-2", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_mouth_2 =
    *new LoadableSprite(3, "team-face-mouth-2", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_3 =
    *new LoadableSprite(3, "team-face-hair-3", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_leye_3 =
    *new LoadableSprite(3, "team-face-leye-3", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_reye_3 =
    *new LoadableSprite(3, "team-face-reye-3", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_nose_3 =
    *new LoadableSprite(3, "team-face-nose-3", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_mouth_3 =
    *new LoadableSprite(3, "team-face-mouth-3", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_4 =
    *new LoadableSprite(3, "team-face-hair-4", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_leye_4 =
    *new LoadableSprite(3, "team-face-leye-4", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_reye_4 =
    *new LoadableSprite(3, "team-face-reye-4", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_nose_4 =
    *new LoadableSprite(3, "team-face-nose-4", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_mouth_4 =
    *new LoadableSprite(3, "team-face-mouth-4", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_5 =
    *new LoadableSprite(3, "team-face-hair-5", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_leye_5 =
    *new LoadableSprite(3, "team-face-leye-5", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_reye_5 =
    *new LoadableSprite(3, "team-face-reye-5", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_nose_5 =
    *new LoadableSprite(3, "team-face-nose-5", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_mouth_5 =
    *new LoadableSprite(3, "team-face-mouth-5", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_6 =
    *new LoadableSprite(3, "team-face-hair-6", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_leye_6 =
    *new LoadableSprite(3, "team-face-leye-6", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_reye_6 =
    *new LoadableSprite(3, "team-face-reye-6", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_nose_6 =
    *new LoadableSprite(3, "team-face-nose-6", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_mouth_6 =
    *new LoadableSprite(3, "team-face-mouth-6", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_7 =
    *new LoadableSprite(3, "team-face-hair-7", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_leye_7 =
    *new LoadableSprite(3, "team-face-leye-7", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_reye_7 =
    *new LoadableSprite(3, "team-face-reye-7", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_nose_7 =
    *new LoadableSprite(3, "team-face-nose-7", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_mouth_7 =
    *new LoadableSprite(3, "team-face-mouth-7", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_8 =
    *new LoadableSprite(3, "team-face-hair-8", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_leye_8 =
    *new LoadableSprite(3, "team-face-leye-8", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_reye_8 =
    *new LoadableSprite(3, "team-face-reye-8", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_nose_8 =
    *new LoadableSprite(3, "team-face-nose-8", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_mouth_8 =
    *new LoadableSprite(3, "team-face-mouth-8", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_9 =
    *new LoadableSprite(3, "team-face-hair-9", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_10 =
    *new LoadableSprite(3, "team-face-hair-10", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_11 =
    *new LoadableSprite(3, "team-face-hair-11", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_12 =
    *new LoadableSprite(3, "team-face-hair-12", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_13 =
    *new LoadableSprite(3, "team-face-hair-13", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_face_hair_14 =
    *new LoadableSprite(3, "team-face-hair-14", grey(), true, kBakeQuarter);
LoadableSprite& sprite_team_kid1_costume_1 =
    *new LoadableSprite(3, "team-kid1-costume-1", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_2 =
    *new LoadableSprite(3, "team-kid1-costume-2", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_3 =
    *new LoadableSprite(3, "team-kid1-costume-3", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_4 =
    *new LoadableSprite(3, "team-kid1-costume-4", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_5 =
    *new LoadableSprite(3, "team-kid1-costume-5", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_6 =
    *new LoadableSprite(3, "team-kid1-costume-6", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_7 =
    *new LoadableSprite(3, "team-kid1-costume-7", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_8 =
    *new LoadableSprite(3, "team-kid1-costume-8", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_9 =
    *new LoadableSprite(3, "team-kid1-costume-9", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_10 =
    *new LoadableSprite(3, "team-kid1-costume-10", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_11 =
    *new LoadableSprite(3, "team-kid1-costume-11", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_12 =
    *new LoadableSprite(3, "team-kid1-costume-12", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_13 =
    *new LoadableSprite(3, "team-kid1-costume-13", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid1_costume_14 =
    *new LoadableSprite(3, "team-kid1-costume-14", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_1 =
    *new LoadableSprite(3, "team-kid2-costume-1", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_2 =
    *new LoadableSprite(3, "team-kid2-costume-2", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_3 =
    *new LoadableSprite(3, "team-kid2-costume-3", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_4 =
    *new LoadableSprite(3, "team-kid2-costume-4", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_5 =
    *new LoadableSprite(3, "team-kid2-costume-5", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_6 =
    *new LoadableSprite(3, "team-kid2-costume-6", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_7 =
    *new LoadableSprite(3, "team-kid2-costume-7", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_8 =
    *new LoadableSprite(3, "team-kid2-costume-8", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_9 =
    *new LoadableSprite(3, "team-kid2-costume-9", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_10 =
    *new LoadableSprite(3, "team-kid2-costume-10", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_11 =
    *new LoadableSprite(3, "team-kid2-costume-11", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_12 =
    *new LoadableSprite(3, "team-kid2-costume-12", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_13 =
    *new LoadableSprite(3, "team-kid2-costume-13", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_kid2_costume_14 =
    *new LoadableSprite(3, "team-kid2-costume-14", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_1 =
    *new LoadableSprite(3, "team-prof-costume-1", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_2 =
    *new LoadableSprite(3, "team-prof-costume-2", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_3 =
    *new LoadableSprite(3, "team-prof-costume-3", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_4 =
    *new LoadableSprite(3, "team-prof-costume-4", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_5 =
    *new LoadableSprite(3, "team-prof-costume-5", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_6 =
    *new LoadableSprite(3, "team-prof-costume-6", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_7 =
    *new LoadableSprite(3, "team-prof-costume-7", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_8 =
    *new LoadableSprite(3, "team-prof-costume-8", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_9 =
    *new LoadableSprite(3, "team-prof-costume-9", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_10 =
    *new LoadableSprite(3, "team-prof-costume-10", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_11 =
    *new LoadableSprite(3, "team-prof-costume-11", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_12 =
    *new LoadableSprite(3, "team-prof-costume-12", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_13 =
    *new LoadableSprite(3, "team-prof-costume-13", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_prof_costume_14 =
    *new LoadableSprite(3, "team-prof-costume-14", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_none =
    *new LoadableSprite(3, "team-car-none", boxes({"car"}), false, kBakeWhole);
LoadableSprite& sprite_team_car_shadow =
    *new LoadableSprite(3, "team-car-shadow", grey(), false, kBakeWhole);
LoadableSprite& sprite_team_car_bwheel_1 =
    *new LoadableSprite(3, "team-car-bwheel-1", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_fwheel_1 =
    *new LoadableSprite(3, "team-car-fwheel-1", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_bbody_1 =
    *new LoadableSprite(3, "team-car-bbody-1", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_fbody_1 =
    *new LoadableSprite(3, "team-car-fbody-1", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_spring_1 =
    *new LoadableSprite(3, "team-car-spring-1", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_bwheel_2 =
    *new LoadableSprite(3, "team-car-bwheel-2", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_fwheel_2 =
    *new LoadableSprite(3, "team-car-fwheel-2", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_bbody_2 =
    *new LoadableSprite(3, "team-car-bbody-2", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_fbody_2 =
    *new LoadableSprite(3, "team-car-fbody-2", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_spring_2 =
    *new LoadableSprite(3, "team-car-spring-2", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_bwheel_3 =
    *new LoadableSprite(3, "team-car-bwheel-3", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_fwheel_3 =
    *new LoadableSprite(3, "team-car-fwheel-3", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_bbody_3 =
    *new LoadableSprite(3, "team-car-bbody-3", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_fbody_3 =
    *new LoadableSprite(3, "team-car-fbody-3", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_spring_3 =
    *new LoadableSprite(3, "team-car-spring-3", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_bwheel_4 =
    *new LoadableSprite(3, "team-car-bwheel-4", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_fwheel_4 =
    *new LoadableSprite(3, "team-car-fwheel-4", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_bbody_4 =
    *new LoadableSprite(3, "team-car-bbody-4", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_fbody_4 =
    *new LoadableSprite(3, "team-car-fbody-4", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_spring_4 =
    *new LoadableSprite(3, "team-car-spring-4", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_bwheel_5 =
    *new LoadableSprite(3, "team-car-bwheel-5", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_fwheel_5 =
    *new LoadableSprite(3, "team-car-fwheel-5", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_bbody_5 =
    *new LoadableSprite(3, "team-car-bbody-5", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_fbody_5 =
    *new LoadableSprite(3, "team-car-fbody-5", grey(), true, kBakeHalf);
LoadableSprite& sprite_team_car_spring_5 =
    *new LoadableSprite(3, "team-car-spring-5", grey(), true, kBakeHalf);
LoadableSprite& sprite_marker_won = *new LoadableSprite(5, "marker-won", grey(), false, kBakeHalf);
LoadableSprite& sprite_marker_wonbest =
    *new LoadableSprite(5, "marker-wonbest", grey(), false, kBakeHalf);
LoadableSprite& sprite_marker_wonpar =
    *new LoadableSprite(5, "marker-wonpar", grey(), false, kBakeHalf);
LoadableSprite& sprite_marker_wonbestpar =
    *new LoadableSprite(5, "marker-wonbestpar", grey(), false, kBakeHalf);
LoadableSprite& sprite_marker_lost =
    *new LoadableSprite(5, "marker-lost", grey(), false, kBakeHalf);
LoadableSprite& sprite_marker_losttime =
    *new LoadableSprite(5, "marker-losttime", grey(), false, kBakeHalf);
LoadableSprite& sprite_lab = *new LoadableSprite(
    5, "lab",
    boxes({"prof", "kid1", "kid2", "car", "camera", "portal", "play", "recall", "challenge",
           "challenge-file-0", "challenge-file-1", "challenge-file-2", "computer", "memories"}),
    false, kBakeLab);
LoadableSprite& sprite_lab_filefront =
    *new LoadableSprite(5, "lab-filefront", boxes({"box", "label"}), false, kBakeHalf);
LoadableSprite& sprite_lab_userfront =
    *new LoadableSprite(5, "lab-userfront", boxes({"box", "label"}), false, kBakeHalf);
LoadableSprite& sprite_lab_computer = *new LoadableSprite(
    5, "lab-computer", boxes({"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "screen"}),
    false, kBakeHalf);
LoadableSprite& sprite_lab_computer_screen_on =
    *new LoadableSprite(5, "lab-computer-screen-on", boxes({"box"}), false, kBakeHalf);
LoadableSprite& sprite_lab_computer_screen_off =
    *new LoadableSprite(5, "lab-computer-screen-off", boxes({"box"}), false, kBakeHalf);
LoadableSprite& sprite_lab_computer_l_1 =
    *new LoadableSprite(5, "lab-computer-l-1", boxes({"box"}), true, kBakeTenth);
LoadableSprite& sprite_lab_computer_l_2 =
    *new LoadableSprite(5, "lab-computer-l-2", boxes({"box"}), true, kBakeTenth);
LoadableSprite& sprite_lab_computer_l_3 =
    *new LoadableSprite(5, "lab-computer-l-3", boxes({"box"}), true, kBakeTenth);
LoadableSprite& sprite_lab_computer_l_4 =
    *new LoadableSprite(5, "lab-computer-l-4", boxes({"box"}), true, kBakeTenth);
LoadableSprite& sprite_computer_body = *new LoadableSprite(
    5, "computer-body", boxes({"l1", "l2", "l3", "l4", "l5"}), false, kBakeFifth);
LoadableSprite& sprite_computer_paper =
    *new LoadableSprite(5, "computer-paper", boxes({"message"}), false, kBakeHalf);
LoadableSprite& sprite_computer_message_rec =
    *new LoadableSprite(5, "computer-message-rec", boxes({"box"}), false, kBakeHalf);
LoadableSprite& sprite_computer_message_recgem =
    *new LoadableSprite(5, "computer-message-recgem", boxes({"box"}), false, kBakeHalf);
LoadableSprite& sprite_computer_message_norec =
    *new LoadableSprite(5, "computer-message-norec", boxes({"box"}), false, kBakeHalf);
LoadableSprite& sprite_computer_message_marker =
    *new LoadableSprite(5, "computer-message-marker", boxes({"portal"}), false, kBakeFifth);
LoadableSprite& sprite_computer_message_0 =
    *new LoadableSprite(5, "computer-message-0", boxes({"box"}), true, kBakeFifth);
LoadableSprite& sprite_computer_message_1 =
    *new LoadableSprite(5, "computer-message-1", boxes({"box"}), true, kBakeFifth);
LoadableSprite& sprite_computer_message_2 =
    *new LoadableSprite(5, "computer-message-2", boxes({"box"}), true, kBakeFifth);
LoadableSprite& sprite_computer_message_3 =
    *new LoadableSprite(5, "computer-message-3", boxes({"box"}), true, kBakeFifth);
LoadableSprite& sprite_computer_message_4 =
    *new LoadableSprite(5, "computer-message-4", boxes({"box"}), true, kBakeFifth);
LoadableSprite& sprite_computer_message_5 =
    *new LoadableSprite(5, "computer-message-5", boxes({"box"}), true, kBakeFifth);
LoadableSprite& sprite_computer_message_6 =
    *new LoadableSprite(5, "computer-message-6", boxes({"box"}), true, kBakeFifth);
LoadableSprite& sprite_computer_message_7 =
    *new LoadableSprite(5, "computer-message-7", boxes({"box"}), true, kBakeFifth);
LoadableSprite& sprite_computer_message_8 =
    *new LoadableSprite(5, "computer-message-8", boxes({"box"}), true, kBakeFifth);
LoadableSprite& sprite_computer_message_9 =
    *new LoadableSprite(5, "computer-message-9", boxes({"box"}), true, kBakeFifth);
LoadableSprite& sprite_lab_memory_intro =
    *new LoadableSprite(5, "lab-memory-intro", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_charity =
    *new LoadableSprite(5, "lab-memory-gem-charity", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_greed =
    *new LoadableSprite(5, "lab-memory-gem-greed", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_tolerance =
    *new LoadableSprite(5, "lab-memory-gem-tolerance", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_wrath =
    *new LoadableSprite(5, "lab-memory-gem-wrath", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_bigotry =
    *new LoadableSprite(5, "lab-memory-gem-bigotry", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_sloth =
    *new LoadableSprite(5, "lab-memory-gem-sloth", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_diligence =
    *new LoadableSprite(5, "lab-memory-gem-diligence", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_gluttony =
    *new LoadableSprite(5, "lab-memory-gem-gluttony", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_temperance =
    *new LoadableSprite(5, "lab-memory-gem-temperance", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_faith =
    *new LoadableSprite(5, "lab-memory-gem-faith", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_rationality =
    *new LoadableSprite(5, "lab-memory-gem-rationality", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_humility =
    *new LoadableSprite(5, "lab-memory-gem-humility", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_hubris =
    *new LoadableSprite(5, "lab-memory-gem-hubris", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_gem_creativity =
    *new LoadableSprite(5, "lab-memory-gem-creativity", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_shadow =
    *new LoadableSprite(5, "lab-memory-shadow", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_lost =
    *new LoadableSprite(5, "lab-memory-lost", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_end_badgravity =
    *new LoadableSprite(5, "lab-memory-end-badgravity", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_end_badmirror =
    *new LoadableSprite(5, "lab-memory-end-badmirror", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_end_none =
    *new LoadableSprite(5, "lab-memory-end-none", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_end_some =
    *new LoadableSprite(5, "lab-memory-end-some", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_lab_memory_end_full =
    *new LoadableSprite(5, "lab-memory-end-full", boxes({"box"}), true, kBakeHalf);
LoadableSprite& sprite_ui_name_prof =
    *new LoadableSprite(4, "ui-name-prof", boxes({"name"}), false, kBakeWhole);
LoadableSprite& sprite_ui_name_kid1 =
    *new LoadableSprite(4, "ui-name-kid1", boxes({"name"}), false, kBakeWhole);
LoadableSprite& sprite_ui_name_kid2 =
    *new LoadableSprite(4, "ui-name-kid2", boxes({"name"}), false, kBakeWhole);
LoadableSprite& sprite_ui_name_car =
    *new LoadableSprite(4, "ui-name-car", boxes({"name"}), false, kBakeWhole);
LoadableSprite& sprite_ui_name_instr =
    *new LoadableSprite(4, "ui-name-instr", boxes({"box"}), true, kNoBake);
LoadableSprite& sprite_ui_name_go_bubble =
    *new LoadableSprite(4, "ui-name-go-bubble", grey(), false, kBakeWhole);
LoadableSprite& sprite_ui_name_go_top =
    *new LoadableSprite(4, "ui-name-go-top", grey(), false, kBakeWhole);
LoadableSprite& sprite_ui_name_go_mid =
    *new LoadableSprite(4, "ui-name-go-mid", grey(), false, kBakeWhole);
LoadableSprite& sprite_ui_name_go_bot =
    *new LoadableSprite(4, "ui-name-go-bot", grey(), false, kBakeWhole);
LoadableSprite& sprite_room_forest = *new LoadableSprite(
    5, "room-forest", boxes({"camera", "Prof", "Kid1", "Kid2"}), true, kBakeWhole);
LoadableSprite& sprite_room_pasture = *new LoadableSprite(
    5, "room-pasture", boxes({"camera", "Prof", "Kid1", "Kid2"}), true, kBakeWhole);
LoadableSprite& sprite_room_temple = *new LoadableSprite(
    5, "room-temple", boxes({"camera", "Prof", "Kid1", "Kid2"}), true, kBakeWhole);
LoadableSprite& sprite_room_pad =
    *new LoadableSprite(5, "room-pad", boxes({"camera", "Prof", "Kid1", "Kid2"}), true, kBakeWhole);
LoadableCutScript& script_sheriff_intro = *new LoadableCutScript(4, "sheriff-intro");
LoadableCutScript& script_sheriff_gem_charity = *new LoadableCutScript(4, "sheriff-gem-charity");
LoadableCutScript& script_sheriff_gem_greed = *new LoadableCutScript(4, "sheriff-gem-greed");
LoadableCutScript& script_sheriff_gem_tolerance =
    *new LoadableCutScript(4, "sheriff-gem-tolerance");
LoadableCutScript& script_sheriff_gem_wrath = *new LoadableCutScript(4, "sheriff-gem-wrath");
LoadableCutScript& script_sheriff_gem_bigotry = *new LoadableCutScript(4, "sheriff-gem-bigotry");
LoadableCutScript& script_sheriff_gem_sloth = *new LoadableCutScript(4, "sheriff-gem-sloth");
LoadableCutScript& script_sheriff_gem_diligence =
    *new LoadableCutScript(4, "sheriff-gem-diligence");
LoadableCutScript& script_sheriff_gem_gluttony = *new LoadableCutScript(4, "sheriff-gem-gluttony");
LoadableCutScript& script_sheriff_gem_temperance =
    *new LoadableCutScript(4, "sheriff-gem-temperance");
LoadableCutScript& script_sheriff_gem_faith = *new LoadableCutScript(4, "sheriff-gem-faith");
LoadableCutScript& script_sheriff_gem_rationality =
    *new LoadableCutScript(4, "sheriff-gem-rationality");
LoadableCutScript& script_sheriff_gem_humility = *new LoadableCutScript(4, "sheriff-gem-humility");
LoadableCutScript& script_sheriff_gem_hubris = *new LoadableCutScript(4, "sheriff-gem-hubris");
LoadableCutScript& script_sheriff_gem_creativity =
    *new LoadableCutScript(4, "sheriff-gem-creativity");
LoadableCutScript& script_sheriff_shadow = *new LoadableCutScript(4, "sheriff-shadow");
LoadableCutScript& script_sheriff_lost = *new LoadableCutScript(4, "sheriff-lost");
LoadableCutScript& script_sheriff_end_badgravity =
    *new LoadableCutScript(4, "sheriff-end-badgravity");
LoadableCutScript& script_sheriff_end_badmirror =
    *new LoadableCutScript(4, "sheriff-end-badmirror");
LoadableCutScript& script_sheriff_end_none = *new LoadableCutScript(4, "sheriff-end-none");
LoadableCutScript& script_sheriff_end_some = *new LoadableCutScript(4, "sheriff-end-some");
LoadableCutScript& script_sheriff_end_full = *new LoadableCutScript(4, "sheriff-end-full");
LoadableCutScript& script_oracle_intro = *new LoadableCutScript(4, "oracle-intro");
LoadableCutScript& script_oracle_gem_charity = *new LoadableCutScript(4, "oracle-gem-charity");
LoadableCutScript& script_oracle_gem_greed = *new LoadableCutScript(4, "oracle-gem-greed");
LoadableCutScript& script_oracle_gem_tolerance = *new LoadableCutScript(4, "oracle-gem-tolerance");
LoadableCutScript& script_oracle_gem_wrath = *new LoadableCutScript(4, "oracle-gem-wrath");
LoadableCutScript& script_oracle_gem_bigotry = *new LoadableCutScript(4, "oracle-gem-bigotry");
LoadableCutScript& script_oracle_gem_sloth = *new LoadableCutScript(4, "oracle-gem-sloth");
LoadableCutScript& script_oracle_gem_diligence = *new LoadableCutScript(4, "oracle-gem-diligence");
LoadableCutScript& script_oracle_gem_gluttony = *new LoadableCutScript(4, "oracle-gem-gluttony");
LoadableCutScript& script_oracle_gem_temperance =
    *new LoadableCutScript(4, "oracle-gem-temperance");
LoadableCutScript& script_oracle_gem_faith = *new LoadableCutScript(4, "oracle-gem-faith");
LoadableCutScript& script_oracle_gem_rationality =
    *new LoadableCutScript(4, "oracle-gem-rationality");
LoadableCutScript& script_oracle_gem_humility = *new LoadableCutScript(4, "oracle-gem-humility");
LoadableCutScript& script_oracle_gem_hubris = *new LoadableCutScript(4, "oracle-gem-hubris");
LoadableCutScript& script_oracle_gem_creativity =
    *new LoadableCutScript(4, "oracle-gem-creativity");
LoadableCutScript& script_oracle_shadow = *new LoadableCutScript(4, "oracle-shadow");
LoadableCutScript& script_oracle_lost = *new LoadableCutScript(4, "oracle-lost");
LoadableCutScript& script_oracle_end_badgravity =
    *new LoadableCutScript(4, "oracle-end-badgravity");
LoadableCutScript& script_oracle_end_badmirror = *new LoadableCutScript(4, "oracle-end-badmirror");
LoadableCutScript& script_oracle_end_none = *new LoadableCutScript(4, "oracle-end-none");
LoadableCutScript& script_oracle_end_some = *new LoadableCutScript(4, "oracle-end-some");
LoadableCutScript& script_oracle_end_full = *new LoadableCutScript(4, "oracle-end-full");

// ---- Listing, hooks ----

const std::vector<ManifestEntry>& manifest_entries() {
  static const std::vector<ManifestEntry> entries = {
      {ManifestEntry::Font, "blank_check", &font_blank_check},
      {ManifestEntry::Font, "control", &font_control},
      {ManifestEntry::Sample, "intro-plenk-p", &sample_intro_plenk_p},
      {ManifestEntry::Sample, "intro-plenk-l", &sample_intro_plenk_l},
      {ManifestEntry::Sample, "intro-plenk-e", &sample_intro_plenk_e},
      {ManifestEntry::Sample, "intro-plenk-n", &sample_intro_plenk_n},
      {ManifestEntry::Sample, "intro-plenk-k", &sample_intro_plenk_k},
      {ManifestEntry::Sample, "intro-ormik-o", &sample_intro_ormik_o},
      {ManifestEntry::Sample, "intro-ormik-r", &sample_intro_ormik_r},
      {ManifestEntry::Sample, "intro-ormik-m", &sample_intro_ormik_m},
      {ManifestEntry::Sample, "intro-ormik-i", &sample_intro_ormik_i},
      {ManifestEntry::Sample, "intro-ormik-k", &sample_intro_ormik_k},
      {ManifestEntry::Sample, "omk-up", &sample_omk_up},
      {ManifestEntry::Sample, "omk-down", &sample_omk_down},
      {ManifestEntry::Sample, "omk-fore", &sample_omk_fore},
      {ManifestEntry::Sample, "omk-aft", &sample_omk_aft},
      {ManifestEntry::Sample, "omk-on-front", &sample_omk_on_front},
      {ManifestEntry::Sample, "omk-on-back", &sample_omk_on_back},
      {ManifestEntry::Sample, "wheel-hit-front", &sample_wheel_hit_front},
      {ManifestEntry::Sample, "wheel-hit-back", &sample_wheel_hit_back},
      {ManifestEntry::Sample, "gem-impact-1", &sample_gem_impact_1},
      {ManifestEntry::Sample, "gem-impact-2", &sample_gem_impact_2},
      {ManifestEntry::Sample, "gem-impact-3", &sample_gem_impact_3},
      {ManifestEntry::Sample, "burst-impact", &sample_burst_impact},
      {ManifestEntry::Sample, "burst", &sample_burst},
      {ManifestEntry::Sample, "platform-impact-1", &sample_platform_impact_1},
      {ManifestEntry::Sample, "platform-impact-2", &sample_platform_impact_2},
      {ManifestEntry::Sample, "platform-impact-3", &sample_platform_impact_3},
      {ManifestEntry::Sprite, "intro-ormik", &sprite_intro_ormik},
      {ManifestEntry::Table, "name.tables", &load_table},
      {ManifestEntry::Gems, "gems", &load_gems},
      {ManifestEntry::Zones, "levels", &load_zones},
      {ManifestEntry::Teams, "teams", &load_teams},
      {ManifestEntry::Sprite, "team-platform", &sprite_team_platform},
      {ManifestEntry::Sprite, "team-prof-none", &sprite_team_prof_none},
      {ManifestEntry::Sprite, "team-prof-1", &sprite_team_prof_1},
      {ManifestEntry::Sprite, "team-prof-2", &sprite_team_prof_2},
      {ManifestEntry::Sprite, "team-prof-3", &sprite_team_prof_3},
      {ManifestEntry::Sprite, "team-kid1-none", &sprite_team_kid1_none},
      {ManifestEntry::Sprite, "team-kid1-1", &sprite_team_kid1_1},
      {ManifestEntry::Sprite, "team-kid1-2", &sprite_team_kid1_2},
      {ManifestEntry::Sprite, "team-kid1-3", &sprite_team_kid1_3},
      {ManifestEntry::Sprite, "team-kid2-none", &sprite_team_kid2_none},
      {ManifestEntry::Sprite, "team-kid2-1", &sprite_team_kid2_1},
      {ManifestEntry::Sprite, "team-kid2-2", &sprite_team_kid2_2},
      {ManifestEntry::Sprite, "team-kid2-3", &sprite_team_kid2_3},
      {ManifestEntry::Sprite, "team-face-1", &sprite_team_face_1},
      {ManifestEntry::Sprite, "team-face-hair-1", &sprite_team_face_hair_1},
      {ManifestEntry::Sprite, "team-face-leye-1", &sprite_team_face_leye_1},
      {ManifestEntry::Sprite, "team-face-reye-1", &sprite_team_face_reye_1},
      {ManifestEntry::Sprite, "team-face-nose-1", &sprite_team_face_nose_1},
      {ManifestEntry::Sprite, "team-face-mouth-1", &sprite_team_face_mouth_1},
      {ManifestEntry::Sprite, "team-face-hair-2", &sprite_team_face_hair_2},
      {ManifestEntry::Sprite, "team-face-leye-2", &sprite_team_face_leye_2},
      {ManifestEntry::Sprite, "team-face-reye-2", &sprite_team_face_reye_2},
      {ManifestEntry::Sprite, "team-face-nose-2", &sprite_team_face_nose_2},
      {ManifestEntry::Sprite, "team-face-mouth-2", &sprite_team_face_mouth_2},
      {ManifestEntry::Sprite, "team-face-hair-3", &sprite_team_face_hair_3},
      {ManifestEntry::Sprite, "team-face-leye-3", &sprite_team_face_leye_3},
      {ManifestEntry::Sprite, "team-face-reye-3", &sprite_team_face_reye_3},
      {ManifestEntry::Sprite, "team-face-nose-3", &sprite_team_face_nose_3},
      {ManifestEntry::Sprite, "team-face-mouth-3", &sprite_team_face_mouth_3},
      {ManifestEntry::Sprite, "team-face-hair-4", &sprite_team_face_hair_4},
      {ManifestEntry::Sprite, "team-face-leye-4", &sprite_team_face_leye_4},
      {ManifestEntry::Sprite, "team-face-reye-4", &sprite_team_face_reye_4},
      {ManifestEntry::Sprite, "team-face-nose-4", &sprite_team_face_nose_4},
      {ManifestEntry::Sprite, "team-face-mouth-4", &sprite_team_face_mouth_4},
      {ManifestEntry::Sprite, "team-face-hair-5", &sprite_team_face_hair_5},
      {ManifestEntry::Sprite, "team-face-leye-5", &sprite_team_face_leye_5},
      {ManifestEntry::Sprite, "team-face-reye-5", &sprite_team_face_reye_5},
      {ManifestEntry::Sprite, "team-face-nose-5", &sprite_team_face_nose_5},
      {ManifestEntry::Sprite, "team-face-mouth-5", &sprite_team_face_mouth_5},
      {ManifestEntry::Sprite, "team-face-hair-6", &sprite_team_face_hair_6},
      {ManifestEntry::Sprite, "team-face-leye-6", &sprite_team_face_leye_6},
      {ManifestEntry::Sprite, "team-face-reye-6", &sprite_team_face_reye_6},
      {ManifestEntry::Sprite, "team-face-nose-6", &sprite_team_face_nose_6},
      {ManifestEntry::Sprite, "team-face-mouth-6", &sprite_team_face_mouth_6},
      {ManifestEntry::Sprite, "team-face-hair-7", &sprite_team_face_hair_7},
      {ManifestEntry::Sprite, "team-face-leye-7", &sprite_team_face_leye_7},
      {ManifestEntry::Sprite, "team-face-reye-7", &sprite_team_face_reye_7},
      {ManifestEntry::Sprite, "team-face-nose-7", &sprite_team_face_nose_7},
      {ManifestEntry::Sprite, "team-face-mouth-7", &sprite_team_face_mouth_7},
      {ManifestEntry::Sprite, "team-face-hair-8", &sprite_team_face_hair_8},
      {ManifestEntry::Sprite, "team-face-leye-8", &sprite_team_face_leye_8},
      {ManifestEntry::Sprite, "team-face-reye-8", &sprite_team_face_reye_8},
      {ManifestEntry::Sprite, "team-face-nose-8", &sprite_team_face_nose_8},
      {ManifestEntry::Sprite, "team-face-mouth-8", &sprite_team_face_mouth_8},
      {ManifestEntry::Sprite, "team-face-hair-9", &sprite_team_face_hair_9},
      {ManifestEntry::Sprite, "team-face-hair-10", &sprite_team_face_hair_10},
      {ManifestEntry::Sprite, "team-face-hair-11", &sprite_team_face_hair_11},
      {ManifestEntry::Sprite, "team-face-hair-12", &sprite_team_face_hair_12},
      {ManifestEntry::Sprite, "team-face-hair-13", &sprite_team_face_hair_13},
      {ManifestEntry::Sprite, "team-face-hair-14", &sprite_team_face_hair_14},
      {ManifestEntry::Sprite, "team-kid1-costume-1", &sprite_team_kid1_costume_1},
      {ManifestEntry::Sprite, "team-kid1-costume-2", &sprite_team_kid1_costume_2},
      {ManifestEntry::Sprite, "team-kid1-costume-3", &sprite_team_kid1_costume_3},
      {ManifestEntry::Sprite, "team-kid1-costume-4", &sprite_team_kid1_costume_4},
      {ManifestEntry::Sprite, "team-kid1-costume-5", &sprite_team_kid1_costume_5},
      {ManifestEntry::Sprite, "team-kid1-costume-6", &sprite_team_kid1_costume_6},
      {ManifestEntry::Sprite, "team-kid1-costume-7", &sprite_team_kid1_costume_7},
      {ManifestEntry::Sprite, "team-kid1-costume-8", &sprite_team_kid1_costume_8},
      {ManifestEntry::Sprite, "team-kid1-costume-9", &sprite_team_kid1_costume_9},
      {ManifestEntry::Sprite, "team-kid1-costume-10", &sprite_team_kid1_costume_10},
      {ManifestEntry::Sprite, "team-kid1-costume-11", &sprite_team_kid1_costume_11},
      {ManifestEntry::Sprite, "team-kid1-costume-12", &sprite_team_kid1_costume_12},
      {ManifestEntry::Sprite, "team-kid1-costume-13", &sprite_team_kid1_costume_13},
      {ManifestEntry::Sprite, "team-kid1-costume-14", &sprite_team_kid1_costume_14},
      {ManifestEntry::Sprite, "team-kid2-costume-1", &sprite_team_kid2_costume_1},
      {ManifestEntry::Sprite, "team-kid2-costume-2", &sprite_team_kid2_costume_2},
      {ManifestEntry::Sprite, "team-kid2-costume-3", &sprite_team_kid2_costume_3},
      {ManifestEntry::Sprite, "team-kid2-costume-4", &sprite_team_kid2_costume_4},
      {ManifestEntry::Sprite, "team-kid2-costume-5", &sprite_team_kid2_costume_5},
      {ManifestEntry::Sprite, "team-kid2-costume-6", &sprite_team_kid2_costume_6},
      {ManifestEntry::Sprite, "team-kid2-costume-7", &sprite_team_kid2_costume_7},
      {ManifestEntry::Sprite, "team-kid2-costume-8", &sprite_team_kid2_costume_8},
      {ManifestEntry::Sprite, "team-kid2-costume-9", &sprite_team_kid2_costume_9},
      {ManifestEntry::Sprite, "team-kid2-costume-10", &sprite_team_kid2_costume_10},
      {ManifestEntry::Sprite, "team-kid2-costume-11", &sprite_team_kid2_costume_11},
      {ManifestEntry::Sprite, "team-kid2-costume-12", &sprite_team_kid2_costume_12},
      {ManifestEntry::Sprite, "team-kid2-costume-13", &sprite_team_kid2_costume_13},
      {ManifestEntry::Sprite, "team-kid2-costume-14", &sprite_team_kid2_costume_14},
      {ManifestEntry::Sprite, "team-prof-costume-1", &sprite_team_prof_costume_1},
      {ManifestEntry::Sprite, "team-prof-costume-2", &sprite_team_prof_costume_2},
      {ManifestEntry::Sprite, "team-prof-costume-3", &sprite_team_prof_costume_3},
      {ManifestEntry::Sprite, "team-prof-costume-4", &sprite_team_prof_costume_4},
      {ManifestEntry::Sprite, "team-prof-costume-5", &sprite_team_prof_costume_5},
      {ManifestEntry::Sprite, "team-prof-costume-6", &sprite_team_prof_costume_6},
      {ManifestEntry::Sprite, "team-prof-costume-7", &sprite_team_prof_costume_7},
      {ManifestEntry::Sprite, "team-prof-costume-8", &sprite_team_prof_costume_8},
      {ManifestEntry::Sprite, "team-prof-costume-9", &sprite_team_prof_costume_9},
      {ManifestEntry::Sprite, "team-prof-costume-10", &sprite_team_prof_costume_10},
      {ManifestEntry::Sprite, "team-prof-costume-11", &sprite_team_prof_costume_11},
      {ManifestEntry::Sprite, "team-prof-costume-12", &sprite_team_prof_costume_12},
      {ManifestEntry::Sprite, "team-prof-costume-13", &sprite_team_prof_costume_13},
      {ManifestEntry::Sprite, "team-prof-costume-14", &sprite_team_prof_costume_14},
      {ManifestEntry::Sprite, "team-car-none", &sprite_team_car_none},
      {ManifestEntry::Sprite, "team-car-shadow", &sprite_team_car_shadow},
      {ManifestEntry::Sprite, "team-car-bwheel-1", &sprite_team_car_bwheel_1},
      {ManifestEntry::Sprite, "team-car-fwheel-1", &sprite_team_car_fwheel_1},
      {ManifestEntry::Sprite, "team-car-bbody-1", &sprite_team_car_bbody_1},
      {ManifestEntry::Sprite, "team-car-fbody-1", &sprite_team_car_fbody_1},
      {ManifestEntry::Sprite, "team-car-spring-1", &sprite_team_car_spring_1},
      {ManifestEntry::Sprite, "team-car-bwheel-2", &sprite_team_car_bwheel_2},
      {ManifestEntry::Sprite, "team-car-fwheel-2", &sprite_team_car_fwheel_2},
      {ManifestEntry::Sprite, "team-car-bbody-2", &sprite_team_car_bbody_2},
      {ManifestEntry::Sprite, "team-car-fbody-2", &sprite_team_car_fbody_2},
      {ManifestEntry::Sprite, "team-car-spring-2", &sprite_team_car_spring_2},
      {ManifestEntry::Sprite, "team-car-bwheel-3", &sprite_team_car_bwheel_3},
      {ManifestEntry::Sprite, "team-car-fwheel-3", &sprite_team_car_fwheel_3},
      {ManifestEntry::Sprite, "team-car-bbody-3", &sprite_team_car_bbody_3},
      {ManifestEntry::Sprite, "team-car-fbody-3", &sprite_team_car_fbody_3},
      {ManifestEntry::Sprite, "team-car-spring-3", &sprite_team_car_spring_3},
      {ManifestEntry::Sprite, "team-car-bwheel-4", &sprite_team_car_bwheel_4},
      {ManifestEntry::Sprite, "team-car-fwheel-4", &sprite_team_car_fwheel_4},
      {ManifestEntry::Sprite, "team-car-bbody-4", &sprite_team_car_bbody_4},
      {ManifestEntry::Sprite, "team-car-fbody-4", &sprite_team_car_fbody_4},
      {ManifestEntry::Sprite, "team-car-spring-4", &sprite_team_car_spring_4},
      {ManifestEntry::Sprite, "team-car-bwheel-5", &sprite_team_car_bwheel_5},
      {ManifestEntry::Sprite, "team-car-fwheel-5", &sprite_team_car_fwheel_5},
      {ManifestEntry::Sprite, "team-car-bbody-5", &sprite_team_car_bbody_5},
      {ManifestEntry::Sprite, "team-car-fbody-5", &sprite_team_car_fbody_5},
      {ManifestEntry::Sprite, "team-car-spring-5", &sprite_team_car_spring_5},
      {ManifestEntry::Sprite, "marker-won", &sprite_marker_won},
      {ManifestEntry::Sprite, "marker-wonbest", &sprite_marker_wonbest},
      {ManifestEntry::Sprite, "marker-wonpar", &sprite_marker_wonpar},
      {ManifestEntry::Sprite, "marker-wonbestpar", &sprite_marker_wonbestpar},
      {ManifestEntry::Sprite, "marker-lost", &sprite_marker_lost},
      {ManifestEntry::Sprite, "marker-losttime", &sprite_marker_losttime},
      {ManifestEntry::Sprite, "lab", &sprite_lab},
      {ManifestEntry::Sprite, "lab-filefront", &sprite_lab_filefront},
      {ManifestEntry::Sprite, "lab-userfront", &sprite_lab_userfront},
      {ManifestEntry::Sprite, "lab-computer", &sprite_lab_computer},
      {ManifestEntry::Sprite, "lab-computer-screen-on", &sprite_lab_computer_screen_on},
      {ManifestEntry::Sprite, "lab-computer-screen-off", &sprite_lab_computer_screen_off},
      {ManifestEntry::Sprite, "lab-computer-l-1", &sprite_lab_computer_l_1},
      {ManifestEntry::Sprite, "lab-computer-l-2", &sprite_lab_computer_l_2},
      {ManifestEntry::Sprite, "lab-computer-l-3", &sprite_lab_computer_l_3},
      {ManifestEntry::Sprite, "lab-computer-l-4", &sprite_lab_computer_l_4},
      {ManifestEntry::Sprite, "computer-body", &sprite_computer_body},
      {ManifestEntry::Sprite, "computer-paper", &sprite_computer_paper},
      {ManifestEntry::Sprite, "computer-message-rec", &sprite_computer_message_rec},
      {ManifestEntry::Sprite, "computer-message-recgem", &sprite_computer_message_recgem},
      {ManifestEntry::Sprite, "computer-message-norec", &sprite_computer_message_norec},
      {ManifestEntry::Sprite, "computer-message-marker", &sprite_computer_message_marker},
      {ManifestEntry::Sprite, "computer-message-0", &sprite_computer_message_0},
      {ManifestEntry::Sprite, "computer-message-1", &sprite_computer_message_1},
      {ManifestEntry::Sprite, "computer-message-2", &sprite_computer_message_2},
      {ManifestEntry::Sprite, "computer-message-3", &sprite_computer_message_3},
      {ManifestEntry::Sprite, "computer-message-4", &sprite_computer_message_4},
      {ManifestEntry::Sprite, "computer-message-5", &sprite_computer_message_5},
      {ManifestEntry::Sprite, "computer-message-6", &sprite_computer_message_6},
      {ManifestEntry::Sprite, "computer-message-7", &sprite_computer_message_7},
      {ManifestEntry::Sprite, "computer-message-8", &sprite_computer_message_8},
      {ManifestEntry::Sprite, "computer-message-9", &sprite_computer_message_9},
      {ManifestEntry::Sprite, "lab-memory-intro", &sprite_lab_memory_intro},
      {ManifestEntry::Sprite, "lab-memory-gem-charity", &sprite_lab_memory_gem_charity},
      {ManifestEntry::Sprite, "lab-memory-gem-greed", &sprite_lab_memory_gem_greed},
      {ManifestEntry::Sprite, "lab-memory-gem-tolerance", &sprite_lab_memory_gem_tolerance},
      {ManifestEntry::Sprite, "lab-memory-gem-wrath", &sprite_lab_memory_gem_wrath},
      {ManifestEntry::Sprite, "lab-memory-gem-bigotry", &sprite_lab_memory_gem_bigotry},
      {ManifestEntry::Sprite, "lab-memory-gem-sloth", &sprite_lab_memory_gem_sloth},
      {ManifestEntry::Sprite, "lab-memory-gem-diligence", &sprite_lab_memory_gem_diligence},
      {ManifestEntry::Sprite, "lab-memory-gem-gluttony", &sprite_lab_memory_gem_gluttony},
      {ManifestEntry::Sprite, "lab-memory-gem-temperance", &sprite_lab_memory_gem_temperance},
      {ManifestEntry::Sprite, "lab-memory-gem-faith", &sprite_lab_memory_gem_faith},
      {ManifestEntry::Sprite, "lab-memory-gem-rationality", &sprite_lab_memory_gem_rationality},
      {ManifestEntry::Sprite, "lab-memory-gem-humility", &sprite_lab_memory_gem_humility},
      {ManifestEntry::Sprite, "lab-memory-gem-hubris", &sprite_lab_memory_gem_hubris},
      {ManifestEntry::Sprite, "lab-memory-gem-creativity", &sprite_lab_memory_gem_creativity},
      {ManifestEntry::Sprite, "lab-memory-shadow", &sprite_lab_memory_shadow},
      {ManifestEntry::Sprite, "lab-memory-lost", &sprite_lab_memory_lost},
      {ManifestEntry::Sprite, "lab-memory-end-badgravity", &sprite_lab_memory_end_badgravity},
      {ManifestEntry::Sprite, "lab-memory-end-badmirror", &sprite_lab_memory_end_badmirror},
      {ManifestEntry::Sprite, "lab-memory-end-none", &sprite_lab_memory_end_none},
      {ManifestEntry::Sprite, "lab-memory-end-some", &sprite_lab_memory_end_some},
      {ManifestEntry::Sprite, "lab-memory-end-full", &sprite_lab_memory_end_full},
      {ManifestEntry::Sprite, "ui-name-prof", &sprite_ui_name_prof},
      {ManifestEntry::Sprite, "ui-name-kid1", &sprite_ui_name_kid1},
      {ManifestEntry::Sprite, "ui-name-kid2", &sprite_ui_name_kid2},
      {ManifestEntry::Sprite, "ui-name-car", &sprite_ui_name_car},
      {ManifestEntry::Sprite, "ui-name-instr", &sprite_ui_name_instr},
      {ManifestEntry::Sprite, "ui-name-go-bubble", &sprite_ui_name_go_bubble},
      {ManifestEntry::Sprite, "ui-name-go-top", &sprite_ui_name_go_top},
      {ManifestEntry::Sprite, "ui-name-go-mid", &sprite_ui_name_go_mid},
      {ManifestEntry::Sprite, "ui-name-go-bot", &sprite_ui_name_go_bot},
      {ManifestEntry::Sprite, "room-forest", &sprite_room_forest},
      {ManifestEntry::Sprite, "room-pasture", &sprite_room_pasture},
      {ManifestEntry::Sprite, "room-temple", &sprite_room_temple},
      {ManifestEntry::Sprite, "room-pad", &sprite_room_pad},
      {ManifestEntry::CutScript, "sheriff-intro", &script_sheriff_intro},
      {ManifestEntry::CutScript, "sheriff-gem-charity", &script_sheriff_gem_charity},
      {ManifestEntry::CutScript, "sheriff-gem-greed", &script_sheriff_gem_greed},
      {ManifestEntry::CutScript, "sheriff-gem-tolerance", &script_sheriff_gem_tolerance},
      {ManifestEntry::CutScript, "sheriff-gem-wrath", &script_sheriff_gem_wrath},
      {ManifestEntry::CutScript, "sheriff-gem-bigotry", &script_sheriff_gem_bigotry},
      {ManifestEntry::CutScript, "sheriff-gem-sloth", &script_sheriff_gem_sloth},
      {ManifestEntry::CutScript, "sheriff-gem-diligence", &script_sheriff_gem_diligence},
      {ManifestEntry::CutScript, "sheriff-gem-gluttony", &script_sheriff_gem_gluttony},
      {ManifestEntry::CutScript, "sheriff-gem-temperance", &script_sheriff_gem_temperance},
      {ManifestEntry::CutScript, "sheriff-gem-faith", &script_sheriff_gem_faith},
      {ManifestEntry::CutScript, "sheriff-gem-rationality", &script_sheriff_gem_rationality},
      {ManifestEntry::CutScript, "sheriff-gem-humility", &script_sheriff_gem_humility},
      {ManifestEntry::CutScript, "sheriff-gem-hubris", &script_sheriff_gem_hubris},
      {ManifestEntry::CutScript, "sheriff-gem-creativity", &script_sheriff_gem_creativity},
      {ManifestEntry::CutScript, "sheriff-shadow", &script_sheriff_shadow},
      {ManifestEntry::CutScript, "sheriff-lost", &script_sheriff_lost},
      {ManifestEntry::CutScript, "sheriff-end-badgravity", &script_sheriff_end_badgravity},
      {ManifestEntry::CutScript, "sheriff-end-badmirror", &script_sheriff_end_badmirror},
      {ManifestEntry::CutScript, "sheriff-end-none", &script_sheriff_end_none},
      {ManifestEntry::CutScript, "sheriff-end-some", &script_sheriff_end_some},
      {ManifestEntry::CutScript, "sheriff-end-full", &script_sheriff_end_full},
      {ManifestEntry::CutScript, "oracle-intro", &script_oracle_intro},
      {ManifestEntry::CutScript, "oracle-gem-charity", &script_oracle_gem_charity},
      {ManifestEntry::CutScript, "oracle-gem-greed", &script_oracle_gem_greed},
      {ManifestEntry::CutScript, "oracle-gem-tolerance", &script_oracle_gem_tolerance},
      {ManifestEntry::CutScript, "oracle-gem-wrath", &script_oracle_gem_wrath},
      {ManifestEntry::CutScript, "oracle-gem-bigotry", &script_oracle_gem_bigotry},
      {ManifestEntry::CutScript, "oracle-gem-sloth", &script_oracle_gem_sloth},
      {ManifestEntry::CutScript, "oracle-gem-diligence", &script_oracle_gem_diligence},
      {ManifestEntry::CutScript, "oracle-gem-gluttony", &script_oracle_gem_gluttony},
      {ManifestEntry::CutScript, "oracle-gem-temperance", &script_oracle_gem_temperance},
      {ManifestEntry::CutScript, "oracle-gem-faith", &script_oracle_gem_faith},
      {ManifestEntry::CutScript, "oracle-gem-rationality", &script_oracle_gem_rationality},
      {ManifestEntry::CutScript, "oracle-gem-humility", &script_oracle_gem_humility},
      {ManifestEntry::CutScript, "oracle-gem-hubris", &script_oracle_gem_hubris},
      {ManifestEntry::CutScript, "oracle-gem-creativity", &script_oracle_gem_creativity},
      {ManifestEntry::CutScript, "oracle-shadow", &script_oracle_shadow},
      {ManifestEntry::CutScript, "oracle-lost", &script_oracle_lost},
      {ManifestEntry::CutScript, "oracle-end-badgravity", &script_oracle_end_badgravity},
      {ManifestEntry::CutScript, "oracle-end-badmirror", &script_oracle_end_badmirror},
      {ManifestEntry::CutScript, "oracle-end-none", &script_oracle_end_none},
      {ManifestEntry::CutScript, "oracle-end-some", &script_oracle_end_some},
      {ManifestEntry::CutScript, "oracle-end-full", &script_oracle_end_full},
  };
  return entries;
}

void install_resource_hooks() {
  if (!make_editor_level) use_editor_for_levels();
  if (!LoadZones::start_shared_paths)
    LoadZones::start_shared_paths = [] { start_paths_loading(nullptr); };
  if (!TeamObject::platform) TeamObject::platform = [] { return sprite_team_platform.sprite; };
  if (!Team::looks.prof) install_team_looks(manifest_sprite);
  if (!Team::scripts || !PlayHooks::cutscene_overlay) install_cut_scenes();
  if (!PlayHooks::game_sprite) PlayHooks::game_sprite = manifest_sprite;
}

SpriteRef manifest_sprite(const std::string& name) {
  static const std::map<std::string, const LoadableSprite*> by_name = [] {
    std::map<std::string, const LoadableSprite*> m;
    for (const ManifestEntry& e : manifest_entries())
      if (e.kind == ManifestEntry::Sprite)
        m.emplace(e.name, static_cast<const LoadableSprite*>(e.loadable));
    return m;
  }();
  auto f = by_name.find(name);
  return f == by_name.end() ? SpriteRef() : f->second->sprite;
}

void ManifestZones::do_mainthread_setup(bool& again) {
  again = false;
  install_resource_hooks();
}

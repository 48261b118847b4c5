/*
 * Builds team member and vehicle sprites as MultiSprite assemblies, choosing each part from a
 * family of sprites by one byte of a SHA-1 digest of the name. possible_sprites filters the
 * registry into a family in name order, pick indexes that family by a byte, and fit places a part
 * by mapping one of its boxes onto a box already in the assembly. Parts added first therefore
 * supply the boxes that later parts land on. The registry and the fallbacks are read through the
 * TeamLookSprites hooks, and install_team_looks sets the fallback hook before pointing Team::looks
 * at the four makers.
 */
#include "teams/team_looks.h"

#include <cstdint>

#include "core/assert.h"
#include "core/log.h"
#include "sprites/loadable_sprite.h"
#include "teams/team.h"
#include "teams/team_build.h"

std::function<const std::map<std::string, SpriteRef>&()> TeamLookSprites::registry;
std::function<SpriteRef(const std::string&)> TeamLookSprites::fallback;

namespace {

const std::map<std::string, SpriteRef>& registry() {
  // With no registry hook, the candidates are the loaded sprites.
  return TeamLookSprites::registry ? TeamLookSprites::registry() : loaded_sprites();
}

SpriteRef fallback(const std::string& name) {
  // With no fallback hook every fallback is null. An empty name then yields a null sprite, and fit
  // skips the car shadow.
  return TeamLookSprites::fallback ? TeamLookSprites::fallback(name) : SpriteRef();
}

// The family member a digest byte picks.
SpriteRef pick(const std::string& prefix, uint8_t byte) {
  const std::vector<SpriteRef> family = possible_sprites(prefix);
  // The byte wraps over the family: with three members, byte 200 picks index 200 % 3 = 2, the
  // third name in order. This relies on possible_sprites' assert that the family is not empty.
  return family[byte % family.size()];
}

// Adds part, its box from fitted centre on centre onto the assembly's box to
// (both read before the part is added).
void fit(MultiSprite& m, const SpriteRef& part, const std::string& from, const std::string& to,
         const std::string& prefix) {
  if (!part.ref) return;
  // The target box is read from the assembly as it stands, so it must come from a part added
  // earlier. For example, the features land on "face-leye" and the other "face-" boxes that the
  // face brought in under that prefix.
  const Transform2d x = box_transform(part.ref->get_box(from), m.get_box(to), 4, 4, BoxRight | BoxUp);
  m.add_sprite(part, x, prefix);
}

}  // namespace

std::vector<SpriteRef> possible_sprites(const std::string& prefix) {
  std::vector<SpriteRef> possible;
  const std::map<std::string, SpriteRef>& sprites = registry();
  const std::string head = prefix + "-";
  for (const auto& [name, sprite] : sprites) {
    // For prefix "team-kid1", "team-kid1-a" is accepted and "team-kid1x" is rejected because the
    // "-" is missing. A name equal to "team-kid1-" itself, with an empty rest, passes both tests.
    if (name.size() <= prefix.size() || name.compare(0, head.size(), head) != 0) continue;
    // The first character of the rest may itself be a "-".
    if (name.size() > head.size() + 1 && name.find('-', head.size() + 1) != std::string::npos) continue;
    possible.push_back(sprite);
  }
  // The whole registry is listed in the error log before the assert stops, so the missing family
  // can be seen against what is present.
  if (possible.empty()) {
    auto& err = log_error();
    err << "No sprites for prefix '" << prefix << "' among:\n";
    for (const auto& entry : sprites) err << "\t" << entry.first << "\n";
    err << std::flush;
  }
  ASSERT(!possible.empty());
  return possible;
}

SpriteRef make_person_sprite(const std::string& name, const SpriteRef& fallback_sprite,
                             const std::string& prefix) {
  // The fallback is returned as given, possibly null, and no digest is taken.
  if (name.empty()) return fallback_sprite;
  // Only bytes 0 to 6 of the 20-byte digest are used: 0 picks the base, 1 the costume, 2 the face,
  // and 3 to 6 the features.
  uint8_t d[20];
  sha1_of(name, d);
  auto* m = new MultiSprite();
  const SpriteRef result(m);
  // The base goes in untransformed, and its "body" and "head" boxes are the targets for the
  // costume and the face.
  m->add_sprite(pick(prefix, d[0]), Transform2d::identity(), "");
  fit(*m, pick(prefix + "-costume", d[1]), "body", "body", "costume-");
  const SpriteRef face = pick("team-face", d[2]);
  fit(*m, face, "head", "head", "face-");
  struct Feature {
    const char* name;
    int byte;
  };
  // Both eyes read byte 3, so the same index is taken from the left and right eye families. When
  // the two families are the same size, the eyes come from matching positions.
  static const Feature features[] = {{"leye", 3}, {"reye", 3}, {"nose", 4}, {"mouth", 5}, {"hair", 6}};
  for (const Feature& f : features) {
    // A feature is added only when the chosen face has a box of that name; a null face gets no
    // features.
    if (!face.ref || !face.ref->boxes.count(f.name)) continue;
    fit(*m, pick(std::string("team-face-") + f.name, d[f.byte]), f.name, std::string("face-") + f.name, "");
  }
  return result;
}

SpriteRef make_prof_sprite(const std::string& name) {
  return make_person_sprite(name, fallback("team-prof-none"), "team-prof");
}
SpriteRef make_kid1_sprite(const std::string& name) {
  return make_person_sprite(name, fallback("team-kid1-none"), "team-kid1");
}
SpriteRef make_kid2_sprite(const std::string& name) {
  return make_person_sprite(name, fallback("team-kid2-none"), "team-kid2");
}

SpriteRef make_car_sprite(const std::string& name) {
  if (name.empty()) return fallback("team-car-none");
  uint8_t d[20];
  sha1_of(name, d);
  auto* m = new MultiSprite();
  const SpriteRef result(m);
  // The empty assembly gets its own "car" box (origin, right (0.75, 0), up (0, 0.25)) so that the
  // shadow and every part have a target.
  m->boxes["car"] = SpriteBox(Vector2d(0.0, 0.0), Vector2d(0.75, 0.0), Vector2d(0.0, 0.25));
  fit(*m, fallback("team-car-shadow"), "car", "car", "shadow-");
  // Bytes 85 to 255, 171 of the 256 values, make a matched car: all five parts use byte 1, so each
  // takes the same index in its family. For example, d[0] = 40 is unmatched, so the back wheel
  // uses d[1] and the front wheel uses d[2].
  const bool matched = d[0] >= 85;
  struct Part {
    const char* family;
    const char* prefix;
    int byte;
  };
  static const Part parts[] = {{"team-car-bwheel", "bwheel-", 1}, {"team-car-fwheel", "fwheel-", 2},
                               {"team-car-spring", "spring-", 3}, {"team-car-bbody", "bbody-", 4},
                               {"team-car-fbody", "fbody-", 5}};
  for (const Part& p : parts) fit(*m, pick(p.family, d[matched ? 1 : p.byte]), "car", "car", p.prefix);
  return result;
}

void install_team_looks(std::function<SpriteRef(const std::string&)> fallback_by_name) {
  // The fallback is stored first so that makers called through Team::looks read the installed
  // fallbacks.
  TeamLookSprites::fallback = std::move(fallback_by_name);
  Team::looks.prof = make_prof_sprite;
  Team::looks.kid1 = make_kid1_sprite;
  Team::looks.kid2 = make_kid2_sprite;
  Team::looks.car = make_car_sprite;
}

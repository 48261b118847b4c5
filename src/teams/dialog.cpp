/*
 * Builds the dialog variables for a team and substitutes them into dialog text. Each slot's colour
 * comes from a digest of the four names. Each person's pronoun set comes from the genderer and a
 * digest byte of slot, name and team; the car's set comes from that byte alone. Values are wrapped
 * in colour markup, capitalised forms are added alongside, and substitute replaces each {key} with
 * its value.
 */
#include "teams/dialog.h"

#include <cmath>
#include <utility>

#include "core/assert.h"
#include "core/log.h"
#include "teams/genderer.h"
#include "teams/team_build.h"
#include "world/world.h"

namespace {

// The value with colour markup; a value holding a brace is made literal.
std::string colored(const std::string& color, const std::string& value) {
  std::string out = "{col:" + color + "}";
  // Example: value "a{b" with colour 0ff gives {col:0ff}{pre:3}a{b{col}.
  if (value.find_first_of("{}") != std::string::npos) out += "{pre:" + std::to_string(value.size()) + "}";
  return out + value + "{col}";
}

// ASCII letters only; other bytes pass unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

void add(DialogVariables& vars, const std::string& var, const std::string& color, std::string tag,
         std::string value) {
  ASSERT(tag.size() >= 2 && tag[0] == ':');
  // Keys join the slot and the tag, as in "Prof:em"; emplace keeps the first value for a key
  // already present.
  vars.emplace(var + tag, colored(color, value));
}

// The tag and then its capitalised form (":em" and ":Em", "him" and "Him").
void addc(DialogVariables& vars, const std::string& var, const std::string& color, std::string tag,
          std::string value) {
  add(vars, var, color, tag, value);
  tag[1] = upper(tag[1]);
  if (!value.empty()) value[0] = upper(value[0]);
  add(vars, var, color, tag, value);
}

struct PronounSet {
  const char* e;
  const char* em;
  const char* eir;
  const char* eirs;
  const char* emself;
  const char* hon;  // null: no honorific
};

constexpr PronounSet HeSet = {"he", "him", "his", "his", "himself", "sir"};
constexpr PronounSet SheSet = {"she", "her", "her", "hers", "herself", "madam"};
constexpr PronounSet ESet = {"e", "em", "eir", "eirs", "emself", nullptr};
constexpr PronounSet ItSet = {"it", "it", "its", "its", "itself", nullptr};

void add_pronouns(DialogVariables& vars, const std::string& var, const std::string& color,
                  const PronounSet& set) {
  addc(vars, var, color, ":e", set.e);
  addc(vars, var, color, ":em", set.em);
  addc(vars, var, color, ":eir", set.eir);
  addc(vars, var, color, ":eirs", set.eirs);
  addc(vars, var, color, ":emself", set.emself);
}

uint8_t first_digest_byte(const std::string& bytes) {
  uint8_t d[20];
  sha1_of(bytes, d);
  return d[0];
}

void add_person_variables(DialogVariables& vars, const std::string& var, const std::string& color,
                          const std::string& name, const std::string& team_key) {
  // Without a genderer, 2 selects the mixed choice below.
  uint8_t g = 2;
  if (genderer) {
    std::string lowered = name;
    for (char& c : lowered) c = lower(c);
    g = genderer->gender(lowered);
  } else {
    log_warning() << "Missing genderer." << std::endl;
  }
  // The slot and team key join the name, so one name can get a different set in another slot or
  // team.
  const uint8_t b = first_digest_byte(var + '\0' + name + '\0' + team_key);
  const PronounSet* set;
  // b < 4 covers 4 of the 256 byte values. For other genders, b < 16 gives the e set, then odd
  // bytes give the she set and even bytes the he set: b = 17 gives she, b = 16 gives he.
  if (g == 0)
    set = b < 4 ? &ESet : &SheSet;
  else if (g == 1)
    set = b < 4 ? &ESet : &HeSet;
  else
    set = b < 16 ? &ESet : (b % 2 ? &SheSet : &HeSet);

  vars.emplace(var, colored(color, name));
  add_pronouns(vars, var, color, *set);
  // Sets without an honorific get a fixed phrase under both tags.
  if (set->hon) {
    addc(vars, var, color, ":hon", set->hon);
  } else {
    add(vars, var, color, ":hon", "your honor");
    add(vars, var, color, ":Hon", "Your Honor");
  }
}

void add_car_variables(DialogVariables& vars, const std::string& var, const std::string& color,
                       const std::string& name, const std::string& team_key) {
  const uint8_t b = first_digest_byte(var + '\0' + name + '\0' + team_key);
  vars.emplace(var, colored(color, name));
  constexpr PronounSet CarSheSet = {"she", "her", "her", "hers", "herself", nullptr};
  // Bytes below 8 give a she set with no honorific, the rest the it set; the car gets no :hon
  // variable.
  add_pronouns(vars, var, color, b < 8 ? CarSheSet : ItSet);
}

// One colour as three hex digits of the complement of the RGB of (h, s, l).
std::string color_text(double hue, double sat, double light) {
  const float H = float(hue);
  // The hue keeps only its fractional part, so 1.25 acts like 0.25.
  const float h = H - std::trunc(H);
  const float S = std::fmin(std::fmax(float(sat), 0.0f), 1.0f);
  const float L = std::fmin(std::fmax(float(light), 0.0f), 1.0f);
  const double x = 6.0 * double(h);
  double c[3];
  // Each sixth of the hue circle is a linear ramp between primaries. Example: hue 0, saturation 1
  // and lightness 0.5 give (1,0,0), unchanged by the next steps, and the digits "0ff".
  if (h < 1.0 / 6) {
    c[0] = 1, c[1] = x, c[2] = 0;
  } else if (h < 1.0 / 3) {
    c[0] = 2 - x, c[1] = 1, c[2] = 0;
  } else if (h < 1.0 / 2) {
    c[0] = 0, c[1] = 1, c[2] = x - 2;
  } else if (h < 2.0 / 3) {
    c[0] = 0, c[1] = 4 - x, c[2] = 1;
  } else if (h < 5.0 / 6) {
    c[0] = x - 4, c[1] = 0, c[2] = 1;
  } else {
    c[0] = 1, c[1] = 0, c[2] = 6 - x;
  }
  // Saturation blends each channel toward 0.5; lightness then blends toward 0 below 0.5 and toward
  // 1 above it.
  for (double& v : c) v = v + (1.0 - double(S)) * (0.5 - v);
  if (L < 0.5f) {
    const float t = float((0.5 - double(L)) * 2);
    for (double& v : c) v = v + double(t) * (0 - v);
  } else {
    const float t = float((double(L) - 0.5) * 2);
    for (double& v : c) v = v + double(t) * (1 - v);
  }
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (double v : c) {
    // Each digit is the channel's complement scaled to 0..15, rounded half up and clamped.
    double q = std::trunc((1 - v) * 15 + 0.5);
    q = std::fmin(std::fmax(q, 0.0), 15.0);
    out.push_back(digits[int(q)]);
  }
  return out;
}

// The colours of the slots 0 Prof, 1 Kid1, 2 Kid2, 3 Car.
void team_colors(const std::string& prof, const std::string& kid1, const std::string& kid2,
                 const std::string& car, std::string colors[4]) {
  uint8_t d[20];
  sha1_of(names_key(prof, kid1, kid2, car, "color"), d);
  // Three swaps shuffle the slots using bytes 13 to 15; colour i goes to slot[i]. Example: d[13] %
  // 4 = 2 swaps slots 0 and 2 first.
  int slot[4] = {0, 1, 2, 3};
  std::swap(slot[0], slot[d[13] % 4]);
  std::swap(slot[1], slot[1 + d[14] % 3]);
  std::swap(slot[2], slot[2 + d[15] % 2]);
  for (int i = 0; i < 4; ++i) {
    // The hues share a base from d[0] plus a spread under 0.175, and are set a quarter turn apart;
    // saturation lies in 0.4..0.85 and lightness in 0.3..0.6.
    double hue = d[1 + i] * 0.175 / 255 + d[0] / 255.0;
    if (i >= 1) hue += 0.25 * i;
    const double sat = d[5 + i] * 0.45 / 255 + 0.4;
    const double light = d[9 + i] * 0.3 / 255 + 0.3;
    colors[slot[i]] = color_text(hue, sat, light);
  }
}

std::string joined(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
  // NUL separators keep ("ab", "c") apart from ("a", "bc").
  return a + '\0' + b + '\0' + c + '\0' + d;
}

const char* const NumberWords[15] = {"zero", "one",   "two",    "three",  "four",
                                     "five", "six",   "seven",  "eight",  "nine",
                                     "ten",  "eleven", "twelve", "thirteen", "fourteen"};

}  // namespace

std::string substitute(const DialogVariables& vars, const std::string& text, bool* failed) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '{') {
      out.push_back(text[i++]);
      continue;
    }
    // The key runs to the first '}', so "{a{b}" looks up "a{b".
    const size_t close = text.find('}', i + 1);
    if (close == std::string::npos) {
      // Texts passed without a flag were checked with one when loaded; one
      // that slipped through is logged rather than trusted.
      if (failed)
        *failed = true;
      else
        log_error() << "Dialog substitution failure: unclosed '{' in line:\n\t" << text << std::endl;
      // Any failure returns an empty string rather than partial text.
      return "";
    }
    const std::string key = text.substr(i + 1, close - i - 1);
    auto found = vars.find(key);
    if (found == vars.end()) {
      if (failed)
        *failed = true;
      else
        log_error() << "Dialog substitution failure: " << key << " in line:\n\t" << text << std::endl;
      return "";
    }
    out += found->second;
    i = close + 1;
  }
  // Success clears the flag.
  if (failed) *failed = false;
  return out;
}

DialogVariables make_dialog_variables(const std::string& prof, const std::string& kid1,
                                      const std::string& kid2, const std::string& car,
                                      const World* world) {
  std::string colors[4];
  team_colors(prof, kid1, kid2, car, colors);
  DialogVariables vars;
  // Each key starts with the slot's own name, followed by the others in slot order.
  add_person_variables(vars, "Prof", colors[0], prof, joined(prof, kid1, kid2, car));
  add_person_variables(vars, "Kid1", colors[1], kid1, joined(kid1, prof, kid2, car));
  add_person_variables(vars, "Kid2", colors[2], kid2, joined(kid2, prof, kid1, car));
  add_car_variables(vars, "Car", colors[3], car, joined(car, prof, kid1, kid2));
  if (world) {
    vars.emplace("World", world->name);
    const size_t n = world->gem_ids.size();
    // Counts below 15 are written as words and the rest as digits; the count carries colour markup
    // with an empty colour, while the world name has none.
    addc(vars, "World", "", ":gems", n < 15 ? std::string(NumberWords[n]) : std::to_string(n));
  } else {
    vars.emplace("World", "NotrealWorld");
    addc(vars, "World", "", ":gems", "fiforteen");
  }
  return vars;
}

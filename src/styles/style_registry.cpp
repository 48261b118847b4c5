/*
 * Maps each style letter to a factory and a class test through one fixed table; both lookups scan
 * it for the first entry with that letter.
 */
#include "styles/style_registry.h"

#include "styles/ambient_style.h"
#include "styles/border_style.h"
#include "styles/paper_light_style.h"
#include "styles/paper_stroke_style.h"
#include "styles/portal_style.h"
#include "styles/rock_style.h"

namespace {

template <typename G>
std::unique_ptr<StyleGuts> make() {
  return std::make_unique<G>();
}

struct StyleEntry {
  char letter;
  std::unique_ptr<StyleGuts> (*make)();
  bool (*is)(const StyleGuts*);
};

template <typename G>
bool is(const StyleGuts* g) {
  // A dynamic_cast, so guts of a class derived from the letter's class also match.
  return dynamic_cast<const G*>(g) != nullptr;
}

const StyleEntry styles[] = {
    {'a', make<AmbientStyleGuts>, is<AmbientStyleGuts>},
    {'b', make<BorderStyleGuts>, is<BorderStyleGuts>},
    {'l', make<PaperLightStyleGuts>, is<PaperLightStyleGuts>},
    {'p', make<PortalStyleGuts>, is<PortalStyleGuts>},
    {'r', make<RockStyleGuts>, is<RockStyleGuts>},
    {'s', make<PaperStrokeStyleGuts>, is<PaperStrokeStyleGuts>},
};

const StyleEntry* find(char letter) {
  for (const StyleEntry& e : styles)
    if (e.letter == letter) return &e;
  return nullptr;
}

}  // namespace

std::unique_ptr<StyleGuts> make_style_guts(char letter) {
  const StyleEntry* e = find(letter);
  return e ? e->make() : nullptr;
}

bool style_guts_match(char letter, const StyleGuts* guts) {
  const StyleEntry* e = find(letter);
  // A letter with no entry matches nothing, not even null guts.
  return e && guts && e->is(guts);
}

/*
 * Builds the settings menu as a column of rows, each a ConfigItem subclass that edits one
 * configuration global through a pointer and calls save_config after each change. The constructor
 * first lists every row with its label, then measures all labels to pick one shared label_height,
 * and only then builds the rows, since set_label reads that height. Each event goes to the
 * selected row first. The row's Action (up, down, done) then moves the selection past headings or
 * closes the menu, and update eases scroll toward the selected row. All text goes through the
 * replaceable typeset hook, so a row retypesets only when its value changes.
 */
#include "story/config_overlay.h"

#include <algorithm>
#include <limits>

#include "Scene/font.h"
#include "Scene/font_load.h"
#include "core/assert.h"
#include "sprites/typeset.h"
#include "story/settings_model.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"

// Tests can swap this hook. Every sprite this file makes passes through it, including those made
// later when a value changes.
std::function<SpriteRef(const std::string&, const TypesetParams&)> ConfigOverlay::typeset =
    typeset_sprite;

// Lists display 0's modes as width and height pairs, dropping any mode SDL fails to report or that
// has a zero side. A failed SDL_GetNumDisplayModes returns a negative count, which gives an empty
// list.
std::function<std::vector<std::pair<uint32_t, uint32_t>>()> ConfigOverlay::display_modes = [] {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  const int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
      out.emplace_back(uint32_t(mode.w), uint32_t(mode.h));
  }
  return out;
};

namespace {

const Vector4f White(1, 1, 1, 1);
const Vector4f Black(0, 0, 0, 1);
const float RowHeight = 0.056f;
const float LabelLeft = -0.63f;
const double NegInf = -std::numeric_limits<double>::infinity();

// Every menu text is wrapped and baked for display at scale 1. Low and high are what the glyphs'
// black and white become, so a transparent low leaves only the white ink.
TypesetParams params(double height, Box2d box, uint32_t justify, const Vector4f& low,
                     const Vector4f& high) {
  TypesetParams p;
  p.height = height;
  p.box = box;
  p.justify = justify;
  p.wrap = true;
  p.dark_color = low;
  p.light_color = high;
  p.bake_scale = 1.0;
  return p;
}

// Where a selectable row's label must end: a little before the value
// column, whose light plate starts at x = -0.01.
const float LabelRight = -0.03f;

// The size every label is set at, chosen by the menu before it builds its
// rows (see fitting_label_height).
double label_height = RowHeight;

// How far a label's ink reaches right on one line, in glyph units.
float label_extent(const std::string& text) {
  Scene::Font* font = blank_check_font();
  // Without the font no label claims any width, so fitting_label_height keeps its size.
  if (!font) return 0.0f;
  Vector2f pen(0.0f, 0.0f);
  const Scene::Mesh mesh = font->get_mesh(font->to_glyphs(Scene::Font::to_chars(text)), &pen);
  // The pen starts at the origin, so the mesh's right bound is how far the ink reaches. A negative
  // reach and empty text both count as zero.
  return mesh.verts.empty() ? 0.0f : std::max(0.0f, mesh.bounds.max.c[0]);
}

// One size for every label: the layout's, or less when some selectable
// row's label would not fit its column on one line. A heading has no value
// beside it and may run on across the value column.
double fitting_label_height(const std::vector<std::pair<std::string, bool>>& labels) {
  // The height only ever shrinks: each label that would overflow lowers it to fit, and later
  // labels are tested against the lowered value.
  double h = RowHeight;
  for (const auto& [text, heading] : labels) {
    // A selectable label has 0.60 of room, from -0.63 to -0.03. A heading has room up to the right
    // edge, for example about 2.41 at aspect 16:9.
    const double room =
        (heading ? Graphics::screen_aspect() : double(LabelRight)) - double(LabelLeft);
    const double right = label_extent(text);
    // Example: a label 12 glyph units wide needs 12 * 0.056 = 0.672, which is more than 0.60, so h
    // becomes 0.60 / 12 * 0.999 = 0.04995. The 0.999 keeps it just below the exact fit.
    if (right * h > room) h = room / right * 0.999;
  }
  return h;
}

// Labels are set on one line: a heading's box reaches across the value
// column, a selectable row's ends at it.
SpriteRef set_label(const std::string& text, bool heading) {
  // The box's bottom is unbounded so the text may run downward, and its top 0.07 is the row's text
  // band. A selectable label's box ends at x = 0, past the LabelRight used to measure it.
  return ConfigOverlay::typeset(
      text, params(label_height,
                   Box2d(Vector2d(LabelLeft, NegInf),
                         Vector2d(heading ? Graphics::screen_aspect() : 0.0, 0.07f)),
                   JustifyLeft, Vector4f(0, 0, 0, 0), White));
}

bool pressed(const SDL_Event& e, SDL_Scancode code) {
  return e.type == SDL_KEYDOWN && e.key.keysym.scancode == code;
}

}  // namespace

// Values are set black on the light plate: glyph white becomes black and glyph black fades to
// transparent white.
SpriteRef typeset_value(const std::string& text) {
  return ConfigOverlay::typeset(
      text,
      params(RowHeight, Box2d(Vector2d(0, NegInf), Vector2d(Graphics::screen_aspect(), 0.07f)),
             JustifyLeft, Vector4f(1, 1, 1, 0), Black));
}

// The restart mark keeps its white ink white and turns the glyphs' black to red.
SpriteRef typeset_restart_mark() {
  return ConfigOverlay::typeset(
      "(restart required)",
      params(RowHeight, Box2d(Vector2d(0, NegInf), Vector2d(Graphics::screen_aspect(), 0.07f)),
             JustifyLeft, White, Vector4f(0.7f, 0.1f, 0.1f, 1.0f)));
}

// ---- Rows ----

bool ConfigItem::handle_event(const SDL_Event& event, Action& action) {
  if (pressed(event, key_config_up)) {
    action = ActionUp;
    return true;
  }
  if (pressed(event, key_config_down)) {
    action = ActionDown;
    return true;
  }
  return false;
}

TitleItem::TitleItem(const std::string& label, bool heading)
    : label_sprite(set_label(label, heading)) {}

VolumeItem::VolumeItem(const std::string& label, float* volume, float default_volume)
    : TitleItem(label, false), volume(volume), default_volume(default_volume) {}

bool VolumeItem::handle_event(const SDL_Event& event, Action& action) {
  // Up and down are tested first, so those keys never change the volume.
  if (ConfigItem::handle_event(event, action)) return true;
  // Select mutes, or restores the default when already muted. Left and right step by 1/32 within 0
  // to 1, so 0.8 becomes 0.83125 after one right press. Every handled press is saved, even when
  // clamped at an end.
  if (pressed(event, key_config_select)) {
    *volume = *volume == 0.0f ? default_volume : 0.0f;
  } else if (pressed(event, key_config_left)) {
    *volume -= 1.0f / 32.0f;
    if (*volume < 0.0f) *volume = 0.0f;
  } else if (pressed(event, key_config_right)) {
    *volume += 1.0f / 32.0f;
    if (*volume > 1.0f) *volume = 1.0f;
  } else {
    return false;
  }
  save_config();
  return true;
}

ToggleItem::ToggleItem(const std::string& label, bool* flag, const bool* running_flag)
    : TitleItem(label, false), flag(flag), running_flag(running_flag) {}

bool ToggleItem::handle_event(const SDL_Event& event, Action& action) {
  if (ConfigItem::handle_event(event, action)) return true;
  // Left means yes and right means no. Pressing either when the flag already has that value still
  // saves.
  if (pressed(event, key_config_select)) *flag = !*flag;
  else if (pressed(event, key_config_left)) *flag = true;
  else if (pressed(event, key_config_right)) *flag = false;
  else return false;
  save_config();
  return true;
}

ButtonItem::ButtonItem(const std::string& label, std::function<void(Action&)> on_select)
    : TitleItem(label, false), on_select(std::move(on_select)) {}

bool ButtonItem::handle_event(const SDL_Event& event, Action& action) {
  if (ConfigItem::handle_event(event, action)) return true;
  // Only select runs the callback, which may set action, as the done button does.
  if (!pressed(event, key_config_select)) return false;
  on_select(action);
  return true;
}

KeyItem::KeyItem(const std::string& label, X_SDL_Scancode* key, SDL_Scancode default_key)
    : TitleItem(label, false), key(key), default_key(default_key) {
  ASSERT(key);
  typeset_key_name();
}

void KeyItem::typeset_key_name() {
  // While waiting, the row shows a prompt instead of the bound key's cap.
  const std::string text = waiting ? "[press a key]" : "{key:" + scancode_name(*key) + "}";
  // AlignMiddle centres the line in a box from -0.965 to 1.035, whose middle y = 0.035 is the
  // middle of the text band.
  key_sprite = ConfigOverlay::typeset(
      text,
      params(RowHeight, Box2d(Vector2d(0, -0.965f), Vector2d(Graphics::screen_aspect(), 1.035f)),
             JustifyLeft | AlignMiddle, Vector4f(1, 1, 1, 0), Black));
}

bool KeyItem::handle_event(const SDL_Event& event, Action& action) {
  // While waiting, every key press is consumed here, before the base handler, so even the up, down
  // and quit keys become the binding. Other event types fall through unused.
  if (waiting) {
    if (event.type != SDL_KEYDOWN) return false;
    const SDL_Scancode code = event.key.keysym.scancode;
    // A key without a name is consumed but leaves the row waiting.
    if (!scancode_name(code).empty()) {  // a nameless key is swallowed
      *key = code;
      waiting = false;
      typeset_key_name();
      save_config();
    }
    return true;
  }
  if (ConfigItem::handle_event(event, action)) return true;
  if (!pressed(event, key_config_select)) return false;
  waiting = true;
  typeset_key_name();
  return true;
}

ResolutionItem::ResolutionItem(const std::string& label) : TitleItem(label, false) {
  // resolution_choices gives the offered sizes and the index matching the current window size.
  // update_text then reads resolutions[selected].
  const auto c = resolution_choices(ConfigOverlay::display_modes(),
                                    {uint32_t(Graphics::screen_x), uint32_t(Graphics::screen_y)});
  resolutions = c.values;
  selected = c.selected;
  update_text();
}

void ResolutionItem::update_text() {
  const auto& r = resolutions[selected];
  value_sprite = typeset_value(std::to_string(r.first) + " x " + std::to_string(r.second));
}

bool ResolutionItem::handle_event(const SDL_Event& event, Action& action) {
  if (ConfigItem::handle_event(event, action)) return true;
  int step;
  if (pressed(event, key_config_left)) step = -1;
  else if (pressed(event, key_config_right)) step = 1;
  else return false;
  // Stepping stops at either end rather than wrapping, and the key is still consumed there. A
  // change stores the new size in the configuration, and draw shows the restart mark until it
  // matches the window.
  const long next = long(selected) + step;
  if (next >= 0 && next < long(resolutions.size())) {
    selected = unsigned(next);
    window_width = resolutions[selected].first;
    window_height = resolutions[selected].second;
    save_config();
    update_text();
  }
  return true;
}

SamplesItem::SamplesItem(const std::string& label) : TitleItem(label, false) {
  // The choices are built around the sample count the framebuffer was configured with.
  const auto c = sample_choices(uint32_t(Framebuffer::configured_samples));
  sample_counts = c.values;
  selected = c.selected;
  update_text();
}

void SamplesItem::update_text() { value_sprite = typeset_value(std::to_string(sample_counts[selected])); }

bool SamplesItem::handle_event(const SDL_Event& event, Action& action) {
  if (ConfigItem::handle_event(event, action)) return true;
  int step;
  if (pressed(event, key_config_left)) step = -1;
  else if (pressed(event, key_config_right)) step = 1;
  else return false;
  const long next = long(selected) + step;
  // As with resolutions, steps clamp at the ends and each change is saved.
  if (next >= 0 && next < long(sample_counts.size())) {
    selected = unsigned(next);
    window_aa_samples = sample_counts[selected];
    save_config();
    update_text();
  }
  return true;
}

// ---- The menu ----

ConfigOverlay::ConfigOverlay() {
  // The rows with their labels, measured before any row is built so that
  // every label is set at one size.
  using Make = std::function<std::unique_ptr<ConfigItem>(const std::string&)>;
  // Each Row holds a factory, so its item is built only after every label has been measured.
  struct Row {
    std::string label;
    bool heading;
    Make make;
  };
  std::vector<Row> rows;
  auto title = [&](const char* l) {
    rows.push_back({l, true, [](const std::string& s) -> std::unique_ptr<ConfigItem> {
                      return std::make_unique<TitleItem>(s);
                    }});
  };
  auto row = [&](const char* l, Make make) { rows.push_back({l, false, std::move(make)}); };
  auto key = [&](const char* l, X_SDL_Scancode* k, SDL_Scancode d) {
    row(l, [k, d](const std::string& s) { return std::make_unique<KeyItem>(s, k, d); });
  };
  auto volume = [&](const char* l, float* v, float d) {
    row(l, [v, d](const std::string& s) { return std::make_unique<VolumeItem>(s, v, d); });
  };
  auto toggle = [&](const char* l, bool* flag, const bool* running) {
    row(l, [flag, running](const std::string& s) {
      return std::make_unique<ToggleItem>(s, flag, running);
    });
  };
  title("Sound");
  if (sound_enabled) {
    volume("  Music Volume", &sound_music_volume, 0.8f);
    volume("  Sound Volume", &sound_sound_volume, 1.0f);
    volume("  Omk Volume", &sound_omk_volume, 1.0f);
  } else {
    title("  (Disabled in ormik.conf)");
  }
  title("Video");
  row("  Resolution", [](const std::string& s) { return std::make_unique<ResolutionItem>(s); });
  toggle("  Full-Screen", &window_fullscreen, &Graphics::fullscreen);
  row("  AA Samples", [](const std::string& s) { return std::make_unique<SamplesItem>(s); });
  toggle("  Simple Future", &graphics_simple_future, nullptr);
  toggle("  Simple Load Screen", &graphics_simple_load_screen, nullptr);
  title("Key Bindings");
  // The reset button captures this and walks items when pressed, which is why the menu cannot be
  // copied. It sets every key binding back to its default and retypesets each cap.
  row("  [reset all]", [this](const std::string& s) {
    return std::make_unique<ButtonItem>(s, [this](ConfigItem::Action&) {
      for (auto& item : items) {
        if (auto* k = dynamic_cast<KeyItem*>(item.get())) {
          *k->key = k->default_key;
          k->typeset_key_name();
        }
      }
      save_config();
    });
  });
  key("  Toggle Path Select", &key_mode_toggle, SDL_SCANCODE_TAB);
  title("  In-Game");
  key("    Omk Fore", &key_fore, SDL_SCANCODE_UP);
  key("    Omk Aft", &key_aft, SDL_SCANCODE_DOWN);
  key("    Omk Left", &key_up, SDL_SCANCODE_LEFT);
  key("    Omk Right", &key_down, SDL_SCANCODE_RIGHT);
  key("    Past", &key_past, SDL_SCANCODE_A);
  key("    Future", &key_future, SDL_SCANCODE_D);
  key("    Faster Time", &key_time_turbo, SDL_SCANCODE_LSHIFT);
  key("    Slower Time", &key_time_slow, SDL_SCANCODE_LCTRL);
  title("  At Portal");
  key("    Onward", &key_onward, SDL_SCANCODE_RETURN);
  key("    Backward", &key_backward, SDL_SCANCODE_BACKSPACE);
  title("  Path Select");
  key("    Path Up", &key_path_up, SDL_SCANCODE_W);
  key("    Path Down", &key_path_down, SDL_SCANCODE_S);
  // Done reports ActionDone, which handle_event turns into done = true.
  row("[done]", [](const std::string& s) {
    return std::make_unique<ButtonItem>(
        s, [](ConfigItem::Action& action) { action = ConfigItem::ActionDone; });
  });

  std::vector<std::pair<std::string, bool>> labels;
  for (const Row& r : rows) labels.emplace_back(r.label, r.heading);
  // label_height must be set before any row is built, because each TitleItem typesets its label in
  // its constructor.
  label_height = fitting_label_height(labels);
  for (const Row& r : rows) items.push_back(r.make(r.label));

  while (current_item + 1 < items.size() && items[current_item]->is_title()) ++current_item;

  const double a = Graphics::screen_aspect();
  // The title is centred in the strip left of the list, from the window's left edge to -0.63.
  title_sprite = typeset("Configure", params(0.1, Box2d(Vector2d(-a, -1), Vector2d(LabelLeft, 1)),
                                             JustifyCenter | AlignMiddle, Vector4f(0, 0, 0, 0), White));
  // The hint shows the caps of the six menu keys as bound when the menu is built.
  std::string hint = "(use ";
  for (SDL_Scancode k : {SDL_Scancode(key_config_up), SDL_Scancode(key_config_down),
                         SDL_Scancode(key_config_left), SDL_Scancode(key_config_right),
                         SDL_Scancode(key_config_select), SDL_Scancode(key_config_quit)})
    hint += "{key:" + scancode_name(k) + "}";
  hint += ")";
  hint_sprite = typeset(hint, params(0.05, Box2d(Vector2d(-a, -1), Vector2d(LabelLeft, -0.1f)),
                                     JustifyCenter | AlignTop, Vector4f(0, 0, 0, 0), White));
  // Starting at the target means the list opens already in place instead of easing in.
  scroll = target_scroll();
}

ConfigOverlay::~ConfigOverlay() = default;

float ConfigOverlay::target_scroll() const {
  return config_target_scroll(unsigned(items.size()), current_item);
}

void ConfigOverlay::handle_event(const SDL_Event& event, bool& done) {
  done = false;
  ConfigItem::Action action = ConfigItem::ActionNone;
  ASSERT(current_item < items.size());
  ASSERT(items[current_item]);
  // The selected row sees the event first. Only an event the row leaves unused can close the menu
  // through key_quit, and such a row must leave action untouched.
  if (!items[current_item]->handle_event(event, action)) {
    ASSERT(action == ConfigItem::ActionNone);
    if (pressed(event, key_quit)) done = true;
    return;
  }
  switch (action) {
    case ConfigItem::ActionUp:
      // Counts down from current_item - 1 to 0 and stops at the nearest selectable row. If there
      // is none above, the selection stays.
      for (unsigned i = current_item; i-- > 0;)
        if (!items[i]->is_title()) {
          current_item = i;
          break;
        }
      break;
    case ConfigItem::ActionDown:
      // Searches downward the same way, and the selection stays if no selectable row lies below.
      for (unsigned i = current_item + 1; i < items.size(); ++i)
        if (!items[i]->is_title()) {
          current_item = i;
          break;
        }
      break;
    case ConfigItem::ActionDone:
      done = true;
      break;
    case ConfigItem::ActionNone:
      break;
  }
}

void ConfigOverlay::update(float elapsed, bool& done) {
  done = false;
  // Eases scroll toward the selected row's target each frame. The menu never ends itself here.
  scroll = config_ease_scroll(scroll, target_scroll(), elapsed);
}

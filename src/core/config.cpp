/*
 * Defines each setting variable with its default and registers a parser for it under its file key
 * in one sorted registry. load_config reads "key value" lines, hands each value to its key's
 * parser, then resets or clamps window sides, sample counts and volumes. save_config walks the
 * same registry to write every key in its parser's text form, unless leave_config_file was called
 * first. Unsigned and float values go through a string stream, booleans accept several spellings,
 * and key bindings go through the names built by scancode_name and matched by scancode_from_name.
 */
#include "core/config.h"

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "core/game_data.h"
#include "core/log.h"

namespace {

class BaseParser;

// Key name to parser, in byte-wise key order (the order of the saved file).
// Leaked on purpose: parsers register during static initialisation and the
// settings may be saved until the very end.
std::map<std::string, BaseParser*>& config_keys() {
  static auto* keys = new std::map<std::string, BaseParser*>();
  return *keys;
}

class BaseParser {
 public:
  // Registration happens at construction, so each parser defined below enters the registry during
  // static initialisation; with a repeated key, emplace keeps the first parser and the later one
  // is never reached.
  explicit BaseParser(const std::string& key) { config_keys().emplace(key, this); }
  virtual ~BaseParser() = default;
  virtual bool parse(const std::string& key, const std::string& value) = 0;
  virtual std::string to_string() = 0;
};

// Shared parse for types a stream reads directly; each specialisation below adds only its text
// form.
template <typename T>
class SimpleParser : public BaseParser {
 public:
  SimpleParser(const std::string& key, T* var) : BaseParser(key), var_(var) {}
  // Reads one T and ignores what follows it: "720px" sets 720. Empty or non-numeric text fails and
  // leaves the variable at its previous value. Leading blanks are skipped.
  bool parse(const std::string& key, const std::string& value) override {
    std::istringstream in(value);
    T read{};
    in >> read;
    if (in.fail() || in.bad()) {
      log_error() << "Failed to read '" << key << "' from '" << shown_text(value) << "'"
                  << std::endl;
      return false;
    }
    *var_ = read;
    return true;
  }

 protected:
  // The setting variable itself; the parser does not own it.
  T* var_;
};

// Only the specialisations are defined, so a SETTING of any other type fails to compile.
template <typename T>
class Parser;

template <>
class Parser<unsigned> : public SimpleParser<unsigned> {
 public:
  using SimpleParser::SimpleParser;
  std::string to_string() override { return std::to_string(*var_); }
};

template <>
class Parser<float> : public SimpleParser<float> {
 public:
  using SimpleParser::SimpleParser;
  // Uses the stream's default six significant digits, so 0.8f is written as 0.8.
  std::string to_string() override {
    std::ostringstream out;
    out << static_cast<double>(*var_);
    return out.str();
  }
};

template <>
class Parser<bool> : public BaseParser {
 public:
  Parser(const std::string& key, bool* var) : BaseParser(key), var_(var) {}
  // Matching ignores case: "Yes" and "ON" both count. Empty or any other text fails and leaves the
  // variable unchanged.
  bool parse(const std::string& key, const std::string& value) override {
    std::string v = value;
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "0" || v == "false" || v == "no" || v == "off" || v == "f" || v == "n") {
      *var_ = false;
      return true;
    }
    if (v == "1" || v == "true" || v == "yes" || v == "on" || v == "t" || v == "y") {
      *var_ = true;
      return true;
    }
    log_error() << "Failed to parse boolean value '" << shown_text(value) << "' for key '" << key
                << "'" << std::endl;
    return false;
  }
  std::string to_string() override { return *var_ ? "true" : "false"; }

 private:
  bool* var_;
};

template <>
class Parser<X_SDL_Scancode> : public BaseParser {
 public:
  Parser(const std::string& key, X_SDL_Scancode* var) : BaseParser(key), var_(var) {}
  bool parse(const std::string& key, const std::string& value) override {
    // An unknown name comes back as SDL_SCANCODE_UNKNOWN, which is 0, so this test catches it; the
    // text must use dashes where SDL's name has blanks.
    SDL_Scancode code = scancode_from_name(value);
    if (code == 0) {
      log_error() << "Unknown keysym: '" << shown_text(value) << "' for key '" << key << "'"
                  << std::endl;
      return false;
    }
    *var_ = code;
    return true;
  }
  std::string to_string() override {
    // A code SDL cannot name is saved as the word unknown, after its number is logged.
    std::string name = scancode_name(*var_);
    if (name.empty()) {
      log_error() << "Don't know name for keysym " << static_cast<int>(var_->code) << std::endl;
      return "unknown";
    }
    return name;
  }

 private:
  X_SDL_Scancode* var_;
};

}  // namespace

// Each setting: its variable with the default, and the parser that registers
// it under its key.
#define SETTING(type, var, key, def)    \
  type var = def;                       \
  namespace {                           \
  Parser<type> var##_parser(key, &var); \
  }

// The order of these lines does not matter: the registry sorts by key, and each variable is
// defined with its default before its parser stores its address.
SETTING(bool, debug_all_memories, "debug.all-memories", false)
SETTING(bool, debug_draw_impulses, "debug.draw-impulses", false)
SETTING(bool, debug_draw_zone_filename, "debug.draw-zone-filename", false)
SETTING(bool, debug_force_baking, "debug.force-baking", false)
SETTING(bool, debug_force_no_baking, "debug.force-no-baking", false)
SETTING(bool, debug_gold_states, "debug.gold-states", true)
SETTING(bool, debug_paths_in_game_dir, "debug.paths-in-game-dir", false)
SETTING(bool, debug_report_fps, "debug.report-fps", false)
SETTING(bool, debug_startup_paranoia, "debug.startup-paranoia", false)
SETTING(bool, debug_userlevels_in_game_dir, "debug.userlevels-in-game-dir", false)
SETTING(bool, debug_verbose_fb_init, "debug.verbose-fb-init", false)
SETTING(bool, debug_verbose_loading, "debug.verbose-loading", false)
SETTING(bool, debug_verbose_path_creation, "debug.verbose-path-creation", false)
SETTING(bool, graphics_simple_future, "graphics.simple-future", false)
SETTING(bool, graphics_simple_load_screen, "graphics.simple-load-screen", false)
SETTING(X_SDL_Scancode, key_aft, "key.aft", SDL_SCANCODE_DOWN)
SETTING(X_SDL_Scancode, key_backward, "key.backward", SDL_SCANCODE_BACKSPACE)
SETTING(X_SDL_Scancode, key_config, "key.config", SDL_SCANCODE_F10)
SETTING(X_SDL_Scancode, key_config_down, "key.config.down", SDL_SCANCODE_DOWN)
SETTING(X_SDL_Scancode, key_config_left, "key.config.left", SDL_SCANCODE_LEFT)
SETTING(X_SDL_Scancode, key_config_quit, "key.config.quit", SDL_SCANCODE_ESCAPE)
SETTING(X_SDL_Scancode, key_config_right, "key.config.right", SDL_SCANCODE_RIGHT)
SETTING(X_SDL_Scancode, key_config_select, "key.config.select", SDL_SCANCODE_RETURN)
SETTING(X_SDL_Scancode, key_config_up, "key.config.up", SDL_SCANCODE_UP)
SETTING(X_SDL_Scancode, key_down, "key.down", SDL_SCANCODE_RIGHT)
SETTING(X_SDL_Scancode, key_fore, "key.fore", SDL_SCANCODE_UP)
SETTING(X_SDL_Scancode, key_future, "key.future", SDL_SCANCODE_D)
SETTING(X_SDL_Scancode, key_keys, "key.keys", SDL_SCANCODE_F2)
SETTING(X_SDL_Scancode, key_menu_delete, "key.menu.delete", SDL_SCANCODE_BACKSPACE)
SETTING(X_SDL_Scancode, key_menu_down, "key.menu.down", SDL_SCANCODE_DOWN)
SETTING(X_SDL_Scancode, key_menu_left, "key.menu.left", SDL_SCANCODE_LEFT)
SETTING(X_SDL_Scancode, key_menu_mirror, "key.menu.mirror", SDL_SCANCODE_TAB)
SETTING(X_SDL_Scancode, key_menu_next_gravity, "key.menu.next-gravity", SDL_SCANCODE_D)
SETTING(X_SDL_Scancode, key_menu_next_zone, "key.menu.next-zone", SDL_SCANCODE_S)
SETTING(X_SDL_Scancode, key_menu_prev_gravity, "key.menu.prev-gravity", SDL_SCANCODE_A)
SETTING(X_SDL_Scancode, key_menu_prev_zone, "key.menu.prev-zone", SDL_SCANCODE_W)
SETTING(X_SDL_Scancode, key_menu_right, "key.menu.right", SDL_SCANCODE_RIGHT)
SETTING(X_SDL_Scancode, key_menu_up, "key.menu.up", SDL_SCANCODE_UP)
SETTING(X_SDL_Scancode, key_mode_toggle, "key.mode-toggle", SDL_SCANCODE_TAB)
SETTING(X_SDL_Scancode, key_onward, "key.onward", SDL_SCANCODE_RETURN)
SETTING(X_SDL_Scancode, key_past, "key.past", SDL_SCANCODE_A)
SETTING(X_SDL_Scancode, key_path_down, "key.path-down", SDL_SCANCODE_S)
SETTING(X_SDL_Scancode, key_path_up, "key.path-up", SDL_SCANCODE_W)
SETTING(X_SDL_Scancode, key_quit, "key.quit", SDL_SCANCODE_ESCAPE)
SETTING(X_SDL_Scancode, key_random_name, "key.random-name", SDL_SCANCODE_F4)
SETTING(X_SDL_Scancode, key_select, "key.select", SDL_SCANCODE_RETURN)
SETTING(X_SDL_Scancode, key_time_slow, "key.time-slow", SDL_SCANCODE_LCTRL)
SETTING(X_SDL_Scancode, key_time_turbo, "key.time-turbo", SDL_SCANCODE_LSHIFT)
SETTING(X_SDL_Scancode, key_tutorial, "key.tutorial", SDL_SCANCODE_F1)
SETTING(X_SDL_Scancode, key_up, "key.up", SDL_SCANCODE_LEFT)
SETTING(X_SDL_Scancode, key_video, "key.video", SDL_SCANCODE_F8)
SETTING(bool, sound_enabled, "sound.enabled", true)
SETTING(float, sound_music_volume, "sound.music-volume", 0.8f)
SETTING(float, sound_omk_volume, "sound.omk-volume", 1.0f)
SETTING(float, sound_sound_volume, "sound.sound-volume", 1.0f)
SETTING(bool, video_draw_future, "video.draw-future", false)
SETTING(unsigned, window_aa_samples, "window.aa-samples", 4)
SETTING(bool, window_fullscreen, "window.fullscreen", false)
SETTING(unsigned, window_height, "window.height", 720)
SETTING(bool, window_limit_framerate, "window.limit-framerate", true)
SETTING(unsigned, window_width, "window.width", 1280)

#undef SETTING

namespace {

// No screen is wider or taller than this; X11 and the GL drivers stop well
// before it.
constexpr unsigned kMaxWindowSide = 16384;

// No GL driver offers more samples per pixel than this (the settings menu's
// largest choice); the framebuffer set-up takes the driver's own limit below.
constexpr unsigned kMaxSamples = 32;

// A value as the player wrote it, for messages: the text of the file when the
// key was read from it, else the value itself. A negative number the stream
// read as a huge unsigned one is shown as written.
std::string as_written(const std::map<std::string, std::string>& written, const char* key,
                       const std::string& value) {
  auto found = written.find(key);
  return shown_text(found == written.end() ? value : found->second);
}

// Whether the text of an unsigned value was written with a minus sign.
bool written_negative(const std::map<std::string, std::string>& written, const char* key) {
  auto found = written.find(key);
  if (found == written.end()) return false;
  // Skips leading whitespace as the stream does, so "  -5" counts as negative; a value of blanks
  // only does not.
  const size_t first = found->second.find_first_not_of(" \t\n\v\f\r");
  return first != std::string::npos && found->second[first] == '-';
}

// A window side no screen can have gives way to the default.
void check_window_side(const std::map<std::string, std::string>& written, const char* key,
                       unsigned& side, unsigned def) {
  // Accepts 1 to 16384 unless written negative, since a negative side the stream wraps into range
  // would pass the range test alone; 0 or 20000 fall back to def, 1280 for the width.
  if (side >= 1 && side <= kMaxWindowSide && !written_negative(written, key)) return;
  log_warning() << "No screen is " << as_written(written, key, std::to_string(side))
                << " pixels for '" << key << "'; using " << def << "." << std::endl;
  side = def;
}

// Samples beyond any driver take the nearest bound (a negative count, which
// the stream wraps to a huge one, takes 0).
void check_samples(const std::map<std::string, std::string>& written, const char* key,
                   unsigned& samples) {
  const bool negative = written_negative(written, key);
  // Worked cases: 64 becomes 32, "-2" becomes 0, and 8 is kept.
  if (samples <= kMaxSamples && !negative) return;
  const unsigned bound = negative ? 0 : kMaxSamples;
  log_warning() << "Samples " << as_written(written, key, std::to_string(samples)) << " for '"
                << key << "' are outside 0 to " << kMaxSamples << "; using " << bound << "."
                << std::endl;
  samples = bound;
}

// A volume outside 0 to 1 is taken as its nearest bound.
void check_volume(const std::map<std::string, std::string>& written, const char* key,
                  float& volume) {
  // 1.5 becomes 1 and -0.2 becomes 0; a NaN fails both comparisons here and below, so it takes 0.
  if (volume >= 0.0f && volume <= 1.0f) return;
  const float bound = volume > 1.0f ? 1.0f : 0.0f;
  std::ostringstream value;
  value << static_cast<double>(volume);
  log_warning() << "Volume " << as_written(written, key, value.str()) << " for '" << key
                << "' is outside 0 to 1; using " << static_cast<double>(bound) << "."
                << std::endl;
  volume = bound;
}

}  // namespace

bool load_config() {
  std::unique_ptr<std::istream> in = GameData::read(GamePath(P_USER, "ormik.conf"));
  // A null stream is taken as no file: defaults stay, no range checks run, and the load counts as
  // clean.
  if (!in) return true;
  bool clean = true;
  std::set<std::string> seen;
  // The text of each value read, for the range checks' messages.
  std::map<std::string, std::string> written;
  std::string line;
  while (std::getline(*in, line)) {
    // A file written on another system may end its lines with CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only a '#' in the first column marks a comment; one after a value stays part of it.
    if (line.empty() || line[0] == '#') continue;
    // The key ends at the first space and the value is everything after it, spaces included:
    // "window.width  1280" gives " 1280", which the unsigned parser still reads, while
    // "sound.enabled  true" fails.
    size_t blank = line.find(' ');
    // A line with no space, or one starting with a space, has no key.
    if (blank == std::string::npos || blank == 0) {
      log_error() << "Malformed config line: " << shown_text(line) << std::endl;
      clean = false;
      continue;
    }
    std::string key = line.substr(0, blank);
    std::string value = line.substr(blank + 1);
    auto found = config_keys().find(key);
    if (found == config_keys().end()) {
      log_error() << "Key '" << shown_text(key) << "' unknown." << std::endl;
      clean = false;
      continue;
    }
    // A repeated key is still parsed, so its last valid value wins, but the load is reported
    // unclean.
    if (!seen.insert(key).second) {
      log_error() << "Key '" << key << "' repeated in config." << std::endl;
      clean = false;
    }
    // Only values that parsed are recorded, so the range messages quote file text only for keys
    // the file set.
    if (found->second->parse(key, value))
      written[key] = value;
    else
      clean = false;
  }
  // Run once after the whole file, whatever the line order; a value corrected here is warned about
  // but does not make the load unclean.
  check_window_side(written, "window.width", window_width, 1280);
  check_window_side(written, "window.height", window_height, 720);
  check_samples(written, "window.aa-samples", window_aa_samples);
  check_volume(written, "sound.music-volume", sound_music_volume);
  check_volume(written, "sound.omk-volume", sound_omk_volume);
  check_volume(written, "sound.sound-volume", sound_sound_volume);
  return clean;
}

namespace {
// Set by leave_config_file and never cleared.
bool config_left = false;
}  // namespace

void leave_config_file() { config_left = true; }

bool save_config() {
  if (config_left) return false;
  GameData::SaveFile file(GamePath(P_USER, "ormik.conf"));
  if (!file.is_open()) {
    // A file left as it is has been named with its reason.
    if (!file.left_alone()) log_warning() << "Failed to open config for writing." << std::endl;
    return false;
  }
  // Map iteration gives byte-wise key order, so the lines come out in the same order on each save,
  // one "key value" per line, as load_config splits them.
  for (const auto& [key, parser] : config_keys()) {
    file.stream() << key << ' ' << parser->to_string() << '\n';
  }
  // The result of commit decides whether the save counts as done.
  return file.commit();
}

// A null name from SDL becomes empty; each whitespace character turns into a dash and the rest are
// lowered, so "Left Shift" gives "left-shift".
std::string scancode_name(SDL_Scancode code) {
  const char* sdl_name = SDL_GetScancodeName(code);
  std::string name = sdl_name ? sdl_name : "";
  for (char& c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    c = std::isspace(u) ? '-' : static_cast<char>(std::tolower(u));
  }
  return name;
}

SDL_Scancode scancode_from_name(const std::string& name) {
  // Built once, on the first lookup, from every scancode's name; codes without a name are left
  // out.
  static const std::map<std::string, SDL_Scancode> by_name = [] {
    std::map<std::string, SDL_Scancode> m;
    // Ascending, so the smaller scancode keeps a shared name.
    for (int i = 0; i < SDL_NUM_SCANCODES; ++i) {
      std::string n = scancode_name(static_cast<SDL_Scancode>(i));
      if (!n.empty()) m.emplace(n, static_cast<SDL_Scancode>(i));
    }
    return m;
  }();
  // Lowering the query matches the lowered table, so "Left-Shift" finds left-shift; blanks are not
  // turned into dashes here.
  std::string lowered = name;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto found = by_name.find(lowered);
  return found == by_name.end() ? SDL_SCANCODE_UNKNOWN : found->second;
}

bool is_key_down(SDL_Scancode code) {
  static int length = 0;
  // SDL's array and its length are fetched once, on the first call; codes outside it read as not
  // held.
  static const Uint8* state = SDL_GetKeyboardState(&length);
  if (code < 0 || static_cast<int>(code) >= length) return false;
  return state[code] != 0;
}

/*
 * Parses cut-scene scripts line by line. load_cut_script can first skip to a "--- name ---"
 * header, then gathers lines into directions that a blank line, a dash line or the stream's end
 * closes, checking each dialog line against a fixed variable set. find_cut_script tries a name as
 * a whole file of the dialog folder, then as a section of a shorter file. LoadableCutScript runs
 * that search on the loader thread and registers non-empty results, on the main thread, in the
 * process-wide map from cut_scripts.
 */
#include "story/script.h"

#include <cstring>
#include <memory>

#include "core/assert.h"
#include "core/game_data.h"
#include "core/log.h"
#include "teams/dialog.h"

const std::string ActorRoom = "Room";
const std::string ActorProf = "Prof";
const std::string ActorKid1 = "Kid1";
const std::string ActorKid2 = "Kid2";

namespace {

const char* const kWhite = " \t\n\v\f\r";

// When s is empty or all whitespace, first is npos and the result is empty.
std::string trim(const std::string& s) {
  const size_t first = s.find_first_not_of(kWhite);
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(kWhite);
  return s.substr(first, last - first + 1);
}

// A message that names the line it is about.
void report_line(const char* message, const std::string& line) {
  log_warning() << message << line << std::endl;
}

// The variables any line may use: those of a team (names are irrelevant to
// which keys exist) and the gem of the scene.
const DialogVariables& check_variables() {
  // Built on the first call and shared by every later one: the team variables made from empty
  // names, plus "Gem".
  static const DialogVariables vars = [] {
    DialogVariables v = make_dialog_variables("", "", "", "", nullptr);
    v.emplace("Gem", "Gem");
    return v;
  }();
  return vars;
}

bool is_actor(const std::string& a) {
  return a == ActorRoom || a == ActorProf || a == ActorKid1 || a == ActorKid2;
}

// Number of c at the start (or end) of s.
size_t run_at_start(const std::string& s, char c) {
  size_t n = 0;
  while (n < s.size() && s[n] == c) ++n;
  return n;
}
size_t run_at_end(const std::string& s, char c) {
  size_t n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == c) ++n;
  return n;
}

// Reads untrimmed lines up to the header "--- section ---"; false when the
// stream ends first.
bool seek_section(std::istream& in, const std::string& section) {
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '-') continue;
    const size_t l = run_at_start(line, '-');
    const size_t k = run_at_end(line, '-');
    // A header needs three or more dashes at each end and something between. "--- gem-greed ---"
    // gives l = 3, k = 3 and the name "gem-greed". A line of only dashes has l = k = size and is
    // reported, not matched.
    if (l + k < line.size() && l >= 3 && k >= 3) {
      if (trim(line.substr(l, line.size() - l - k)) == section) return true;
      continue;
    }
    report_line("section break with unexpected -'s:\n", line);
  }
  return false;
}

// A "(...)" or "[...]" line; false when it is dropped.
bool parse_dialog_line(const std::string& line, CutLine& out) {
  // Either closer ends the directive, whatever the opener. With neither, the directive stays empty
  // and the line is dropped below.
  const size_t close = line.find_first_of(")]", 1);
  std::string directive, rest;
  if (close != std::string::npos) {
    directive = trim(line.substr(1, close - 1));
    rest = trim(line.substr(close + 1));
  }
  if (directive.empty()) {
    report_line("Can't use dialog with empty directive:\n", line);
    return false;
  }
  const size_t from = directive.find('#');
  if (from == std::string::npos) {
    report_line("Dialog doesn't have a directive like '..##.':\n", line);
    return false;
  }
  // Columns count in the trimmed directive. "(..##.) Prof: Hi" gives from 2, to 4, of 5, speaker
  // "Prof" and text "Hi". Only the first run of '#' sets from and to.
  size_t to = directive.find_first_not_of('#', from);
  if (to == std::string::npos) to = directive.size();

  CutLine c;
  c.from = int32_t(from);
  c.to = int32_t(to);
  c.of = int32_t(directive.size());
  // Only spoken lines split at a colon, so narration keeps every colon in its text.
  const size_t colon = line[0] == '(' ? rest.find(':') : std::string::npos;
  if (colon != std::string::npos) {
    c.speaker = trim(rest.substr(0, colon));
    c.text = trim(rest.substr(colon + 1));
  } else {
    c.text = rest;
  }
  if (!c.speaker.empty() && c.speaker[0] == '~') {
    c.speaker.erase(0, 1);
    c.mirror = true;
  }
  bool failed = false;
  substitute(check_variables(), c.text, &failed);
  if (failed) {
    report_line("Bad variable in line:\n", line);
    return false;
  }
  out = std::move(c);
  return true;
}

}  // namespace

bool load_cut_script(std::istream* to_load, CutScript& out, const std::string& section) {
  ASSERT(to_load);
  std::istream* in = to_load;
  out.clear();
  if (!section.empty() && !seek_section(*in, section)) {
    log_warning() << "Section '" << section << "' not found." << std::endl;
    return false;
  }

  // The direction being gathered, null between directions. direction creates it on first use and
  // close pushes it with wait set, so blank lines in a row add nothing.
  std::unique_ptr<CutDirection> open;
  auto close = [&]() {
    if (!open) return;
    open->wait = true;
    out.push_back(std::move(*open));
    open.reset();
  };
  auto direction = [&]() -> CutDirection& {
    if (!open) open = std::make_unique<CutDirection>();
    return *open;
  };

  std::string raw;
  while (std::getline(*in, raw)) {
    const std::string line = trim(raw);
    if (line.empty()) {
      close();
      continue;
    }
    switch (line[0]) {
      case '#':
        break;
      case '(':
      case '[': {
        CutLine c;
        if (parse_dialog_line(line, c)) direction().lines.push_back(std::move(c));
        break;
      }
      case '<': {
        const size_t end = line.find('>', 1);
        std::string setting;
        if (end != std::string::npos) {
          setting = trim(line.substr(1, end - 1));
          if (end + 1 < line.size()) report_line("Ignoring text after scene directive in line:\n", line);
        }
        // Splitting from index 1 keeps a leading colon inside the actor. "<Kid1:exit-up>" gives
        // actor "Kid1" and value "exit-up"; "<Room>" gives "Room" with an empty value. A missing
        // '>' leaves the actor empty, which is_actor rejects. emplace keeps the first setting of
        // an actor within one direction.
        const size_t colon = setting.find(':', 1);
        std::string actor = setting, value;
        if (colon != std::string::npos) {
          actor = trim(setting.substr(0, colon));
          value = trim(setting.substr(colon + 1));
        }
        CutDirection& d = direction();  // even a rejected setting opens one
        if (is_actor(actor)) {
          d.settings.emplace(actor, value);
        } else {
          log_warning() << "Ignoring unknown actor '" << actor << "'" << std::endl;
        }
        break;
      }
      // Any line starting with '-' ends the script, even when the whole stream was asked for.
      case '-':
        if (!open && out.empty())
          log_warning() << "Ending section '" << section << "' with empty script." << std::endl;
        close();
        return true;
      default:
        report_line("Ignoring dialog line:\n", line);
        break;
    }
  }
  close();
  return true;
}

void find_cut_script(const std::string& name, CutScript& out) {
  out.clear();
  std::string file = name;
  std::string section;
  while (!file.empty()) {
    // At most two reads happen, because after the first one file becomes the part before the first
    // dash, which holds no dash. "a-b-c" tries file "a-b-c", then section "b-c" of "a". A name
    // without a dash tries only itself, and an empty name tries nothing.
    if (std::unique_ptr<std::istream> in = GameData::read(GamePath(P_GAME, "dialog", file))) {
      // A file without the section is logged and the search goes on. A file that parses to nothing
      // still ends the search.
      if (load_cut_script(in.get(), out, section)) return;
      log_warning() << "Error loading '" << section << "' from '" << file << "'." << std::endl;
    }
    const size_t dash = file.find('-');
    const std::string head = dash == std::string::npos ? "" : file.substr(0, dash);
    const std::string tail = dash == std::string::npos ? file : file.substr(dash + 1);
    file = head;
    section = section.empty() ? tail : tail + "-" + section;
  }
}

std::map<std::string, const CutScript*>& cut_scripts() {
  static std::map<std::string, const CutScript*> scripts;
  return scripts;
}

void for_each_cutscene_tag(const std::function<void(std::string)>& f) {
  static const char* const tags[] = {
      "intro",          "gem-charity",   "gem-greed",       "gem-tolerance",  "gem-wrath",
      "gem-bigotry",    "gem-sloth",     "gem-diligence",   "gem-gluttony",   "gem-temperance",
      "gem-faith",      "gem-rationality", "gem-humility",  "gem-hubris",     "gem-creativity",
      "shadow",         "lost",          "end-badgravity",  "end-badmirror",  "end-none",
      "end-some",       "end-full"};
  for (const char* t : tags) f(t);
}

LoadableCutScript::LoadableCutScript(unsigned phase, const std::string& name)
    : Loadable(phase), name(name) {}

void LoadableCutScript::do_threaded_loading() { find_cut_script(name, script); }

// A single pass is enough. An empty script is not registered, and a name already in the map keeps
// its first entry.
void LoadableCutScript::do_mainthread_cleanup(bool& again) {
  again = false;
  if (script.empty()) {
    log_error() << "WARNING: Script '" << name << "' is empty." << std::endl;
    return;
  }
  cut_scripts().emplace(name, &script);
}

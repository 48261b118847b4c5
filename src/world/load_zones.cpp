#include "world/load_zones.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "core/assert.h"
#include "core/config.h"
#include "core/game_data.h"
#include "core/log.h"
#include "core/startup_options.h"
#include "world/gen_level.h"
#include "world/level_file.h"

Loadable* LoadZones::teams_loader = nullptr;
std::function<void()> LoadZones::start_shared_paths;
std::atomic<unsigned> LoadZones::caches_in_place{0};

namespace {

// Compiled levels and their editor texts, scanned in this order; the last
// two hold the players' levels.
struct LevelDirs {
  const char* root;
  const char* compiled;
  const char* texts;
  bool user_levels;
};

const LevelDirs kLevelDirs[] = {
    {P_GAME, "levels", "e_levels", false},
    {P_GAME, "userlevels", "e_userlevels", true},
    {P_USER, "levels", "e_levels", true},
};

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The names of both directories, each once, sorted byte-wise. Without a text
// directory only the compiled levels count. Something at a directory's path
// that cannot be listed (a dangling link, a file in its place) is named and
// counted by the file layer (it fails build-data) and lists empty.
std::vector<std::string> list_names(const LevelDirs& dirs) {
  std::vector<std::string> names;
  GameData::list_or_report(GamePath(dirs.root, dirs.compiled), names);
  std::vector<std::string> text_names;
  GameData::list_or_report(GamePath(dirs.root, dirs.texts), text_names);
  std::vector<std::string> both;
  std::set_union(names.begin(), names.end(), text_names.begin(), text_names.end(),
                 std::back_inserter(both));
  return both;
}

// One level name: its compiled file and editor text as opened so far.
class LevelFiles {
 public:
  LevelFiles(const LevelDirs& dirs, const std::string& name)
      : name_(name),
        compiled_path_(dirs.root, dirs.compiled, name),
        text_(GameData::read(GamePath(dirs.root, dirs.texts, name), &text_time_)) {
    open_compiled();
  }

  // A successful rebuild uses the text up, so no level is rebuilt twice.
  bool has_text() const { return text_ != nullptr; }

  // A compiled level is fresh when its time (whole seconds) is strictly
  // later than its text's; without a text any compiled level will do.
  bool fresh() const { return compiled_ && (!text_ || compiled_time_ > text_time_); }

  // Rebuilds the compiled level from the text and reopens it; false (the
  // level is then dropped) when that fails. Needs the text.
  bool regenerate() {
    ASSERT(text_);
    compiled_.reset();
    log_info() << "Regenerating: " << name_ << std::endl;
    std::string built;
    if (!gen_level(compiled_path_, text_, &built)) {
      if (built.empty()) return false;
      // A folder that cannot be written (read-only, full) still gets the
      // level for this run.
      log_warning() << " Cache for " << name_ << " could not be written; using the level built now."
                    << std::endl;
      compiled_ = std::make_unique<std::istringstream>(std::move(built),
                                                       std::ios::in | std::ios::binary);
      return true;
    }
    open_compiled();
    if (!compiled_) {
      log_warning() << " Cache for " << name_ << " is missing!" << std::endl;
      return false;
    }
    ++LoadZones::caches_in_place;
    if (compiled_time_ <= text_time_)
      log_warning() << "After regen, " << name_ << "'s cache is still younger." << std::endl;
    return true;
  }

  // Reads the compiled level into a new zone; null, with the reader's
  // errors logged, when it does not read.
  std::unique_ptr<Zone> read_zone() {
    auto zone = std::make_unique<Zone>();
    std::string errors = read_level(*compiled_, *zone);
    if (errors.empty()) return zone;
    log_warning() << " loading zone fails:\n" << errors << std::endl;
    return nullptr;
  }

 private:
  void open_compiled() { compiled_ = GameData::read(compiled_path_, &compiled_time_); }

  std::string name_;
  GamePath compiled_path_;
  uint64_t text_time_ = 0;
  std::unique_ptr<std::istream> text_;
  uint64_t compiled_time_ = 0;
  std::unique_ptr<std::istream> compiled_;
};

// Finds, rebuilds if needed, reads and checks one level; null when it is
// dropped.
std::unique_ptr<Zone> load_level(const LevelDirs& dirs, const std::string& name) {
  LevelFiles files(dirs, name);
  if (files.fresh()) {
    ++LoadZones::caches_in_place;
  } else {
    // Nothing to rebuild from: dropped without a word.
    if (!files.has_text() || !files.regenerate()) return nullptr;
  }
  std::unique_ptr<Zone> zone = files.read_zone();
  // A cache that does not read is rebuilt from its text.
  if (!zone && files.has_text()) {
    if (!files.regenerate()) return nullptr;
    zone = files.read_zone();
  }
  if (!zone) return nullptr;

  if (dirs.user_levels) {
    if (zone->portals.empty() || zone->gems.empty()) {
      log_warning() << "User level '" << zone->name << "' has no portals or no gems; not playable."
                    << std::endl;
      return nullptr;
    }
    zone->userlevelize();
  }

  if (!zone->music.empty()) {
    if (!GamePath(P_GAME, "music", zone->music + ".ogg").exists())
      log_warning() << "Music " << zone->music << " for zone " << zone->name << " is missing."
                    << std::endl;
  } else if (!dirs.user_levels) {
    log_warning() << "Zone " << zone->name << " lacks music." << std::endl;
  }
  return zone;
}

}  // namespace

LoadZones::LoadZones(int phase) : Loadable(static_cast<unsigned>(phase)) {}

LoadZones::~LoadZones() = default;

void LoadZones::do_threaded_loading() {
  if (startup_options().skip_level_loading) return;
  for (const LevelDirs& dirs : kLevelDirs) {
    for (const std::string& name : list_names(dirs)) {
      // Polled once per name: a quit takes effect between levels.
      if (Loadable::quitting()) break;
      if (starts_with(name, ".") || starts_with(name, "test-")) continue;
      if (debug_verbose_loading) log_info() << "Loading: " << name << std::endl;
      if (std::unique_ptr<Zone> zone = load_level(dirs, name)) zones.push_back(zone.release());
    }
  }
}

void LoadZones::do_mainthread_cleanup(bool& again) {
  again = false;
  ASSERT(Zone::all_zones.empty());
  Zone::all_zones = zones;
  Zone::fill_tiers();
  if (teams_loader) teams_loader->trigger();
  if (!startup_options().skip_level_loading && start_shared_paths) start_shared_paths();
}

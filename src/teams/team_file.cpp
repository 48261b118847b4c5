// The team file "info": the code "Tem1" (older "Tem0", without the story
// prefix), the four names, the seen tags sorted by bytes, the prefix, the
// journey's length, then the world record and the journey's path records.
#include <algorithm>

#include "core/assert.h"
#include "core/binary_data.h"
#include "core/game_data.h"
#include "core/log.h"
#include "sim/path_store.h"
#include "teams/team.h"

namespace {

constexpr uint32_t FourccTem0 = 0x306D6554;  // "Tem0"
constexpr uint32_t FourccTem1 = 0x316D6554;  // "Tem1"

// The four bytes in file order, unprintable ones as "?".
std::string fourcc_text(uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = uint8_t(value >> (8 * i));
    out.push_back(b >= 0x20 && b <= 0x7E ? char(b) : '?');
  }
  return out;
}

// The path reader's reasons for a record read whole whose zone, portal or
// gem names match no loaded level.
bool names_missing_level_parts(const std::string& reason) {
  for (const char* start : {"unfound zone name '", "missing from portal '", "missing to portal '",
                            "missing gems "})
    if (reason.rfind(start, 0) == 0) return true;
  return false;
}

}  // namespace

bool Team::save() {
  if (filename.empty()) {
    // Escaped names can outgrow a file name ("|" takes three bytes); those
    // are shortened to a readable prefix and a digest, so the team can
    // always be saved. The file itself keeps the whole names.
    const std::string joined = prof_name + "-" + kid1_name + "-" + kid2_name + "-" + car_name;
    const GamePath dir = GamePath(P_USER, "teams", PathStore::file_name_for(joined)).fresh();
    ASSERT(dir.path.size() == 3);
    filename = dir.path.back();
  }
  if (!world) {
    // A team without a world would be written as a file that cannot load.
    log_error() << "Error saving team." << std::endl;
    save_error = "the team has no world";
    return false;
  }
  GameData::SaveFile file(GamePath(P_USER, "teams", filename, "info"));
  if (file.is_open()) {
    WriteData w(file.stream());
    const uint32_t fourcc = FourccTem1;
    w("fourcc", &fourcc);
    w("prof_name", &prof_name);
    w("kid1_name", &kid1_name);
    w("kid2_name", &kid2_name);
    w("car_name", &car_name);
    std::vector<std::string> tags(cutscenes.begin(), cutscenes.end());
    std::sort(tags.begin(), tags.end());
    w("cutscenes", &tags);
    w("cutscene_prefix", &cutscene_prefix);
    const uint32_t journey_length = uint32_t(journey.size());
    w("journey_length", &journey_length);
    world->save(file.stream());
    for (const PathPtr& p : journey) p->save(file.stream());
    if (file.commit()) {
      save_error.clear();
      return true;
    }
  }
  log_error() << "Error saving team." << std::endl;
  save_error = file.reason();
  return false;
}

std::unique_ptr<Team> Team::load(const std::string& name, std::string* error) {
  if (error) error->clear();
  const auto fail = [&](const std::string& message) -> std::unique_ptr<Team> {
    if (error)
      error->append(message);
    else
      log_warning() << "Error loading team: " << message << std::endl;
    return nullptr;
  };

  ASSERT(!name.empty());
  auto team = std::make_unique<Team>("", "", "", "");
  team->filename = name;

  std::unique_ptr<std::istream> in = GameData::read(GamePath(P_USER, "teams", name, "info"));
  if (!in) return fail("could not open '" + name + "'");

  ReadData r(*in);
  uint32_t fourcc = 0;  // bytes the file lacks stay zero
  r("fourcc", &fourcc);
  if (fourcc != FourccTem0 && fourcc != FourccTem1)
    return fail("Missing or unknown fourcc '" + fourcc_text(fourcc) + "'");
  r("prof_name", &team->prof_name);
  r("kid1_name", &team->kid1_name);
  r("kid2_name", &team->kid2_name);
  r("car_name", &team->car_name);
  std::vector<std::string> tags;
  r("cutscenes", &tags);
  team->cutscenes.insert(tags.begin(), tags.end());
  if (fourcc == FourccTem1) r("cutscene_prefix", &team->cutscene_prefix);
  uint32_t journey_length = 0;
  r("journey_length", &journey_length);
  if (!r.errors.empty()) return fail(r.errors);

  std::string world_error;
  team->world = World::load(*in, &world_error);
  if (!team->world) return fail("error loading world: " + world_error);

  for (uint32_t i = 0; i < journey_length; ++i) {
    std::string path_error;
    std::shared_ptr<Path> path = Path::load(*in, &path_error, nullptr);
    if (path) {
      team->journey.push_back(path);
      continue;
    }
    // A whole record that names what no longer exists (a removed or changed
    // level) is skipped so the team still loads; a cut or garbled one fails
    // the team.
    if (in->fail() || !names_missing_level_parts(path_error))
      return fail("error loading journey: " + path_error);
    log_warning() << "Skipping journey path " << i << " of team '" << name << "': " << path_error
                  << std::endl;
  }

  team->make_sprites();
  return team;
}

#pragma once
// Compiled level files: one Zone, its field list walked by the binary field
// visitors under the name "zone", opening with the code "Lvl1". The loader
// reads every level through read_level; the loader's regeneration and the
// editor write them with save_level.
#include <istream>
#include <ostream>
#include <string>

#include "core/game_data.h"
#include "world/zone.h"

// Positions, joint anchors and angles the simulation takes lie within
// +-MaxCoordinate: far beyond any level, and near enough to the origin that
// the physics, in single precision, stays finite.
constexpr double MaxCoordinate = 1e6;
// Masses and moments lie within +-MaxMass, for the same reason.
constexpr double MaxMass = 1e20;

// Writes the zone to an open binary stream; the stream's state is the
// caller's to check.
void write_level(std::ostream& out, const Zone& zone);

// Reads a level file into a default-constructed zone. Returns the error
// text: empty when the zone was read, else one line per problem. A file
// that reads whole but carries values no zone may hold (see
// check_zone_values) fails too, so a bad level never reaches the rest of
// the program.
std::string read_level(std::istream& in, Zone& zone);

// The checks made on every zone read from a file: portal up_dir below 8,
// polygons of 3 to 8 corners with non-zero area, loops of 3 or more
// corners, finite numbers (corners, body positions and angles, joint
// anchors, portal and gem positions within +-MaxCoordinate, masses and
// moments within +-MaxMass), no joint from a body to itself, base names only for the music and texture files,
// and the values the simulation and drawing code assume (shape kinds 0-2,
// gem side kinds 0-3 with a burst only beside a burst or solid side, layer modes 0-4, one colour and texture coordinate
// per vertex or one for all or none, vertex ranges inside the vertices). Returns one line per bad value, "Bad value at <path>:
// <what>." ("" when all is well).
std::string check_zone_values(const Zone& zone);

// Replaces the level file at path safely (temporary file + rename); false,
// with the reason logged (and in *reason when given), when anything failed;
// the old file then stays.
bool save_level(const GamePath& path, const Zone& zone, std::string* reason = nullptr);

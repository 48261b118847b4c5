#pragma once
// The two lines of text that show a team under its picture: its names and
// its progress through its world.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/path.h"

class Team;

// The four coloured names, the second kid before the first:
// "{Prof}, {Kid2}, {Kid1}, and {Car}".
std::string team_names_line(const Team& team);
// Gems found of the world's gems and the journey's time, such as
// "3 of Mire's 14 gems in 1:02.50" with the leading zeros greyed; empty for
// a team without a world.
std::string team_progress_line(const Team& team);

// Different gems collected over the paths (a gem on several paths counts once).
size_t journey_gems(const std::vector<PathPtr>& journey);
// The paths' ticks added in 32 bits; a path without an end counts the ticks
// of its segments.
uint32_t journey_ticks(const std::vector<PathPtr>& journey);

#pragma once
// The file layer's own helpers, shared by its reading and listing
// (game_data.cpp) and its saving (save_file.cpp); not for other callers.
#include <string>

namespace GameData {

// The system's text for an errno value; "unknown error" for 0.
std::string errno_text(int e);

// The file a path names once symbolic links are followed, relative targets
// from the folder of their link; the path itself when it is no link. A link
// that names nothing (dangling) gives the file it names, so that a save
// makes that file. False when the links loop (more than 40 in a row, as the
// system counts).
bool follow_links(const std::string& fs, std::string* file);

// Why a save, write or move must leave the target at fs as it is ("it " or
// the target's name goes before it), or null: a file that could not be read
// in this run and is still there (kUnreadInThisRun), or no file nor folder.
inline constexpr const char* kUnreadInThisRun = "could not be read in this run";
const char* why_left_alone(const std::string& fs);

}  // namespace GameData

#pragma once
// The file layer. Every file lives under one of two roots: the game data
// ("%GAME%", the current directory) and the player's data ("%USER%",
// $HOME/.ormik). A GamePath names a file by root and plain-text components;
// each component is escaped on the way to the file system so that any text
// (a team or level name) can be a file name without leaving its folder.
// A file the player named by hand ("a:b") is found by that name when no
// escaped file of the name exists.
//
// A file that exists but cannot be read is named in the message and is
// never written over in that run (saves, writes and moves onto it fail): the
// program holds defaults in its place. A FIFO, socket or device where a file
// is looked for is never waited on, read or written over.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

inline constexpr const char* P_GAME = "%GAME%";
inline constexpr const char* P_USER = "%USER%";

struct GamePath {
  // path[0] is the root token, then the components (unescaped).
  std::vector<std::string> path;

  GamePath() = default;
  // Takes the strings in order up to, not including, the first empty one.
  GamePath(const std::string& root, const std::string& c1 = "", const std::string& c2 = "",
           const std::string& c3 = "", const std::string& c4 = "", const std::string& c5 = "",
           const std::string& c6 = "", const std::string& c7 = "");

  // The file-system path; "%USER%" makes the user directory on first use.
  // Each component is its escaped form, or the component as it stands when
  // only a file of that name exists.
  std::string to_fs_path() const;
  // Entries joined by "/", root token included: the form shown in messages.
  std::string to_string() const;
  // The path without its last entry (empty for an empty path).
  GamePath parent() const;
  bool exists() const;
  // This path if nothing exists there, else the last component with "-1",
  // "-2", ... appended, the first that does not exist.
  GamePath fresh() const;
  // True when the directory exists or could be made (parents first, 0755).
  bool make_dirs() const;
};

// One component as stored on disk: control bytes, % \ / : * ? " < > | and a
// leading "." become "%" plus two lower-case hex digits.
std::string unsafe_to_safe(const std::string& component);
// Undoes unsafe_to_safe; a "%" not followed by two lower-case hex digits stays.
std::string safe_to_unsafe(const std::string& name);

namespace GameData {

// Opens the file for binary output (creating missing parent directories),
// truncating it. The stream is returned even when the open failed (it is then
// in a failed state); null when the parent directories cannot be made.
// Writes go straight to the file: saves that replace a file the player or a
// level maker cares about use SaveFile instead.
std::unique_ptr<std::ostream> write(const GamePath& path);

// The whole file, or null (silently when it does not exist). size must not be
// null; size and mtime (seconds since the epoch, may be null) are set to 0
// first.
std::unique_ptr<char[]> read_as_blob(const GamePath& path, size_t* size, uint64_t* mtime);

// The whole file as an in-memory binary stream, or null.
std::unique_ptr<std::istream> read(const GamePath& path, uint64_t* mtime = nullptr);

// False, with the reason logged, when the file could not be removed.
bool remove(const GamePath& path);
void remove_dir(const GamePath& path);
// Makes the parent directories of `to`, then renames.
void move(const GamePath& from, const GamePath& to);

// The entries of a directory with the escaping undone, sorted byte-wise,
// each once, without names that are empty or start with "." on disk; empty
// when the directory cannot be opened. A name that does not decode back to
// its file ("x%41") is listed as it stands, so every name listed opens.
std::vector<std::string> list(const GamePath& dir);

// The same for the readers that must tell an empty folder from one they could
// not list (the data tools, the level discovery): false, with the folder
// named on the error stream and counted among the failed reads, when
// something is at the path and cannot be listed (a folder without
// permission, a dangling link, a loop of links, a file in the folder's
// place). Nothing at the path (missing, a component on the way no folder, a
// name too long) lists empty.
bool list_or_report(const GamePath& dir, std::vector<std::string>& names);

// Whether an error of a look at or an open of a path means that nothing is
// there to read (the file is missing, a folder on its way is a file, or the
// name is too long to name one), rather than something that cannot be read.
bool names_nothing(int error);

// How many files that exist could not be read in this process (reads that
// failed for another reason than the file or its folder being missing, or
// the name being a folder), folders that list_or_report could not list
// included.
unsigned failed_reads();

}  // namespace GameData

// File-system helpers on plain paths.
bool file_exists(const std::string& fs_path);
// Appends, in readdir order, every entry name at least as long as suffix that
// ends with it ("." and ".." included); false when the directory cannot be
// opened.
bool list_files_with_suffix(const std::string& dir, std::vector<std::string>& out,
                            const std::string& suffix);

// Saving: SaveFile, save and the start's clean-up of what killed saves left.
#include "core/save_file.h"

#pragma once
// What a data tool could not do to the files it works on, and whether it did
// part of its work all the same.
#include <string>
#include <vector>

#include "core/game_data.h"

struct ToolFailures {
  unsigned unread = 0;     // files (and folders) there that could not be read
  unsigned unloaded = 0;   // files read that did not load
  unsigned unwritten = 0;  // files that could not be saved
  unsigned unremoved = 0;  // files that could not be removed
  // Some of the work was done all the same: a level text written or
  // compared, a path file trimmed, a cache written or found up to date.
  bool some_done = false;

  bool any() const { return unread + unloaded + unwritten + unremoved > 0; }
};

// After a read that gave nothing: whether the entry is there and could not be
// read, as the file layer counts its failed reads (a file without read
// permission, a loop of links, a link into a folder that cannot be searched).
// An entry gone since the listing, or no file at all (a folder, FIFO, socket
// or device, which the read named and skipped), is not.
bool could_not_be_read(const GamePath& file);

// The names in dir; something at its path that could not be listed is named
// and counted in unread, and *listed (when given) is set false.
std::vector<std::string> tool_list(const GamePath& dir, unsigned& unread, bool* listed = nullptr);

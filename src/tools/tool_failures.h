#pragma once
// What a data tool could not do to the files it works on.
#include <sys/stat.h>

#include "core/game_data.h"

struct ToolFailures {
  unsigned unread = 0;     // files there that could not be read, or did not load
  unsigned unwritten = 0;  // files that could not be saved
  unsigned unremoved = 0;  // files that could not be removed

  bool any() const { return unread + unwritten + unremoved > 0; }
};

// After a read that gave nothing: whether a file is there (the read failed),
// rather than gone or no file at all (a folder, which is only skipped).
inline bool tool_file_is_there(const GamePath& file) {
  struct stat st {};
  return stat(file.to_fs_path().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

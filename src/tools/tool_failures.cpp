/*
 * Shared by the data tools: stat tells an unreadable entry from a missing or non-regular one, and
 * listing a folder counts a failed listing in unread.
 */
#include "tools/tool_failures.h"

#include <sys/stat.h>

#include <cerrno>

bool could_not_be_read(const GamePath& file) {
  struct stat st {};
  if (stat(file.to_fs_path().c_str(), &st) != 0)
    return !GameData::names_nothing(errno);
  return S_ISREG(st.st_mode);
}

std::vector<std::string> tool_list(const GamePath& dir, unsigned& unread, bool* listed) {
  std::vector<std::string> names;
  const bool ok = GameData::list_or_report(dir, names);
  if (!ok) ++unread;
  if (listed) *listed = ok;
  return names;
}

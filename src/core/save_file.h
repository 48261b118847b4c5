#pragma once
// Saving through the file layer: a file replaced whole and safely, and the
// start's clean-up of what saves that were killed left behind. Reading and
// listing are in game_data.h, which includes this header.
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "core/game_data.h"

namespace GameData {

// Replaces a file safely: the content goes to a hidden temporary file in the
// target's folder, which is checked after flush and close and then renamed
// over the target. Until commit() succeeds the old file stays intact; a
// SaveFile destroyed without a successful commit removes its temporary file.
// The temporary file is made afresh (never an existing name, never through a
// link) at mode 0600, and takes the mode of the file it replaces, and its
// owner and group where the process may (the group alone where only that
// may be given), before the rename; a new file gets 0666 less the umask the
// process started with.
// A target that is a symbolic link is saved through: the file it names is
// replaced (made, for a dangling link) and the link stays.
// Every failure is logged on the error stream with its reason.
class SaveFile {
 public:
  explicit SaveFile(const GamePath& target);
  ~SaveFile();
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  // False when the folder could not be made, the temporary file not opened,
  // or the target exists but could not be read in this run or is not a
  // regular file (nor a folder).
  bool is_open() const { return open_; }
  // Whether the save did not begin because the target is left as it is (it
  // could not be read in this run, or is not a regular file).
  bool left_alone() const { return left_alone_; }
  // The stream to write to; valid while the SaveFile lives.
  std::ostream& stream() { return out_; }
  // Flushes, closes, checks and renames. False (and the target untouched)
  // when anything failed, including a stream already in a failed state.
  bool commit();
  // Why the save failed, in the system's words (empty while nothing failed).
  const std::string& reason() const { return reason_; }

 private:
  class FdBuf;
  GamePath target_;
  std::string reason_;
  std::string target_fs_;
  std::string temp_fs_;
  std::unique_ptr<FdBuf> buf_;
  std::ostream out_{nullptr};
  bool open_ = false;
  bool left_alone_ = false;
  bool done_ = false;
};

// Saves a whole byte string through a SaveFile; false on failure (logged).
bool save(const GamePath& path, const std::string& bytes);

// Removes in `dir` what saves that were killed left behind (hidden
// temporary files ".NAME.PID-N.tmp"), and only the program's own: NAME is
// one for which `saved_here` holds (a file the program saves in that
// folder), the process PID does not run here, and the file was last written
// over an hour ago. Game folders are shared by users and containers, whose
// processes do not run here, and tools save beside a game. A temporary name
// keeps only the first 100 bytes of NAME, and saved_here is asked about
// them as kept: a cut visible name is still visible, and the single names
// saved in the other folders (the settings, a team's info, the posters) are
// shorter. A symbolic link in `dir` to a regular file, at a name for which
// `saved_here` holds, has the leftovers of that file's own saves removed
// beside it by the same rule. Returns how many it removed.
unsigned remove_stale_saves(const GamePath& dir,
                            const std::function<bool(const std::string& name)>& saved_here);

// How many saves through a SaveFile have failed in this process (the folder
// or temporary file could not be made, the target could not be read in this
// run or is not a regular file, or commit failed).
unsigned failed_saves();

// How many saves through a SaveFile have replaced their file in this
// process.
unsigned done_saves();

}  // namespace GameData

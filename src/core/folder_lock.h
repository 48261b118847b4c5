#pragma once
// One writer per folder. A process that writes a folder's files holds an
// advisory lock on a hidden file in it for the rest of its life; the system
// drops the lock when the process ends, however it ends, so a crash leaves
// no stale lock behind. The file itself stays: removing it would let a
// later process lock a new file while another still holds the old one.
#include <chrono>
#include <string>

enum class FolderLock {
  Taken,     // this process holds it until it ends
  Busy,      // another process holds it
  NotTaken,  // the lock file cannot be made or locked here (reported)
};

// The lock file's name: hidden, so listings and the sweep of temporary
// files pass it by.
inline constexpr const char* kFolderLockName = ".lock";

// Locks the folder at the file-system path dir. While another process holds
// it, tries again until `patience` has passed (at once: a single try). A
// lock file that is not a regular file (a FIFO, a directory) cannot be
// locked.
FolderLock lock_folder(const std::string& dir,
                       std::chrono::milliseconds patience = std::chrono::milliseconds(0));

// Called after each try that finds the lock busy, before the next try or
// the give-up; tests watch the waits through it.
inline void (*on_folder_lock_busy)() = nullptr;

// True when another process holds the folder's lock now. A look only: this
// process takes nothing, or holds a shared lock for an instant.
bool folder_in_use(const std::string& dir);

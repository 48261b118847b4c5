/*
 * ScratchDirs gives each test fresh game and home directories under the test temp directory. It
 * makes the game directory current and points HOME at the home directory. TearDown restores the
 * old working directory and HOME, then deletes the tree. The static helpers write game files, read
 * them back as raw bytes, and turn an Edit or a Path into its saved text.
 */
#pragma once
// A scratch game directory (the current directory) and player directory
// (HOME) for one test, with helpers to lay out level texts and path files
// and to read back what the tools left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/game_data.h"
#include "editor/edit.h"
#include "sim/path.h"

class ScratchDirs : public ::testing::Test {
 protected:
  std::filesystem::path root;
  std::filesystem::path old_cwd;
  std::string old_home;
  bool had_home = false;

  void SetUp() override {
    // The process id and test name keep roots apart between concurrent processes and tests;
    // remove_all clears anything left from an earlier run.
    root = std::filesystem::path(::testing::TempDir()) /
           ("tools_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "game");
    std::filesystem::create_directories(root / "home");
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(root / "game");
    // had_home tells an unset HOME from a set one, so TearDown can unset it rather than set it
    // empty.
    if (const char* h = getenv("HOME")) {
      had_home = true;
      old_home = h;
    }
    setenv("HOME", (root / "home").c_str(), 1);
  }
  void TearDown() override {
    // The old directory is restored before root is removed, so the process is not left inside a
    // deleted directory.
    std::filesystem::current_path(old_cwd);
    if (had_home) {
      setenv("HOME", old_home.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    std::filesystem::remove_all(root);
  }

  static void put(const GamePath& file, const std::string& bytes) {
    auto out = GameData::write(file);
    // A failed ASSERT returns only from put, not from the calling test.
    ASSERT_TRUE(out);
    out->write(bytes.data(), std::streamsize(bytes.size()));
  }
  static std::string get(const GamePath& file) {
    // Binary mode keeps the bytes unchanged, so they compare equal to what bytes_of produces.
    std::ifstream in(file.to_fs_path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string text_of(Edit& edit) {
    std::ostringstream s;
    edit.save(s);
    return s.str();
  }
  static std::string bytes_of(const Path& p) {
    std::ostringstream s;
    p.save(s);
    return s.str();
  }
};

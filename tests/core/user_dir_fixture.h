/*
 * SetUp saves HOME, or the fact that it was unset, and the working directory, then points both at
 * a new mkdtemp directory; TearDown puts both back and deletes the tree.
 */
#pragma once
// Runs a test with HOME and the current directory (the game data) in a fresh
// temporary directory, restoring both afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class UserDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/ormik-files-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    const char* home = getenv("HOME");
    had_home = home != nullptr;
    if (home) old_home = home;
    setenv("HOME", root.c_str(), 1);
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(root);
  }
  void TearDown() override {
    // The old directory is entered first, so the tree is not the working directory while it is
    // deleted; remove_all reports through ignored instead of throwing.
    std::filesystem::current_path(old_cwd);
    if (had_home) {
      setenv("HOME", old_home.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::string user() const { return root + "/.ormik"; }

  static std::string slurp(const std::string& path) {
    // A missing file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void put(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string root;
  std::string old_home;
  bool had_home = false;
  std::filesystem::path old_cwd;
};

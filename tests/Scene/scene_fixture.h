#pragma once
// Helpers of the scene tests: SVG text, captured log streams and a fresh
// game data folder as the current directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// An SVG document around body, with labels in the editor's attribute.
inline std::string svg_doc(const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:inkscape=\"i\" width=\"100\" "
         "height=\"100\">" +
         body + "</svg>";
}

// A filled, unstroked rectangle with an optional label.
inline std::string rect(double x, double y, double w, double h, const std::string& label = "",
                        const std::string& color = "#ffffff") {
  std::ostringstream s;
  s << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h << "\"";
  if (!label.empty()) s << " inkscape:label=\"" << label << "\"";
  s << " style=\"fill:" << color << ";stroke:none\"/>";
  return s.str();
}

// Standard output and standard error of a call, as one record.
struct Logs {
  std::string out, err;
};

template <typename F>
Logs capture(F&& f) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f();
  Logs logs;
  logs.err = testing::internal::GetCapturedStderr();
  logs.out = testing::internal::GetCapturedStdout();
  return logs;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs each test in an empty folder that stands for the game data.
class GameDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("scene-" + std::to_string(getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  static void write_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void set_mtime(const std::string& path, time_t t) {
    struct utimbuf times = {t, t};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
  }
  static time_t mtime(const std::string& path) {
    struct stat st = {};
    stat(path.c_str(), &st);
    return st.st_mtime;
  }

 private:
  std::filesystem::path old_, dir_;
};

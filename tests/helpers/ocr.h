#pragma once
// Reading text back by OCR (tesseract) and comparing what it read with what
// was meant, allowing a few slips.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ocr {

// Text as compared: lower case letters and digits, runs of anything else
// become one blank.
inline std::string fold(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c)) {
      out += char(std::tolower(c));
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Least edit distance between want and any stretch of text.
inline size_t best_match(const std::string& want, const std::string& text, std::string* where) {
  const size_t n = want.size(), m = text.size();
  // d[i][j]: distance of want[0, i) against a stretch of text ending at j.
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1, 0));
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j)
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (want[i - 1] == text[j - 1] ? 0 : 1)});
  size_t best = n, end = 0;
  for (size_t j = 0; j <= m; ++j)
    if (d[n][j] < best) best = d[n][j], end = j;
  if (where) *where = text.substr(end >= n ? end - n : 0, std::min(end, n + 2));
  return best;
}

// Slips allowed when reading a text back: one in eight characters, or part.
inline bool reads_as(const std::string& want, const std::string& ocr, std::string* why) {
  const std::string w = fold(want), t = fold(ocr);
  std::string near;
  const size_t dist = best_match(w, t, &near);
  const size_t allowed = (w.size() + 7) / 8;
  if (why) {
    std::ostringstream s;
    s << "\"" << want << "\": nearest \"" << near << "\", " << dist << " slips of " << allowed
      << " allowed";
    *why = s.str();
  }
  return dist <= allowed;
}

// Runs a command and returns its standard output.
inline std::string capture_output(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// What tesseract reads in a grey picture (w x h, rows top down, 0 black),
// written to the given file, read in the given page segmentation mode.
inline std::string read_grey(const std::vector<unsigned char>& grey, int w, int h,
                             const std::string& file, const char* psm = "6") {
  {
    std::ofstream out(file, std::ios::binary);
    out << "P5 " << w << " " << h << " 255\n";
    out.write(reinterpret_cast<const char*>(grey.data()), std::streamsize(grey.size()));
  }
  return capture_output("OMP_THREAD_LIMIT=1 tesseract '" + file + "' stdout --psm " + psm +
                        " -l eng 2>/dev/null");
}

}  // namespace ocr

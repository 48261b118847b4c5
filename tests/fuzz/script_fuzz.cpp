// Fuzz target for cut-scene scripts: the bytes are a script file, parsed
// whole and as its first named section; every line it yields is filled with
// a team's dialogue variables and laid out as a balloon.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "story/cut_math.h"
#include "story/script.h"
#include "teams/dialog.h"

namespace {

void exercise(const CutScript& script, const DialogVariables& vars) {
  for (const CutDirection& d : script)
    for (const CutLine& line : d.lines) {
      bool failed = false;
      substitute(vars, line.text, &failed);
      double left = 0, right = 0;
      balloon_columns(line.from, line.to, line.of, 4.0 / 3.0, left, right);
      if (std::isnan(left) || std::isnan(right)) std::abort();
    }
}

// The name of the first "--- name ---" header, or "".
std::string first_section(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.size() > 8 && line.compare(0, 4, "--- ") == 0 &&
        line.compare(line.size() - 4, 4, " ---") == 0)
      return line.substr(4, line.size() - 8);
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const DialogVariables vars = make_dialog_variables("Ada", "Bo", "Cy", "Dot", nullptr);
  const std::string text(reinterpret_cast<const char*>(data), size);
  CutScript script;
  {
    std::istringstream in(text);
    load_cut_script(&in, script, "");
    exercise(script, vars);
  }
  const std::string section = first_section(text);
  if (!section.empty()) {
    std::istringstream in(text);
    if (load_cut_script(&in, script, section)) exercise(script, vars);
  }
  return 0;
}

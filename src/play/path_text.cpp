/*
 * Converts between recorded control segments and clipboard text. Each segment becomes a blank, its
 * thrust letters and its tick count, and parsing turns letters and counts back into one control
 * per tick. escape_markup prefixes text that holds a brace with a literal-text tag carrying its
 * length.
 */
#include "play/path_text.h"

#include <new>

#include "core/log.h"

std::string controls_to_text(const std::vector<DeadPathSeg>& segs) {
  std::string out;
  for (const DeadPathSeg& s : segs) {
    out += ' ';
    const int ud = s.control.get_up_down_thrust();
    const int fa = s.control.get_fore_aft_thrust();
    if (ud == -1) out += 'a';
    if (ud == 1) out += 'c';
    if (fa == -1) out += 'b';
    if (fa == 1) out += 'f';
    out += std::to_string(s.ticks);
  }
  return out;
}

namespace {

bool is_blank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

}  // namespace

// Letters set the axes of the pending control c, and a number appends that many copies of c and
// resets c to neutral, so letters after the last number add nothing. total starts at out's size,
// so controls already in out count toward the cap. For example, "c2 3" appends two up/down +1
// controls and then three neutral ones.
bool text_to_controls(const std::string& text, std::deque<Control>& out) {
  const auto fail = [&out]() {
    out.clear();
    log_error() << "Failed interpreting path" << std::endl;
    return false;
  };
  Control c;
  uint64_t total = out.size();
  size_t i = 0;
  try {
    while (i < text.size()) {
      const char ch = text[i];
      if (is_blank(ch)) {
        ++i;
      } else if (ch >= '0' && ch <= '9') {
        uint64_t n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
          n = n * 10 + uint64_t(text[i] - '0');
          // The check runs after each digit, so the value fails before it grows past 32 bits by
          // more than one digit.
          if (n > 0xFFFFFFFFu) return fail();
          ++i;
        }
        total += n;
        if (total > MaxPastedControls) return fail();
        out.insert(out.end(), size_t(n), c);
        c = Control();
      } else {
        if (ch == 'a')
          c.set_up_down_thrust(-1);
        else if (ch == 'c')
          c.set_up_down_thrust(1);
        else if (ch == 'b')
          c.set_fore_aft_thrust(-1);
        else if (ch == 'f')
          c.set_fore_aft_thrust(1);
        else
          log_warning() << "Ignoring character '" << ch << "' in pasted path." << std::endl;
        ++i;
      }
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory in the insert also empties out and logs the failure.
    return fail();
  }
  return true;
}

std::string escape_markup(const std::string& text) {
  if (text.find_first_of("{}") == std::string::npos) return text;
  return "{pre:" + std::to_string(text.size()) + "}" + text;
}

// Path data ('d' attributes) into drawing commands, and commands back into
// polylines.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/assert.h"
#include "core/log.h"
#include "geometry/svg.h"

namespace SVG {
namespace {

bool finite(const Vector2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Recursive-descent reader for one 'd' string. The constructor runs the whole parse, appending
// commands, points and arc flags to `node`, and leaves its messages in `errors`. `current` follows
// the pen so relative forms can be made absolute, and `subpath_start` is where 'Z' sends the pen.
// When a parse_ reader fails it puts `at` back where it began, so the caller retries or reports
// from an unchanged position.
class ParsePathData {
 public:
  // The whole parse runs inside the constructor, so `errors` is final as soon as the object
  // exists.
  ParsePathData(const std::string& text, Node& node) : data(text), node(node) { parse(); }
  // Messages joined by newlines; empty when every character was taken by some command.
  std::string errors;

 private:
  const std::string& data;
  // Index of the next unread character of `data`.
  size_t at = 0;
  Node& node;
  // Absolute pen position after the last appended command; relative coordinates are added to it.
  Vector2d current;
  Vector2d subpath_start;

  bool at_end() const { return at >= data.size(); }
  static bool is_wsp(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  void add_error(const std::string& message) {
    if (!errors.empty()) errors += '\n';
    errors += message;
  }

  void skip_wsp() {
    while (!at_end() && is_wsp(data[at])) ++at;
  }

  // Takes at most one comma, with whitespace on either side; true when anything was consumed, e.g.
  // " , 3" leaves `at` on the '3'.
  bool skip_comma_wsp() {
    size_t start = at;
    skip_wsp();
    if (!at_end() && data[at] == ',') {
      ++at;
      skip_wsp();
    }
    return at != start;
  }

  // Digits accumulate in 32 bits as written; a wrap is reported and reading
  // goes on. A result that is not finite is refused: it could never be
  // flattened or meshed.
  bool parse_number(double& out) {
    // Reads an unsigned decimal; any sign is read by parse_signed. Trace for "12.5e-3": the
    // integer part is 12, the fraction makes 12.5, the exponent is 3 with negative set, and the
    // value becomes 12.5 * 10^-3 = 0.0125.
    size_t start = at;
    uint32_t int_part = 0;
    bool any_digit = false;
    bool wrapped = false;
    while (!at_end() && is_digit(data[at])) {
      // A product that comes out smaller than the old value means the 32-bit sum wrapped.
      uint32_t next = int_part * 10u + uint32_t(data[at] - '0');
      if (next < int_part) wrapped = true;
      int_part = next;
      any_digit = true;
      ++at;
    }
    if (wrapped) add_error("Digit sequence too large to represent properly.");
    double value = double(int_part);
    if (!at_end() && data[at] == '.') {
      ++at;
      double scale = 0.1;
      while (!at_end() && is_digit(data[at])) {
        value += double(data[at] - '0') * scale;
        scale *= 0.1;
        any_digit = true;
        ++at;
      }
    }
    // Neither an integer nor a fraction digit was seen ("" or "."), so nothing is consumed; ".5"
    // passes because fraction digits count.
    if (!any_digit) {
      at = start;
      return false;
    }
    // An 'e' without digits after it, as in "3em" or "3e+", is not part of the number: `at`
    // returns to the 'e' and 3 is read.
    if (!at_end() && (data[at] == 'e' || data[at] == 'E')) {
      size_t e_pos = at;
      ++at;
      bool negative = false;
      if (!at_end() && (data[at] == '-' || data[at] == '+')) {
        negative = data[at] == '-';
        ++at;
      }
      if (!at_end() && is_digit(data[at])) {
        uint32_t exponent = 0;
        bool exp_wrapped = false;
        while (!at_end() && is_digit(data[at])) {
          uint32_t next = exponent * 10u + uint32_t(data[at] - '0');
          if (next < exponent) exp_wrapped = true;
          exponent = next;
          ++at;
        }
        if (exp_wrapped) add_error("Digit sequence too large to represent properly.");
        // An exponent above the int32 range turns negative in this cast and is reported.
        int32_t signed_exp = int32_t(exponent);
        if (signed_exp < 0) add_error("Exponent too large to represent properly.");
        if (negative) signed_exp = int32_t(0u - uint32_t(signed_exp));
        // A huge exponent gives infinity here, which the test below refuses.
        value *= std::pow(10.0, double(signed_exp));
      } else {
        at = e_pos;
      }
    }
    // E.g. "1e400" overflows to infinity: it is reported with its text quoted and `at` goes back
    // to its start.
    if (!std::isfinite(value)) {
      add_error("Number out of range in path data: '" + data.substr(start, at - start) + "'");
      at = start;
      return false;
    }
    out = value;
    return true;
  }

  // At most one '+' or '-' before an unsigned number; a lone sign consumes nothing.
  bool parse_signed(double& out) {
    size_t start = at;
    bool negative = false;
    if (!at_end() && (data[at] == '-' || data[at] == '+')) {
      negative = data[at] == '-';
      ++at;
    }
    if (!parse_number(out)) {
      at = start;
      return false;
    }
    if (negative) out = -out;
    return true;
  }

  // "1-2" reads (1, -2), because the sign ends the first number. When y is missing, the text of x
  // is given back as well.
  bool parse_pair(Vector2d& p) {
    size_t start = at;
    double x, y;
    if (!parse_signed(x)) return false;
    skip_comma_wsp();
    if (!parse_signed(y)) {
      at = start;
      return false;
    }
    p = Vector2d(x, y);
    return true;
  }

  bool parse_flag(uint8_t& flag) {
    // A flag is exactly one character, so arc flags may run together: "11" reads as large_arc 1
    // and sweep 1.
    if (at_end() || (data[at] != '0' && data[at] != '1')) return false;
    flag = data[at] == '1' ? 1 : 0;
    ++at;
    return true;
  }

  // Relative coordinates can add up past the range of a double.
  bool check_points(std::initializer_list<Vector2d> points) {
    // E.g. two relative moves of about 1e308 each add up to infinity; the first point that is not
    // finite fails the whole set.
    for (const Vector2d& p : points) {
      if (!finite(p)) {
        add_error("Coordinate out of range in path data.");
        return false;
      }
    }
    return true;
  }

  // Reads one argument set of command `cmd` and appends it; false when the
  // set is incomplete (nothing appended).
  bool parse_set(char cmd, bool rel) {
    // On failure every path below breaks to the reset of `at` at the end, so nothing partial is
    // appended.
    size_t start = at;
    switch (cmd) {
      case 'A': {
        double rx, ry, rot;
        uint8_t large_arc, sweep;
        Vector2d end;
        // Each comma expression skips a separator, then reads the next field; && stops at the
        // first missing field. Radii are unsigned numbers, while the rotation may carry a sign.
        bool ok = parse_number(rx) && (skip_comma_wsp(), parse_number(ry)) &&
                  (skip_comma_wsp(), parse_signed(rot)) &&
                  (skip_comma_wsp(), parse_flag(large_arc)) &&
                  (skip_comma_wsp(), parse_flag(sweep)) && (skip_comma_wsp(), parse_pair(end));
        if (!ok) break;
        // Only the end point is relative; radii and rotation never are.
        if (rel) end += current;
        // The rotation goes from degrees to radians, and the radii become the ellipse's rotated
        // semi-axis vectors, so execute can transform them like coordinates. E.g. rx=2, ry=1,
        // rot=90 gives axis1 ≈ (0,2) and axis2 ≈ (-1,0).
        double phi = rot / 180.0 * Pi;
        Vector2d axis1(rx * std::cos(phi), rx * std::sin(phi));
        Vector2d axis2(-ry * std::sin(phi), ry * std::cos(phi));
        if (!check_points({axis1, axis2, end})) break;
        // An 'A' owns three points and one ArcInfo; execute consumes them in this order.
        node.commands.push_back('A');
        node.arc_infos.push_back(ArcInfo{large_arc, sweep});
        node.coords.push_back(axis1);
        node.coords.push_back(axis2);
        node.coords.push_back(end);
        current = end;
        return true;
      }
      case 'C': {
        Vector2d p1, p2, end;
        bool ok = parse_pair(p1) && (skip_comma_wsp(), parse_pair(p2)) &&
                  (skip_comma_wsp(), parse_pair(end));
        if (!ok) break;
        // All three points are offset from the pen before this set, not from one another.
        if (rel) {
          p1 += current;
          p2 += current;
          end += current;
        }
        if (!check_points({p1, p2, end})) break;
        node.commands.push_back('C');
        node.coords.push_back(p1);
        node.coords.push_back(p2);
        node.coords.push_back(end);
        current = end;
        return true;
      }
      // H and V are stored as an 'L' to a full point whose other coordinate comes from the pen.
      // E.g. with the pen at (3,4), "h 2" gives (5,4) and "V 7" gives (3,7).
      case 'H':
      case 'V': {
        double v;
        if (!parse_signed(v)) break;
        Vector2d end = current;
        int axis = cmd == 'H' ? 0 : 1;
        end.c[axis] = rel ? end.c[axis] + v : v;
        if (!check_points({end})) break;
        node.commands.push_back('L');
        node.coords.push_back(end);
        current = end;
        return true;
      }
      case 'L': {
        Vector2d end;
        if (!parse_pair(end)) break;
        if (rel) end += current;
        if (!check_points({end})) break;
        node.commands.push_back('L');
        node.coords.push_back(end);
        current = end;
        return true;
      }
      default:
        // parse_drawto passes only the letters handled above.
        ASSERT(false);
    }
    at = start;
    return false;
  }

  // Reads one drawto command with every argument set that follows it. On false, `at` is back on
  // the letter, so parse() either starts a new group there or reports the rest as leftover.
  bool parse_drawto() {
    if (at_end()) return false;
    size_t letter = at;
    char c = data[at++];
    // Clearing bit 0x20 turns an ASCII lowercase letter into its capital, and a set bit marks the
    // relative form: 'c' (0x63) becomes 'C' (0x43) with rel true.
    char cmd = char(static_cast<unsigned char>(c) & ~0x20u);
    bool rel = (static_cast<unsigned char>(c) & 0x20u) != 0;
    const char* message = nullptr;
    switch (cmd) {
      case 'A':
        message = "bad elliptical arc arguments";
        break;
      case 'C':
        message = "Bad curveto arguments";
        break;
      case 'H':
        message = "Bad horizontal lineto arguments";
        break;
      case 'L':
        message = "Bad lineto arguments";
        break;
      case 'V':
        message = "Bad vertical lineto arguments";
        break;
      // Z takes no arguments and needs no sign of relativity; the pen returns to the subpath's
      // start point.
      case 'Z':
        node.commands.push_back('Z');
        current = subpath_start;
        return true;
      // A moveto belongs to parse(): returning false ends this group's drawto loop on the letter.
      case 'M':
        at = letter;
        return false;
      case 'Q':
        // An unsupported command halts parsing here; its letter and everything after it are then
        // also reported as leftover data.
        add_error("We don't handle quadratic curves.");
        at = letter;
        return false;
      case 'S':
        add_error("We don't handle smooth curveto things.");
        at = letter;
        return false;
      case 'T':
        add_error("We don't handle smooth quadratic curves.");
        at = letter;
        return false;
      default:
        add_error(std::string("Unknown drawto command '") + c + "'");
        at = letter;
        return false;
    }
    // At least one argument set must follow. Further sets reuse the letter, e.g. "L1 2 3 4"
    // appends two lines.
    skip_wsp();
    if (!parse_set(cmd, rel)) {
      add_error(message);
      at = letter;
      return false;
    }
    while (true) {
      size_t set_start = at;
      skip_comma_wsp();
      if (!parse_set(cmd, rel)) {
        // The separator before a missing set is given back. In "L1 2," the comma stays, and the
        // next call reports it as an unknown drawto command.
        at = set_start;
        return true;
      }
    }
  }

  // Each group is a moveto followed by drawtos. Extra pairs after the moveto are linetos with the
  // same relativity. If the first pair is missing or not finite, the moveto appends nothing, but
  // its drawtos are still read from just after the letter.
  void parse() {
    skip_wsp();
    size_t group_start;
    while (true) {
      group_start = at;
      if (at_end() || (data[at] != 'm' && data[at] != 'M')) break;
      bool rel = data[at] == 'm';
      ++at;
      skip_wsp();
      size_t after_letter = at;
      Vector2d p;
      if (parse_pair(p)) {
        // A relative 'm' starts from where the previous group left the pen (after a 'Z', that
        // subpath's start).
        if (rel) p += current;
        if (check_points({p})) {
          current = p;
          subpath_start = p;
          node.commands.push_back('M');
          node.coords.push_back(p);
          while (true) {
            size_t save = at;
            skip_comma_wsp();
            Vector2d q;
            if (!parse_pair(q)) {
              at = save;
              break;
            }
            // E.g. "m 1 1 2 2" gives M(1,1), then L(3,3).
            if (rel) q += current;
            if (!check_points({q})) {
              at = save;
              break;
            }
            node.commands.push_back('L');
            node.coords.push_back(q);
            current = q;
          }
        } else {
          at = after_letter;
        }
      } else {
        at = after_letter;
      }
      while (true) {
        skip_wsp();
        if (!parse_drawto()) break;
      }
      skip_wsp();
    }
    // `at` marks the first character no group claimed; everything from there on is quoted in the
    // message.
    at = group_start;
    if (!at_end()) add_error("Had leftover data when parsing path: '" + data.substr(at) + "'");
  }
};

// Bounds on the subdivision of one cubic. Curves at ordinary scales end by
// the length test long before either is reached. Far from the origin the
// midpoints round back onto the control points (near 2^53 a piece can be
// its own first half), so the recursion would never end, or would split
// the same piece over and over.
constexpr int CubicMaxDepth = 200;
// 2^18 = 262144 calls of run for one curve, counted across both halves of every split.
constexpr long CubicMaxPieces = 1L << 18;

// State shared by one curve's recursion: the angle threshold, the polyline appended to, and the
// running piece count.
struct CubicFlattener {
  double cos_tol;
  Polyline& out;
  long pieces = 0;

  // Each flat piece contributes its midpoint and its end point; the start
  // is already in the polyline. Pieces with a coordinate that is not finite
  // are never bent.
  void run(const Vector2d& p0, const Vector2d& p1, const Vector2d& p2, const Vector2d& p3,
           int depth) {
    ++pieces;
    // De Casteljau split at t = 0.5: s is the curve's middle point, and (p0,q0,r0,s) and
    // (s,r1,q2,p3) are its two halves.
    Vector2d v1 = p1 - p0, v2 = p2 - p1, v3 = p3 - p2;
    double l1 = length(v1), l2 = length(v2), l3 = length(v3);
    Vector2d q0 = (p0 + p1) * 0.5, q1 = (p1 + p2) * 0.5, q2 = (p2 + p3) * 0.5;
    Vector2d r0 = (q0 + q1) * 0.5, r1 = (q1 + q2) * 0.5;
    Vector2d s = (r0 + r1) * 0.5;
    // A pair of control legs is bent when the angle between them exceeds the tolerance, i.e. dot <
    // cos_tol·|a||b|. Pairs whose length product is under 1e-5 are skipped, so coincident control
    // points do not force splits. A straight, evenly spaced cubic passes all three tests and
    // yields just s and p3.
    bool bent = (l1 * l2 >= 1e-5 && dot(v1, v2) < cos_tol * l1 * l2) ||
                (l2 * l3 >= 1e-5 && dot(v2, v3) < cos_tol * l2 * l3) ||
                (l1 * l3 >= 1e-5 && dot(v1, v3) < cos_tol * l1 * l3);
    if (bent && finite(p0) && finite(p1) && finite(p2) && finite(p3) && depth < CubicMaxDepth &&
        pieces < CubicMaxPieces) {
      run(p0, q0, r0, s, depth + 1);
      run(s, r1, q2, p3, depth + 1);
    } else {
      out.push_back(s);
      out.push_back(p3);
    }
  }
};

// Starts at depth 0; `out` must already end at p0, which is never appended here.
void flatten_cubic(const Vector2d& p0, const Vector2d& p1, const Vector2d& p2, const Vector2d& p3,
                   Polyline& out, double cos_tol) {
  CubicFlattener{cos_tol, out}.run(p0, p1, p2, p3, 0);
}

// Endpoint arc from s to e on the ellipse with axis vectors x and y, sampled
// at the middles of equal sub-arcs.
void flatten_arc(const Vector2d& s, const Vector2d& e, const Vector2d& x, const Vector2d& y,
                 const ArcInfo& info, double tolerance, Polyline& out) {
  // Determinant of the axis vectors; zero means the ellipse has collapsed (e.g. rx = 0), so the
  // arc becomes a straight line to e.
  double det = x.x * y.y - y.x * x.y;
  if (det == 0.0) {
    out.push_back(e);
    return;
  }
  // The work happens in a frame where the ellipse is a unit circle centred on the chord's middle.
  // to_unit solves d = u·x + v·y for (u, v) by Cramer's rule.
  Vector2d mid = (s + e) * 0.5;
  auto to_unit = [&](const Vector2d& p) {
    Vector2d d = p - mid;
    return Vector2d((y.y * d.x - y.x * d.y) / det, (x.x * d.y - x.y * d.x) / det);
  };
  Vector2d su = to_unit(s), eu = to_unit(e);
  Vector2d chord = su - eu;
  // k is the squared half-chord in the unit frame. When k ≥ 1 the radii cannot reach, so the
  // circle grows to r = √k with its centre on the chord (c = 0). E.g. su=(1,0) and eu=(-1,0) give
  // k=1, r=1 and c=0: a half circle.
  double k = dot(chord, chord) / 4.0;
  double r, c;
  if (1.0 - k <= 0.0) {
    r = std::sqrt(k);
    c = 0.0;
  } else {
    r = 1.0;
    c = std::sqrt(1.0 - k);
  }
  // Unit normal of the chord; when s and e coincide it has no direction, and (1,0) is used
  // instead.
  Vector2d n(su.y - eu.y, eu.x - su.x);
  double n_len = length(n);
  n = n_len == 0.0 ? Vector2d(1.0, 0.0) : n / n_len;
  // The centre lies at distance c on one side of the chord or the other: the side flips when
  // large_arc equals sweep.
  double offset = (info.large_arc == info.sweep) ? -c : c;
  Vector2d cu = n * offset;
  double theta_s = std::atan2(su.y - cu.y, su.x - cu.x);
  double theta_e = std::atan2(eu.y - cu.y, eu.x - cu.x);
  // Angles are ordered so sampling always runs counterclockwise in the unit frame, and the span
  // falls in [0, 2π). Without sweep the two ends swap, and the index reversal below restores the
  // order from s to e.
  double a0 = info.sweep ? theta_s : theta_e;
  double a1 = info.sweep ? theta_e : theta_s;
  if (a0 > a1) a1 += 2.0 * Pi;
  Vector2d centre = x * cu.x + y * cu.y + mid;
  Vector2d xs = x * r, ys = y * r;
  double span = a1 - a0;
  if (!std::isfinite(span) || !finite(centre) || !finite(xs) || !finite(ys)) {
    out.push_back(e);
    return;
  }
  // Step is at most π/4 and at most the tolerance. E.g. span π with tolerance 1: step π/4, steps
  // 4, count 5, samples at (i+0.5)/5·π + a0.
  double step = std::min(Pi / 4.0, tolerance);
  uint32_t steps = uint32_t(span / step);
  double count = double(steps) + 1.0;
  for (uint32_t j = 0; j <= steps; ++j) {
    uint32_t i = info.sweep ? j : steps - j;
    double angle = (double(i) + 0.5) / count * span + a0;
    out.push_back(centre + xs * std::cos(angle) + ys * std::sin(angle));
  }
  // The arc ends exactly on e whatever the rounding of the samples.
  out.push_back(e);
}

}  // namespace

// Commands read before an error stay in the node even when the returned text is not empty.
std::string parse_path_data(const std::string& text, Node& node) {
  ParsePathData parse(text, node);
  return parse.errors;
}

void Node::execute(const Transform2d& xf, double tolerance, std::vector<Polyline>& out) const {
  // The tolerance is an angle: it goes through cos for cubics and bounds the arc step. Below
  // min_tol it is raised with a warning; above max_tol it is lowered without one.
  const double min_tol = 0.00017453292519943296;
  const double max_tol = 1.5707963267948966;
  if (tolerance < min_tol) {
    tolerance = min_tol;
    log_warning() << "Supplied tolerance is less than allowed minimum." << std::endl;
  }
  if (tolerance > max_tol) tolerance = max_tol;
  double cos_tol = std::cos(tolerance);

  std::vector<Vector2d> pts;
  pts.reserve(coords.size());
  for (const Vector2d& p : coords) pts.push_back(xf * p);
  // Arc axes are vectors, not points: subtracting the image of the origin removes the translation
  // and leaves only the linear part of xf.
  Vector2d origin = xf * Vector2d(0.0, 0.0);

  // A path that does not begin with 'M' starts at the transformed origin.
  Vector2d current = origin;
  Polyline poly;
  size_t ci = 0, ai = 0;
  for (char cmd : commands) {
    switch (cmd) {
      case 'M':
        ASSERT(ci < pts.size());
        // The previous subpath is emitted as it stands, unclosed.
        if (!poly.empty()) out.push_back(std::move(poly));
        poly.clear();
        current = pts[ci++];
        poly.push_back(current);
        break;
      case 'L':
        ASSERT(ci < pts.size());
        // After a 'Z' the polyline is empty, so drawing restarts from the closed subpath's first
        // point, which is `current`.
        if (poly.empty()) poly.push_back(current);
        current = pts[ci++];
        poly.push_back(current);
        break;
      case 'C': {
        ASSERT(ci + 3 <= pts.size());
        if (poly.empty()) poly.push_back(current);
        Vector2d start = poly.back();
        flatten_cubic(start, pts[ci], pts[ci + 1], pts[ci + 2], poly, cos_tol);
        current = pts[ci + 2];
        ci += 3;
        break;
      }
      case 'A': {
        ASSERT(ci + 3 <= pts.size());
        ASSERT(ai < arc_infos.size());
        if (poly.empty()) poly.push_back(current);
        Vector2d start = poly.back();
        flatten_arc(start, pts[ci + 2], pts[ci] - origin, pts[ci + 1] - origin, arc_infos[ai],
                    tolerance, poly);
        current = pts[ci + 2];
        ci += 3;
        ++ai;
        break;
      }
      // A 'Z' with no open polyline, e.g. a second 'Z' in a row, changes nothing.
      case 'Z':
        if (!poly.empty()) {
          Vector2d first = poly.front();
          poly.push_back(first);
          out.push_back(std::move(poly));
          poly.clear();
          current = first;
        }
        break;
      default:
        ASSERT(false);
    }
  }
  // The last subpath, if left open, is emitted unclosed.
  if (!poly.empty()) out.push_back(std::move(poly));
}

}  // namespace SVG

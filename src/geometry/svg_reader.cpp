// SVG files into a tree of nodes, streamed through expat.
#include <expat.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/assert.h"
#include "core/log.h"
#include "core/regular_file.h"
#include "geometry/svg.h"

namespace SVG {
namespace {

const char* const WhiteSpace = " \t\n\v\f\r";

// Nodes are walked and destroyed recursively; a file nesting elements
// deeper than any drawing does would exhaust the stack.
constexpr size_t MaxNesting = 256;

// Strips trailing whitespace; an all-whitespace string becomes empty.
std::string trim_right(const std::string& s) {
  size_t last = s.find_last_not_of(WhiteSpace);
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

// rfind starting at position 0 can only match there, so this is a prefix test.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

struct Parse;

// Collects one message; on destruction it is written and recorded.
struct Error {
  // Used as a temporary, as in `Error(*this) << ...;`: the end of the statement destroys it, which
  // logs the text and stores it, one error per statement.
  explicit Error(Parse& parse) : parse(parse) {}
  ~Error();
  template <typename T>
  Error& operator<<(const T& v) {
    out << v;
    return *this;
  }
  Parse& parse;
  std::ostringstream out;
};

// State of one load. `stack` runs from the root to the open element, `errors` decides load's
// result, and `stopped` makes every later expat callback a no-op.
struct Parse {
  // A node gains a child only while it is on top, so no pointer above it on the stack exists at
  // that moment.
  std::vector<Node*> stack;
  std::vector<std::string> errors;
  XML_Parser parser = nullptr;
  Document& document;
  bool stopped = false;

  Parse(std::istream& in, Document& doc);

  // A non-resumable stop; `stopped` keeps a second call and any callbacks expat still delivers
  // from acting.
  void stop() {
    if (stopped) return;
    stopped = true;
    XML_StopParser(parser, XML_FALSE);
  }

  void start_element(const std::string& name, const std::map<std::string, std::string>& attrs);
  void end_element(const std::string& name);
  bool parse_transform(const std::string& value, Transform2d& out);
  void parse_style(const std::string& value, Node& node);
  void parse_paint(const char* name, const std::string& value, Paint& paint);
  void parse_opacity(const char* name, const std::string& value, Paint& paint);
  bool parse_length(const std::string& value, double& out);
  static uint32_t grab_hex(std::string& text);
};

Error::~Error() {
  std::string message = out.str();
  log_error() << "Error parsing SVG: " << message << std::endl;
  parse.errors.push_back(message);
}

void XMLCALL wrap_start_element(void* data, const XML_Char* name, const XML_Char** atts) {
  Parse* parse = static_cast<Parse*>(data);
  if (parse->stopped) return;
  std::map<std::string, std::string> attrs;
  // Expat passes attributes as name/value pairs ending in a null pointer.
  for (size_t i = 0; atts[i] && atts[i + 1]; i += 2) attrs[atts[i]] = atts[i + 1];
  parse->start_element(name, attrs);
}

void XMLCALL wrap_end_element(void* data, const XML_Char* name) {
  Parse* parse = static_cast<Parse*>(data);
  if (parse->stopped) return;
  parse->end_element(name);
}

// Reads the stream in 4096-byte pieces straight into expat's buffer, and the callbacks build the
// tree in `document` inside XML_ParseBuffer. The piece read at end of stream tells expat the
// document is complete.
Parse::Parse(std::istream& in, Document& doc) : document(doc) {
  parser = XML_ParserCreate(nullptr);
  if (!parser) {
    Error(*this) << "Ran out of memory allocating buffer";
    return;
  }
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, wrap_start_element, wrap_end_element);
  const int BufferSize = 4096;
  while (!in.eof()) {
    void* buffer = XML_GetBuffer(parser, BufferSize);
    if (!buffer) {
      Error(*this) << "Ran out of memory allocating buffer";
      break;
    }
    in.read(static_cast<char*>(buffer), BufferSize);
    std::streamsize got = in.gcount();
    bool eof = in.eof();
    // A short final read sets both eof and fail, so eof must be accepted despite fail.
    if ((!in.fail() && !in.bad()) || eof) {
      // After stop(), expat returns an error here as well, so its message follows the one that
      // caused the stop.
      if (XML_ParseBuffer(parser, int(got), eof) == XML_STATUS_ERROR) {
        Error(*this) << "Error at " << XML_GetCurrentLineNumber(parser) << "."
                     << XML_GetCurrentColumnNumber(parser) << ": "
                     << XML_ErrorString(XML_GetErrorCode(parser));
        break;
      }
    } else {
      Error(*this) << "Failed reading stream.";
      break;
    }
  }
  XML_ParserFree(parser);
  parser = nullptr;
}

// The first `svg` element becomes document.root and needs width and height. Tags before it are
// ignored, but their children are still examined.
void Parse::start_element(const std::string& name,
                          const std::map<std::string, std::string>& attrs) {
  auto attr = [&](const char* key) -> const std::string* {
    auto f = attrs.find(key);
    return f == attrs.end() ? nullptr : &f->second;
  };
  Node* node;
  if (stack.empty()) {
    if (name != "svg") {
      log_info() << "Ignoring tag '" << name << "' outside <svg>." << std::endl;
      return;
    }
    node = &document.root;
    stack.push_back(node);
    const std::string* w = attr("width");
    if (!w || !parse_length(*w, document.width)) Error(*this) << "svg tag missing width";
    const std::string* h = attr("height");
    if (!h || !parse_length(*h, document.height)) Error(*this) << "svg tag missing height";
  } else {
    // The root counts, so at most MaxNesting elements are ever open; exceeding that stops the
    // whole load.
    if (stack.size() >= MaxNesting) {
      Error(*this) << "Elements nested more than " << MaxNesting << " deep.";
      stop();
      return;
    }
    Node* parent = stack.back();
    parent->children.emplace_back();
    node = &parent->children.back();
    // Stroke, stroke width, fill and fill rule are inherited; cap, join, miter limit and transform
    // are not copied.
    node->stroke = parent->stroke;
    node->stroke_width = parent->stroke_width;
    node->fill = parent->fill;
    node->fill_rule = parent->fill_rule;
    stack.push_back(node);
  }

  // A bad transform stops the whole load rather than drawing the node in the wrong place.
  if (const std::string* t = attr("transform")) {
    if (!parse_transform(*t, node->transform)) {
      stop();
      return;
    }
  }
  // The style is read after inheritance, so its entries override the parent's paint.
  if (const std::string* s = attr("style"); s && !s->empty()) parse_style(*s, *node);
  if (const std::string* l = attr("inkscape:label")) node->label = *l;

  if (name == "path") {
    const std::string* d = attr("d");
    if (!d) {
      Error(*this) << "Path without 'd'";
      stop();
      return;
    }
    // Errors in path data are recorded but do not stop the load; whatever commands were read stay
    // on the node.
    std::string errors = parse_path_data(*d, *node);
    if (!errors.empty()) Error(*this) << errors;
  } else if (name == "rect") {
    // All four values must read as lengths. They become a closed path through four corners, e.g.
    // x=1, y=2, w=3, h=4 gives (1,2), (4,2), (4,6), (1,6).
    double v[4];
    const char* const keys[4] = {"x", "y", "width", "height"};
    int read = 0;
    for (; read < 4; ++read) {
      const std::string* a = attr(keys[read]);
      if (!a || !parse_length(*a, v[read])) break;
    }
    if (read < 4) {
      Error(*this) << "rect without x,y,width, or height.";
    } else {
      double x = v[0], y = v[1], w = v[2], h = v[3];
      const char cmds[5] = {'M', 'L', 'L', 'L', 'Z'};
      node->commands.insert(node->commands.end(), cmds, cmds + 5);
      node->coords.push_back(Vector2d(x, y));
      node->coords.push_back(Vector2d(x + w, y));
      node->coords.push_back(Vector2d(x + w, y + h));
      node->coords.push_back(Vector2d(x, y + h));
    }
  } else if (name == "circle") {
    // The circle is reported and left without commands, so its node is dropped at its end tag
    // unless it has children or a label.
    Error(*this) << "don't know how to write commands for '" << name << "'";
  }
}

// A closed node with no commands, children or label is removed, so groups and shapes that drew
// nothing leave no empty nodes. The root has no parent on the stack and is never removed.
void Parse::end_element(const std::string&) {
  if (stack.empty()) return;
  if (stack.size() >= 2) {
    Node* top = stack.back();
    Node* parent = stack[stack.size() - 2];
    ASSERT(!parent->children.empty() && &parent->children.back() == top);
    if (top->commands.empty() && top->children.empty() && top->label.empty()) {
      parent->children.pop_back();
    }
  }
  stack.pop_back();
}

// One transform only; numbers that are not finite are as unreadable as
// missing ones.
bool Parse::parse_transform(const std::string& value, Transform2d& out) {
  // A space in a sscanf format matches any run of whitespace, including none, so
  // "matrix(1,0,0,1,5,6)" reads like "matrix ( 1 , 0 , ... )". Only the first transform of a list
  // is read. Values fill columns: a and b form the first column, e and f the translation.
  double n[6];
  auto all_finite = [&](int count) {
    for (int i = 0; i < count; ++i)
      if (!std::isfinite(n[i])) return false;
    return true;
  };
  Transform2d t = Transform2d::identity();
  if (starts_with(value, "matrix")) {
    if (std::sscanf(value.c_str(), "matrix ( %lf , %lf , %lf , %lf , %lf , %lf )", &n[0], &n[1],
                    &n[2], &n[3], &n[4], &n[5]) < 6 ||
        !all_finite(6)) {
      Error(*this) << "Error parsing matrix command '" << value << "'";
      return false;
    }
    t.m[0][0] = n[0];
    t.m[1][0] = n[1];
    t.m[0][1] = n[2];
    t.m[1][1] = n[3];
    t.m[0][2] = n[4];
    t.m[1][2] = n[5];
  } else if (starts_with(value, "translate")) {
    if (std::sscanf(value.c_str(), "translate ( %lf , %lf )", &n[0], &n[1]) < 2 || !all_finite(2)) {
      Error(*this) << "Error parsing translate command '" << value << "'";
      return false;
    }
    t.m[0][2] = n[0];
    t.m[1][2] = n[1];
  } else if (starts_with(value, "scale")) {
    if (std::sscanf(value.c_str(), "scale ( %lf , %lf )", &n[0], &n[1]) < 2 || !all_finite(2)) {
      Error(*this) << "Error parsing scale command '" << value << "'";
      return false;
    }
    t.m[0][0] = n[0];
    t.m[1][1] = n[1];
  } else {
    Error(*this) << "Unknown transform '" << value << "'.";
    return false;
  }
  out = t;
  return true;
}

void Parse::parse_style(const std::string& value, Node& node) {
  // Splits "key: value; key: value". A later duplicate key overwrites an earlier one. Text without
  // a colon ends reading with an error, but entries read before it still apply.
  std::map<std::string, std::string> entries;
  std::string rest = value;
  while (!rest.empty()) {
    size_t first = rest.find_first_not_of(WhiteSpace);
    if (first != std::string::npos) rest.erase(0, first);
    size_t colon = rest.find(':');
    if (colon == std::string::npos) {
      std::string text =
          rest.find_first_not_of(WhiteSpace) == std::string::npos ? rest : trim_right(rest);
      Error(*this) << "No colon after '" << text << "' while parsing style.";
      break;
    }
    std::string key = trim_right(rest.substr(0, colon));
    rest.erase(0, colon + 1);
    size_t start = rest.find_first_not_of(WhiteSpace);
    // The value loses leading whitespace here and trailing whitespace below; the key lost its
    // leading whitespace at the top of the loop.
    rest.erase(0, start == std::string::npos ? rest.size() : start);
    size_t semi = rest.find(';');
    std::string val = trim_right(rest.substr(0, semi));
    rest.erase(0, semi == std::string::npos ? rest.size() : semi + 1);
    entries[key] = val;
  }

  auto get = [&](const char* key) -> const std::string* {
    auto f = entries.find(key);
    return f == entries.end() ? nullptr : &f->second;
  };
  if (const std::string* v = get("fill")) parse_paint("fill", *v, node.fill);
  if (const std::string* v = get("fill-opacity")) parse_opacity("fill", *v, node.fill);
  if (const std::string* v = get("stroke")) parse_paint("stroke", *v, node.stroke);
  if (const std::string* v = get("stroke-opacity")) parse_opacity("stroke", *v, node.stroke);
  if (const std::string* v = get("stroke-width")) {
    if (!parse_length(*v, node.stroke_width)) Error(*this) << "Bad stroke width '" << *v << "'";
  }
  if (const std::string* v = get("stroke-miterlimit")) {
    if (!parse_length(*v, node.miter_limit))
      Error(*this) << "Bad stroke miter limit '" << *v << "'";
  }
  if (const std::string* v = get("stroke-linecap")) {
    if (*v == "butt")
      node.cap = CapButt;
    else if (*v == "round")
      node.cap = CapRound;
    else if (*v == "square")
      node.cap = CapSquare;
    else
      Error(*this) << "Unknown line cap '" << *v << "'";
  }
  if (const std::string* v = get("stroke-linejoin")) {
    if (*v == "bevel")
      node.join = JoinBevel;
    else if (*v == "round")
      node.join = JoinRound;
    else if (*v == "miter")
      node.join = JoinMiter;
    else
      Error(*this) << "Unknown line join '" << *v << "'";
  }
  if (const std::string* v = get("fill-rule")) {
    // 0 and 1 are the values stored for these two rules, and children inherit them.
    if (*v == "evenodd")
      node.fill_rule = 0;
    else if (*v == "nonzero")
      node.fill_rule = 1;
    else
      Error(*this) << "Unknown fill rule '" << *v << "'";
  }
}

// Accepts "none", "#rgb", "#rrggbb", "rgb(r,g,b)" in 0–255 and "rgb(r%,g%,b%)". Anything else is
// reported and leaves the paint unchanged.
void Parse::parse_paint(const char* name, const std::string& value, Paint& paint) {
  if (value.empty()) {
    Error(*this) << "Empty paint for " << name << ".";
    return;
  }
  if (value == "none") {
    // "none" is stored as a colour with zero alpha.
    paint.color = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  if (value[0] == '#') {
    if (value.size() == 4 || value.size() == 7) {
      uint32_t ch[3];
      bool ok = true;
      for (int i = 0; i < 3; ++i) {
        // The short form doubles each digit: "#f80" reads "ff", "88", "00", giving 255, 136, 0.
        std::string text =
            value.size() == 4 ? std::string(2, value[1 + i]) : value.substr(1 + 2 * i, 2);
        ch[i] = grab_hex(text);
        // grab_hex leaves whatever was not hex in `text`, so any non-hex character fails the whole
        // colour.
        if (!text.empty()) ok = false;
      }
      if (ok) {
        paint.color = Vector4f(ch[0] / 255.0f, ch[1] / 255.0f, ch[2] / 255.0f, 1.0f);
        return;
      }
    }
  } else {
    int r, g, b;
    // For "rgb(50%,...)" this first format reads 50, then meets '%' where it expects ',' and
    // returns 1, so the percent form below is tried.
    if (std::sscanf(value.c_str(), "rgb( %d , %d , %d )", &r, &g, &b) == 3) {
      paint.color = Vector4f(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
      return;
    }
    if (std::sscanf(value.c_str(), "rgb( %d %% , %d %% , %d %% )", &r, &g, &b) == 3) {
      paint.color = Vector4f(r / 100.0f, g / 100.0f, b / 100.0f, 1.0f);
      return;
    }
  }
  Error(*this) << "Bad CSS color '" << value << "' for " << name << ".";
}

void Parse::parse_opacity(const char* name, const std::string& value, Paint& paint) {
  // The whole string must be one float: peek must hit end of input, so trailing text, even a
  // space, is refused.
  std::istringstream in(value);
  float f;
  in >> f;
  if (!in.fail() && in.peek() == std::char_traits<char>::eof()) {
    paint.opacity = f;
    return;
  }
  Error(*this) << "Bad opacity (or trailing garbage) '" << value << "' for " << name << ".";
}

// A decimal number without sign or exponent, in user units or "px". A
// value too long to be finite is refused like an unreadable one.
bool Parse::parse_length(const std::string& value, double& out) {
  // Reads an optional '-', digits and an optional fraction. The only suffix accepted is "px": e.g.
  // "12pt" fails with "Unsupported length modifier 'pt'".
  if (value.empty()) {
    Error(*this) << "Bad (empty) SVG length.";
    return false;
  }
  size_t at = 0;
  bool negative = false;
  if (value[at] == '-') {
    negative = true;
    ++at;
  }
  double v = 0.0;
  while (at < value.size() && value[at] >= '0' && value[at] <= '9')
    v = v * 10.0 + (value[at++] - '0');
  if (at < value.size() && value[at] == '.') {
    ++at;
    double scale = 0.1;
    while (at < value.size() && value[at] >= '0' && value[at] <= '9') {
      v += (value[at++] - '0') * scale;
      scale *= 0.1;
    }
  }
  std::string rest = value.substr(at);
  if (!rest.empty() && rest != "px") {
    Error(*this) << "Unsupported length modifier '" << rest << "'.";
    return false;
  }
  // E.g. a run of several hundred digits overflows to infinity and is refused.
  if (!std::isfinite(v)) {
    Error(*this) << "SVG length out of range '" << value << "'.";
    return false;
  }
  out = negative ? -v : v;
  return true;
}

// Consumes the leading hex digits of `text`, removing them, and returns their value; what remains
// tells the caller whether every character was hex.
uint32_t Parse::grab_hex(std::string& text) {
  uint32_t value = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = uint32_t(c - 'A' + 10);
    else
      break;
    value = value * 16u + digit;
  }
  text.erase(0, i);
  return value;
}

}  // namespace

// True only when nothing was recorded as an error; the document may be partly filled either way.
bool load(std::istream& in, Document& doc) {
  Parse parse(in, doc);
  return parse.errors.empty();
}

bool load(const std::string& filename, Document& doc) {
  RegularFileIn in(filename);
  return load(in, doc);
}

}  // namespace SVG

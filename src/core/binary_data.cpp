/*
 * Implements the non-template parts of the field visitors. That covers building and summarising
 * error lines, the field-name stack guard, and ReadData's end-of-stream bookkeeping with its bool
 * and string readers. It also holds CompareData's first-error rule and the PNG image fields.
 */
#include "core/binary_data.h"

#include <map>
#include <sstream>

#include "core/log.h"
#include "util/Graphics/image/png.h"

// The name pos with index 3 gives pos[3].
std::string element_name(const std::string& name, uint64_t index) {
  std::string out = name;
  out.append("[").append(std::to_string(index)).append("]");
  return out;
}

std::string read_errors_summary(const std::string& errors) {
  struct Kind {
    std::string place;
    std::string message;
    uint64_t count = 0;
  };
  std::vector<Kind> kinds;
  std::map<std::string, size_t> by_message;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    // "[offset/a.b.c] message"; names such as "[2]" close with "]" but are
    // never followed by a blank.
    const size_t close = line.rfind('[', 0) == 0 ? line.find("] ") : std::string::npos;
    std::string place = close == std::string::npos ? "" : line.substr(1, close - 1);
    std::string message = close == std::string::npos ? line : line.substr(close + 2);
    // Kinds are keyed by message alone; each keeps the place of its first line, and they stay in
    // order of first appearance.
    auto [at, added] = by_message.emplace(message, kinds.size());
    if (added) kinds.push_back({std::move(place), std::move(message), 0});
    ++kinds[at->second].count;
  }
  std::string out;
  for (const Kind& k : kinds) {
    if (!out.empty()) out += "\n";
    if (!k.place.empty()) out += "[" + shown_text(k.place) + "] ";
    out += shown_text(k.message);
    if (k.count > 1) out += " (" + std::to_string(k.count) + " times)";
  }
  return out;
}

StackName::StackName(std::vector<std::string>& stack, const std::string& name) : stack(stack) {
  stack.push_back(name);
}

StackName::~StackName() {
  ASSERT(!stack.empty());
  stack.pop_back();
}

ReadData::ReadData(std::istream& from) : from(from) {
  // Remember where the data ends, when the stream can say, so counts can be
  // checked against what really follows.
  if (!from.good()) return;
  const std::istream::pos_type here = from.tellg();
  // When the stream cannot report its position, clear() leaves it usable for the reads that
  // follow, and end_ stays -1.
  if (here == std::istream::pos_type(-1)) {
    from.clear();
    return;
  }
  // The read position is restored before any field is read, so finding the end does not disturb
  // the reads.
  from.seekg(0, std::ios::end);
  const std::istream::pos_type end = from.tellg();
  from.clear();
  from.seekg(here);
  if (end != std::istream::pos_type(-1) && end >= here) end_ = int64_t(std::streamoff(end));
}

void ReadData::report_error(const std::string& message) {
  if (!errors.empty()) errors.append("\n");
  errors.append("[").append(std::to_string(offset)).append("/");
  for (size_t i = 0; i < stack.size(); ++i) {
    if (i) errors.append(".");
    errors.append(stack[i]);
  }
  errors.append("] ").append(message);
}

bool ReadData::read_count(uint64_t* count) {
  (*this)("size", count);
  if (!from.fail()) return true;
  // The prefix points back to the line the scalar reader already added for the failed count.
  report_error(" (see above) missing vector size");
  return false;
}

bool ReadData::bytes_left(uint64_t* left) {
  if (end_ < 0 || !from.good()) return false;
  const std::istream::pos_type here = from.tellg();
  if (here == std::istream::pos_type(-1)) return false;
  const int64_t at = int64_t(std::streamoff(here));
  *left = (at < end_) ? uint64_t(end_ - at) : 0;
  return true;
}

void ReadData::cannot_allocate(uint64_t count, const std::string& description) {
  report_error(" (cannot allocate vector of size " + std::to_string(count) + ": " + description +
               ")");
}

void ReadData::operator()(const std::string& name, bool* item) {
  ASSERT(item);
  StackName n(stack, name);
  uint8_t byte = 0;
  (*this)(name, &byte);
  if (from.fail()) {
    report_error(" (see above) failed reading bool");
    return;
  }
  // Any other byte, such as 2, is an error, and the field keeps its old value.
  if (byte == 0 || byte == 1) {
    *item = (byte == 1);
    return;
  }
  report_error("Reading bool got value " + std::to_string(byte) + ".");
  // Whatever follows a bad bool is not trusted either.
  from.setstate(std::ios::failbit);
}

void ReadData::operator()(const std::string& name, std::string* item) {
  ASSERT(item);
  StackName n(stack, name);
  std::vector<char> bytes;
  // Reading through raw_vector of chars gives the count the same bound against the remaining bytes
  // as any raw block.
  raw_vector(name, &bytes);
  if (from.fail()) {
    report_error(" (see above) failed reading string");
    return;
  }
  item->assign(bytes.begin(), bytes.end());
}

void CompareData::report_error(const std::string& message) {
  // Only the first difference is kept, and its path reads .a.b for stack a, b.
  if (!error.empty()) return;
  error = message + " at ";
  for (const std::string& name : stack) error += "." + name;
}

void distribute_as_png(WriteData& op, const std::string& name, const Vector2ui& size,
                       const std::vector<uint32_t>& data) {
  std::string png;
  // Empty pixel data writes an empty string, whatever size holds.
  if (!data.empty()) {
    // Sizes in size_t: a 32-bit product could wrap and pass.
    if (!(data.size() == size_t(size.x) * size_t(size.y)))
      assert_failed("data.size() == size.x * size.y", __FILE__, __LINE__);
    std::ostringstream out;
    save_png(out, size.x, size.y, data.data());
    png = out.str();
  }
  op(name, &png);
}

void distribute_as_png(ReadData& op, const std::string& name, Vector2ui& size,
                       std::vector<uint32_t>& data) {
  std::string png;
  op(name, &png);
  // Size and data are reset first, so an empty string or a PNG that does not decode leaves an
  // empty image.
  size = Vector2ui(0u, 0u);
  data.clear();
  if (png.empty()) return;
  std::istringstream in(png);
  unsigned w = 0, h = 0;
  if (!load_png(in, w, h, data, true)) {
    log_error() << "AsPng failed to load data." << std::endl;
    data.clear();
    return;
  }
  size = Vector2ui(w, h);
}

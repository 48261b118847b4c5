#pragma once
// Binary field visitors: the one serialisation of every persistent or
// comparable record. A record lists its fields once, in order:
//
//   template <typename OP> void distribute(OP& op) { op("a", &a); op("b", &b); }
//
// and a visitor walks that list. The bytes are the fields' raw little-endian
// values one after another, with no names, tags or padding:
//   bool / 8-bit: 1 byte; 16-bit: 2; 32-bit and float: 4; 64-bit and double: 8;
//   string: uint64 byte count + bytes; vector: uint64 count + elements;
//   map: a vector of records {first, second}; record: its fields in order.
//
// WriteData writes a record. ReadData reads one back and, instead of
// stopping, collects error lines "[offset/dotted.path] message". CompareData
// checks a record against bytes written earlier and keeps the first
// difference. distribute_as_png carries an image as an embedded PNG.
//
// Index of this file:
//   [SECTION] Field kinds and the raw-element trait
//   [SECTION] StackName
//   [SECTION] WriteData
//   [SECTION] ReadData
//   [SECTION] CompareData
//   [SECTION] Images as PNG
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <istream>
#include <map>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/assert.h"
#include "core/vector.h"

static_assert(std::endian::native == std::endian::little, "fields are stored as memory images");

// [SECTION] Field kinds and the raw-element trait

// The fixed-width numbers a record may hold (bool is handled on its own).
template <typename T>
concept BinaryScalar =
    std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> ||
    std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
    std::is_same_v<T, uint64_t> || std::is_same_v<T, float> || std::is_same_v<T, double>;

// The type name used in "Failed reading <type>." messages.
template <BinaryScalar T>
constexpr const char* binary_type_name() {
  if constexpr (std::is_same_v<T, int8_t>) return "int8_t";
  if constexpr (std::is_same_v<T, uint8_t>) return "uint8_t";
  if constexpr (std::is_same_v<T, int16_t>) return "int16_t";
  if constexpr (std::is_same_v<T, uint16_t>) return "uint16_t";
  if constexpr (std::is_same_v<T, int32_t>) return "int32_t";
  if constexpr (std::is_same_v<T, uint32_t>) return "uint32_t";
  if constexpr (std::is_same_v<T, uint64_t>) return "uint64_t";
  if constexpr (std::is_same_v<T, float>) return "float";
  if constexpr (std::is_same_v<T, double>) return "double";
}

// A record type: anything with a distribute list for the visitor OP.
template <typename T, typename OP>
concept RecordFor = requires(T& t, OP& op) {
  t.distribute(op);
};

// Walks a record's list for a visitor that only looks at it. Records may
// write one non-const distribute; the visitor never changes the fields.
template <typename T, typename OP>
void distribute_const(const T& t, OP& op) {
  if constexpr (requires { t.distribute(op); })
    t.distribute(op);
  else
    const_cast<T&>(t).distribute(op);
}

// Element types whose vectors are read as one block (ReadData::raw_vector).
// Such a type's memory image must equal its encoding: fixed-size fields, no
// padding, no pointers, nothing owned. Every other element type is read one
// element at a time (ReadData::careful_vector). Types elsewhere opt in with
//   template <> struct RawVectorElement<MyPlainRecord> : std::true_type {};
template <typename T>
struct RawVectorElement : std::false_type {};
template <>
struct RawVectorElement<char> : std::true_type {};  // the bytes of strings
template <>
struct RawVectorElement<Vector2f> : std::true_type {};
template <>
struct RawVectorElement<Vector2d> : std::true_type {};
template <>
struct RawVectorElement<Vector3ui> : std::true_type {};
template <>
struct RawVectorElement<Vector4ub> : std::true_type {};

// name + "[" + index + "]": the field name of a vector element.
std::string element_name(const std::string& name, uint64_t index);

// ReadData's error lines, one per kind of fault (the message after the
// place): the first line of each kind, its place cut when long, and how many
// lines of that kind there were. A damaged file can yield thousands of lines
// with places thousands of names deep; this keeps its report short.
std::string read_errors_summary(const std::string& errors);

// [SECTION] StackName

// Pushes a field name on a visitor's stack for the guard's lifetime.
struct StackName {
  std::vector<std::string>& stack;
  StackName(std::vector<std::string>& stack, const std::string& name);
  ~StackName();
  StackName(const StackName&) = delete;
  StackName& operator=(const StackName&) = delete;
};

// [SECTION] WriteData

// Writes fields to a stream. It checks nothing: the stream's state after
// writing is the caller's to test.
struct WriteData {
  std::ostream& to;
  explicit WriteData(std::ostream& to) : to(to) {}

  template <BinaryScalar T>
  void operator()(const std::string&, const T* item) {
    ASSERT(item);
    to.write(reinterpret_cast<const char*>(item), sizeof(T));
  }
  void operator()(const std::string& name, const bool* item) {
    ASSERT(item);
    const uint8_t byte = *item ? 1 : 0;
    (*this)(name, &byte);
  }
  void operator()(const std::string& name, const std::string* item) {
    ASSERT(item);
    const uint64_t count = item->size();
    (*this)(name, &count);
    to.write(item->data(), std::streamsize(item->size()));
  }
  template <typename T>
  void operator()(const std::string& name, const std::vector<T>* item) {
    ASSERT(item);
    const uint64_t count = item->size();
    (*this)(name, &count);
    if constexpr (RawVectorElement<T>::value) {
      // One block: the same bytes as writing element by element.
      to.write(reinterpret_cast<const char*>(item->data()),
               std::streamsize(item->size() * sizeof(T)));
    } else {
      for (const T& e : *item) (*this)(name, &e);
    }
  }
  template <typename A, typename B>
  void operator()(const std::string&, const std::pair<A, B>* item) {
    ASSERT(item);
    (*this)("first", &item->first);
    (*this)("second", &item->second);
  }
  template <typename K, typename V, typename C, typename A>
  void operator()(const std::string& name, const std::map<K, V, C, A>* item) {
    write_map(name, *item);
  }
  template <typename K, typename V, typename H, typename E, typename A>
  void operator()(const std::string& name, const std::unordered_map<K, V, H, E, A>* item) {
    write_map(name, *item);
  }
  template <RecordFor<WriteData> T>
  void operator()(const std::string&, const T* item) {
    ASSERT(item);
    distribute_const(*item, *this);
  }

 private:
  template <typename Map>
  void write_map(const std::string& name, const Map& map) {
    const uint64_t count = map.size();
    (*this)(name, &count);
    for (const auto& pair : map) (*this)(name, &pair);
  }
};

// [SECTION] ReadData

// Fewest bytes that a value of a type can be encoded in (counts of strings
// and vectors included, their contents not). Bounds how many elements a
// count can really stand for.
struct MinSizeData {
  uint64_t bytes = 0;
  template <BinaryScalar T>
  void operator()(const std::string&, const T*) {
    bytes += sizeof(T);
  }
  void operator()(const std::string&, const bool*) { bytes += 1; }
  void operator()(const std::string&, const std::string*) { bytes += 8; }
  template <typename T>
  void operator()(const std::string&, const std::vector<T>*) {
    bytes += 8;
  }
  template <typename K, typename V, typename C, typename A>
  void operator()(const std::string&, const std::map<K, V, C, A>*) {
    bytes += 8;
  }
  template <typename K, typename V, typename H, typename E, typename A>
  void operator()(const std::string&, const std::unordered_map<K, V, H, E, A>*) {
    bytes += 8;
  }
  template <typename A, typename B>
  void operator()(const std::string&, const std::pair<A, B>* item) {
    (*this)("first", &item->first);
    (*this)("second", &item->second);
  }
  template <RecordFor<MinSizeData> T>
  void operator()(const std::string&, const T* item) {
    distribute_const(*item, *this);
  }
};

template <typename T>
uint64_t min_encoded_size() {
  static const uint64_t size = [] {
    MinSizeData op;
    const T sample{};
    op("", &sample);
    return op.bytes;
  }();
  return size;
}

// Reads fields from a stream. It never stops early: each failure adds a line
// to `errors` and the caller decides what a non-empty list means. Once the
// stream has failed every later field records its own line.
//
// Counts are checked against the bytes that can really follow, when the
// stream's end can be found: a count that cannot fit fails the read as a
// truncation would, without allocating for it. Records nested deeper than
// MaxDepth field names fail the read too.
struct ReadData {
  // Deepest field path a record may be read at; deeper ones fail the read.
  static constexpr size_t MaxDepth = 1000;

  std::vector<std::string> stack;  // names of the fields being read, outermost first
  uint64_t offset = 0;             // bytes asked for so far, failed reads included
  std::istream& from;
  std::string errors;  // error lines joined by "\n"

  explicit ReadData(std::istream& from);

  // Adds "[offset/a.b.c] message".
  void report_error(const std::string& message);

  template <BinaryScalar T>
  void operator()(const std::string& name, T* item) {
    ASSERT(item);
    StackName n(stack, name);
    from.read(reinterpret_cast<char*>(item), sizeof(T));
    offset += sizeof(T);
    if (from.fail()) report_error(std::string("Failed reading ") + binary_type_name<T>() + ".");
  }
  void operator()(const std::string& name, bool* item);
  void operator()(const std::string& name, std::string* item);
  template <typename T>
  void operator()(const std::string& name, std::vector<T>* item) {
    if constexpr (RawVectorElement<T>::value)
      raw_vector(name, item);
    else
      careful_vector(name, item);
  }
  template <typename A, typename B>
  void operator()(const std::string& name, std::pair<A, B>* item) {
    ASSERT(item);
    StackName n(stack, name);
    if (from.fail()) {
      report_error(" (see above/shouldn't happen) fail before distribute");
      return;
    }
    (*this)("first", &item->first);
    (*this)("second", &item->second);
  }
  template <typename K, typename V, typename C, typename A>
  void operator()(const std::string& name, std::map<K, V, C, A>* item) {
    read_map(name, item, " (see above) failed reading map");
  }
  template <typename K, typename V, typename H, typename E, typename A>
  void operator()(const std::string& name, std::unordered_map<K, V, H, E, A>* item) {
    read_map(name, item, " (see above) failed reading unordered map");
  }
  template <RecordFor<ReadData> T>
  void operator()(const std::string& name, T* item) {
    ASSERT(item);
    StackName n(stack, name);
    if (from.fail()) {
      report_error(" (see above/shouldn't happen) fail before distribute");
      return;
    }
    // A record that holds records of its own kind (a trie) recurses once a
    // level, so a file could nest them deep enough to exhaust the stack.
    if (stack.size() > MaxDepth) {
      from.setstate(std::ios::failbit);
      report_error("Nested deeper than " + std::to_string(MaxDepth) + " fields.");
      return;
    }
    item->distribute(*this);
  }

  // The count, then count * sizeof(T) bytes in one block straight into the
  // vector's storage. Elements beyond the old size start value-initialised.
  template <typename T>
  void raw_vector(const std::string& name, std::vector<T>* item) {
    static_assert(std::is_trivially_copyable_v<T>, "raw elements are memory images");
    ASSERT(item);
    StackName n(stack, name);
    uint64_t count = 0;
    if (!read_count(&count)) return;
    uint64_t left = 0;
    if (count <= item->max_size() && bytes_left(&left) && count * sizeof(T) > left) {
      // The block cannot fit in what follows: fail as a truncated block
      // would, without allocating for the count. A count within max_size()
      // asks for fewer than 2^63 bytes, which the offset holds.
      offset += count * sizeof(T);
      from.setstate(std::ios::failbit);
      report_error("Failed reading vector.");
      return;
    }
    if (!resize_for(item, count)) {
      // Nothing sensible follows a count that large: stop reading here.
      from.setstate(std::ios::failbit);
      return;
    }
    const uint64_t bytes = count * sizeof(T);
    from.read(reinterpret_cast<char*>(item->data()), std::streamsize(bytes));
    offset += bytes;
    if (from.fail()) report_error("Failed reading vector.");
  }

  // The count, then element by element, each read as the field "[i]" by its
  // own reader. Stops at the first element that leaves the stream failed.
  template <typename T>
  void careful_vector(const std::string& name, std::vector<T>* item) {
    ASSERT(item);
    StackName n(stack, name);
    uint64_t count = 0;
    if (!read_count(&count)) return;
    // Reserve no more elements than the remaining bytes can hold; a larger
    // count then fails at the first element past the end of the data.
    uint64_t reserve = count;
    uint64_t left = 0;
    if (bytes_left(&left)) {
      const uint64_t each = std::max<uint64_t>(1, min_encoded_size<T>());
      reserve = std::min(count, left / each);
    }
    try {
      item->reserve(size_t(reserve));
    } catch (const std::exception& e) {
      cannot_allocate(count, e.what());
    }
    for (uint64_t i = 0; i < count; ++i) {
      item->emplace_back();
      (*this)(element_name("", i), &item->back());
      if (from.fail()) {
        report_error(" (see above) missing vector item");
        break;
      }
    }
  }

 private:
  // Reads a count as the field "size"; false (with the error recorded)
  // when it could not be read.
  bool read_count(uint64_t* count);
  // The bytes between the read position and the end of the stream; false
  // when the stream cannot tell (a pipe, a failed stream).
  bool bytes_left(uint64_t* left);
  void cannot_allocate(uint64_t count, const std::string& description);

  template <typename T>
  bool resize_for(std::vector<T>* item, uint64_t count) {
    try {
      item->resize(size_t(count));
    } catch (const std::exception& e) {
      cannot_allocate(count, e.what());
      return false;
    }
    return true;
  }

  template <typename Map>
  void read_map(const std::string& name, Map* item, const char* failure) {
    ASSERT(item);
    std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> pairs;
    careful_vector(name, &pairs);
    if (from.fail()) {
      report_error(failure);
      return;
    }
    item->clear();
    for (auto& p : pairs) item->insert(std::move(p));  // a repeated key keeps its first value
  }

  int64_t end_ = -1;  // stream position of the end, -1 when unknown
};

// [SECTION] CompareData

// Compares fields with bytes written earlier and keeps only the first
// difference, as "message at .path.to.field".
struct CompareData {
  std::istream& from;
  std::vector<std::string> stack;
  std::string error;  // empty while everything matches

  explicit CompareData(std::istream& from) : from(from) {}

  void report_error(const std::string& message);

  template <BinaryScalar T>
  void operator()(const std::string& name, const T* item) {
    ASSERT(item);
    StackName n(stack, name);
    unsigned char stored[sizeof(T)] = {};
    from.read(reinterpret_cast<char*>(stored), sizeof(T));
    if (from.fail()) report_error("ran out of data");
    // Bytes, not values: -0 differs from +0 and NaNs match only their bits.
    if (std::memcmp(stored, item, sizeof(T)) != 0) report_error("data mis-match");
  }
  void operator()(const std::string& name, const bool* item) {
    ASSERT(item);
    const uint8_t byte = *item ? 1 : 0;
    (*this)(name, &byte);
  }
  template <typename T>
  void operator()(const std::string& name, const std::vector<T>* item) {
    ASSERT(item);
    const uint64_t count = item->size();
    (*this)(name + ".size", &count);
    for (size_t i = 0; i < item->size(); ++i)
      (*this)(element_name(name, i), &(*item)[i]);
  }
  template <RecordFor<CompareData> T>
  void operator()(const std::string& name, const T* item) {
    ASSERT(item);
    stack.push_back(name);
    distribute_const(*item, *this);
    ASSERT(!stack.empty() && stack.back() == name);
    stack.pop_back();
  }
};

// [SECTION] Images as PNG

// An image field of size.x by size.y RGBA pixels, rows bottom-up, stored as
// a string holding a whole PNG file (empty for no image). The size travels
// only inside the PNG.
void distribute_as_png(WriteData& op, const std::string& name, const Vector2ui& size,
                       const std::vector<uint32_t>& data);
// An empty string clears the image; bytes that do not decode are logged
// ("AsPng failed to load data.") and clear it too, without an error line.
void distribute_as_png(ReadData& op, const std::string& name, Vector2ui& size,
                       std::vector<uint32_t>& data);
// For bounding counts: the image is at least its string's count.
inline void distribute_as_png(MinSizeData& op, const std::string&, const Vector2ui&,
                              const std::vector<uint32_t>&) {
  op.bytes += 8;
}

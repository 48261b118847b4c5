/*
 * Tests the binary serializer by giving records a distribute method that calls op(name, &field)
 * for each field in turn, then passing WriteData, ReadData or CompareData as op, so one field list
 * drives writing, reading and comparing. The helpers build the expected bytes by hand,
 * little-endian, and run each visitor over a string stream. ReadData collects its failures as text
 * lines of the form "[offset/path] message", which most tests compare exactly. The cases cover
 * byte layouts, round trips over seekable and pipe-like streams, truncation at every byte, counts
 * too big to allocate, error summaries, first-difference comparison and images stored as PNG.
 */
#include "core/binary_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/box.h"
#include "core/stderr_capture.h"
#include "core/world_state.h"

namespace core_binary_data_test {

namespace {

// Each int becomes one char, so a value such as 0xFE gives the byte FE even where char is signed.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += char(b);
  return s;
}

// Least significant byte first: u64(2) is 02 followed by seven zero bytes, the form every count
// takes in the data below.
std::string u64(uint64_t v) {
  std::string s;
  for (int i = 0; i < 8; ++i) s += char(v >> (8 * i));
  return s;
}

// The top-level name picks no bytes of its own: only the fields' bytes appear, as ByteLayouts
// shows for "small".
template <typename T>
std::string write(const std::string& name, const T& record) {
  std::ostringstream out;
  WriteData w(out);
  w(name, &record);
  return out.str();
}

// Reads under a top-level name, as callers do; returns the error text.
template <typename T>
std::string read(const std::string& data, const std::string& name, T* record) {
  std::istringstream in(data);
  ReadData r(in);
  r(name, record);
  return r.errors;
}

// On disk: a as 4 bytes, s as an 8-byte count and its chars, v as an 8-byte count and its
// elements.
struct Small {
  uint32_t a = 0;
  std::string s;
  std::vector<Vector2d> v;
  template <typename OP>
  void distribute(OP& op) {
    op("a", &a);
    op("s", &s);
    op("v", &v);
  }
};

struct Piece {
  uint8_t kind = 0;
  std::vector<Vector2d> pts;
  bool operator==(const Piece&) const = default;
  template <typename OP>
  void distribute(OP& op) {
    op("kind", &kind);
    op("pts", &pts);
  }
};

// Holds one field of each kind the serializer handles, so a single round trip covers every path
// through the reader.
struct Everything {
  uint32_t code = 0;
  std::string name;
  std::vector<Piece> pieces;
  bool flag = false;
  int8_t i8 = 0;
  int16_t i16 = 0;
  int32_t i32 = 0;
  uint16_t u16 = 0;
  uint64_t u64 = 0;
  float f = 0;
  double d = 0;
  std::map<std::string, uint32_t> table;
  std::unordered_map<uint32_t, std::string> lookup;
  std::vector<std::string> names;
  Box2d box;
  WorldState state;
  std::vector<Vector4ub> colors;
  bool operator==(const Everything& o) const {
    return code == o.code && name == o.name && pieces == o.pieces && flag == o.flag && i8 == o.i8 &&
           i16 == o.i16 && i32 == o.i32 && u16 == o.u16 && u64 == o.u64 && f == o.f && d == o.d &&
           table == o.table && lookup == o.lookup && names == o.names && box == o.box &&
           state == o.state && colors == o.colors;
  }
  template <typename OP>
  void distribute(OP& op) {
    op("code", &code);
    op("name", &name);
    op("pieces", &pieces);
    op("flag", &flag);
    op("i8", &i8);
    op("i16", &i16);
    op("i32", &i32);
    op("u16", &u16);
    op("u64", &u64);
    op("f", &f);
    op("d", &d);
    op("table", &table);
    op("lookup", &lookup);
    op("names", &names);
    op("box", &box);
    op("state", &state);
    op("colors", &colors);
  }
};

// Values sit at edges: u16 at its maximum, u64 above 32 bits, f as negative zero, an empty string
// inside names and a piece with no points.
Everything sample() {
  Everything e;
  e.code = 0x316C764C;
  e.name = "zone";
  e.pieces = {{1, {Vector2d(1, 2), Vector2d(3, 4)}}, {2, {}}};
  e.flag = true;
  e.i8 = -3;
  e.i16 = -300;
  e.i32 = -70000;
  e.u16 = 65535;
  e.u64 = 1ull << 40;
  // -0.0f compares equal to +0.0f, so the round trip also checks its sign bit.
  e.f = -0.0f;
  e.d = 0.1;
  e.table = {{"b", 2}, {"a", 1}};
  e.lookup = {{7, "seven"}};
  e.names = {"x", "", "yz"};
  e.box = Box2d(Vector2d(-1, -2), Vector2d(3, 4));
  e.state = WorldState(5, true);
  e.colors = {Vector4ub(1, 2, 3, 4)};
  return e;
}

// A stream whose end cannot be found by seeking, like a pipe.
struct PipeBuf : std::streambuf {
  // The get area points into this string, so it must outlive any istream built on the buffer.
  std::string data;
  explicit PipeBuf(std::string d) : data(std::move(d)) {
    setg(data.data(), data.data(), data.data() + data.size());
  }
};

struct Scalars {
  bool t = true, f = false;
  int8_t i8 = -2;
  uint16_t u16 = 0x1234;
  int32_t i32 = -2;
  uint64_t u64v = 0x0102030405060708ull;
  float fl = 1.0f;
  double db = -2.0;
  template <typename OP>
  void distribute(OP& op) {
    op("t", &t);
    op("f", &f);
    op("i8", &i8);
    op("u16", &u16);
    op("i32", &i32);
    op("u64", &u64v);
    op("fl", &fl);
    op("db", &db);
  }
};

// A vector of raw 16-byte elements followed by a uint32_t; the second field's error line shows
// where the offset landed after the first failed.
struct Two {
  std::vector<Vector2d> pts;
  uint32_t after = 0;
  template <typename OP>
  void distribute(OP& op) {
    op("pts", &pts);
    op("after", &after);
  }
};

// A bool first, so a bad bool byte can be seen stopping the fields after it.
struct BoolFirst {
  bool b = false;
  uint32_t x = 5;
  Vector2d v;
  template <typename OP>
  void distribute(OP& op) {
    op("b", &b);
    op("x", &x);
    op("v", &v);
  }
};

// Nested vectors, so CompareData paths carry an index at each level.
struct Frames {
  std::vector<Piece> frames;
  template <typename OP>
  void distribute(OP& op) {
    op("frames", &frames);
  }
};

struct Comparable {
  uint32_t code = 0;
  float f = 0;
  double d = 0;
  bool flag = false;
  std::vector<Piece> pieces;
  WorldState state;
  template <typename OP>
  void distribute(OP& op) {
    op("code", &code);
    op("f", &f);
    op("d", &d);
    op("flag", &flag);
    op("pieces", &pieces);
    op("state", &state);
  }
};

}  // namespace

TEST(WriteData, ByteLayouts) {
  Small s;
  s.a = 1;
  s.s = "ab";
  // a=1 as 01 00 00 00, s as count 2 then "ab", v empty as count 0.
  EXPECT_EQ(write("small", s), bytes({1, 0, 0, 0}) + u64(2) + "ab" + u64(0));

  Scalars sc;
  EXPECT_EQ(write("s", sc), bytes({1, 0, 0xFE, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF}) +
                                bytes({8, 7, 6, 5, 4, 3, 2, 1}) + bytes({0, 0, 0x80, 0x3F}) +
                                bytes({0, 0, 0, 0, 0, 0, 0, 0xC0}));

  // A map is a vector of {first, second} records in iteration order.
  std::map<uint8_t, uint16_t> m = {{2, 0x0201}, {1, 0x0403}};
  // Keys come out sorted: key 1 then 0x0403 as 03 04, key 2 then 0x0201 as 01 02.
  EXPECT_EQ(write("m", m), u64(2) + bytes({1, 3, 4, 2, 1, 2}));
  // Vectors of raw and of careful elements look alike on disk.
  std::vector<Vector2f> raw = {Vector2f(1.f, 2.f)};
  std::vector<Piece> careful = {{9, {}}};
  // 1.0f is 00 00 80 3F and 2.0f is 00 00 00 40, each element written as one block.
  EXPECT_EQ(write("raw", raw), u64(1) + bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}));
  EXPECT_EQ(write("careful", careful), u64(1) + bytes({9}) + u64(0));
}

TEST(ReadData, RoundTripsEveryFieldKind) {
  const Everything e = sample();
  const std::string data = write("e", e);
  Everything back;
  EXPECT_EQ(read(data, "e", &back), "");
  EXPECT_TRUE(back == e);
  EXPECT_TRUE(std::signbit(back.f));
  // Unseekable streams read the same.
  PipeBuf pipe(data);
  std::istream in(&pipe);
  ReadData r(in);
  Everything back2;
  r("e", &back2);
  EXPECT_EQ(r.errors, "");
  EXPECT_TRUE(back2 == e);
  // The offset ends at the record's size, so every byte was accounted for.
  EXPECT_EQ(r.offset, data.size());
}

TEST(ReadData, ScalarFailuresCarryOffsetAndPath) {
  std::istringstream in("");
  ReadData r(in);
  uint32_t fourcc = 7;
  uint64_t x = 0;
  // The stack supplies the path's outer names: "zone" then "fourcc" gives zone.fourcc.
  r.stack.push_back("zone");
  r("fourcc", &fourcc);
  r.stack.pop_back();
  r("x", &x);
  // The offset moves by what each read asked for, even from an empty stream: 4 after the uint32_t,
  // then 4 + 8 = 12.
  EXPECT_EQ(r.errors, "[4/zone.fourcc] Failed reading uint32_t.\n[12/x] Failed reading uint64_t.");
  // A failed read leaves the field as it was.
  EXPECT_EQ(fourcc, 7u);

  // The offset counts the bytes each read asked for, those of a block that
  // failed included, whatever arrived.
  const uint64_t flipped = (uint64_t(1) << 55) + 1;
  const struct {
    std::string data;
    std::string errors;
  } cases[] = {
      // A string cut after its count of 10 with 3 bytes present.
      {u64(10) + "abc",
       "[18/zone_name.zone_name] Failed reading vector.\n"
       "[18/zone_name]  (see above) failed reading string"},
      // A string whose count is cut.
      {bytes({5, 0, 0}),
       "[8/zone_name.zone_name.size] Failed reading uint64_t.\n"
       "[8/zone_name.zone_name]  (see above) missing vector size\n"
       "[8/zone_name]  (see above) failed reading string"},
      // A count with a flipped high bit: the bytes it asks for, though far
      // more than follow.
      {u64(flipped) + "abc",
       "[" + std::to_string(8 + flipped) + "/zone_name.zone_name] Failed reading vector.\n[" +
           std::to_string(8 + flipped) + "/zone_name]  (see above) failed reading string"},
  };
  for (const auto& c : cases) {
    // Each failing case must leave the string as it was.
    std::string zone_name = "old";
    EXPECT_EQ(read(c.data, "zone_name", &zone_name), c.errors);
    EXPECT_EQ(zone_name, "old");
  }
}

TEST(ReadData, TruncationAnywhereIsReportedNeverFatal) {
  const std::string data = write("e", sample());
  // Every cut from 0 to size-1 must produce an error whose text starts with a bracketed place.
  for (size_t cut = 0; cut < data.size(); ++cut) {
    Everything back;
    const std::string errors = read(data.substr(0, cut), "e", &back);
    EXPECT_FALSE(errors.empty()) << "cut at " << cut;
    EXPECT_EQ(errors.rfind("[", 0), 0u) << errors;
  }
  // Bytes after the record are never read.
  Everything back;
  EXPECT_EQ(read(data + "junk", "e", &back), "");
}

// The summary keeps the first line of each kind of fault, in order, with
// its count; places and messages that are long are cut.
TEST(ReadData, ErrorSummaryGivesEachKindOnceWithItsCount) {
  // A 300-character place and message, to show the cut to 98 and 100 chars plus "...".
  const std::string deep(300, 'n');
  const struct {
    std::string errors, summary;
  } cases[] = {
      {"", ""},
      {"[4/fourcc] Failed reading uint32_t.", "[4/fourcc] Failed reading uint32_t."},
      {"[35/v.[2].[2].size] Failed reading uint64_t.\n"
       "[35/v.[2]]  (see above) missing vector item\n"
       "[36/w.[2]]  (see above) missing vector item\n"
       "[40/x] Failed reading uint64_t.",
       "[35/v.[2].[2].size] Failed reading uint64_t. (2 times)\n"
       "[35/v.[2]]  (see above) missing vector item (2 times)"},
      {"no place\nno place", "no place (2 times)"},
      {"[9/" + deep + "] " + deep, "[9/" + deep.substr(0, 98) + "...] " + deep.substr(0, 100) + "..."},
  };
  // In the third case the two "Failed reading uint64_t." lines count as one kind, kept at the
  // first place, 35.
  for (const auto& c : cases) EXPECT_EQ(read_errors_summary(c.errors), c.summary) << c.errors;
}

TEST(ReadData, CarefulVectorStopsAtTheFirstMissingItem) {
  // The count says a million strings, the data holds two.
  const std::string data = u64(1000000) + u64(1) + "a" + u64(2) + "bc";
  std::vector<std::string> v;
  EXPECT_EQ(read(data, "v", &v),
            "[35/v.[2].[2].size] Failed reading uint64_t.\n"
            "[35/v.[2].[2]]  (see above) missing vector size\n"
            "[35/v.[2]]  (see above) failed reading string\n"
            "[35/v]  (see above) missing vector item");
  // The third element was made before its count failed and stays empty; no further items are read.
  EXPECT_EQ(v, (std::vector<std::string>{"a", "bc", ""}));
}

TEST(ReadData, CountsThatCannotFitAllocateNothing) {
  // Counts far beyond the data: only the elements present are made, and a
  // raw block fails as a truncation instead of being allocated.
  const uint64_t huge = 1ull << 40;
  std::vector<Piece> pieces;
  // One whole piece takes 1+8 = 9 bytes, ending at 17; the second piece's kind ends at 18 and its
  // missing count at 26.
  const std::string errors = read(u64(huge) + bytes({1}) + u64(0), "p", &pieces);
  EXPECT_EQ(errors.find("cannot allocate"), std::string::npos) << errors;
  EXPECT_EQ(errors.substr(errors.rfind('\n') + 1), "[26/p]  (see above) missing vector item");
  // The whole first piece and the second, part-made one; capacity under 16 shows the count itself
  // reserved nothing.
  EXPECT_EQ(pieces.size(), 2u);
  EXPECT_LT(pieces.capacity(), 16u);

  Two two_cut;
  EXPECT_EQ(read(u64(huge) + "short", "t", &two_cut),
            "[" + std::to_string(8 + huge * 16) + "/t.pts] Failed reading vector.\n[" +
                std::to_string(8 + huge * 16 + 4) + "/t.after] Failed reading uint32_t.");
  EXPECT_TRUE(two_cut.pts.empty());

  // A count that fits the bytes left, a size that does not: two 16-byte
  // elements, 5 bytes. The vector is left as it was, with no new storage.
  Two held;
  held.pts = {Vector2d(1, 2)};
  held.pts.shrink_to_fit();
  const Vector2d* storage = held.pts.data();
  // 2 elements × 16 bytes end at 8 + 32 = 40; after then ends at 44.
  EXPECT_EQ(read(u64(2) + "fiveb", "t", &held),
            "[40/t.pts] Failed reading vector.\n[44/t.after] Failed reading uint32_t.");
  EXPECT_EQ(held.pts, (std::vector<Vector2d>{Vector2d(1, 2)}));
  // Same capacity and the same pointer: the failed block neither reallocated nor touched the
  // elements.
  EXPECT_EQ(held.pts.capacity(), 1u);
  EXPECT_EQ(held.pts.data(), storage);

  std::string s = "kept";
  EXPECT_EQ(read(u64(huge), "s", &s),
            "[" + std::to_string(8 + huge) + "/s.s] Failed reading vector.\n[" +
                std::to_string(8 + huge) + "/s]  (see above) failed reading string");
  EXPECT_EQ(s, "kept");

  // Beyond what a vector can hold at all: the allocation line, nothing read,
  // and the fields after it fail too.
  Two two;
  // 2^62 elements of 16 bytes is more than a vector can hold, so the error comes at offset 8 with
  // no block counted.
  const std::string big = read(u64(1ull << 62) + std::string(100, '\0'), "t", &two);
  EXPECT_EQ(big.rfind("[8/t.pts]  (cannot allocate vector of size 4611686018427387904: ", 0), 0u)
      << big;
  EXPECT_NE(big.find("\n[12/t.after] Failed reading uint32_t."), std::string::npos) << big;
  EXPECT_TRUE(two.pts.empty());
}

TEST(ReadData, UnseekableStreamsKeepTheReadersOwnChecks) {
  // The reader cannot learn the stream's size here, so it fails only when the 10 chars do not
  // arrive: 8 + 10 = 18.
  PipeBuf pipe(u64(10) + "abc");
  std::istream in(&pipe);
  ReadData r(in);
  std::string s = "old";
  r("s", &s);
  EXPECT_EQ(r.errors, "[18/s.s] Failed reading vector.\n[18/s]  (see above) failed reading string");
  EXPECT_EQ(s, "old");
}

TEST(ReadData, BadBoolFailsTheRestOfTheRecord) {
  BoolFirst rec;
  // Byte 2 is no bool. x fails even though four bytes follow, since the record has already failed,
  // and v is never distributed.
  EXPECT_EQ(read(bytes({2, 1, 0, 0, 0}) + std::string(16, '\0'), "r", &rec),
            "[1/r.b] Reading bool got value 2.\n"
            "[5/r.x] Failed reading uint32_t.\n"
            "[5/r.v]  (see above/shouldn't happen) fail before distribute");
  EXPECT_FALSE(rec.b);
  EXPECT_EQ(rec.v, Vector2d(0, 0));
}

TEST(ReadData, MapsKeepTheFirstOfRepeatedKeys) {
  std::map<uint8_t, uint8_t> m = {{9, 9}};
  // The repeated key 1 keeps 10, and 30 is dropped; the old {9, 9} is gone.
  EXPECT_EQ(read(u64(3) + bytes({1, 10, 2, 20, 1, 30}), "m", &m), "");
  EXPECT_EQ(m, (std::map<uint8_t, uint8_t>{{1, 10}, {2, 20}}));

  std::unordered_map<uint8_t, uint8_t> u = {{9, 9}};
  // Offset 12 = 8 + key 1 + value 10 + key 2 + the missing value.
  EXPECT_EQ(read(u64(2) + bytes({1, 10, 2}), "u", &u),
            "[12/u.[1].second] Failed reading uint8_t.\n"
            "[12/u]  (see above) missing vector item\n"
            "[12/]  (see above) failed reading unordered map");
  // The failed read leaves the map it was given in place.
  EXPECT_EQ(u.size(), 1u);  // unchanged
}

TEST(CompareData, ReportsOnlyTheFirstDifferenceWithItsPath) {
  Comparable e;
  e.code = 3;
  e.f = -0.0f;
  e.d = 0.5;
  e.pieces = {{1, {Vector2d(1, 2)}}};
  // Comparing the stored bytes with the record they came from must find no difference.
  const std::string stored = write("e", e);
  {
    std::istringstream in(stored);
    CompareData c(in);
    c("e", &e);
    EXPECT_EQ(c.error, "");
  }
  Comparable changed = e;
  changed.f = +0.0f;  // stored as -0
  changed.d = 0.2;    // a second difference, not reported
  std::istringstream in(stored);
  CompareData c(in);
  c("e", &changed);
  // Only the first difference in field order is named; d differs too, but is not reported.
  EXPECT_EQ(c.error, "data mis-match at .e.f");

  Frames a, b;
  a.frames = {{1, {}}, {1, {}}, {1, {Vector2d(0, 1)}}};
  b = a;
  // The path names the frame index, the point index and the vector's component.
  b.frames[2].pts[0].c[0] = 5;
  std::istringstream in2(write("valid_state", a));
  CompareData c2(in2);
  c2("valid_state", &b);
  EXPECT_EQ(c2.error, "data mis-match at .valid_state.frames[2].pts[0].c0");

  b = a;
  b.frames.push_back({});
  std::istringstream in3(write("valid_state", a));
  CompareData c3(in3);
  c3("valid_state", &b);
  // An extra element shows as a mismatch of the stored count, not of any element.
  EXPECT_EQ(c3.error, "data mis-match at .valid_state.frames.size");

  std::istringstream empty("");
  CompareData c4(empty);
  c4("valid_state", &a);
  // With nothing stored, the first read, the frames count, runs out.
  EXPECT_EQ(c4.error, "ran out of data at .valid_state.frames.size");
}

TEST(StackName, PopsWhatItPushed) {
  std::vector<std::string> stack = {"outer"};
  {
    StackName n(stack, "inner");
    EXPECT_EQ(stack.back(), "inner");
  }
  EXPECT_EQ(stack, std::vector<std::string>{"outer"});
}

namespace {
struct Layer {
  Vector2ui size;
  std::vector<uint32_t> data;
  uint8_t after = 0;
  template <typename OP>
  void distribute(OP& op) {
    // The size and the pixels are stored together as one PNG-encoded string under "png".
    distribute_as_png(op, "png", size, data);
    op("after", &after);
  }
};
}  // namespace

TEST(DistributeAsPng, EmptyImageIsAnEmptyString) {
  Layer l;
  l.after = 7;
  const std::string data = write("layer", l);
  // An empty image is a string of length 0, followed by the byte of after.
  EXPECT_EQ(data, u64(0) + bytes({7}));
  Layer back;
  // Filled beforehand, so the read has to clear them.
  back.size = Vector2ui(4u, 4u);
  back.data.assign(16, 1);
  EXPECT_EQ(read(data, "layer", &back), "");
  EXPECT_EQ(back.size, Vector2ui(0u, 0u));
  EXPECT_TRUE(back.data.empty());
  EXPECT_EQ(back.after, 7);
}

TEST(DistributeAsPng, ImageRoundTripsBottomUp) {
  Layer l;
  l.size = Vector2ui(2u, 3u);
  // Six distinct opaque pixels, so any reordering of the rows or the channels would show.
  for (uint32_t i = 0; i < 6; ++i) l.data.push_back(0xFF000000u | i * 0x010203u);
  const std::string data = write("layer", l);
  Layer back;
  EXPECT_EQ(read(data, "layer", &back), "");
  EXPECT_EQ(back.size, l.size);
  EXPECT_EQ(back.data, l.data);
}

TEST(DistributeAsPng, UndecodableBytesAreLoggedNotErrors) {
  Layer back;
  back.size = Vector2ui(1u, 1u);
  back.data = {5};
  StderrCapture capture;
  // "nope" cannot be decoded: it is logged, not put in errors, the image is cleared and after
  // still reads as 3.
  EXPECT_EQ(read(u64(4) + "nope" + bytes({3}), "layer", &back), "");
  EXPECT_NE(capture.text().find("AsPng failed to load data.\n"), std::string::npos);
  EXPECT_EQ(back.size, Vector2ui(0u, 0u));
  EXPECT_TRUE(back.data.empty());
  EXPECT_EQ(back.after, 3);
}

TEST(DistributeAsPng, MismatchedSizeIsABrokenInvariant) {
  Layer l;
  l.size = Vector2ui(2u, 2u);
  l.data = {1, 2, 3};
  // Three pixels cannot fill 2 × 2, so writing aborts with that condition in its message.
  EXPECT_DEATH(write("layer", l), "data.size\\(\\) == size.x \\* size.y");
}

}  // namespace core_binary_data_test

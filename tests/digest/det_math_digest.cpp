// Digest of det_sinf, det_cosf and det_logf over 2^24 arguments spread over
// every float exponent and sign (every 256th bit pattern, the low byte varied
// too) plus the special values, with the messages each call writes.

#include <bit>
#include <cstdint>
#include <cstring>
#include <streambuf>
#include <vector>

#include "core/det_math.h"
#include "core/log.h"
#include "core/sha1.h"
#include "digest/digest.h"

namespace {

// Stands in for the error stream while the digest runs: several million calls
// report a loss, so the lines are classified in memory instead of printed.
// Kept to plain char work: the suite also runs unoptimised.
class MessageTap : public std::streambuf {
 public:
  MessageTap() { setp(line_, line_ + sizeof line_); }

  // The two lines (without newline) the function under test may write.
  void expect(const char* first, const char* second) {
    first_ = first;
    second_ = second;
    code_ = 0;
  }
  // 0 nothing written, 1 or 2 the expected line, 3 anything else.
  unsigned code() const { return code_; }

 protected:
  int sync() override {
    const size_t len = size_t(pptr() - pbase());
    if (len != 0) {
      unsigned code = 3;
      if (!overflowed_ && line_[len - 1] == '\n') {
        if (is_line(first_, len)) code = 1;
        if (is_line(second_, len)) code = 2;
      }
      code_ = code_ == 0 ? code : 3;  // a second line is unexpected
    }
    overflowed_ = false;
    setp(line_, line_ + sizeof line_);
    return 0;
  }
  int_type overflow(int_type ch) override {
    overflowed_ = true;
    setp(line_, line_ + sizeof line_);
    return traits_type::not_eof(ch);
  }

 private:
  bool is_line(const char* text, size_t len) const {
    return std::strlen(text) == len - 1 && std::memcmp(text, line_, len - 1) == 0;
  }

  char line_[64];
  const char* first_ = "";
  const char* second_ = "";
  unsigned code_ = 0;
  bool overflowed_ = false;
};

// The special values, each with both signs; then 2^24 patterns stepping 256.
const uint32_t kSpecial[] = {
    0x00000000,  // 0
    0x7F800000,  // infinity
    0x7FC00000,  // quiet NaN
    0x7FFFFFFF,  // NaN, all payload bits
    0x7F800001,  // signalling NaN
    0x00000001,  // smallest subnormal
    0x00000002, 0x00400000,
    0x007FFFFF,  // largest subnormal
    0x00800000,  // smallest normal
    0x7F7FFFFF,  // largest finite
    0x3F800000,  // 1
    0x3F3504F3,  // nearest float to sqrt(1/2), the logarithm's split
    0x3F3504F4,
    0x3F490FDB,  // pi/4
    0x3FC90FDB,  // pi/2
    0x40490FDB,  // pi
    0x45FFFFFF,  // below 8192
    0x46000000,  // 8192, the last argument reduced in three steps
    0x46000001,  // above 8192
    0x4B7FFFFE,  // 16777214
    0x4B7FFFFF,  // 16777215, the last argument reduced at all
    0x4B800000,  // 16777216
};
constexpr uint32_t SpecialCount = 2 * sizeof kSpecial / sizeof kSpecial[0];
constexpr uint32_t SpreadCount = 1u << 24;

uint32_t argument(uint32_t k) {
  if (k < SpecialCount) return kSpecial[k / 2] | (k % 2 ? 0x80000000u : 0u);
  const uint32_t i = k - SpecialCount;
  return (i << 8) | (i & 0xFF);
}

// NaN payloads are not part of what must repeat; every NaN hashes alike.
uint32_t result_bits(float v) { return v != v ? 0x7FC00000u : std::bit_cast<uint32_t>(v); }

void put_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

std::string det_math_digest() {
  MessageTap tap;
  std::ostream& err = log_error();
  std::streambuf* saved = err.rdbuf(&tap);

  // Per argument: sine, cosine and logarithm bits (little-endian), then one
  // byte with the three message codes.
  constexpr size_t RecordSize = 13;
  constexpr size_t ChunkRecords = 4096;
  std::vector<uint8_t> chunk(RecordSize * ChunkRecords);
  Sha1 sha;
  sha.init();
  size_t filled = 0;
  for (uint32_t k = 0; k < SpecialCount + SpreadCount; ++k) {
    const float x = std::bit_cast<float>(argument(k));
    uint8_t* rec = chunk.data() + filled * RecordSize;
    tap.expect("sinf error: PLOSS", "sinf error: TLOSS");
    put_le32(rec, result_bits(det_sinf(x)));
    unsigned codes = tap.code();
    tap.expect("cinf error: PLOSS", "cinf error: TLOSS");
    put_le32(rec + 4, result_bits(det_cosf(x)));
    codes |= tap.code() << 2;
    tap.expect("logf error: SING", "logf error: DOMAIN");
    put_le32(rec + 8, result_bits(det_logf(x)));
    codes |= tap.code() << 4;
    rec[12] = uint8_t(codes);
    if (++filled == ChunkRecords) {
      sha.update(chunk.data(), filled * RecordSize);
      filled = 0;
    }
  }
  sha.update(chunk.data(), filled * RecordSize);
  err.rdbuf(saved);

  uint8_t digest[20];
  sha.final(digest);
  return sha1_hex(digest);
}

}  // namespace

ORMIK_DIGEST("detmath", det_math_digest);

/*
 * Computes SHA-1 in three steps. compress folds one 64-byte block into the five-word state. update
 * keeps a partial block in buffer, counts the bits seen, and hands each full block to compress.
 * final pads through update with 0x80, then zeros until the block holds 56 bytes, then the 64-bit
 * big-endian bit length, reads out the digest and wipes the context.
 */
#include "core/sha1.h"

#include <cstring>

namespace {

// bits must be 1 to 31, since a shift by 32 is undefined; only 1, 5 and 30 are passed.
uint32_t rol(uint32_t v, int bits) { return (v << bits) | (v >> (32 - bits)); }

void compress(uint32_t state[5], const uint8_t block[64]) {
  uint32_t w[80];
  // Words are read big-endian: bytes 01 02 03 04 give 0x01020304.
  for (int i = 0; i < 16; ++i)
    w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) |
           (uint32_t(block[4 * i + 2]) << 8) | uint32_t(block[4 * i + 3]);
  for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t t = rol(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rol(b, 30);
    b = a;
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

void Sha1::init() {
  state[0] = 0x67452301;
  state[1] = 0xEFCDAB89;
  state[2] = 0x98BADCFE;
  state[3] = 0x10325476;
  state[4] = 0xC3D2E1F0;
  count[0] = count[1] = 0;
  std::memset(buffer, 0, sizeof(buffer));
}

void Sha1::update(const void* data, size_t len) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  // Bytes already in buffer: after 70 bytes count holds 560 bits, 560 >> 3 = 70, and 70 & 63 = 6.
  size_t used = (count[0] >> 3) & 63;
  const uint64_t bits = (uint64_t(count[1]) << 32 | count[0]) + uint64_t(len) * 8;
  count[0] = uint32_t(bits);
  count[1] = uint32_t(bits >> 32);

  size_t i = 0;
  // With used 6 and len 100, i becomes 58 to fill the block, 122 > 100 leaves no whole block, and
  // the last 42 bytes go to the start of buffer.
  if (used + len >= 64) {
    i = 64 - used;
    std::memcpy(buffer + used, in, i);
    compress(state, buffer);
    // Whole blocks straight from the caller's data.
    for (; i + 64 <= len; i += 64) compress(state, in + i);
    used = 0;
  }
  if (i < len) std::memcpy(buffer + used, in + i, len - i);
}

void Sha1::final(uint8_t digest[20]) {
  uint8_t length[8];
  // The length is taken before padding changes count: the high word first, each word big-endian.
  for (int i = 0; i < 8; ++i) length[i] = uint8_t(count[(i < 4) ? 1 : 0] >> ((3 - (i & 3)) * 8));
  const uint8_t pad = 0x80;
  update(&pad, 1);
  const uint8_t zero = 0;
  while (((count[0] >> 3) & 63) != 56) update(&zero, 1);
  update(length, 8);
  for (int i = 0; i < 20; ++i) digest[i] = uint8_t(state[i >> 2] >> ((3 - (i & 3)) * 8));
  // Leave nothing of the message behind.
  volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(this);
  for (size_t i = 0; i < sizeof(*this); ++i) p[i] = 0;
}

std::string sha1_hex(const uint8_t digest[20]) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 20; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

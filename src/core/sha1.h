#pragma once
// SHA-1 digest of a byte string (FIPS 180-4). Kept on the stack by callers:
// init, any number of updates with any split of the input, then final.
#include <cstddef>
#include <cstdint>
#include <string>

struct Sha1 {
  uint32_t state[5];
  uint32_t count[2];  // message length in bits: low word, high word
  uint8_t buffer[64];

  void init();
  void update(const void* data, size_t len);
  // Pads, writes the 20-byte big-endian digest and wipes the whole context;
  // init must run again before the context is reused.
  void final(uint8_t digest[20]);
};

// Lower-case hex of a 20-byte digest.
std::string sha1_hex(const uint8_t digest[20]);

/*
 * Checks the Sha1 hasher against known message and digest pairs, hashed whole, split at every cut
 * point, fed byte by byte with empty updates between bytes, and cut into random pieces of a
 * million-byte message. Each digest comes from init, then any number of update calls, then final
 * into 20 bytes, which sha1_hex turns into hex. A last test checks that final leaves every byte of
 * the object zero and that init makes it usable again.
 */
#include "core/sha1.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace core_sha1_test {

namespace {

struct FipsCase {
  std::string message;
  const char* digest;
};

// A function-local static, so the million-byte message is built once, on first use, and both tests
// that hash it share it.
const FipsCase& million_a() {
  static const FipsCase v{std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"};
  return v;
}

const FipsCase fips[] = {
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
     "qrs"
     "mnopqrstnopqrstu",
     "a49b2446a02c645bf419f995b67091253a04a259"},
};

// Hashes the message in pieces that end at the given cut points.
std::string digest_in_pieces(const std::string& m, const std::vector<size_t>& cuts) {
  Sha1 s;
  s.init();
  size_t at = 0;
  // Cuts must not decrease and must not pass the message size, or cut - at wraps around as a
  // size_t; an empty list hashes the message in one update.
  for (size_t cut : cuts) {
    s.update(m.data() + at, cut - at);
    at = cut;
  }
  s.update(m.data() + at, m.size() - at);
  uint8_t d[20];
  s.final(d);
  return sha1_hex(d);
}

}  // namespace

TEST(Sha1, FipsVectorsInOnePiece) {
  for (const FipsCase& v : fips) EXPECT_EQ(digest_in_pieces(v.message, {}), v.digest) << v.message;
  EXPECT_EQ(digest_in_pieces(million_a().message, {}), million_a().digest);
}

TEST(Sha1, AnySplitGivesTheSameDigest) {
  for (const FipsCase& v : fips) {
    // Every single cut point, including empty pieces at either end.
    for (size_t cut = 0; cut <= v.message.size(); ++cut)
      EXPECT_EQ(digest_in_pieces(v.message, {cut}), v.digest) << "cut at " << cut;
    // Byte by byte, with an empty update between bytes.
    std::vector<size_t> cuts;
    for (size_t i = 0; i <= v.message.size(); ++i) {
      cuts.push_back(i);
      cuts.push_back(i);
    }
    EXPECT_EQ(digest_in_pieces(v.message, cuts), v.digest);
  }
  std::mt19937 rng(7);
  const std::string& m = million_a().message;
  for (int round = 0; round < 5; ++round) {
    std::vector<size_t> cuts;
    size_t at = 0;
    while (true) {
      // Steps run from 0 to 299 bytes, so repeated cut points and empty pieces occur; a cut equal
      // to the size is kept and gives an empty last piece.
      at += rng() % 300;
      if (at > m.size()) break;
      cuts.push_back(at);
    }
    EXPECT_EQ(digest_in_pieces(m, cuts), million_a().digest);
  }
}

TEST(Sha1, FinalWipesTheContext) {
  Sha1 s;
  s.init();
  s.update("secret", 6);
  uint8_t d[20];
  s.final(d);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&s);
  for (size_t i = 0; i < sizeof(s); ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  // Usable again after init.
  s.init();
  s.update("abc", 3);
  s.final(d);
  EXPECT_EQ(sha1_hex(d), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace core_sha1_test

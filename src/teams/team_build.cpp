/*
 * Turns names into picks: names_key joins the four names and a purpose word, sha1_of digests the
 * key, fold_digest folds the digest to 64 bits, and pick_by_key reduces that value modulo the
 * number of candidates.
 */
#include "teams/team_build.h"

#include "core/assert.h"
#include "core/sha1.h"

uint64_t fold_digest(const uint8_t digest[20]) {
  uint64_t h = 0;
  // Rotating keeps every bit, so bytes i, i+8 and i+16 of the digest end up xored into the same
  // byte of h.
  for (int i = 0; i < 20; ++i) h = ((h << 8) | (h >> 56)) ^ digest[i];
  return h;
}

void sha1_of(const std::string& bytes, uint8_t digest[20]) {
  Sha1 s;
  s.init();
  s.update(bytes.data(), bytes.size());
  s.final(digest);
}

std::string names_key(const std::string& prof, const std::string& kid1, const std::string& kid2,
                      const std::string& car, const std::string& purpose) {
  std::string key;
  for (const std::string* name : {&prof, &kid1, &kid2, &car}) {
    key += *name;
    key.push_back('\0');
  }
  return key + purpose;
}

uint64_t pick_by_key(const std::string& key, uint64_t count) {
  ASSERT(count > 0);
  uint8_t d[20];
  sha1_of(key, d);
  return fold_digest(d) % count;
}

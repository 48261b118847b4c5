#pragma once
// Choices made from a team's names. Whatever the four names decide (world,
// story, colours, pronouns) hashes a key made from them with SHA-1 and folds
// the digest into a number that picks among a sorted list of candidates, so
// the same names give the same choices on every machine.
#include <cstdint>
#include <string>

// Folds a 20-byte SHA-1 digest into 64 bits: for each byte in order, rotate
// left by 8 and xor the byte in.
uint64_t fold_digest(const uint8_t digest[20]);

// SHA-1 of a byte string.
void sha1_of(const std::string& bytes, uint8_t digest[20]);

// The four names each followed by a zero byte, then the purpose word
// ("world size", "world", "plot", "color"). The zero bytes keep "ab"+"c"
// apart from "a"+"bc".
std::string names_key(const std::string& prof, const std::string& kid1, const std::string& kid2,
                      const std::string& car, const std::string& purpose);

// fold_digest(SHA-1(key)) mod count; count must not be 0.
uint64_t pick_by_key(const std::string& key, uint64_t count);

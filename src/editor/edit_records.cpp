/*
 * Gives claims a strict order so that a std::set of claims keeps one entry per distinct claim.
 * Strings compare by unsigned byte value, whatever the signedness of char.
 */
#include "editor/edit_records.h"

namespace {
// Byte-wise, unsigned; a prefix is less. Negative: a before b.
int compare_bytes(const std::string& a, const std::string& b) {
  // Example: "ab" against "abc" matches for n = 2, then the shorter string comes first: -1.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = static_cast<unsigned char>(a[i]);
    const unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}
}  // namespace

bool operator<(const E_Claim& a, const E_Claim& b) {
  if (a.state.value != b.state.value) return a.state.value < b.state.value;
  if (int c = compare_bytes(a.from, b.from)) return c < 0;
  if (int c = compare_bytes(a.to, b.to)) return c < 0;
  // With equal counts the loop walks both sets in step, each in its sorted order, so checking only
  // a's end is enough.
  if (a.gems.size() != b.gems.size()) return a.gems.size() < b.gems.size();
  for (auto ia = a.gems.begin(), ib = b.gems.begin(); ia != a.gems.end(); ++ia, ++ib)
    if (int c = compare_bytes(*ia, *ib)) return c < 0;
  return a.ticks < b.ticks;
}

/*
 * Reads the name-to-pronoun table in place and walks it. LoadTable reads the whole file on the
 * loader thread and has validate walk every reachable step against the end of the block. It keeps
 * the bytes only when no rule broke, and the main-thread clean-up then points genderer at them.
 * gender follows the same chain that validate checked: each step hashes the name with its salt to
 * one 2-bit entry, and an entry of 3 moves on to the step that starts right after the entries.
 */
#include "teams/genderer.h"

#include <cstring>

#include "core/assert.h"
#include "core/game_data.h"
#include "core/log.h"
#include "teams/team_build.h"

// Set only in LoadTable::do_mainthread_cleanup, and only from bytes that validate accepted.
const GendererStep* genderer = nullptr;

namespace {

uint32_t read_u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);  // fields may lie at any offset
  return v;
}

constexpr uint8_t Next = 3;

}  // namespace

uint32_t GendererStep::salt() const { return read_u32(bytes()); }
uint32_t GendererStep::size() const { return read_u32(bytes() + 4); }

uint8_t GendererStep::entry(uint32_t k) const {
  // Four entries per byte, lowest bits first: for k = 6 this reads bits 4..5 of byte 8 + 1.
  return uint8_t((bytes()[8 + k / 4] >> (2 * (k % 4))) & 3);
}

// The 8-byte header is followed by size() / 4 bytes of entries, so a step of size 12 has its
// successor start 11 bytes after its own start.
const GendererStep* GendererStep::next() const { return at(bytes() + 8 + size() / 4); }

uint8_t GendererStep::gender(const std::string& name) const {
  // A loop, not recursion: the chain may be long.
  for (const GendererStep* step = this;; step = step->next()) {
    const uint32_t n = step->size();
    ASSERT(n > 0);
    const uint32_t s = step->salt();
    std::string hashed = name;
    // The salt is appended highest byte first: salt 0x01020304 adds the bytes 01 02 03 04 to the
    // name.
    for (int shift = 24; shift >= 0; shift -= 8) hashed.push_back(char((s >> shift) & 0xFF));
    uint8_t d[20];
    sha1_of(hashed, d);
    const uint8_t e = step->entry(uint32_t(fold_digest(d) % n));
    if (e != Next) return e;
  }
}

bool GendererStep::validate(const uint8_t* max_addr, std::string* error) const {
  const uint8_t* const begin = bytes();
  const auto fail = [&](const GendererStep* step, const std::string& why) {
    if (error)
      *error = "step at byte " + std::to_string(step->bytes() - begin) + ": " + why;
    return false;
  };
  for (const GendererStep* step = this;;) {
    const uint8_t* s = step->bytes();
    // Compared as distances, never by forming a pointer past the block.
    if (max_addr < s || size_t(max_addr - s) < 8) return fail(step, "header runs past the end");
    const uint32_t n = step->size();
    if (n % 4 != 0) return fail(step, "size " + std::to_string(n) + " is not a multiple of 4");
    if (n == 0) return fail(step, "size is 0");
    // This subtraction cannot wrap, because the header check above already made sure at least 8
    // bytes remain; n is known to be a nonzero multiple of 4 by this point.
    if (size_t(max_addr - s) - 8 < n / 4) return fail(step, "entries run past the end");
    bool more = false;
    // The chain continues only if some entry is 3. The first step with no such entry ends the
    // walk, so no bytes after it are checked.
    for (uint32_t k = 0; k < n && !more; ++k) more = step->entry(k) == Next;
    if (!more) return true;
    step = step->next();
  }
}

LoadTable::LoadTable(unsigned phase) : Loadable(phase) {}

void LoadTable::do_threaded_loading() {
  size_t size = 0;
  std::unique_ptr<char[]> block = GameData::read_as_blob(GamePath(P_GAME, "name.tables"), &size, nullptr);
  std::string why;
  if (!block) {
    why = "the file could not be read";
  } else {
    const auto* first = reinterpret_cast<const uint8_t*>(block.get());
    // validate writes into why only on failure, so an empty why afterwards means the block was
    // accepted.
    GendererStep::at(first)->validate(first + size, &why);
  }
  if (!why.empty()) {
    log_error() << "Error loading name.tables: " << why << std::endl;
    return;
  }
  table = std::move(block);
  table_size = size;
}

void LoadTable::do_mainthread_cleanup(bool& again) {
  again = false;
  if (table) genderer = GendererStep::at(table.get());
}

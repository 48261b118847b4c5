#pragma once
// The name-to-pronoun table ("name.tables" in the game data): a cascade of
// hashed tables of 2-bit entries that sorts lower-cased first names into
// class 0, 1 or 2. A name is hashed with SHA-1 together with the step's salt
// into the step's entries; entry 3 sends the lookup on to the next step.
//
// A step, at any byte offset: salt (u32 LE), size (u32 LE, > 0, multiple of
// 4), then size / 4 bytes of entries, entry k in bits 2(k%4)..2(k%4)+1 of
// byte k/4. The next step follows directly; the first step without an entry
// 3 ends the chain. The loaded bytes are used in place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/loader.h"

class GendererStep {
 public:
  // Class 0, 1 or 2 of the name (case-sensitive: callers lower-case). Only
  // on a table that validate() accepted.
  uint8_t gender(const std::string& name) const;
  // Checks this step and every step a lookup can reach from it against
  // max_addr (one past the last loaded byte). False with the broken rule
  // in *error (may be null).
  bool validate(const uint8_t* max_addr, std::string* error) const;
  // The step after this one.
  const GendererStep* next() const;

  uint32_t salt() const;
  uint32_t size() const;
  // Entry k (k < size()).
  uint8_t entry(uint32_t k) const;

  // The first step of a loaded block.
  static const GendererStep* at(const void* bytes) { return static_cast<const GendererStep*>(bytes); }

 private:
  GendererStep() = delete;
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};

// The published table; null until LoadTable has loaded and validated it,
// then fixed for the rest of the run.
extern const GendererStep* genderer;

// Reads and validates "name.tables" on the loader thread and publishes it
// on the main thread. A missing or broken file is logged ("Error loading
// name.tables: " and the reason) and never published: dialogue then treats
// every name as undecided.
class LoadTable : public Loadable {
 public:
  explicit LoadTable(unsigned phase);
  void do_threaded_loading() override;
  void do_mainthread_cleanup(bool& again) override;

  // The loaded bytes, null when the file was missing or broken; kept until
  // the program ends, since genderer points into them.
  std::unique_ptr<char[]> table;
  size_t table_size = 0;
};

// Fuzz target for the name-to-pronoun table ("name.tables"): the bytes are
// the loaded block; a table that validates is looked up with a few names,
// which must stay inside the block.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "teams/genderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The loader's block is its own allocation of exactly the file's size.
  std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
  std::copy(data, data + size, block.get());
  const GendererStep* first = GendererStep::at(block.get());
  std::string why;
  if (!first->validate(block.get() + size, &why)) return 0;
  for (const char* name : {"", "a", "ada", "zoe", "maximilian", "\xc3\xa9mile"}) {
    const uint8_t g = first->gender(name);
    if (g > 2) std::abort();
  }
  return 0;
}

// Engine memory hooks for the physics tests: plain zero-filled heap memory,
// with a count of live blocks so tests can check that nothing leaks.
#include <cstdlib>

#include "Physics/Common/phSettings.h"
#include "Physics/test_alloc.h"

// Its own namespace: this file may be compiled together with test files.
namespace Physics_test_alloc {
int32 live_blocks = 0;
}  // namespace Physics_test_alloc

void* phAlloc(int32 size) {
  ++Physics_test_alloc::live_blocks;
  void* mem = std::calloc(1, size > 0 ? size_t(size) : 1);
  if (!mem) std::abort();
  return mem;
}

void phFree(void* mem) {
  --Physics_test_alloc::live_blocks;
  std::free(mem);
}

void phMarkUsed(void*, int32) {}

int32 test_live_blocks() { return Physics_test_alloc::live_blocks; }

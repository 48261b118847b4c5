#pragma once
// Per-step scratch memory for islands and solvers, handed out and taken
// back in strict last-in-first-out order. Empty between steps.
#include "Physics/Common/phSettings.h"

constexpr int32 ph_stackSize = 100 * 1024;
constexpr int32 ph_maxStackEntries = 32;

struct phStackEntry {
  char* data;
  int32 size;
  bool usedMalloc;
};

class phStackAllocator {
 public:
  phStackAllocator();
  ~phStackAllocator();
  phStackAllocator(const phStackAllocator&) = delete;
  phStackAllocator& operator=(const phStackAllocator&) = delete;

  // Zero-filled; past the block's end the region comes from phAlloc.
  void* Allocate(int32 size);
  void Free(void* p);
  int32 GetMaxAllocation() const { return m_maxAllocation; }

  // Open to the simulation, which asserts the allocator idle around a step.
  char* m_data;
  int32 m_index;
  int32 m_allocation;
  int32 m_maxAllocation;
  phStackEntry m_entries[ph_maxStackEntries];
  int32 m_entryCount;
};

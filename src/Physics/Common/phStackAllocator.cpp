/*
 * Implements a last-in-first-out scratch allocator over one block taken with malloc at
 * construction. Allocate records each request as an entry, carving it from the block when it fits
 * and otherwise falling back to phAlloc. Free must receive the latest allocation and undoes
 * exactly that entry. Running totals track the current and peak bytes in use.
 */
#include "Physics/Common/phStackAllocator.h"

#include <cstdlib>
#include <cstring>
#include <ostream>

#include "core/assert.h"
#include "core/log.h"

phStackAllocator::phStackAllocator() {
  m_index = 0;
  m_allocation = 0;
  m_maxAllocation = 0;
  m_entryCount = 0;
  std::memset(m_entries, 0, sizeof(m_entries));
  // The stack holds nothing between steps, so it lives outside the
  // simulation's snapshot memory.
  m_data = (char*)std::malloc(ph_stackSize);
  if (!m_data) {
    log_error() << "Out of memory for the physics stack." << std::endl;
    std::abort();
  }
}

phStackAllocator::~phStackAllocator() {
  ASSERT(m_index == 0);
  ASSERT(m_entryCount == 0);
  std::free(m_data);
  m_data = nullptr;
}

void* phStackAllocator::Allocate(int32 size) {
  ASSERT(m_entryCount < ph_maxStackEntries);
  phStackEntry* entry = m_entries + m_entryCount;
  entry->size = size;
  // A request that would run past the block's end goes to phAlloc instead. For example, with the
  // 102400-byte block and m_index at 102000, a 1000-byte request overflows.
  if (m_index + size > ph_stackSize) {
    entry->data = (char*)phAlloc(size);
    entry->usedMalloc = true;
  } else {
    entry->data = m_data + m_index;
    entry->usedMalloc = false;
    m_index += size;
    std::memset(entry->data, 0, size);
  }
  m_allocation += size;
  m_maxAllocation = m_maxAllocation > m_allocation ? m_maxAllocation : m_allocation;
  ++m_entryCount;
  return entry->data;
}

void phStackAllocator::Free(void* p) {
  ASSERT(m_entryCount > 0);
  phStackEntry* entry = m_entries + m_entryCount - 1;
  // Only the latest allocation may be freed; freeing out of order trips this assert.
  ASSERT(p == entry->data);
  if (entry->usedMalloc) {
    phFree(p);
  } else {
    m_index -= entry->size;
  }
  m_allocation -= entry->size;
  --m_entryCount;
}

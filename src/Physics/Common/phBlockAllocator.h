#pragma once
// Small-object allocator: carves bodies, fixtures, shapes, contacts and
// joints out of 16 KiB chunks taken through phAlloc. Freed blocks go on a
// free list per size and keep their bytes until reused. A chunk's blocks are
// carved in address order as they are first needed, after every freed block
// of their size (the order of a free list that held them all from the
// start), so the untouched rest of a chunk stays zero and is marked unused.
// Invariant: nothing is written past a chunk's mark (phMarkUsed); snapshots
// skip those bytes and restores zero them. Carving moves the mark before the
// block is handed out. SimMemory.NothingIsWrittenPastAMark checks it.
#include "Physics/Common/phSettings.h"

constexpr int32 ph_chunkSize = 16 * 1024;
constexpr int32 ph_maxBlockSize = 640;
constexpr int32 ph_blockSizes = 14;
constexpr int32 ph_chunkArrayIncrement = 128;

struct phBlock;
struct phChunk;

class phBlockAllocator {
 public:
  phBlockAllocator();
  ~phBlockAllocator();
  phBlockAllocator(const phBlockAllocator&) = delete;
  phBlockAllocator& operator=(const phBlockAllocator&) = delete;

  // Size 0 gives null; sizes above ph_maxBlockSize go to phAlloc.
  void* Allocate(int32 size);
  // Must be given the size the block was allocated with.
  void Free(void* p, int32 size);
  void Clear();

  // Read by tests.
  int32 GetChunkCount() const { return m_chunkCount; }
  int32 GetChunkSpace() const { return m_chunkSpace; }
  const phChunk* GetChunks() const { return m_chunks; }

 private:
  phChunk* m_chunks;
  int32 m_chunkCount;
  int32 m_chunkSpace;
  phBlock* m_freeLists[ph_blockSizes];
  // Per size, the newest chunk and how many of its blocks are carved.
  int8* m_carveChunk[ph_blockSizes];
  int32 m_carved[ph_blockSizes];
};

struct phChunk {
  int32 blockSize;
  phBlock* blocks;
};

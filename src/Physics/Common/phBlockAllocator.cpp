/*
 * Implements the pooled small-object allocator. A request of up to ph_maxBlockSize bytes is
 * rounded up to one of the block sizes through a lookup table. It is then served first from that
 * size's free list, next by carving the next block of the size's current chunk, and only then from
 * a fresh chunk taken through phAlloc. Larger requests go straight to phAlloc and phFree. Every
 * chunk is recorded in a growable array so that the destructor and Clear can release them all.
 */
#include "Physics/Common/phBlockAllocator.h"

#include <cstring>

#include "core/assert.h"

// Written into the first bytes of a freed block to link that size's free list, so every block size
// must hold at least one pointer.
struct phBlock {
  phBlock* next;
};

namespace {

// Ascending, with the last equal to ph_maxBlockSize: the lookup fill below depends on both.
const int32 s_blockSizes[ph_blockSizes] = {16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640};

struct SizeLookup {
  uint8 table[ph_maxBlockSize + 1];
  SizeLookup() {
    table[0] = 0;
    int32 j = 0;
    // Moves j up at most one size per byte. For example, 17 is above 16, so j becomes 1, and sizes
    // 17 to 32 map to 32; 100 maps to index 4, a 128-byte block.
    for (int32 i = 1; i <= ph_maxBlockSize; ++i) {
      ASSERT(j < ph_blockSizes);
      if (i <= s_blockSizes[j]) {
        table[i] = (uint8)j;
      } else {
        ++j;
        table[i] = (uint8)j;
      }
    }
  }
};

// Filled once, on first use; function-local statics are thread-safe, so two
// engine threads starting at once cannot race on the fill.
const uint8* blockSizeLookup() {
  static const SizeLookup s_blockSizeLookup;
  return s_blockSizeLookup.table;
}

}  // namespace

phBlockAllocator::phBlockAllocator() {
  m_chunkSpace = ph_chunkArrayIncrement;
  m_chunkCount = 0;
  m_chunks = (phChunk*)phAlloc(m_chunkSpace * (int32)sizeof(phChunk));
  std::memset(m_freeLists, 0, sizeof(m_freeLists));
  std::memset(m_carveChunk, 0, sizeof(m_carveChunk));
  std::memset(m_carved, 0, sizeof(m_carved));
  // Fills the shared table now rather than on the first Allocate.
  blockSizeLookup();
}

phBlockAllocator::~phBlockAllocator() {
  // Blocks above ph_maxBlockSize are not in m_chunks, so they are not released here.
  for (int32 i = 0; i < m_chunkCount; ++i) phFree(m_chunks[i].blocks);
  phFree(m_chunks);
}

void* phBlockAllocator::Allocate(int32 size) {
  if (size == 0) return nullptr;
  ASSERT(0 < size);
  if (size > ph_maxBlockSize) return phAlloc(size);

  int32 index = blockSizeLookup()[size];
  ASSERT(0 <= index && index < ph_blockSizes);

  if (m_freeLists[index]) {
    phBlock* block = m_freeLists[index];
    m_freeLists[index] = block->next;
    return block;
  }

  int32 blockSize = s_blockSizes[index];
  int32 blockCount = ph_chunkSize / blockSize;
  // A new chunk is started only once the current one is fully carved. For example, 96-byte blocks
  // give 170 per chunk, and the last 64 bytes stay unused.
  if (m_carveChunk[index] && m_carved[index] < blockCount) {
    int8* block = m_carveChunk[index] + blockSize * m_carved[index];
    ++m_carved[index];
    // With 64-byte blocks and 3 already carved, the block sits at offset 192 and the mark moves to
    // 256.
    phMarkUsed(m_carveChunk[index], blockSize * m_carved[index]);
    return block;
  }

  if (m_chunkCount == m_chunkSpace) {
    phChunk* oldChunks = m_chunks;
    m_chunkSpace += ph_chunkArrayIncrement;
    m_chunks = (phChunk*)phAlloc(m_chunkSpace * (int32)sizeof(phChunk));
    std::memcpy(m_chunks, oldChunks, m_chunkCount * sizeof(phChunk));
    // m_chunkCount equalled the old space, so exactly the new increment is zeroed.
    std::memset(m_chunks + m_chunkCount, 0, ph_chunkArrayIncrement * sizeof(phChunk));
    phFree(oldChunks);
  }

  phChunk* chunk = m_chunks + m_chunkCount;
  chunk->blocks = (phBlock*)phAlloc(ph_chunkSize);
  chunk->blockSize = blockSize;
  ASSERT(blockCount * blockSize <= ph_chunkSize);
  m_carveChunk[index] = (int8*)chunk->blocks;
  m_carved[index] = 1;
  phMarkUsed(chunk->blocks, blockSize);
  ++m_chunkCount;
  return chunk->blocks;
}

void phBlockAllocator::Free(void* p, int32 size) {
  if (size == 0) return;
  ASSERT(0 < size);
  if (size > ph_maxBlockSize) {
    phFree(p);
    return;
  }
  int32 index = blockSizeLookup()[size];
  ASSERT(0 <= index && index < ph_blockSizes);
  phBlock* block = (phBlock*)p;
  // Pushes onto the head, so the most recently freed block of a size is handed out first.
  block->next = m_freeLists[index];
  m_freeLists[index] = block;
}

// Keeps the chunk array and its capacity, but drops every block, so carving starts over in fresh
// chunks.
void phBlockAllocator::Clear() {
  for (int32 i = 0; i < m_chunkCount; ++i) phFree(m_chunks[i].blocks);
  m_chunkCount = 0;
  std::memset(m_chunks, 0, m_chunkSpace * sizeof(phChunk));
  std::memset(m_freeLists, 0, sizeof(m_freeLists));
  std::memset(m_carveChunk, 0, sizeof(m_carveChunk));
  std::memset(m_carved, 0, sizeof(m_carved));
}

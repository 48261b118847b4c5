#pragma once
// The simulation's memory: every byte the physics engine allocates comes
// from the allocator of the thread's current simulation, so a snapshot can
// copy the bytes of every live block and a restore can put each block back
// at its old address, leaving every pointer inside the engine valid.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

// Header in front of every block handed to the engine.
struct BlockHeader {
  BlockHeader* next = nullptr;
  BlockHeader* prev = nullptr;
  size_t size = 0;
};

// The saved bytes of one live block: whole, or relative to the full stored
// block of the same address in a base snapshot, as alternating runs of
// same bytes (taken from the base) and different bytes (taken from data),
// starting with a same run.
struct StoredBlock {
  BlockHeader* from = nullptr;
  StoredBlock* next = nullptr;
  size_t size = 0;
  uint8_t* data = nullptr;
  size_t data_size = 0;
  size_t run_count = 0;
  uint16_t* runs = nullptr;

  StoredBlock(BlockHeader* from, const StoredBlock* rel);
  ~StoredBlock() { release(); }
  StoredBlock(const StoredBlock&) = delete;
  StoredBlock& operator=(const StoredBlock&) = delete;

  void release();
  // Writes the saved bytes back into `from`; same runs come from `rel`.
  void set_block_mem(const StoredBlock* rel) const;
};

// The block half of a snapshot; the simulation's own snapshot record adds
// its scalar state.
struct SimBlocks {
  StoredBlock* first_block = nullptr;
  const SimBlocks* rel = nullptr;  // the full snapshot this one is relative to

  SimBlocks() = default;
  ~SimBlocks() { clear(); }
  SimBlocks(const SimBlocks&) = delete;
  SimBlocks& operator=(const SimBlocks&) = delete;

  void clear();
  // Bytes held by this snapshot's blocks (data and runs).
  size_t stored_bytes() const;
};

// Allocator of one simulation; it becomes the thread's `current_sim` for
// its lifetime, so a thread runs one simulation at a time. Blocks are never returned to the system
// while it lives: a freed block waits on the free list of its exact size,
// so every address ever handed out stays valid for restores.
class SimAllocator {
 public:
  SimAllocator();
  virtual ~SimAllocator();
  SimAllocator(const SimAllocator&) = delete;
  SimAllocator& operator=(const SimAllocator&) = delete;

  // Zero-filled, never null.
  void* phAlloc(int32_t size);
  void phFree(void* mem);

  void save_blocks(SimBlocks& into, const SimBlocks* rel) const;
  void load_blocks(const SimBlocks& from);

  // Live blocks in allocation order, for tests and diagnostics.
  size_t live_block_count() const;

 protected:
  // The engine's world must be gone before this runs; blocks still live are
  // reported and given back.
  void release_all();

 private:
  BlockHeader* last_block = nullptr;
  std::unordered_map<size_t, BlockHeader*> free_lists;
};

// The allocator that receives this thread's engine allocations.
extern thread_local SimAllocator* current_sim;

// The engine's two memory hooks.
void* phAlloc(int32_t size);
void phFree(void* mem);

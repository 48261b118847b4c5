#pragma once
// The simulation's memory: every byte the physics engine allocates comes
// from the allocator of the thread's current simulation, so a snapshot can
// copy the bytes of every live block and a restore can put each block back
// at its old address, leaving every pointer inside the engine valid.
//
// Full snapshots keep their bytes in shared pages: a page whose bytes did
// not change since the previous full snapshot of the same block is shared,
// not copied, so a long run of full snapshots holds one copy of idle memory.
// A block whose end the engine has marked unused (phMarkUsed: a chunk not
// yet carved whole) is stored only up to its mark, and a restore zeroes
// what lies past it.
//
// Invariant: the engine never writes past a block's mark; an engine change
// that would must move the mark first. With SimAllocator::check_marks set,
// every save stops on a block with a byte written past its mark
// (SimMemory.NothingIsWrittenPastAMark runs the scripted reference zone so).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct SharedPage;

// Header in front of every block handed to the engine.
struct BlockHeader {
  BlockHeader* next = nullptr;
  BlockHeader* prev = nullptr;
  size_t size = 0;
  // Bytes from `used` on are zero (phMarkUsed): snapshots store only the
  // bytes before it.
  size_t used = 0;
  // The pages of this block's last full save (one reference each, room for
  // the whole block), or null.
  SharedPage** image = nullptr;
};

// Immutable bytes of one page of a full stored block, counted so that full
// snapshots on any thread can share it; the bytes follow the header.
struct SharedPage {
  std::atomic<uint32_t> refs;
  uint32_t size;

  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
  static SharedPage* make(const uint8_t* from, uint32_t size);
  void ref() { refs.fetch_add(1, std::memory_order_relaxed); }
  void unref();
};
static_assert(sizeof(SharedPage) == 8);

// The saved bytes of one live block: whole, or relative to the full stored
// block of the same address in a base snapshot, as alternating runs of
// same bytes (taken from the base) and different bytes (taken from data),
// starting with a same run. Only the block's used bytes are stored: `size`
// is the block's mark when saved, and the rest of the block was zero.
//
// A whole block keeps its bytes in `pages` (in a full snapshot, PageSize
// bytes a page, the last one shorter) or in `data` (a block of a relative
// snapshot that was not worth coding). A relative block keeps its runs
// just before its data, each in one to three bytes (seven bits a byte, low
// bits first, the top bit set on every byte but the last). Records live in
// their snapshot's single allocation, one after another in the live list's
// order; save_blocks makes them. A record holds either data or pages, in
// one pointer, and the byte length of its runs shares a word with two
// flags.
struct StoredBlock {
  static constexpr size_t PageSize = 512;

  BlockHeader* from = nullptr;

 private:
  void* bytes_or_pages = nullptr;
  uint32_t size_ = 0;
  // The byte length of the runs (0 in a whole block), then the flags.
  uint32_t info = 0;
  static constexpr uint32_t Paged = 1u << 30, Followed = 1u << 31, RunMask = Paged - 1;

 public:
  uint32_t size() const { return size_; }
  // Relative to a base block (else stored whole).
  bool relative() const { return (info & RunMask) != 0; }
  // Bytes its coded runs take.
  uint32_t run_bytes() const { return info & RunMask; }
  // The coded runs, or null in a whole block.
  const uint8_t* coded_runs() const { return relative() ? data() - run_bytes() : nullptr; }
  // The runs decoded (empty in a whole block).
  std::vector<uint16_t> run_list() const;
  // Bytes in data(): the different runs, or the whole block.
  size_t data_size() const;

  // The snapshot's next record, or null after its last one.
  const StoredBlock* next() const { return info & Followed ? this + 1 : nullptr; }
  StoredBlock* next() { return info & Followed ? this + 1 : nullptr; }
  uint8_t* data() const { return info & Paged ? nullptr : static_cast<uint8_t*>(bytes_or_pages); }
  // page_count() of them, or null.
  SharedPage** pages() const { return info & Paged ? static_cast<SharedPage**>(bytes_or_pages) : nullptr; }
  void set_size(uint32_t n) { size_ = n; }
  // Whole bytes, or with run_bytes bytes of coded runs just before them.
  void set_data(uint8_t* d, size_t run_bytes) {
    bytes_or_pages = d;
    info = (info & Followed) | uint32_t(run_bytes);
  }
  void set_pages(SharedPage** p) {
    bytes_or_pages = p;
    info = (info & Followed) | Paged;
  }
  // Another record follows this one in its snapshot.
  void set_followed() { info |= Followed; }

  // Run coding: one run in one to three bytes.
  static size_t coded_size(uint16_t run) { return run < 0x80 ? 1 : run < 0x4000 ? 2 : 3; }
  static uint8_t* code_run(uint8_t* to, uint16_t run) {
    while (run >= 0x80) {
      *to++ = uint8_t(run | 0x80);
      run = uint16_t(run >> 7);
    }
    *to++ = uint8_t(run);
    return to;
  }
  static uint16_t decode_run(const uint8_t*& from) {
    uint32_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
      const uint8_t b = *from++;
      v |= uint32_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return uint16_t(v);
    }
  }

  size_t page_count() const { return (size_t(size_) + PageSize - 1) / PageSize; }
  // Writes the saved bytes back into `from` and zeroes what it used beyond
  // them; same runs come from `rel`.
  void set_block_mem(const StoredBlock* rel) const;
  // The block's bytes as saved (`rel` as for set_block_mem).
  std::vector<uint8_t> bytes(const StoredBlock* rel = nullptr) const;
};
// Two pointers and two 32-bit words: 24 bytes where pointers take 8 bytes,
// 16 where they take 4.
static_assert(sizeof(void*) == 8 || sizeof(void*) == 4);
static_assert(sizeof(StoredBlock) == (sizeof(void*) == 8 ? 24 : 16));

// The block half of a snapshot; the simulation's own snapshot record adds
// its scalar state.
//
// A relative snapshot whose live list is the base's (the same blocks in the
// same order) is sparse: it keeps records only of the blocks that differ
// from the base, and every block without a record has the base's bytes.
struct SimBlocks {
  StoredBlock* first_block = nullptr;
  const SimBlocks* rel = nullptr;  // the full snapshot this one is relative to
  bool sparse = false;

  SimBlocks() = default;
  ~SimBlocks() { clear(); }
  SimBlocks(const SimBlocks&) = delete;
  SimBlocks& operator=(const SimBlocks&) = delete;

  void clear();
  // Bytes this snapshot added when it was saved: its records, runs and
  // data, and the pages it did not share with an earlier full snapshot.
  size_t stored_bytes() const { return arena_size + fresh_page_bytes; }
  // Its records, runs and data alone (pages not counted).
  size_t own_bytes() const { return arena_size; }

 private:
  friend class SimAllocator;
  void* arena = nullptr;  // records, then runs or page tables, then data
  size_t arena_size = 0;
  size_t fresh_page_bytes = 0;
};

// Allocator of one simulation; it becomes the thread's `current_sim` for
// its lifetime, so a thread runs one simulation at a time. Blocks are never
// returned to the system while it lives: a freed block waits on the free
// list of its exact size, so every address ever handed out stays valid for
// restores.
class SimAllocator {
 public:
  SimAllocator();
  virtual ~SimAllocator();
  SimAllocator(const SimAllocator&) = delete;
  SimAllocator& operator=(const SimAllocator&) = delete;

  // Zero-filled, never null.
  void* phAlloc(int32_t size);
  void phFree(void* mem);

  // A full save (no `rel`) shares every page that still holds the bytes of
  // this allocator's previous full save of the same block.
  void save_blocks(SimBlocks& into, const SimBlocks* rel) const;
  void load_blocks(const SimBlocks& from);

  // Live blocks in allocation order, for tests and diagnostics.
  size_t live_block_count() const;
  struct LiveBlock {
    const uint8_t* bytes;
    size_t size, used;
  };
  std::vector<LiveBlock> live_blocks() const;

  void mark_used(void* mem, int32_t used);

  // When set, every save first checks that no block holds a byte written
  // past its mark, and stops on one that does.
  static std::atomic<bool> check_marks;

 protected:
  // The engine's world must be gone before this runs; blocks still live are
  // reported and given back.
  void release_all();

 private:
  // Takes a block saved with `saved_size` bytes off its free list and
  // appends it to the live list.
  void relive(BlockHeader* to, size_t saved_size);
  void save_full(SimBlocks& into, BlockHeader* first, size_t count) const;
  void save_relative(SimBlocks& into, const SimBlocks& rel, BlockHeader* first) const;

  BlockHeader* last_block = nullptr;
  std::unordered_map<size_t, BlockHeader*> free_lists;
};

// The allocator that receives this thread's engine allocations.
extern thread_local SimAllocator* current_sim;

// The engine's memory hooks.
void* phAlloc(int32_t size);
void phFree(void* mem);
void phMarkUsed(void* mem, int32_t used);

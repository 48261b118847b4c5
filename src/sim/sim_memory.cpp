// Index of this file:
//   [SECTION] Hooks and helpers
//   [SECTION] Run coding
//   [SECTION] Stored blocks and snapshots
//   [SECTION] The allocator
//   [SECTION] Saving and loading
#include "sim/sim_memory.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/assert.h"
#include "core/log.h"

// [SECTION] Hooks and helpers

thread_local SimAllocator* current_sim = nullptr;

void* phAlloc(int32_t size) {
  ASSERT(current_sim);
  return current_sim->phAlloc(size);
}

void phFree(void* mem) {
  ASSERT(current_sim);
  current_sim->phFree(mem);
}

void phMarkUsed(void* mem, int32_t used) {
  ASSERT(current_sim);
  current_sim->mark_used(mem, used);
}

namespace {

// Any thread may run out, while others still run: the process ends at once
// with status 1, running no exit handlers or static destructors, which
// expect the threads to have been stopped first.
[[noreturn]] void out_of_memory() {
  log_error() << "Out of memory" << std::endl;
  std::fflush(nullptr);
  std::_Exit(1);
}

void* system_alloc(size_t bytes) {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (!p) out_of_memory();
  return p;
}

uint8_t* block_bytes(BlockHeader* h) { return reinterpret_cast<uint8_t*>(h + 1); }

constexpr size_t PageSize = StoredBlock::PageSize;

size_t pages_in(size_t bytes) { return (bytes + PageSize - 1) / PageSize; }

// The check behind SimAllocator::check_marks: the bytes past a block's mark
// are still zero.
void check_past_mark(BlockHeader* b) {
  const uint8_t* bytes = block_bytes(b);
  bool nothing_written_past_the_mark = true;
  for (size_t i = b->used; i < b->size; ++i) nothing_written_past_the_mark &= bytes[i] == 0;
  ASSERT(nothing_written_past_the_mark);
}

// The stored bytes of a whole block from offset ofs on, as far as they are
// contiguous: the rest of a page, or all of a block kept in `data`.
const uint8_t* whole_bytes_at(const StoredBlock* b, size_t ofs, size_t& contiguous) {
  if (SharedPage* const* pages = b->pages()) {
    const SharedPage* p = pages[ofs / PageSize];
    contiguous = p->size - ofs % PageSize;
    return p->bytes() + ofs % PageSize;
  }
  contiguous = b->size() - ofs;
  return b->data() + ofs;
}

// Copies n bytes of the whole block b from offset ofs on.
void copy_whole(uint8_t* to, const StoredBlock* b, size_t ofs, size_t n) {
  while (n > 0) {
    size_t avail;
    const uint8_t* from = whole_bytes_at(b, ofs, avail);
    const size_t take = std::min(avail, n);
    std::memcpy(to, from, take);
    to += take;
    ofs += take;
    n -= take;
  }
}

// The base records of a relative save or load by block address. Blocks
// mostly come in the base's own order, so the record after the last one
// found is tried first; a sorted table answers the others.
class BaseIndex {
 public:
  explicit BaseIndex(const SimBlocks* rel) : rel(rel), hint(rel ? rel->first_block : nullptr) {}

  const StoredBlock* find(const BlockHeader* h) {
    if (!rel) return nullptr;
    const StoredBlock* found = nullptr;
    if (hint && hint->from == h) {
      found = hint;
    } else {
      if (!sorted_built) build();
      auto it = std::lower_bound(sorted.begin(), sorted.end(), h,
                                 [](const Entry& e, const BlockHeader* k) { return less(e.first, k); });
      if (it != sorted.end() && it->first == h) found = it->second;
    }
    if (found) hint = found->next();
    return found;
  }

 private:
  using Entry = std::pair<const BlockHeader*, const StoredBlock*>;
  void build() {
    sorted.clear();
    for (const StoredBlock* b = rel->first_block; b; b = b->next()) sorted.emplace_back(b->from, b);
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry& a, const Entry& b) { return less(a.first, b.first); });
    sorted_built = true;
  }
  // Addresses of separate allocations are ordered through std::less.
  static bool less(const BlockHeader* a, const BlockHeader* b) {
    return std::less<const BlockHeader*>()(a, b);
  }

  const SimBlocks* rel;
  const StoredBlock* hint;
  bool sorted_built = false;
  // Per thread, so lookups allocate nothing once it has grown.
  static thread_local std::vector<Entry> sorted;
};

thread_local std::vector<BaseIndex::Entry> BaseIndex::sorted;

// [SECTION] Run coding

// Codes one block against its base: alternating same and different runs,
// starting with a same run. Taking equal and differing stretches whole
// gives exactly the runs and bytes of coding byte by byte:
// - an equal byte lengthens a same run (after a different run, it starts
//   one); a run at 0xFFFF is followed by an empty run of the other kind;
// - a differing byte after a same run of at most 2 bytes joins that run to
//   the different run before it, as long as it stays within 16 bits.
// Growing scratch for one snapshot's runs or bytes, kept per thread.
template <typename T>
struct Scratch {
  std::unique_ptr<T[]> buf;
  size_t n = 0, cap = 0;

  void reserve_more(size_t extra) {
    if (n + extra <= cap) return;
    const size_t grown = std::max(2 * cap, n + extra);
    auto bigger = std::make_unique_for_overwrite<T[]>(grown);
    if (n) std::memcpy(bigger.get(), buf.get(), n * sizeof(T));
    buf = std::move(bigger);
    cap = grown;
  }
};

class RunCoder {
 public:
  // Room for the worst case of a block of `size` bytes is made here, so
  // coding writes without checks.
  RunCoder(Scratch<uint16_t>& run_list, Scratch<uint8_t>& byte_list, const uint8_t* cur,
           size_t size)
      : run_list(run_list), byte_list(byte_list), cur(cur) {
    // One run a byte at most, and two for each run split at 0xFFFF.
    run_list.reserve_more(size + 8 + 4 * (size / 0xFFFF + 1));
    byte_list.reserve_more(size);
    first = run_list.buf.get() + run_list.n;
    runs = first;
    bytes = byte_list.buf.get() + byte_list.n;
    *runs = 0;  // starts with an empty same run
  }
  // Keeps what was coded in the scratch lists.
  void finish() {
    run_list.n = size_t(runs + 1 - run_list.buf.get());
    byte_list.n = size_t(bytes - byte_list.buf.get());
    ASSERT(run_list.n <= run_list.cap && byte_list.n <= byte_list.cap);
  }

  void same(size_t n) {
    if (!same_last()) *++runs = 0;
    lengthen(n);
  }

  // cur[i] to cur[i + n - 1] differ from the base; n > 0.
  void differ(size_t i, size_t n) {
    if (same_last()) {
      const size_t L = *runs;
      if (runs > first && L <= 2 && runs[-1] <= 0xFFFE - L) {
        --runs;
        *runs = uint16_t(*runs + L + 1);
        std::memcpy(bytes, cur + i - L, L + 1);
        bytes += L + 1;
      } else {
        *bytes++ = cur[i];
        *++runs = 1;
      }
      ++i;
      --n;
    }
    if (n == 0) return;
    std::memcpy(bytes, cur + i, n);
    bytes += n;
    lengthen(n);
  }

  size_t run_count() const { return size_t(runs + 1 - first); }

 private:
  bool same_last() const { return (runs - first) % 2 == 0; }

  void lengthen(size_t n) {
    for (;;) {
      const size_t take = std::min<size_t>(n, 0xFFFFu - *runs);
      *runs = uint16_t(*runs + take);
      n -= take;
      if (n == 0) return;
      *++runs = 0;
      *++runs = 0;
    }
  }

  Scratch<uint16_t>& run_list;
  Scratch<uint8_t>& byte_list;
  const uint8_t* cur;
  uint16_t* first;
  uint16_t* runs;  // the last run
  uint8_t* bytes;  // the end of the bytes
};

// Marks equal bytes of a and b (n at most PageSize): bit i of mask word
// i / 64 is set when a[i] == b[i].
void equal_mask(const uint8_t* a, const uint8_t* b, size_t n, uint64_t* mask) {
  size_t i = 0;
#if defined(__SSE2__)
  const auto equal16 = [](const uint8_t* x, const uint8_t* y) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(u, v))) & 0xFFFFu);
  };
  for (; i + 64 <= n; i += 64) {
    mask[i / 64] = equal16(a + i, b + i) | equal16(a + i + 16, b + i + 16) << 16 |
                   equal16(a + i + 32, b + i + 32) << 32 | equal16(a + i + 48, b + i + 48) << 48;
  }
#endif
  for (; i < n; i += 64) {
    uint64_t m = 0;
    for (size_t k = 0; k < 64 && i + k < n; ++k) m |= uint64_t(a[i + k] == b[i + k]) << k;
    mask[i / 64] = m;
  }
}

// Clears the mask bits of equal stretches of one or two bytes that lie
// between differing bytes of the page: the coder would join them to the
// different run anyway. That join needs the different run to stay within
// 16 bits, which it always does in a block of at most 0xFFFF bytes; runs
// across pages are still joined by the coder itself.
void join_short_gaps(uint64_t* mask, size_t n) {
  const size_t words = (n + 63) / 64;
  uint64_t differ[PageSize / 64];
  for (size_t w = 0; w < words; ++w) differ[w] = ~mask[w];
  if (n % 64) differ[words - 1] &= (uint64_t(1) << (n % 64)) - 1;
  for (size_t w = 0; w < words; ++w) {
    const uint64_t d = differ[w];
    // A word without differing bytes has no gap between two of them.
    if (d == 0) continue;
    const uint64_t before = w > 0 ? differ[w - 1] : 0;
    const uint64_t after = w + 1 < words ? differ[w + 1] : 0;
    // Bit p of l1, l2, r1, r2: byte p - 1, p - 2, p + 1, p + 2 differs.
    const uint64_t l1 = d << 1 | before >> 63, l2 = d << 2 | before >> 62;
    const uint64_t r1 = d >> 1 | after << 63, r2 = d >> 2 | after << 62;
    mask[w] &= ~((l1 & r1) | (l1 & r2) | (l2 & r1));
  }
}

// Codes the `size` bytes at cur against the whole stored block base.
void code_block(RunCoder& coder, const uint8_t* cur, size_t size, const StoredBlock* base) {
  uint64_t mask[PageSize / 64];
  size_t i = 0;
  size_t equal = 0;  // equal bytes before i not yet given to the coder
  SharedPage* const* page = base->pages();
  while (i < size) {
    // A page at a time (a block kept whole in `data` in page-sized
    // pieces), so one mask covers it.
    const uint8_t* b;
    size_t n;
    if (page) {
      b = (*page)->bytes();
      n = (*page++)->size;
    } else {
      b = base->data() + i;
      n = std::min(PageSize, size - i);
    }
    // Most pages are unchanged between ticks.
    if (std::memcmp(cur + i, b, n) == 0) {
      equal += n;
      i += n;
      continue;
    }
    if (equal) coder.same(equal);
    equal = 0;
    equal_mask(cur + i, b, n, mask);
    if (size <= 0xFFFF) join_short_gaps(mask, n);
    // Stretches of equal or differing bytes end where a mask bit differs
    // from the one before it.
    size_t start = 0;
    bool same = mask[0] & 1;
    uint64_t before = same;
    for (size_t w = 0; w * 64 < n; ++w) {
      const uint64_t m = mask[w];
      uint64_t edges = m ^ ((m << 1) | before);
      if (n - w * 64 < 64) edges &= (uint64_t(1) << (n - w * 64)) - 1;
      before = m >> 63;
      while (edges) {
        const size_t at = w * 64 + size_t(std::countr_zero(edges));
        if (same)
          coder.same(at - start);
        else
          coder.differ(i + start, at - start);
        start = at;
        same = !same;
        edges &= edges - 1;
      }
    }
    // The page's last stretch may go on into the next page.
    if (same)
      equal = n - start;
    else
      coder.differ(i + start, n - start);
    i += n;
  }
  if (equal) coder.same(equal);
}

}  // namespace

// [SECTION] Stored blocks and snapshots

SharedPage* SharedPage::make(const uint8_t* from, uint32_t size) {
  SharedPage* p = new (system_alloc(sizeof(SharedPage) + size)) SharedPage;
  p->refs.store(1, std::memory_order_relaxed);
  p->size = size;
  std::memcpy(p->bytes(), from, size);
  return p;
}

void SharedPage::unref() {
  // The last holder may be on another thread than the one that made it.
  if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    this->~SharedPage();
    std::free(this);
  }
}

std::vector<uint16_t> StoredBlock::run_list() const {
  std::vector<uint16_t> out;
  if (!relative()) return out;
  const uint8_t* r = coded_runs();
  while (r < data()) out.push_back(decode_run(r));
  return out;
}

size_t StoredBlock::data_size() const {
  if (!relative()) return pages() ? 0 : size_;
  size_t n = 0;
  const uint8_t* r = coded_runs();
  for (size_t k = 0; r < data(); ++k) {
    const uint16_t run = decode_run(r);
    if (k % 2) n += run;
  }
  return n;
}

void StoredBlock::set_block_mem(const StoredBlock* rel) const {
  ASSERT(from);
  const size_t size = size_;
  ASSERT(size <= from->size);
  uint8_t* to = block_bytes(from);
  // The bytes past the saved mark were zero.
  if (from->used > size) std::memset(to + size, 0, from->used - size);
  from->used = size;
  if (!relative()) {
    copy_whole(to, this, 0, size);
    return;
  }
  ASSERT(rel);
  ASSERT(!rel->relative());
  const uint8_t* runs = coded_runs();
  const uint8_t* const runs_end = data();
  size_t to_ofs = 0, data_ofs = 0;
  for (size_t r = 0; runs < runs_end; ++r) {
    const size_t n = decode_run(runs);
    if (n == 0) continue;
    ASSERT(to_ofs + n <= size);
    if (r % 2 == 0) {
      copy_whole(to + to_ofs, rel, to_ofs, n);
    } else {
      std::memcpy(to + to_ofs, data() + data_ofs, n);
      data_ofs += n;
    }
    to_ofs += n;
  }
  ASSERT(runs == runs_end);
  ASSERT(to_ofs == size);
}

std::vector<uint8_t> StoredBlock::bytes(const StoredBlock* rel) const {
  // Decoded through a stand-in header, so the coding is the one loads use.
  std::vector<uint8_t> buf(sizeof(BlockHeader) + size_);
  BlockHeader* h = new (buf.data()) BlockHeader;
  h->size = size_;
  h->used = size_;
  StoredBlock copy = *this;
  copy.from = h;
  copy.set_block_mem(rel);
  return std::vector<uint8_t>(buf.begin() + sizeof(BlockHeader), buf.end());
}

void SimBlocks::clear() {
  for (StoredBlock* b = first_block; b; b = b->next()) {
    SharedPage** pages = b->pages();
    if (!pages) continue;
    for (size_t k = 0, n = b->page_count(); k < n; ++k) pages[k]->unref();
  }
  std::free(arena);
  arena = nullptr;
  arena_size = 0;
  fresh_page_bytes = 0;
  first_block = nullptr;
  sparse = false;
}

// [SECTION] The allocator

std::atomic<bool> SimAllocator::check_marks{false};

SimAllocator::SimAllocator() : free_lists(10) { current_sim = this; }

SimAllocator::~SimAllocator() {
  release_all();
  ASSERT(current_sim == this);
  current_sim = nullptr;
}

void* SimAllocator::phAlloc(int32_t size) {
  ASSERT(size >= 0);
  BlockHeader* header;
  auto f = free_lists.find(size_t(size));
  if (f != free_lists.end()) {
    header = f->second;
    if (header->next) {
      f->second = header->next;
      header->next->prev = nullptr;
    } else {
      free_lists.erase(f);
    }
    header->next = nullptr;
  } else {
    header = new (system_alloc(sizeof(BlockHeader) + size_t(size))) BlockHeader;
    header->size = size_t(size);
  }
  ASSERT(header->prev == nullptr);
  ASSERT(header->size == (size_t)size);
  std::memset(block_bytes(header), 0, size_t(size));
  header->used = size_t(size);
  if (last_block) {
    ASSERT(last_block->next == nullptr);
    last_block->next = header;
  }
  header->prev = last_block;
  last_block = header;
  return block_bytes(header);
}

void SimAllocator::phFree(void* mem) {
  ASSERT(mem);
  BlockHeader* block = static_cast<BlockHeader*>(mem) - 1;
  if (block == last_block) {
    ASSERT(block->next == nullptr);
    last_block = block->prev;
  }
  if (block->prev) block->prev->next = block->next;
  if (block->next) block->next->prev = block->prev;
  block->next = nullptr;
  block->prev = nullptr;
  BlockHeader*& head = free_lists[block->size];
  block->next = head;
  if (head) head->prev = block;
  head = block;
}

void SimAllocator::mark_used(void* mem, int32_t used) {
  ASSERT(mem);
  BlockHeader* block = static_cast<BlockHeader*>(mem) - 1;
  ASSERT(used >= 0 && size_t(used) <= block->size);
  block->used = size_t(used);
}

std::vector<SimAllocator::LiveBlock> SimAllocator::live_blocks() const {
  std::vector<LiveBlock> out;
  for (BlockHeader* b = last_block; b; b = b->prev) out.push_back({block_bytes(b), b->size, b->used});
  std::reverse(out.begin(), out.end());
  return out;
}

size_t SimAllocator::live_block_count() const {
  size_t n = 0;
  for (BlockHeader* b = last_block; b; b = b->prev) ++n;
  return n;
}

namespace {

// Gives a block back to the system with its last full image.
void release_block(BlockHeader* b) {
  if (b->image) {
    const size_t pages = (b->size + PageSize - 1) / PageSize;
    for (size_t k = 0; k < pages; ++k)
      if (b->image[k]) b->image[k]->unref();
    std::free(b->image);
  }
  b->~BlockHeader();
  std::free(b);
}

}  // namespace

void SimAllocator::release_all() {
  if (last_block) {
    log_warning() << "Some block(s) phAlloc'd didn't get phFree'd:" << std::endl;
    while (last_block) {
      BlockHeader* b = last_block;
      last_block = b->prev;
      log_warning() << "    Block of size " << b->size << " at " << static_cast<void*>(b)
                    << std::endl;
      release_block(b);
    }
  }
  for (auto& [size, head] : free_lists) {
    while (head) {
      BlockHeader* b = head;
      head = b->next;
      release_block(b);
    }
  }
  free_lists.clear();
}

// [SECTION] Saving and loading

namespace {

// Where one record's runs and bytes lie in the snapshot's scratch lists.
struct Coded {
  BlockHeader* from;
  size_t size;  // the block's mark
  // Runs: their count (0: stored whole), and where their coded form lies
  // in the coded scratch and its length.
  size_t run_ofs, run_count;
  size_t data_ofs, data_size;
  size_t run_bytes;
};

// Scratch kept per thread, so a save allocates only its result.
thread_local Scratch<uint16_t> scratch_runs;
thread_local Scratch<uint8_t> scratch_coded_runs;
thread_local Scratch<uint8_t> scratch_bytes;
thread_local std::vector<Coded> scratch_coded;

// The oldest live block, and the number of live blocks.
BlockHeader* oldest_block(BlockHeader* last, size_t& count) {
  count = 0;
  BlockHeader* first = nullptr;
  for (BlockHeader* b = last; b; b = b->prev) {
    first = b;
    ++count;
  }
  return first;
}

// Lays out n records, then `tail` bytes, in one allocation.
StoredBlock* new_records(size_t n, size_t tail, void*& arena, size_t& arena_size) {
  arena_size = n * sizeof(StoredBlock) + tail;
  arena = system_alloc(arena_size);
  StoredBlock* records = static_cast<StoredBlock*>(arena);
  for (size_t i = 0; i < n; ++i) new (records + i) StoredBlock;
  for (size_t i = 0; i + 1 < n; ++i) records[i].set_followed();
  return records;
}

}  // namespace

namespace {

// A full save of block b into its record r: each page is shared with the
// block's last full image when it still holds its bytes, otherwise copied
// into a new page that becomes the image. Its pages' references go to
// `table`.
void save_whole_block(BlockHeader* b, StoredBlock& r, SharedPage** table, size_t& fresh_page_bytes) {
  r.from = b;
  r.set_size(uint32_t(b->used));
  const size_t count = r.page_count();
  if (count == 0) {
    r.set_data(nullptr, 0);
    return;
  }
  if (!b->image) {
    b->image = static_cast<SharedPage**>(std::calloc(pages_in(b->size), sizeof(SharedPage*)));
    if (!b->image) out_of_memory();
  }
  r.set_pages(table);
  const uint8_t* cur = block_bytes(b);
  for (size_t k = 0; k < count; ++k) {
    const uint32_t len = uint32_t(std::min(PageSize, b->used - k * PageSize));
    SharedPage*& image = b->image[k];
    if (!image || image->size != len || std::memcmp(image->bytes(), cur + k * PageSize, len) != 0) {
      if (image) image->unref();
      image = SharedPage::make(cur + k * PageSize, len);
      fresh_page_bytes += sizeof(SharedPage) + len;
    }
    image->ref();
    table[k] = image;
  }
}

// Whether the live list from `first` on is the base's: its records' blocks
// in the same order.
bool same_live_list(BlockHeader* first, const SimBlocks& rel) {
  const StoredBlock* r = rel.first_block;
  for (BlockHeader* b = first; b; b = b->next, r = r->next())
    if (!r || r->from != b) return false;
  return r == nullptr;
}

// Turns the 16-bit runs of c, at the end of scratch_runs, into their coded
// form at the end of scratch_coded_runs.
void code_runs(Coded& c, size_t runs, size_t bytes) {
  c.run_count = runs;
  c.data_size = bytes;
  const uint16_t* r = scratch_runs.buf.get() + c.run_ofs;
  scratch_coded_runs.reserve_more(3 * runs);
  uint8_t* const start = scratch_coded_runs.buf.get() + scratch_coded_runs.n;
  uint8_t* at = start;
  size_t differ = 0;
  for (size_t k = 0; k < runs; ++k) {
    at = StoredBlock::code_run(at, r[k]);
    if (k % 2) differ += r[k];
  }
  ASSERT(differ == bytes);
  scratch_runs.n = c.run_ofs;
  c.run_ofs = scratch_coded_runs.n;
  c.run_bytes = size_t(at - start);
  scratch_coded_runs.n += c.run_bytes;
}

// Codes block b against its base record (when it has one of the same
// mark) into the scratch lists. False when the block equals the base and
// the snapshot is sparse: it then gets no record.
bool code_relative_block(BlockHeader* b, const StoredBlock* base, bool sparse, Coded& c) {
  const uint8_t* cur = block_bytes(b);
  const size_t used = b->used;
  c = Coded{b, used, scratch_runs.n, 0, scratch_bytes.n, 0, 0};
  // A block whose mark moved since the base is stored whole.
  if (base && base->size() == used) {
    ASSERT(!base->relative());
    ASSERT(base->from == b);
    RunCoder coder(scratch_runs, scratch_bytes, cur, used);
    code_block(coder, cur, used, base);
    coder.finish();
    const size_t runs = coder.run_count(), bytes = scratch_bytes.n - c.data_ofs;
    if (sparse && bytes == 0 && 2 * runs < used) {
      scratch_runs.n = c.run_ofs;
      return false;
    }
    if (2 * runs + bytes < used) {
      code_runs(c, runs, bytes);
    } else {
      scratch_runs.n = c.run_ofs;
      scratch_bytes.n = c.data_ofs;
    }
  }
  if (c.run_count == 0) {
    scratch_bytes.reserve_more(used);
    if (used) std::memcpy(scratch_bytes.buf.get() + scratch_bytes.n, cur, used);
    scratch_bytes.n += used;
    c.data_size = used;
  }
  return true;
}

// Lays the coded records out in the snapshot's allocation: the records,
// then each one's coded runs and bytes.
void pack_records(SimBlocks& into, void*& arena, size_t& arena_size) {
  const size_t n = scratch_coded.size();
  size_t tail = 0;
  for (const Coded& c : scratch_coded) tail += c.run_bytes + c.data_size;
  StoredBlock* records = new_records(n, tail, arena, arena_size);
  uint8_t* at = reinterpret_cast<uint8_t*>(records + n);
  for (size_t i = 0; i < n; ++i) {
    const Coded& c = scratch_coded[i];
    StoredBlock& r = records[i];
    r.from = c.from;
    r.set_size(uint32_t(c.size));
    if (c.run_bytes) std::memcpy(at, scratch_coded_runs.buf.get() + c.run_ofs, c.run_bytes);
    at += c.run_bytes;
    if (c.data_size) std::memcpy(at, scratch_bytes.buf.get() + c.data_ofs, c.data_size);
    r.set_data(at, c.run_bytes);
    at += c.data_size;
  }
  ASSERT(at == reinterpret_cast<uint8_t*>(arena) + arena_size);
  into.first_block = records;
}

}  // namespace

void SimAllocator::save_blocks(SimBlocks& into, const SimBlocks* rel) const {
  // The base must outlive this save and be whole: saving into it would
  // free it first, and a base that is itself relative would leave the
  // blocks it does not hold unknown.
  ASSERT(rel != &into);
  ASSERT(rel == nullptr || rel->rel == nullptr);
  into.clear();
  into.rel = rel;
  size_t n;
  BlockHeader* first = oldest_block(last_block, n);
  if (n == 0) return;
  if (check_marks.load(std::memory_order_relaxed))
    for (BlockHeader* b = first; b; b = b->next) check_past_mark(b);
  if (rel)
    save_relative(into, *rel, first);
  else
    save_full(into, first, n);
}

void SimAllocator::save_full(SimBlocks& into, BlockHeader* first, size_t count) const {
  size_t pages = 0;
  for (BlockHeader* b = first; b; b = b->next) pages += pages_in(b->used);
  StoredBlock* records = new_records(count, pages * sizeof(SharedPage*), into.arena, into.arena_size);
  SharedPage** table = reinterpret_cast<SharedPage**>(records + count);
  StoredBlock* r = records;
  for (BlockHeader* b = first; b; b = b->next, ++r) {
    save_whole_block(b, *r, table, into.fresh_page_bytes);
    table += r->page_count();
  }
  into.first_block = records;
}

void SimAllocator::save_relative(SimBlocks& into, const SimBlocks& rel, BlockHeader* first) const {
  // The live list is the base's when its blocks are the base's records in
  // order; then blocks equal to the base get no record.
  const bool sparse = same_live_list(first, rel);
  BaseIndex index(&rel);
  scratch_runs.n = 0;
  scratch_coded_runs.n = 0;
  scratch_bytes.n = 0;
  scratch_coded.clear();
  for (BlockHeader* b = first; b; b = b->next) {
    Coded c;
    if (code_relative_block(b, index.find(b), sparse, c)) scratch_coded.push_back(c);
  }
  into.sparse = sparse;
  if (!scratch_coded.empty()) pack_records(into, into.arena, into.arena_size);
}

void SimAllocator::load_blocks(const SimBlocks& from) {
  while (last_block) phFree(block_bytes(last_block));
  if (from.sparse) {
    // The base's blocks in its order, each from this snapshot's record
    // where it has one.
    ASSERT(from.rel);
    const StoredBlock* own = from.first_block;
    for (const StoredBlock* base = from.rel->first_block; base; base = base->next()) {
      if (own && own->from == base->from) {
        relive(own->from, own->size());
        own->set_block_mem(own->relative() ? base : nullptr);
        own = own->next();
      } else {
        relive(base->from, base->size());
        base->set_block_mem(nullptr);
      }
    }
    ASSERT(own == nullptr);
    return;
  }
  BaseIndex index(from.rel);
  for (const StoredBlock* to_load = from.first_block; to_load; to_load = to_load->next()) {
    relive(to_load->from, to_load->size());
    to_load->set_block_mem(to_load->relative() ? index.find(to_load->from) : nullptr);
  }
}

void SimAllocator::relive(BlockHeader* to, size_t saved_size) {
  ASSERT(to);
  ASSERT(saved_size <= to->size);
  if (to->prev) {
    to->prev->next = to->next;
    if (to->next) to->next->prev = to->prev;
  } else {
    auto f = free_lists.find(to->size);
    ASSERT(f != free_lists.end());
    ASSERT(f->second == to);
    if (to->next) {
      f->second = to->next;
      to->next->prev = nullptr;
    } else {
      free_lists.erase(f);
    }
  }
  to->next = nullptr;
  to->prev = last_block;
  if (last_block) {
    ASSERT(last_block->next == nullptr);
    last_block->next = to;
  }
  last_block = to;
}

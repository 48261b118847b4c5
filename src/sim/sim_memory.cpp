#include "sim/sim_memory.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/assert.h"
#include "core/log.h"

thread_local SimAllocator* current_sim = nullptr;

void* phAlloc(int32_t size) {
  ASSERT(current_sim);
  return current_sim->phAlloc(size);
}

void phFree(void* mem) {
  ASSERT(current_sim);
  current_sim->phFree(mem);
}

namespace {

void* system_alloc(size_t bytes) {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (!p) {
    log_error() << "Out of memory" << std::endl;
    std::exit(1);
  }
  return p;
}

uint8_t* block_bytes(BlockHeader* h) { return reinterpret_cast<uint8_t*>(h + 1); }

using BlockIndex = std::unordered_map<const BlockHeader*, const StoredBlock*>;

void index_blocks(const SimBlocks* rel, BlockIndex& index) {
  if (!rel) return;
  for (const StoredBlock* b = rel->first_block; b; b = b->next) index[b->from] = b;
}

// Length of the common prefix of a and b (at most n): long equal stretches
// by the library's memcmp, then words, the first differing byte of a word
// found from its lowest set bit.
size_t equal_prefix(const uint8_t* a, const uint8_t* b, size_t n) {
  constexpr size_t Stretch = 256;
  size_t i = 0;
  while (i + Stretch <= n && std::memcmp(a + i, b + i, Stretch) == 0) i += Stretch;
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= n) {
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return i + size_t(std::countr_zero(x ^ y) / 8);
      i += 8;
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

const StoredBlock* find_base(const BlockIndex& index, const BlockHeader* h) {
  auto it = index.find(h);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace

// ---------------------------------------------------------------------------

StoredBlock::StoredBlock(BlockHeader* from_, const StoredBlock* rel) : from(from_) {
  ASSERT(from);
  size = from->size;
  const uint8_t* cur = block_bytes(from);
  if (rel) {
    ASSERT(rel->runs == nullptr);
    ASSERT(rel->from == from);
    const uint8_t* base = rel->data;
    // Scratch lists kept per thread, so saving allocates only the result.
    thread_local std::vector<uint16_t> run_list;
    thread_local std::vector<uint8_t> bytes;
    run_list.assign(1, 0);  // starts with an empty same run
    bytes.clear();
    size_t i = 0;
    while (i < size) {
      const bool same_run_last = (run_list.size() % 2) == 1;
      if (cur[i] == base[i]) {
        // A stretch of equal bytes, found a word at a time (most of a
        // block is unchanged between ticks). Adding it byte by byte would
        // give the same runs: a same run grows to 0xFFFF, then an empty
        // different run and a new same run follow.
        const size_t n = equal_prefix(cur + i, base + i, size - i);
        if (!same_run_last) run_list.push_back(0);
        size_t left = n;
        for (;;) {
          const size_t take = std::min<size_t>(left, 0xFFFFu - run_list.back());
          run_list.back() = uint16_t(run_list.back() + take);
          left -= take;
          if (left == 0) break;
          run_list.push_back(0);
          run_list.push_back(0);
        }
        i += n;
        continue;
      }
      if (!same_run_last) {
        bytes.push_back(cur[i]);
        if (run_list.back() == 0xFFFF) {
          run_list.push_back(0);
          run_list.push_back(1);
        } else {
          ++run_list.back();
        }
      } else {
        const size_t L = run_list.back();
        // Short same stretches between differing bytes are cheaper as data.
        if (run_list.size() >= 2 && L <= 2 && run_list[run_list.size() - 2] <= 0xFFFE - L) {
          run_list.pop_back();
          run_list.back() = uint16_t(run_list.back() + L + 1);
          for (size_t k = i - L; k < i; ++k) bytes.push_back(cur[k]);
          bytes.push_back(cur[i]);
        } else {
          bytes.push_back(cur[i]);
          run_list.push_back(1);
        }
      }
      ++i;
    }
    if (2 * run_list.size() + bytes.size() < size) {
      run_count = run_list.size();
      runs = static_cast<uint16_t*>(system_alloc(run_count * sizeof(uint16_t)));
      std::memcpy(runs, run_list.data(), run_count * sizeof(uint16_t));
      data_size = bytes.size();
      data = static_cast<uint8_t*>(system_alloc(data_size));
      if (data_size) std::memcpy(data, bytes.data(), data_size);
      size_t expected_data_size = 0;
      for (size_t r = 1; r < run_count; r += 2) expected_data_size += runs[r];
      ASSERT(expected_data_size == data_size);
      return;
    }
  }
  data_size = size;
  data = static_cast<uint8_t*>(system_alloc(size));
  std::memcpy(data, cur, size);
}

void StoredBlock::release() {
  std::free(data);
  std::free(runs);
  data = nullptr;
  runs = nullptr;
  data_size = 0;
  run_count = 0;
}

void StoredBlock::set_block_mem(const StoredBlock* rel) const {
  ASSERT(from);
  ASSERT(from->size == size);
  uint8_t* to = block_bytes(from);
  if (!runs) {
    std::memcpy(to, data, size);
    return;
  }
  ASSERT(rel);
  ASSERT(!rel->runs);
  size_t to_ofs = 0, data_ofs = 0;
  for (size_t r = 0; r < run_count; ++r) {
    if (runs[r] == 0) continue;
    ASSERT(to_ofs + runs[r] <= size);
    if (r % 2 == 0) {
      std::memcpy(to + to_ofs, rel->data + to_ofs, runs[r]);
    } else {
      ASSERT(data_ofs + runs[r] <= data_size);
      std::memcpy(to + to_ofs, data + data_ofs, runs[r]);
      data_ofs += runs[r];
    }
    to_ofs += runs[r];
  }
  ASSERT(to_ofs == size);
  ASSERT(data_ofs == data_size);
}

// ---------------------------------------------------------------------------

void SimBlocks::clear() {
  while (first_block) {
    StoredBlock* b = first_block;
    first_block = b->next;
    delete b;
  }
}

size_t SimBlocks::stored_bytes() const {
  size_t total = 0;
  for (const StoredBlock* b = first_block; b; b = b->next)
    total += sizeof(StoredBlock) + b->data_size + b->run_count * sizeof(uint16_t);
  return total;
}

// ---------------------------------------------------------------------------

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
    header = static_cast<BlockHeader*>(system_alloc(sizeof(BlockHeader) + size_t(size)));
    header->next = nullptr;
    header->prev = nullptr;
    header->size = size_t(size);
  }
  ASSERT(header->prev == nullptr);
  ASSERT(header->size == (size_t)size);
  std::memset(block_bytes(header), 0, size_t(size));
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

void SimAllocator::save_blocks(SimBlocks& into, const SimBlocks* rel) const {
  BlockIndex index(10);
  index_blocks(rel, index);
  into.rel = rel;
  into.clear();
  ASSERT(into.first_block == nullptr);
  for (BlockHeader* b = last_block; b; b = b->prev) {
    StoredBlock* stored = new StoredBlock(b, find_base(index, b));
    stored->next = into.first_block;
    into.first_block = stored;
  }
}

void SimAllocator::load_blocks(const SimBlocks& from) {
  BlockIndex index(10);
  index_blocks(from.rel, index);
  while (last_block) phFree(block_bytes(last_block));
  for (const StoredBlock* to_load = from.first_block; to_load; to_load = to_load->next) {
    BlockHeader* to = to_load->from;
    ASSERT(to);
    ASSERT(to->size == to_load->size);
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
    to_load->set_block_mem(find_base(index, to));
  }
}

size_t SimAllocator::live_block_count() const {
  size_t n = 0;
  for (BlockHeader* b = last_block; b; b = b->prev) ++n;
  return n;
}

void SimAllocator::release_all() {
  if (last_block) {
    log_warning() << "Some block(s) phAlloc'd didn't get phFree'd:" << std::endl;
    while (last_block) {
      BlockHeader* b = last_block;
      last_block = b->prev;
      log_warning() << "    Block of size " << b->size << " at " << static_cast<void*>(b)
                    << std::endl;
      std::free(b);
    }
  }
  for (auto& [size, head] : free_lists) {
    while (head) {
      BlockHeader* b = head;
      head = b->next;
      std::free(b);
    }
  }
  free_lists.clear();
}

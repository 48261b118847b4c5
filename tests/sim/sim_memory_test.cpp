#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Physics/Dynamics/phBody.h"
#include "core/loader.h"
#include "sim/control.h"
#include "sim/sim.h"
#include "sim/sim_fixture.h"
#include "sim/sim_memory.h"

namespace sim_sim_memory_test {

TEST(Control, DigitsAndSetters) {
  Control c;
  EXPECT_EQ(c.packed, 4);
  EXPECT_EQ(c.get_up_down_thrust(), 0);
  EXPECT_EQ(c.get_fore_aft_thrust(), 0);
  c.set_up_down_thrust(-1);
  EXPECT_EQ(c.packed, 3);
  c.set_fore_aft_thrust(1);
  EXPECT_EQ(c.packed, 6);
  c.set_up_down_thrust(1);
  EXPECT_EQ(c.packed, 8);
  c.set_up_down_thrust(1);
  EXPECT_EQ(c.packed, 8);
  for (uint8_t p = 0; p < ControlCount; ++p) {
    Control k = Control::from_packed(p);
    EXPECT_EQ((k.get_up_down_thrust() + 1) + 3 * (k.get_fore_aft_thrust() + 1), p);
  }
  c.clear_thrust();
  EXPECT_EQ(c.packed, 4);
}

TEST(ControlDeathTest, SetterRejectsOutOfRange) {
  Control c;
  EXPECT_DEATH(c.set_up_down_thrust(2), "val >= -1");
  EXPECT_DEATH(c.set_fore_aft_thrust(-2), "val >= -1");
  EXPECT_DEATH(c.set_up_down_thrust(127), "val >= -1");
}

namespace {

// Saves `cur` relative to a full stored copy of `base`, through one block.
struct RelCase {
  std::vector<uint8_t> base, cur;
};

struct Coded {
  bool relative;
  std::vector<uint16_t> runs;
  std::vector<uint8_t> data;
};

Coded code(const RelCase& c) {
  SimAllocator alloc;
  uint8_t* mem = static_cast<uint8_t*>(alloc.phAlloc(int32_t(c.base.size())));
  std::memcpy(mem, c.base.data(), c.base.size());
  SimBlocks full;
  alloc.save_blocks(full, nullptr);
  std::memcpy(mem, c.cur.data(), c.cur.size());
  SimBlocks rel;
  alloc.save_blocks(rel, &full);
  const StoredBlock* b = rel.first_block;
  Coded out{true, {}, {}};
  if (!b) {
    // A block equal to its base has no record in a snapshot whose live list
    // is the base's: one same run, split at 16 bits.
    EXPECT_TRUE(rel.sparse);
    out.runs.push_back(0);
    for (size_t left = c.cur.size(); left > 0;) {
      if (out.runs.back() == 0xFFFF) {
        out.runs.push_back(0);
        out.runs.push_back(0);
      }
      const size_t take = std::min<size_t>(left, 0xFFFFu - out.runs.back());
      out.runs.back() = uint16_t(out.runs.back() + take);
      left -= take;
    }
  } else {
    out.relative = b->relative();
    out.runs = b->run_list();
    out.data.assign(b->data(), b->data() + b->data_size());
  }
  // Whatever the coding, restoring gives the saved bytes back.
  std::memset(mem, 0xAB, c.cur.size());
  alloc.load_blocks(rel);
  EXPECT_EQ(std::memcmp(mem, c.cur.data(), c.cur.size()), 0);
  alloc.phFree(mem);
  return out;
}

std::vector<uint8_t> bytes(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

std::vector<uint8_t> with(std::vector<uint8_t> v, std::initializer_list<size_t> idx) {
  for (size_t i : idx) v[i] = uint8_t(v[i] + 1);
  return v;
}

}  // namespace

TEST(StoredBlock, RelativeRunCoding) {
  // Ten bytes differing at 4 and 6: the equal byte 5 joins the different run.
  Coded a = code({bytes(10, 7), with(bytes(10, 7), {4, 6})});
  EXPECT_TRUE(a.relative);
  EXPECT_EQ(a.runs, (std::vector<uint16_t>{4, 3, 3}));
  EXPECT_EQ(a.data, (std::vector<uint8_t>{8, 7, 8}));

  // The same difference in nine bytes is not smaller, so stored whole.
  Coded b = code({bytes(9, 7), with(bytes(9, 7), {4, 6})});
  EXPECT_FALSE(b.relative);
  EXPECT_EQ(b.data.size(), 9u);

  // Equal blocks: one same run from 3 bytes on; 1- and 2-byte blocks whole.
  EXPECT_EQ(code({bytes(3, 1), bytes(3, 1)}).runs, (std::vector<uint16_t>{3}));
  EXPECT_FALSE(code({bytes(2, 1), bytes(2, 1)}).relative);
  EXPECT_FALSE(code({bytes(1, 1), bytes(1, 1)}).relative);

  // Runs longer than 16 bits split with an empty run between.
  EXPECT_EQ(code({bytes(70000, 1), bytes(70000, 1)}).runs,
            (std::vector<uint16_t>{65535, 0, 4465}));
  EXPECT_FALSE(code({bytes(70000, 1), bytes(70000, 2)}).relative);

  // Three equal bytes between differing ones stay a same run.
  Coded c = code({bytes(20, 0), with(bytes(20, 0), {0, 4})});
  EXPECT_EQ(c.runs, (std::vector<uint16_t>{0, 1, 3, 1, 15}));
}

namespace {

// The run coding taken one byte at a time, as the rules state it.
Coded code_bytewise(const RelCase& c) {
  const std::vector<uint8_t>& cur = c.cur;
  std::vector<uint16_t> runs{0};
  std::vector<uint8_t> data;
  for (size_t i = 0; i < cur.size(); ++i) {
    const bool same_last = runs.size() % 2 == 1;
    if (cur[i] == c.base[i]) {
      if (!same_last) {
        runs.push_back(1);
      } else if (runs.back() == 0xFFFF) {
        runs.push_back(0);
        runs.push_back(1);
      } else {
        ++runs.back();
      }
    } else if (!same_last) {
      data.push_back(cur[i]);
      if (runs.back() == 0xFFFF) {
        runs.push_back(0);
        runs.push_back(1);
      } else {
        ++runs.back();
      }
    } else {
      const size_t L = runs.back();
      if (runs.size() >= 2 && L <= 2 && runs[runs.size() - 2] <= 0xFFFE - L) {
        runs.pop_back();
        runs.back() = uint16_t(runs.back() + L + 1);
        for (size_t k = i - L; k <= i; ++k) data.push_back(cur[k]);
      } else {
        data.push_back(cur[i]);
        runs.push_back(1);
      }
    }
  }
  if (2 * runs.size() + data.size() < cur.size()) return Coded{true, runs, data};
  return Coded{false, {}, cur};
}

}  // namespace

TEST(StoredBlock, RunCodingMatchesBytewiseRules) {
  // Blocks across page and 16-bit run limits, with differences sparse,
  // clustered, dense and in long stretches.
  std::mt19937 rng(20261212);
  const size_t sizes[] = {1, 7, 64, 511, 512, 513, 1500, 4096, 70000, 140000};
  for (size_t size : sizes) {
    for (double density : {0.0, 0.001, 0.05, 0.5, 0.97}) {
      for (size_t stretch : {size_t(1), size_t(3), size_t(700), size_t(66000)}) {
        RelCase c{std::vector<uint8_t>(size), {}};
        for (uint8_t& b : c.base) b = uint8_t(rng() & 3);
        c.cur = c.base;
        std::bernoulli_distribution hit(density / double(stretch));
        for (size_t i = 0; i < size; ++i) {
          if (!hit(rng)) continue;
          for (size_t k = i; k < std::min(size, i + stretch); ++k)
            if (rng() % 8 != 0) c.cur[k] = uint8_t(c.cur[k] + 1 + rng() % 255);
        }
        SCOPED_TRACE(testing::Message() << size << " bytes, density " << density << ", stretch "
                                        << stretch);
        const Coded want = code_bytewise(c);
        const Coded got = code(c);
        ASSERT_EQ(got.relative, want.relative);
        ASSERT_EQ(got.runs, want.runs);
        ASSERT_EQ(got.data, want.data);
      }
    }
  }
}

TEST(SimBlocks, FullSavesShareUnchangedPages) {
  constexpr size_t Page = StoredBlock::PageSize;
  SimAllocator alloc;
  uint8_t* mem = static_cast<uint8_t*>(alloc.phAlloc(int32_t(8 * Page + 100)));
  for (size_t i = 0; i < 8 * Page + 100; ++i) mem[i] = uint8_t(i * 7);
  auto first = std::make_unique<SimBlocks>();
  alloc.save_blocks(*first, nullptr);
  const std::vector<uint8_t> first_bytes(mem, mem + 8 * Page + 100);
  EXPECT_EQ(first->stored_bytes(),
            first->own_bytes() + 9 * sizeof(SharedPage) + 8 * Page + 100);

  mem[3 * Page + 5] ^= 1;  // one page changes
  SimBlocks second;
  alloc.save_blocks(second, nullptr);
  const std::vector<uint8_t> second_bytes(mem, mem + 8 * Page + 100);
  EXPECT_EQ(second.stored_bytes(), second.own_bytes() + sizeof(SharedPage) + Page);
  const StoredBlock* a = first->first_block;
  const StoredBlock* b = second.first_block;
  ASSERT_EQ(a->page_count(), 9u);
  for (size_t k = 0; k < 9; ++k) EXPECT_EQ(a->pages()[k] == b->pages()[k], k != 3) << k;
  EXPECT_EQ(b->bytes(), second_bytes);

  // A relative save against the second reads its shared pages.
  mem[8 * Page + 99] ^= 2;
  SimBlocks rel;
  alloc.save_blocks(rel, &second);
  ASSERT_TRUE(rel.first_block->relative());
  const std::vector<uint8_t> rel_bytes(mem, mem + 8 * Page + 100);

  // Each snapshot restores its own bytes, also once the first one, which
  // made the shared pages, is gone.
  alloc.load_blocks(*first);
  EXPECT_EQ(std::vector<uint8_t>(mem, mem + 8 * Page + 100), first_bytes);
  first.reset();
  alloc.load_blocks(second);
  EXPECT_EQ(std::vector<uint8_t>(mem, mem + 8 * Page + 100), second_bytes);
  alloc.load_blocks(rel);
  EXPECT_EQ(std::vector<uint8_t>(mem, mem + 8 * Page + 100), rel_bytes);
  alloc.phFree(mem);
}

// The engine moves a block's mark on over bytes still zero: a full save
// after that stores the longer block, though its pages so far were shared
// with a shorter save, and each save restores its own bytes.
TEST(SimBlocks, AMarkGrownOverZeroBytesBetweenFullSavesRestoresExactly) {
  constexpr size_t Page = StoredBlock::PageSize, N = 4 * Page;
  const std::pair<size_t, size_t> marks[] = {{Page / 2, Page / 2 + 1}, {Page / 2, Page}, {Page, Page + 1},
                                             {Page / 2, 3 * Page + 7}, {0, 2 * Page}, {Page + 3, N}};
  for (const auto& [before, after] : marks) {
    SCOPED_TRACE(::testing::Message() << "mark " << before << " to " << after);
    SimAllocator alloc;
    uint8_t* mem = static_cast<uint8_t*>(alloc.phAlloc(int32_t(N)));
    alloc.mark_used(mem, int32_t(before));
    for (size_t i = 0; i < before; ++i) mem[i] = uint8_t(i * 13 + 1);
    SimBlocks first;
    alloc.save_blocks(first, nullptr);
    const std::vector<uint8_t> first_bytes(mem, mem + N);
    alloc.mark_used(mem, int32_t(after));
    SimBlocks second;
    alloc.save_blocks(second, nullptr);  // the grown part still zero
    const std::vector<uint8_t> second_bytes(mem, mem + N);
    EXPECT_EQ(second.first_block->bytes(), std::vector<uint8_t>(mem, mem + after));
    mem[after - 1] = 0x77;  // then written
    SimBlocks third;
    alloc.save_blocks(third, nullptr);
    const std::vector<uint8_t> third_bytes(mem, mem + N);
    for (const auto& [saved, bytes] : {std::pair{&second, &second_bytes}, std::pair{&first, &first_bytes},
                                       std::pair{&third, &third_bytes}, std::pair{&second, &second_bytes}}) {
      // The engine writes only below the mark.
      std::memset(mem, 0x5A, alloc.live_blocks().at(0).used);
      alloc.load_blocks(*saved);
      ASSERT_EQ(alloc.live_blocks().at(0).bytes, mem);  // back at its address
      EXPECT_EQ(std::vector<uint8_t>(mem, mem + N), *bytes);
    }
    alloc.phFree(mem);
  }
}

// A restore can take a block's mark back below a longer full save of it:
// the next full save must store the short block, not share the longer
// page whose first bytes it matches, and a relative save against it must
// code only the block's used bytes.
TEST(SimBlocks, AMarkShrunkByARestoreBetweenFullSavesRestoresExactly) {
  constexpr size_t Page = StoredBlock::PageSize, N = 4 * Page;
  const std::pair<size_t, size_t> marks[] = {{100, 400}, {Page / 2, Page}, {Page + 10, Page + 300}, {10, 3 * Page}};
  for (const auto& [shorter, longer] : marks) {
    SCOPED_TRACE(::testing::Message() << "mark " << longer << " back to " << shorter);
    SimAllocator alloc;
    uint8_t* mem = static_cast<uint8_t*>(alloc.phAlloc(int32_t(N)));
    alloc.mark_used(mem, int32_t(shorter));
    for (size_t i = 0; i < shorter; ++i) mem[i] = uint8_t(i * 13 + 1);
    SimBlocks short_save;
    alloc.save_blocks(short_save, nullptr);
    const std::vector<uint8_t> short_bytes(mem, mem + N);
    alloc.mark_used(mem, int32_t(longer));
    mem[longer - 1] = 0x77;  // one byte past the shorter mark
    SimBlocks long_save;
    alloc.save_blocks(long_save, nullptr);
    const std::vector<uint8_t> long_bytes(mem, mem + N);

    alloc.load_blocks(short_save);
    SimBlocks again;
    alloc.save_blocks(again, nullptr);
    EXPECT_EQ(again.first_block->bytes(), std::vector<uint8_t>(mem, mem + shorter));
    mem[3] ^= 1;
    SimBlocks rel;
    alloc.save_blocks(rel, &again);
    const std::vector<uint8_t> rel_bytes(mem, mem + N);
    for (const auto& [saved, bytes] : {std::pair{&rel, &rel_bytes}, std::pair{&long_save, &long_bytes},
                                       std::pair{&again, &short_bytes}, std::pair{&rel, &rel_bytes}}) {
      std::memset(mem, 0x5A, alloc.live_blocks().at(0).used);
      alloc.load_blocks(*saved);
      EXPECT_EQ(std::vector<uint8_t>(mem, mem + N), *bytes);
    }
    alloc.phFree(mem);
  }
}

TEST(SimBlocks, RelativeSnapshotsKeepOnlyBlocksThatDiffer) {
  SimAllocator alloc;
  constexpr size_t N = 300;
  uint8_t* blocks[3];
  for (int k = 0; k < 3; ++k) {
    blocks[k] = static_cast<uint8_t*>(alloc.phAlloc(int32_t(N)));
    std::memset(blocks[k], k + 1, N);
  }
  auto contents = [&] {
    std::vector<uint8_t> all;
    for (uint8_t* b : blocks) all.insert(all.end(), b, b + N);
    return all;
  };
  SimBlocks full;
  alloc.save_blocks(full, nullptr);

  // The same live list: only the changed middle block has a record.
  blocks[1][7] = 0xEE;
  SimBlocks sparse;
  alloc.save_blocks(sparse, &full);
  const std::vector<uint8_t> sparse_bytes = contents();
  EXPECT_TRUE(sparse.sparse);
  ASSERT_NE(sparse.first_block, nullptr);
  EXPECT_EQ(sparse.first_block->from, reinterpret_cast<BlockHeader*>(blocks[1]) - 1);
  EXPECT_EQ(sparse.first_block->next(), nullptr);

  // Another live list (the last block freed, then allocated again, so it
  // is newest, not oldest): a record for every block.
  alloc.phFree(blocks[0]);
  blocks[0] = static_cast<uint8_t*>(alloc.phAlloc(int32_t(N)));
  std::memset(blocks[0], 1, N);
  SimBlocks listed;
  alloc.save_blocks(listed, &full);
  EXPECT_FALSE(listed.sparse);
  size_t records = 0;
  for (const StoredBlock* b = listed.first_block; b; b = b->next()) ++records;
  EXPECT_EQ(records, 3u);

  // Blocks without a record come back from the base, whatever they held.
  for (uint8_t* b : blocks) std::memset(b, 0x5A, N);
  alloc.load_blocks(sparse);
  EXPECT_EQ(contents(), sparse_bytes);
  std::vector<const uint8_t*> live;
  for (const auto& b : alloc.live_blocks()) live.push_back(b.bytes);
  EXPECT_EQ(live, (std::vector<const uint8_t*>{blocks[0], blocks[1], blocks[2]}));
  for (uint8_t* b : blocks) alloc.phFree(b);
}

TEST(SimBlocks, SnapshotsOutliveTheirAllocator) {
  // Tree points may be freed after the simulation that saved them.
  SimBlocks full;
  std::vector<uint8_t> saved;
  {
    SimAllocator alloc;
    uint8_t* mem = static_cast<uint8_t*>(alloc.phAlloc(3000));
    for (size_t i = 0; i < 3000; ++i) mem[i] = uint8_t(i);
    alloc.save_blocks(full, nullptr);
    saved.assign(mem, mem + 3000);
    alloc.phFree(mem);
  }
  EXPECT_EQ(full.first_block->bytes(), saved);
}

namespace {

// Turns the check of the engine's block marks on for one scope.
struct CheckingMarks {
  CheckingMarks() { SimAllocator::check_marks = true; }
  ~CheckingMarks() { SimAllocator::check_marks = false; }
};

std::vector<std::vector<uint8_t>> live_bytes(const SimAllocator& alloc) {
  std::vector<std::vector<uint8_t>> out;
  for (const SimAllocator::LiveBlock& b : alloc.live_blocks()) out.emplace_back(b.bytes, b.bytes + b.size);
  return out;
}

}  // namespace

// The engine never writes past a block's mark, so snapshots may skip and a
// restore may zero what lies past it. With the check on, every save stops
// on a byte written past a mark: the scripted run through the reference
// zone, snapshots as the state tree takes them, and jumps back to earlier
// ones, which must give back the bytes they had.
TEST(SimMemory, NothingIsWrittenPastAMark) {
  CheckingMarks check;
  const Zone zone = sim_fixture::reference_zone();
  const std::vector<Control> script = sim_fixture::scripted_controls(1200, 41);
  Sim sim(Start{&zone, 0, WorldState(0, false)});
  std::vector<std::unique_ptr<SimMem>> snaps(1201);
  std::vector<std::vector<std::vector<uint8_t>>> bytes_at(1201);
  std::mt19937 rng(5);
  size_t base = 0, loads = 0;
  for (uint32_t i = 0, steps = 0; i < 1200 && steps < 3000; ++steps) {
    sim.tick(script[i]);
    ++i;
    auto& snap = snaps[i];
    snap = std::make_unique<SimMem>();
    if (i % 10 == 0) {
      sim.save(*snap, nullptr);
      base = i;
    } else {
      sim.save(*snap, snaps[base].get());
    }
    if (i % 50 == 7) bytes_at[i] = live_bytes(sim);
    // Now and then back to a snapshot whose bytes were kept; its base is
    // still alive.
    if (steps % 97 == 96 && i > 100) {
      const size_t to = (i - 50) / 50 * 50 + 7;
      sim.load(*snaps[to]);
      ++loads;
      EXPECT_EQ(live_bytes(sim), bytes_at[to]) << "restored at " << to;
      i = uint32_t(to);
      base = to / 10 * 10;
      if (rng() % 2) continue;
      SimMem again;
      sim.save(again, snaps[base].get());
    }
  }
  EXPECT_GT(loads, 10u);
}

namespace {

void write_past_a_mark(const Zone& zone) {
  CheckingMarks check;
  Sim sim(Start{&zone, 0, WorldState(0, false)});
  for (const SimAllocator::LiveBlock& b : sim.live_blocks())
    if (b.used < b.size) const_cast<uint8_t*>(b.bytes)[b.used] = 1;
  SimMem full;
  sim.save(full, nullptr);
}

}  // namespace

TEST(SimMemoryDeathTest, AByteWrittenPastAMarkStopsTheCheck) {
  const Zone zone = sim_fixture::reference_zone();
  EXPECT_DEATH(write_past_a_mark(zone), "nothing_written_past_the_mark");
}

// A relative save needs a whole base that is not the snapshot being
// written: saving into the base itself would free it first, and a relative
// base leaves the blocks it has no record of unknown.
TEST(SimMemoryDeathTest, ARelativeSaveRefusesABaseThatIsNotWhole) {
  SimAllocator alloc;
  alloc.phAlloc(64);
  SimBlocks full, rel, onto;
  alloc.save_blocks(full, nullptr);
  alloc.save_blocks(rel, &full);
  EXPECT_DEATH(alloc.save_blocks(full, &full), "rel != &into");
  EXPECT_DEATH(alloc.save_blocks(onto, &rel), "rel->rel == nullptr");
}

TEST(SimAllocator, ReusesExactSizeZeroFilled) {
  SimAllocator alloc;
  EXPECT_EQ(current_sim, &alloc);
  uint8_t* a = static_cast<uint8_t*>(phAlloc(24));
  std::memset(a, 0xFF, 24);
  phFree(a);
  uint8_t* b = static_cast<uint8_t*>(phAlloc(24));
  EXPECT_EQ(a, b);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(b[i], 0) << i;
  void* other = phAlloc(32);
  EXPECT_NE(other, b);
  phFree(other);
  phFree(b);
}

TEST(SimAllocator, LoadRestoresLiveSetAndBytes) {
  SimAllocator alloc;
  int* kept = static_cast<int*>(alloc.phAlloc(sizeof(int)));
  int* freed_later = static_cast<int*>(alloc.phAlloc(sizeof(int)));
  *kept = 1;
  *freed_later = 2;
  SimBlocks snap;
  alloc.save_blocks(snap, nullptr);

  *kept = 10;
  alloc.phFree(freed_later);
  int* added = static_cast<int*>(alloc.phAlloc(64));
  EXPECT_EQ(alloc.live_block_count(), 2u);

  alloc.load_blocks(snap);
  EXPECT_EQ(alloc.live_block_count(), 2u);
  EXPECT_EQ(*kept, 1);
  EXPECT_EQ(*freed_later, 2);  // live again at its old address
  // The block allocated since the snapshot is free: a new request of its
  // size gets it back.
  EXPECT_EQ(alloc.phAlloc(64), added);
  alloc.phFree(added);
  alloc.phFree(freed_later);
  alloc.phFree(kept);
}

TEST(SimAllocator, LeakedBlocksAreReportedNewestFirst) {
  testing::internal::CaptureStderr();
  {
    SimAllocator alloc;
    alloc.phAlloc(8);
    alloc.phAlloc(16);
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("Some block(s) phAlloc'd didn't get phFree'd:\n"), 0u);
  size_t p16 = err.find("    Block of size 16 at ");
  size_t p8 = err.find("    Block of size 8 at ");
  ASSERT_NE(p16, std::string::npos);
  ASSERT_NE(p8, std::string::npos);
  EXPECT_LT(p16, p8);
  EXPECT_EQ(current_sim, nullptr);
}

// Running out on a worker thread ends the process with the message and
// status 1 at once: exit handlers and static destructors expect the threads
// to have been stopped (a loadable's asserts that the loader has). The
// sanitizers' allocators report running out themselves, so only the plain
// build has this test.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
static void run_out_on_a_worker() {
  struct Idle : Loadable {
    Idle() : Loadable(0, true) {}
    void do_threaded_loading() override {}
  };
  static Idle waiting;
  Loadable::init();
  const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
  setrlimit(RLIMIT_DATA, &limit);
  std::thread([] {
    SimAllocator alloc;
    alloc.phAlloc(INT32_MAX - 64);
  }).join();
}

TEST(SimAllocatorDeathTest, OutOfMemoryOnAWorkerThreadEndsWithStatusOne) {
  EXPECT_EXIT(run_out_on_a_worker(), ::testing::ExitedWithCode(1), "Out of memory");
}
#endif

TEST(SimState, SnapshotsShareGemAndBurstArraysWhileUnchanged) {
  const Zone zone = sim_fixture::reference_zone();
  const std::vector<Control> script = sim_fixture::scripted_controls(3000, 20261212);
  Sim sim(Start{&zone, 0, WorldState(0, false)});
  std::vector<std::unique_ptr<SimMem>> saved;
  bool shared = false, changed = false;
  for (const Control& c : script) {
    sim.tick(c);
    saved.push_back(std::make_unique<SimMem>());
    sim.save(*saved.back(), nullptr);
    if (saved.size() < 2) continue;
    const SavedSimState& a = saved[saved.size() - 2]->state;
    const SavedSimState& b = saved.back()->state;
    bool same = a.gems.size() == b.gems.size();
    for (size_t i = 0; same && i < a.gems.size(); ++i)
      same = a.gems[i].activated_tick == b.gems[i].activated_tick;
    // Equal arrays are one array; a gem activated in between makes a new one.
    if (same) {
      EXPECT_TRUE(a.gems.shares(b.gems)) << b.current_tick;
    }
    shared |= same;
    changed |= !same && !a.gems.shares(b.gems);
    if (sim.state.status != STATUS_PLAYING) break;
  }
  EXPECT_TRUE(shared);
  EXPECT_TRUE(changed);

  // A restore copies into the running Sim's own records, where the gem
  // bodies point, and leaves the snapshot as it was.
  const SimMem& early = *saved[50];
  const GemInfo* records = &sim.state.gems[0];
  sim.load(early);
  EXPECT_EQ(&sim.state.gems[0], records);
  for (size_t i = 0; i < sim.state.gems.size(); ++i) {
    EXPECT_EQ(sim.state.gems[i].body->GetUserData(), &sim.state.gems[i]);
    EXPECT_EQ(sim.state.gems[i].activated_tick, early.state.gems[i].activated_tick);
  }
  sim.state.gems[0].activated_tick = 7;
  EXPECT_NE(early.state.gems[0].activated_tick, 7u);

  // A changed copy of a snapshot's state is its own.
  SavedSimState copy = early.state;
  EXPECT_TRUE(copy.gems.shares(early.state.gems));
  copy.gems[0].activated_tick = 9;
  EXPECT_FALSE(copy.gems.shares(early.state.gems));
  EXPECT_NE(early.state.gems[0].activated_tick, 9u);
}

// A gem taken at the very pose its record holds untaken differs from the
// untaken record by its tick alone: the save after it keeps it taken.
TEST(SimState, AGemTakenAtItsDefaultPoseStaysTakenAfterARestore) {
  const Zone zone = sim_fixture::reference_zone();
  Sim sim(Start{&zone, 0, WorldState(0, false)});
  sim.tick(Control());
  ASSERT_FALSE(sim.state.gems.empty());
  SimMem untaken, taken;
  sim.save(untaken, nullptr);
  const Vector3f pose = sim.state.gems[0].activated_pos;
  sim.state.gems[0].activated_tick = sim.state.current_tick;
  ASSERT_EQ(std::memcmp(&sim.state.gems[0].activated_pos, &pose, sizeof(pose)), 0);
  sim.save(taken, nullptr);
  sim.load(untaken);
  EXPECT_EQ(sim.state.gems[0].activated_tick, 0xFFFFFFFFu);
  sim.load(taken);
  EXPECT_EQ(sim.state.gems[0].activated_tick, sim.state.current_tick);
  EXPECT_FALSE(taken.state.gems.shares(untaken.state.gems));
}

// A snapshot's flat impulses rebuild the map a copy would give: the same
// buckets and order, and the same order again for the next tick's inserts
// once both are cleared (the simulation clears its map every tick).
TEST(StoredImpulsesTest, RestoreMatchesACopyOfTheMap) {
  std::vector<char> contacts(4000);
  const auto key = [&](size_t i) { return reinterpret_cast<const phContact*>(&contacts[i * 8]); };
  const auto order = [](const ImpulseMap& m) {
    std::vector<const phContact*> keys;
    for (const auto& e : m) keys.push_back(e.first);
    return keys;
  };
  std::mt19937 rng(7);
  for (size_t n : {0, 1, 2, 10, 11, 12, 13, 30, 97, 400}) {
    ImpulseMap live(10);
    for (size_t i = 0; i < n; ++i) {
      Impulse imp;
      imp.pos = Vector2f(float(i) * 0.5f, -float(i));
      imp.normal = Vector2f(0.25f, float(i) + 0.125f);
      imp.normal_impulse = float(i) - 5.0f;
      imp.tangent_impulse = -3.0f * float(i);
      imp.a_index = int32_t(i);
      imp.b_index = -int32_t(i) - 1;
      imp.a_kind = uint8_t(i % 3);
      imp.b_kind = uint8_t((i + 1) % 3);
      live.emplace(key(rng() % 500), imp);
    }
    ImpulseMap copied;
    copied = live;
    StoredImpulses stored;
    stored.store(live);
    ImpulseMap restored(3);
    stored.restore(restored);
    ASSERT_EQ(restored.bucket_count(), copied.bucket_count()) << n;
    ASSERT_EQ(order(restored), order(copied)) << n;
    // Every field comes back, from the map and from a lookup.
    const auto same = [](const Impulse& a, const Impulse& b) {
      return a.pos == b.pos && a.normal == b.normal && a.normal_impulse == b.normal_impulse &&
             a.tangent_impulse == b.tangent_impulse && a.a_index == b.a_index &&
             a.b_index == b.b_index && a.a_kind == b.a_kind && a.b_kind == b.b_kind;
    };
    for (const auto& [c, imp] : copied) {
      ASSERT_TRUE(stored.find(c).has_value());
      EXPECT_TRUE(same(*stored.find(c), imp));
      EXPECT_TRUE(same(restored.at(c), imp));
    }
    copied.clear();
    restored.clear();
    for (size_t i = 0; i < n + 20; ++i) {
      const phContact* c = key(rng() % 500);
      copied.emplace(c, Impulse());
      restored.emplace(c, Impulse());
    }
    EXPECT_EQ(restored.bucket_count(), copied.bucket_count()) << n;
    EXPECT_EQ(order(restored), order(copied)) << n;
  }
  EXPECT_FALSE(StoredImpulses().find(key(0)).has_value());
}

}  // namespace sim_sim_memory_test

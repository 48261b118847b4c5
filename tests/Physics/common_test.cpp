// Settings, math and the two allocators of the engine frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Physics/Common/phBlockAllocator.h"
#include "Physics/Common/phMath.h"
#include "Physics/Common/phStackAllocator.h"
#include "Physics/test_alloc.h"

namespace Physics_common_test {

namespace {

// Each engine constant must equal its float literal bit for bit, since EXPECT_EQ compares floats
// exactly. The two sleep tolerances are checked squared as well, as products of the tolerance with
// itself.
TEST(PhysicsSettings, ConstantsHaveTheirFloatValues) {
  struct Case {
    const char* name;
    float32 value;
    float32 expected;
  } cases[] = {
      {"maxFloat", ph_maxFloat, 3.4028235e38f},
      {"epsilon", ph_epsilon, 1.1920929e-7f},
      {"pi", ph_pi, 3.1415927f},
      {"aabbExtension", ph_aabbExtension, 0.1f},
      {"aabbMultiplier", ph_aabbMultiplier, 2.0f},
      {"linearSlop", ph_linearSlop, 0.005f},
      {"angularSlop", ph_angularSlop, 0.03490659f},
      {"polygonRadius", ph_polygonRadius, 0.01f},
      {"velocityThreshold", ph_velocityThreshold, 1.0f},
      {"maxLinearCorrection", ph_maxLinearCorrection, 0.2f},
      {"maxAngularCorrection", ph_maxAngularCorrection, 0.13962635f},
      {"maxTranslation", ph_maxTranslation, 2.0f},
      {"maxTranslationSquared", ph_maxTranslationSquared, 4.0f},
      {"maxRotation", ph_maxRotation, 1.5707964f},
      {"maxRotationSquared", ph_maxRotationSquared, 2.4674013f},
      {"baumgarte", ph_baumgarte, 0.2f},
      {"toiBaumgarte", ph_toiBaumgarte, 0.75f},
      {"timeToSleep", ph_timeToSleep, 0.5f},
      {"linearSleepTolerance", ph_linearSleepTolerance, 0.01f},
      {"linearSleepSquared", ph_linearSleepTolerance * ph_linearSleepTolerance, 0.0001f},
      {"angularSleepTolerance", ph_angularSleepTolerance, 0.03490659f},
      {"angularSleepSquared", ph_angularSleepTolerance * ph_angularSleepTolerance, 0.0012184699f},
      {"twoPi", 2.0f * ph_pi, 6.2831855f},
  };
  // The name streamed after each check says which row of the table failed.
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(ph_maxManifoldPoints, 2);
  EXPECT_EQ(ph_maxPolygonVertices, 8);
  EXPECT_EQ(ph_maxSubSteps, 8);
  EXPECT_EQ(ph_maxTOIContacts, 32);
}

// Normalize returns the length it divided by. For a vector too short to divide safely it returns 0
// and leaves the components untouched, so a zero or 1e-8 vector never turns into NaN.
TEST(PhysicsMath, NormalizeLeavesShortVectorsAlone) {
  phVec2 zero(0.0f, 0.0f);
  EXPECT_EQ(zero.Normalize(), 0.0f);
  EXPECT_EQ(zero, phVec2(0.0f, 0.0f));
  phVec2 tiny(1e-8f, 0.0f);
  EXPECT_EQ(tiny.Normalize(), 0.0f);
  EXPECT_EQ(tiny.x, 1e-8f);
  // (3,4) has length 5, so x becomes 3/5 = 0.6.
  phVec2 v(3.0f, 4.0f);
  EXPECT_EQ(v.Normalize(), 5.0f);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
}

// The largest finite float of either sign still counts as valid. Only NaN and the infinities are
// rejected.
TEST(PhysicsMath, IsValidRejectsNanAndInfinity) {
  EXPECT_FALSE(phIsValid(NAN));
  EXPECT_FALSE(phIsValid(INFINITY));
  EXPECT_FALSE(phIsValid(-INFINITY));
  EXPECT_TRUE(phIsValid(3.4028235e38f));
  EXPECT_TRUE(phIsValid(-3.4028235e38f));
}

// A has columns (1,2) and (2,4), so its determinant is 1*4 - 2*2 = 0. In that case both the
// inverse and Solve come back as zeros rather than infinities.
TEST(PhysicsMath, SingularMatricesGiveZeros) {
  phMat22 A(phVec2(1.0f, 2.0f), phVec2(2.0f, 4.0f));
  phMat22 inv = A.GetInverse();
  EXPECT_EQ(inv.ex, phVec2(0.0f, 0.0f));
  EXPECT_EQ(inv.ey, phVec2(0.0f, 0.0f));
  EXPECT_EQ(A.Solve(phVec2(1.0f, 1.0f)), phVec2(0.0f, 0.0f));

  // B's middle column is zero, so its determinant is zero and Solve33 and GetSymInverse33 both
  // yield zeros.
  phMat33 B(phVec3(1, 0, 0), phVec3(0, 0, 0), phVec3(0, 0, 1));
  phVec3 x = B.Solve33(phVec3(1, 2, 3));
  EXPECT_EQ(x.x, 0.0f);
  EXPECT_EQ(x.y, 0.0f);
  EXPECT_EQ(x.z, 0.0f);
  phMat33 M;
  B.GetSymInverse33(&M);
  EXPECT_EQ(M.ex.x, 0.0f);
  EXPECT_EQ(M.ez.z, 0.0f);

  // GetInverse22 inverts only the upper-left 2x2 block, [[2,0],[0,4]], giving 0.5 and 0.25. It
  // leaves the third row and column at zero whatever C holds there.
  phMat33 C(phVec3(2, 0, 5), phVec3(0, 4, 6), phVec3(7, 8, 9));
  C.GetInverse22(&M);
  EXPECT_EQ(M.ex.x, 0.5f);
  EXPECT_EQ(M.ey.y, 0.25f);
  EXPECT_EQ(M.ex.z, 0.0f);
  EXPECT_EQ(M.ez.x, 0.0f);
  EXPECT_EQ(M.ez.z, 0.0f);
}

// phRot takes its sine and cosine from det_sinf and det_cosf exactly. phMul on a transform rotates
// first and then adds the translation.
TEST(PhysicsMath, RotationsComeFromDeterministicSine) {
  phRot q(0.75f);
  EXPECT_EQ(q.s, det_sinf(0.75f));
  EXPECT_EQ(q.c, det_cosf(0.75f));
  phTransform xf;
  xf.Set(phVec2(1.0f, 2.0f), 0.75f);
  phVec2 v(0.3f, -0.7f);
  phVec2 w = phMul(xf, v);
  EXPECT_EQ(w.x, (q.c * v.x - q.s * v.y) + 1.0f);
  EXPECT_EQ(w.y, (q.s * v.x + q.c * v.y) + 2.0f);
  // phMulT undoes phMul to within rounding.
  phVec2 back = phMulT(xf, w);
  EXPECT_NEAR(back.x, v.x, 1e-6f);
  EXPECT_NEAR(back.y, v.y, 1e-6f);
}

// Both angles move by the same whole number of turns, so the turn a - a0 survives. 7.0 is past one
// turn and loses 2π. -0.5 is below zero and gains 2π.
TEST(PhysicsMath, SweepNormalizeShiftsBothAnglesByWholeTurns) {
  phSweep s;
  s.a0 = 7.0f;
  s.a = 7.5f;
  s.Normalize();
  EXPECT_EQ(s.a0, 7.0f - 6.2831855f);
  EXPECT_EQ(s.a, 7.5f - 6.2831855f);
  EXPECT_NEAR(s.a0, 0.7168145f, 1e-6f);

  s.a0 = -0.5f;
  s.a = -0.25f;
  s.Normalize();
  EXPECT_EQ(s.a0, -0.5f + 6.2831855f);
  EXPECT_EQ(s.a, -0.25f + 6.2831855f);
}

// With alpha0 = 0, Advance(0.5) moves c0 halfway toward c: 0 + 0.5*(4 - 0) = 2. It records 0.5 as
// the new alpha0 and leaves c as it is.
TEST(PhysicsMath, SweepAdvanceAndTransform) {
  phSweep s;
  s.localCenter.Set(0.5f, 0.0f);
  s.c0.Set(0.0f, 0.0f);
  s.c.Set(4.0f, 0.0f);
  s.a0 = 0.0f;
  s.a = 0.0f;
  s.alpha0 = 0.0f;
  s.Advance(0.5f);
  EXPECT_EQ(s.c0, phVec2(2.0f, 0.0f));
  EXPECT_EQ(s.alpha0, 0.5f);
  EXPECT_EQ(s.c, phVec2(4.0f, 0.0f));
  phTransform xf;
  // At t = 1 the centre is c = (4,0). The body origin is the centre minus the rotated local
  // centre: 4 - 0.5 = 3.5.
  s.GetTransform(&xf, 1.0f);
  EXPECT_EQ(xf.p, phVec2(3.5f, 0.0f));

  // The interpolated angle goes through the deterministic sine and cosine.
  s.a0 = 0.25f;
  s.a = 1.25f;
  // Halfway, the angle is 0.25 + 0.5*(1.25 - 0.25) = 0.75 and the centre is 2 + 0.5*(4 - 2) = 3.
  s.GetTransform(&xf, 0.5f);
  EXPECT_EQ(xf.q.s, det_sinf(0.75f));
  EXPECT_EQ(xf.q.c, det_cosf(0.75f));
  EXPECT_EQ(xf.p, phVec2(3.0f, 0.0f) - phMul(phRot(0.75f), s.localCenter));
}

// Advance asserts alpha0 < 1.0f, so a sweep already at the end of its step cannot be advanced.
TEST(PhysicsMathDeathTest, AdvanceAtTheEndOfTheStepStops) {
  phSweep s;
  s.alpha0 = 1.0f;
  EXPECT_DEATH(s.Advance(1.0f), "alpha0 < 1.0f");
}

// A zero-size request returns null without creating a chunk. Freeing null with size 0 is accepted.
TEST(PhysicsBlockAllocator, ZeroSizeIsNull) {
  phBlockAllocator a;
  EXPECT_EQ(a.Allocate(0), nullptr);
  a.Free(nullptr, 0);
  EXPECT_EQ(a.GetChunkCount(), 0);
}

// A negative size fails the 0 < size assertion.
TEST(PhysicsBlockAllocatorDeathTest, NegativeSizeStops) {
  EXPECT_DEATH(
      {
        phBlockAllocator a;
        a.Allocate(-1);
      },
      "0 < size");
}

TEST(PhysicsBlockAllocator, SizesShareTheirBlockSize) {
  phBlockAllocator a;
  // 1 and 16 bytes come from one chunk of 16-byte blocks, handed out in order.
  char* p1 = (char*)a.Allocate(1);
  char* p16 = (char*)a.Allocate(16);
  // Both requests fit the same block size, so they share the first chunk.
  EXPECT_EQ(a.GetChunkCount(), 1);
  EXPECT_EQ(p16 - p1, 16);
  EXPECT_EQ(a.GetChunks()[0].blockSize, 16);
  // 97 bytes takes a 128-byte block.
  a.Allocate(97);
  EXPECT_EQ(a.GetChunkCount(), 2);
  EXPECT_EQ(a.GetChunks()[1].blockSize, 128);
}

// test_live_blocks counts allocations made outside the chunks. Reading it before and after the
// scope shows that the allocator's destructor releases everything it took.
TEST(PhysicsBlockAllocator, LargestBlockAndBeyond) {
  int32 before = test_live_blocks();
  {
    phBlockAllocator a;
    std::vector<char*> blocks;
    // 25 blocks of 640 bytes fill exactly one chunk and are laid out contiguously.
    for (int i = 0; i < 25; ++i) blocks.push_back((char*)a.Allocate(640));
    EXPECT_EQ(a.GetChunkCount(), 1);
    EXPECT_EQ(a.GetChunks()[0].blockSize, 640);
    EXPECT_EQ(blocks[24] - blocks[0], 24 * 640);
    a.Allocate(640);  // the 26th needs a second chunk
    EXPECT_EQ(a.GetChunkCount(), 2);

    int32 live = test_live_blocks();
    // 641 bytes is more than the largest block size. It goes to a direct allocation, which adds a
    // live block but no chunk, and freeing it with the same size returns that block.
    void* big = a.Allocate(641);
    EXPECT_EQ(test_live_blocks(), live + 1);
    EXPECT_EQ(a.GetChunkCount(), 2);
    a.Free(big, 641);
    EXPECT_EQ(test_live_blocks(), live);
  }
  EXPECT_EQ(test_live_blocks(), before);
}

// Both 40-byte requests round up to 64-byte blocks. Freed blocks form a last-in, first-out list,
// so q, freed last, comes back first.
TEST(PhysicsBlockAllocator, LastFreedIsFirstReused) {
  phBlockAllocator a;
  void* p = a.Allocate(40);
  void* q = a.Allocate(40);
  a.Free(p, 40);
  a.Free(q, 40);
  EXPECT_EQ(a.Allocate(40), q);
  EXPECT_EQ(a.Allocate(40), p);
  // Then the chunk's blocks never handed out, in address order.
  EXPECT_EQ(a.Allocate(40), (char*)q + 64);
}

// The chunk array has room for 128 records when it holds 128 chunks. The 129th chunk doubles the
// room to 256, and the existing records are kept with their block pointers unchanged.
TEST(PhysicsBlockAllocator, ChunkArrayGrowsKeepingRecords) {
  phBlockAllocator a;
  // 640-byte blocks: 25 per chunk, so each 25 requests add one chunk.
  for (int i = 0; i < 128 * 25; ++i) a.Allocate(640);
  ASSERT_EQ(a.GetChunkCount(), 128);
  EXPECT_EQ(a.GetChunkSpace(), 128);
  std::vector<phChunk> before(a.GetChunks(), a.GetChunks() + 128);
  a.Allocate(640);
  EXPECT_EQ(a.GetChunkCount(), 129);
  EXPECT_EQ(a.GetChunkSpace(), 256);
  for (int i = 0; i < 128; ++i) {
    EXPECT_EQ(a.GetChunks()[i].blocks, before[i].blocks);
    EXPECT_EQ(a.GetChunks()[i].blockSize, 640);
  }
  a.Clear();
  EXPECT_EQ(a.GetChunkCount(), 0);
}

// A freed region is reused at the same address and is handed out zeroed, even though the caller
// filled it with 0xAB.
TEST(PhysicsStackAllocator, RegionsAreZeroAndExactFitStaysInTheBlock) {
  phStackAllocator s;
  char* a = (char*)s.Allocate(100);
  std::memset(a, 0xAB, 100);
  s.Free(a);
  char* b = (char*)s.Allocate(100);
  EXPECT_EQ(a, b);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b[i], 0);

  // Brings the index to exactly the block size.
  char* c = (char*)s.Allocate(ph_stackSize - 100);
  EXPECT_EQ(s.m_index, ph_stackSize);
  int32 live = test_live_blocks();
  // Once the block is full, m_index stays at ph_stackSize. m_allocation still counts the extra 4
  // bytes, and GetMaxAllocation later reports that peak.
  char* d = (char*)s.Allocate(4);  // one more goes to phAlloc
  EXPECT_EQ(test_live_blocks(), live + 1);
  EXPECT_EQ(s.m_index, ph_stackSize);
  EXPECT_EQ(s.m_allocation, ph_stackSize + 4);
  s.Free(d);
  EXPECT_EQ(test_live_blocks(), live);
  EXPECT_EQ(s.m_index, ph_stackSize);
  // Regions are freed in reverse order of allocation. Once all are freed, both the index and the
  // allocation count return to zero.
  s.Free(c);
  s.Free(b);
  EXPECT_EQ(s.m_index, 0);
  EXPECT_EQ(s.m_allocation, 0);
  EXPECT_EQ(s.GetMaxAllocation(), ph_stackSize + 4);
}

// The 33rd live region exceeds the entry limit and trips the assertion.
TEST(PhysicsStackAllocatorDeathTest, MisuseStops) {
  EXPECT_DEATH(
      {
        phStackAllocator s;
        for (int i = 0; i < 33; ++i) s.Allocate(4);
      },
      "m_entryCount < ph_maxStackEntries");
  // Freeing any region other than the most recent one breaks the stack order.
  EXPECT_DEATH(
      {
        phStackAllocator s;
        void* p = s.Allocate(4);
        s.Allocate(4);
        s.Free(p);
      },
      "p == entry->data");
  // Letting the allocator end its scope while a region is still held fails the m_index == 0 check.
  EXPECT_DEATH(
      {
        phStackAllocator s;
        s.Allocate(4);
      },
      "m_index == 0");
}

}  // namespace

}  // namespace Physics_common_test

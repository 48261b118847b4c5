// Dynamic tree and broad phase: proxy ids, fat boxes and pair order.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Physics/Collision/phBroadPhase.h"
#include "Physics/test_alloc.h"

namespace Physics_broadphase_test {

namespace {

phAABB box(float32 x0, float32 y0, float32 x1, float32 y1) { return phAABB{phVec2(x0, y0), phVec2(x1, y1)}; }

// Records pairs as the proxies' ids (user data holds the id).
struct PairRecorder {
  std::vector<std::pair<intptr_t, intptr_t>> pairs;
  void AddPair(void* a, void* b) { pairs.emplace_back((intptr_t)a, (intptr_t)b); }
};

TEST(PhysicsDynamicTree, ProxyIdsFollowAllocationOrder) {
  phDynamicTree tree;
  int32 a = tree.CreateProxy(box(0, 0, 1, 1), nullptr);
  EXPECT_EQ(a, 0);
  int32 b = tree.CreateProxy(box(2, 0, 3, 1), nullptr);
  EXPECT_EQ(b, 1);  // node 2 becomes their parent
  int32 c = tree.CreateProxy(box(4, 0, 5, 1), nullptr);
  EXPECT_EQ(c, 3);
  tree.DestroyProxy(c);
  // The most recently freed node comes back first.
  int32 d = tree.CreateProxy(box(4, 0, 5, 1), nullptr);
  EXPECT_EQ(d, c);
  tree.Validate();
}

TEST(PhysicsDynamicTree, SeventeenthNodeDoublesTheArray) {
  phDynamicTree tree;
  std::vector<int32> ids;
  // Leaves plus their parents: 9 leaves use 17 nodes.
  for (int i = 0; i < 8; ++i) ids.push_back(tree.CreateProxy(box(2.0f * i, 0, 2.0f * i + 1, 1), nullptr));
  EXPECT_EQ(tree.GetNodeCount(), 15);
  EXPECT_EQ(tree.GetNodeCapacity(), 16);
  const phAABB first = tree.GetFatAABB(ids[0]);
  ids.push_back(tree.CreateProxy(box(16, 0, 17, 1), nullptr));
  EXPECT_EQ(tree.GetNodeCount(), 17);
  EXPECT_EQ(tree.GetNodeCapacity(), 32);
  EXPECT_EQ(ids.back(), 15);
  EXPECT_EQ(tree.GetFatAABB(ids[0]).lowerBound, first.lowerBound);
  // New free nodes are handed out in increasing order.
  EXPECT_EQ(tree.CreateProxy(box(18, 0, 19, 1), nullptr), 17);
  tree.Validate();
  EXPECT_LE(tree.GetMaxBalance(), 1);
}

TEST(PhysicsDynamicTree, MoveWithinFatBoxKeepsTheLeaf) {
  phDynamicTree tree;
  int32 id = tree.CreateProxy(box(0, 0, 1, 1), nullptr);
  EXPECT_EQ(tree.GetFatAABB(id).lowerBound, phVec2(-0.1f, -0.1f));
  EXPECT_FALSE(tree.MoveProxy(id, box(0.05f, 0, 1.05f, 1), phVec2(0.05f, 0)));
  EXPECT_TRUE(tree.MoveProxy(id, box(0.2f, 0, 1.2f, 1), phVec2(0.2f, 0)));
  const phAABB& fat = tree.GetFatAABB(id);
  EXPECT_EQ(fat.lowerBound, phVec2(0.2f - 0.1f, -0.1f));
  EXPECT_EQ(fat.upperBound, phVec2(1.2f + 0.1f + 0.4f, 1.0f + 0.1f));
  EXPECT_FLOAT_EQ(fat.upperBound.x, 1.7f);
}

TEST(PhysicsDynamicTree, QueryAndRayCastVisitOverlappingLeaves) {
  phDynamicTree tree;
  for (int i = 0; i < 10; ++i) tree.CreateProxy(box(2.0f * i, 0, 2.0f * i + 1, 1), nullptr);
  struct Q {
    const phDynamicTree* tree;
    std::vector<int32> hits;
    bool QueryCallback(int32 id) {
      hits.push_back(id);
      return true;
    }
    float32 RayCastCallback(const phRayCastInput& in, int32 id) {
      hits.push_back(id);
      return in.maxFraction;
    }
  } q{&tree, {}};
  tree.Query(&q, box(3.2f, 0.5f, 5.8f, 0.6f));
  EXPECT_EQ(q.hits, std::vector<int32>{3});  // the third leaf
  q.hits.clear();
  tree.RayCast(&q, phRayCastInput{phVec2(-1, 0.5f), phVec2(30, 0.5f), 1.0f});
  EXPECT_EQ(q.hits.size(), 10u);

  struct Stop {
    int calls = 0;
    float32 RayCastCallback(const phRayCastInput&, int32) {
      ++calls;
      return 0.0f;
    }
  } stop;
  tree.RayCast(&stop, phRayCastInput{phVec2(-1, 0.5f), phVec2(30, 0.5f), 1.0f});
  EXPECT_EQ(stop.calls, 1);
}

TEST(PhysicsDynamicTree, RebuildAndShiftKeepEveryProxy) {
  phDynamicTree tree;
  std::vector<int32> ids;
  for (int i = 0; i < 12; ++i) {
    float32 x = float32((i * 7) % 12), y = float32((i * 5) % 3);
    ids.push_back(tree.CreateProxy(box(x, y, x + 0.5f, y + 0.5f), nullptr));
  }
  tree.DestroyProxy(ids[4]);
  ids.erase(ids.begin() + 4);
  std::vector<phAABB> fat;
  for (int32 id : ids) fat.push_back(tree.GetFatAABB(id));

  tree.RebuildBottomUp();  // validates the tree itself
  EXPECT_EQ(tree.GetNodeCount(), 2 * int32(ids.size()) - 1);
  struct All {
    std::vector<int32> hits;
    bool QueryCallback(int32 id) {
      hits.push_back(id);
      return true;
    }
  } all;
  tree.Query(&all, box(-100, -100, 100, 100));
  std::sort(all.hits.begin(), all.hits.end());
  EXPECT_EQ(all.hits, ids);
  EXPECT_GE(tree.GetAreaRatio(), 1.0f);

  tree.ShiftOrigin(phVec2(1, -2));
  for (size_t k = 0; k < ids.size(); ++k) {
    EXPECT_EQ(tree.GetFatAABB(ids[k]).lowerBound, fat[k].lowerBound - phVec2(1, -2));
    EXPECT_EQ(tree.GetFatAABB(ids[k]).upperBound, fat[k].upperBound - phVec2(1, -2));
  }

  // A false answer ends the query.
  struct First {
    int calls = 0;
    bool QueryCallback(int32) {
      ++calls;
      return false;
    }
  } first;
  tree.Query(&first, box(-100, -100, 100, 100));
  EXPECT_EQ(first.calls, 1);
}

TEST(PhysicsDynamicTreeDeathTest, ZeroLengthRayStops) {
  phDynamicTree tree;
  tree.CreateProxy(box(0, 0, 1, 1), nullptr);
  struct Any {
    float32 RayCastCallback(const phRayCastInput& in, int32) { return in.maxFraction; }
  } any;
  EXPECT_DEATH(tree.RayCast(&any, phRayCastInput{phVec2(0.5f, 0.5f), phVec2(0.5f, 0.5f), 1.0f}),
               "r.LengthSquared\\(\\) > 0.0f");
}

TEST(PhysicsBroadPhase, PairsArriveOnceInIdOrder) {
  int32 before = test_live_blocks();
  {
    phBroadPhase bp;
    // Each proxy's user data is the id it was given, so the recorder can
    // name pairs by id.
    intptr_t idOf[4];
    auto make = [&](int k, phAABB b) {
      int32 id = bp.CreateProxy(b, &idOf[k]);
      idOf[k] = id;
      return id;
    };
    struct Recorder {
      std::vector<std::pair<intptr_t, intptr_t>> pairs;
      void AddPair(void* a, void* b) { pairs.emplace_back(*(intptr_t*)a, *(intptr_t*)b); }
    } rec;

    // Three overlapping boxes and one apart; inner nodes take ids 2 and 4.
    make(0, box(0, 0, 2, 2));
    make(1, box(1, 1, 3, 3));
    make(2, box(10, 10, 11, 11));
    make(3, box(1.5f, 0, 2.5f, 1));
    EXPECT_EQ(std::vector<intptr_t>(idOf, idOf + 4), (std::vector<intptr_t>{0, 1, 3, 5}));

    // Every pair once, ascending by (proxyIdA, proxyIdB), although each is
    // found from both of its proxies.
    bp.UpdatePairs(&rec);
    using Pairs = std::vector<std::pair<intptr_t, intptr_t>>;
    EXPECT_EQ(rec.pairs, (Pairs{{0, 1}, {0, 5}, {1, 5}}));

    // Nothing moved: no pairs.
    rec.pairs.clear();
    bp.UpdatePairs(&rec);
    EXPECT_TRUE(rec.pairs.empty());

    // Move the far proxy onto the others: only its pairs, in id order.
    bp.MoveProxy(3, box(0.5f, 0.5f, 1.5f, 1.0f), phVec2(-9.5f, -9.5f));
    bp.UpdatePairs(&rec);
    EXPECT_EQ(rec.pairs, (Pairs{{0, 3}, {1, 3}, {3, 5}}));

    // Moves buffered out of id order still come out sorted.
    rec.pairs.clear();
    bp.MoveProxy(5, box(1.5f, 0, 2.5f, 5), phVec2(0, 4));
    bp.MoveProxy(0, box(0, 0, 2, 4), phVec2(0, 2));
    bp.UpdatePairs(&rec);
    EXPECT_EQ(rec.pairs, (Pairs{{0, 1}, {0, 3}, {0, 5}, {1, 5}, {3, 5}}));

    // A small move inside the fat box buffers nothing; a touch does.
    rec.pairs.clear();
    bp.MoveProxy(3, box(0.55f, 0.5f, 1.55f, 1.0f), phVec2(0.05f, 0));
    bp.UpdatePairs(&rec);
    EXPECT_TRUE(rec.pairs.empty());
    bp.TouchProxy(1);
    bp.UpdatePairs(&rec);
    EXPECT_EQ(rec.pairs, (Pairs{{0, 1}, {1, 3}, {1, 5}}));

    // A destroyed proxy still in the move buffer is skipped.
    rec.pairs.clear();
    bp.TouchProxy(1);
    bp.DestroyProxy(1);
    bp.UpdatePairs(&rec);
    EXPECT_TRUE(rec.pairs.empty());
    EXPECT_EQ(bp.GetProxyCount(), 3);
    EXPECT_TRUE(bp.TestOverlap(0, 3));
    bp.GetTree().Validate();
  }
  EXPECT_EQ(test_live_blocks(), before);
}

TEST(PhysicsBroadPhase, ManyPairsGrowTheBuffers) {
  phBroadPhase bp;
  for (intptr_t i = 0; i < 40; ++i) bp.CreateProxy(box(0.01f * i, 0, 1 + 0.01f * i, 1), (void*)i);
  PairRecorder rec;
  bp.UpdatePairs(&rec);
  ASSERT_EQ(rec.pairs.size(), 40u * 39u / 2u);
  for (size_t i = 1; i < rec.pairs.size(); ++i) EXPECT_LT(rec.pairs[i - 1], rec.pairs[i]);
}

}  // namespace

}  // namespace Physics_broadphase_test

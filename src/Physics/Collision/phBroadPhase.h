/*
 * Proxies live in m_tree, and ids queued in m_moveBuffer are the only ones searched for pairs.
 * UpdatePairs queries the tree once per queued id with that proxy's fat box and passes itself as
 * the callback, so QueryCallback runs during each query while m_queryProxyId names the proxy being
 * queried. Once every query has run, the move buffer is emptied, the pairs left in m_pairBuffer
 * are sorted, and each distinct pair goes to the caller's AddPair once.
 */
#pragma once
// Finds the pairs of proxies whose fat boxes overlap and that involve a
// proxy moved since the last update; pairs are reported once each, in
// ascending (proxyIdA, proxyIdB) order.
#include <algorithm>
#include <cstring>

#include "Physics/Collision/phDynamicTree.h"

struct phPair {
  int32 proxyIdA;
  int32 proxyIdB;
};

// Orders by proxyIdA first and then by proxyIdB, so identical pairs sit next to each other after
// sorting: (1,5) < (2,0) and (2,3) < (2,4).
inline bool phPairLessThan(const phPair& pair1, const phPair& pair2) {
  if (pair1.proxyIdA < pair2.proxyIdA) return true;
  if (pair1.proxyIdA == pair2.proxyIdA) return pair1.proxyIdB < pair2.proxyIdB;
  return false;
}

class phBroadPhase {
 public:
  enum { e_nullProxy = -1 };

  phBroadPhase();
  ~phBroadPhase();
  phBroadPhase(const phBroadPhase&) = delete;
  phBroadPhase& operator=(const phBroadPhase&) = delete;

  int32 CreateProxy(const phAABB& aabb, void* userData);
  void DestroyProxy(int32 proxyId);
  void MoveProxy(int32 proxyId, const phAABB& aabb, const phVec2& displacement);
  // Looks for the proxy's pairs again at the next update.
  void TouchProxy(int32 proxyId);

  const phAABB& GetFatAABB(int32 proxyId) const { return m_tree.GetFatAABB(proxyId); }
  void* GetUserData(int32 proxyId) const { return m_tree.GetUserData(proxyId); }
  // Compares the stored fat boxes, not the shapes, so it can be true while the shapes are apart;
  // boxes that only touch also count.
  bool TestOverlap(int32 proxyIdA, int32 proxyIdB) const {
    const phAABB& aabbA = m_tree.GetFatAABB(proxyIdA);
    const phAABB& aabbB = m_tree.GetFatAABB(proxyIdB);
    return phTestOverlap(aabbA, aabbB);
  }
  int32 GetProxyCount() const { return m_proxyCount; }

  // Calls callback->AddPair(userDataA, userDataB) for every new pair.
  template <typename T>
  void UpdatePairs(T* callback);

  template <typename T>
  void Query(T* callback, const phAABB& aabb) const {
    m_tree.Query(callback, aabb);
  }
  template <typename T>
  void RayCast(T* callback, const phRayCastInput& input) const {
    m_tree.RayCast(callback, input);
  }

  int32 GetTreeHeight() const { return m_tree.GetHeight(); }
  int32 GetTreeBalance() const { return m_tree.GetMaxBalance(); }
  float32 GetTreeQuality() const { return m_tree.GetAreaRatio(); }
  void ShiftOrigin(const phVec2& newOrigin) { m_tree.ShiftOrigin(newOrigin); }

  // The tree's query callback during UpdatePairs.
  bool QueryCallback(int32 proxyId);

  const phDynamicTree& GetTree() const { return m_tree; }

 private:
  void BufferMove(int32 proxyId);
  void UnBufferMove(int32 proxyId);

  phDynamicTree m_tree;
  int32 m_proxyCount;
  // Ids waiting for a pair search at the next UpdatePairs; an entry equal to e_nullProxy is
  // skipped there.
  int32* m_moveBuffer;
  int32 m_moveCapacity;
  int32 m_moveCount;
  phPair* m_pairBuffer;
  int32 m_pairCapacity;
  int32 m_pairCount;
  // The proxy whose fat box is being queried; it is shared with QueryCallback while m_tree.Query
  // runs.
  int32 m_queryProxyId;
};

template <typename T>
void phBroadPhase::UpdatePairs(T* callback) {
  m_pairCount = 0;

  for (int32 i = 0; i < m_moveCount; ++i) {
    m_queryProxyId = m_moveBuffer[i];
    if (m_queryProxyId == e_nullProxy) continue;
    const phAABB& fatAABB = m_tree.GetFatAABB(m_queryProxyId);
    m_tree.Query(this, fatAABB);
  }

  // Cleared only after every query has run, so a proxy is searched again only once its id is
  // queued again.
  m_moveCount = 0;

  // The same pair can be recorded more than once, and sorting makes those copies adjacent so the
  // loop below can drop them.
  std::sort(m_pairBuffer, m_pairBuffer + m_pairCount, phPairLessThan);

  int32 i = 0;
  while (i < m_pairCount) {
    phPair* primaryPair = m_pairBuffer + i;
    void* userDataA = m_tree.GetUserData(primaryPair->proxyIdA);
    void* userDataB = m_tree.GetUserData(primaryPair->proxyIdB);
    // Reports the first copy of each run; for example, the sorted list [(1,2),(1,2),(1,3)] gives
    // AddPair for (1,2) and then for (1,3).
    callback->AddPair(userDataA, userDataB);
    ++i;
    // Skip the duplicates of this pair.
    while (i < m_pairCount) {
      phPair* pair = m_pairBuffer + i;
      if (pair->proxyIdA != primaryPair->proxyIdA || pair->proxyIdB != primaryPair->proxyIdB) break;
      ++i;
    }
  }
}

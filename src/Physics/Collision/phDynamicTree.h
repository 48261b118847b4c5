/*
 * Declares the node record, a small id stack with in-place storage, and the tree class. It also
 * defines the two template traversals, Query and RayCast, which walk the tree depth first with
 * that stack and pass each leaf they reach to a caller-supplied callback object. Ids stay valid
 * when AllocateNode moves the node array, so they, and not node pointers, are the handles callers
 * keep.
 */
#pragma once
// A bounding-volume tree of fat boxes for the broad phase, box queries and
// ray casts. Node numbers are proxy ids; their allocation order fixes the
// order in which pairs reach the contact manager, so it is part of the
// engine's reproducible behaviour.
#include <cstring>

#include "Physics/Collision/phCollision.h"
#include "core/assert.h"

constexpr int32 ph_nullNode = -1;

struct phTreeNode {
  // Only child1 is tested, so every inner node must have both children set.
  bool IsLeaf() const { return child1 == ph_nullNode; }

  phAABB aabb;
  void* userData;
  // Parent and next share storage, so freeing a node erases its parent link.
  union {
    int32 parent;
    int32 next;  // while the node is free
  };
  int32 child1;
  int32 child2;
  int32 height;  // leaf 0, free -1
};

// A stack of node ids, 256 in place, growing through phAlloc.
class phGrowableStack {
 public:
  // m_stack starts out pointing at the object's own array, and only moves to the heap once more
  // than 256 ids are pushed.
  phGrowableStack() : m_stack(m_array), m_count(0), m_capacity(256) {}
  ~phGrowableStack() {
    if (m_stack != m_array) phFree(m_stack);
  }
  // A copy would point m_stack at the other object's array, or share a heap block that both
  // destructors would free.
  phGrowableStack(const phGrowableStack&) = delete;
  phGrowableStack& operator=(const phGrowableStack&) = delete;

  void Push(int32 element) {
    // Capacity doubles: the 257th push moves all ids to a 512-slot heap block. The in-object array
    // is never passed to phFree.
    if (m_count == m_capacity) {
      int32* old = m_stack;
      m_capacity *= 2;
      m_stack = (int32*)phAlloc(m_capacity * (int32)sizeof(int32));
      std::memcpy(m_stack, old, m_count * sizeof(int32));
      if (old != m_array) phFree(old);
    }
    m_stack[m_count] = element;
    ++m_count;
  }
  int32 Pop() {
    ASSERT(m_count > 0);
    --m_count;
    return m_stack[m_count];
  }
  int32 GetCount() const { return m_count; }

 private:
  int32* m_stack;
  int32 m_array[256];
  int32 m_count;
  int32 m_capacity;
};

class phDynamicTree {
 public:
  phDynamicTree();
  ~phDynamicTree();
  phDynamicTree(const phDynamicTree&) = delete;
  phDynamicTree& operator=(const phDynamicTree&) = delete;

  // The tight box is widened by ph_aabbExtension.
  int32 CreateProxy(const phAABB& aabb, void* userData);
  void DestroyProxy(int32 proxyId);
  // True when the leaf had to be reinserted.
  bool MoveProxy(int32 proxyId, const phAABB& aabb, const phVec2& displacement);

  void* GetUserData(int32 proxyId) const {
    ASSERT(0 <= proxyId && proxyId < m_nodeCapacity);
    return m_nodes[proxyId].userData;
  }
  const phAABB& GetFatAABB(int32 proxyId) const {
    ASSERT(0 <= proxyId && proxyId < m_nodeCapacity);
    return m_nodes[proxyId].aabb;
  }

  template <typename T>
  void Query(T* callback, const phAABB& aabb) const;
  template <typename T>
  void RayCast(T* callback, const phRayCastInput& input) const;

  void Validate() const;
  int32 GetHeight() const {
    if (m_root == ph_nullNode) return 0;
    return m_nodes[m_root].height;
  }
  int32 GetMaxBalance() const;
  float32 GetAreaRatio() const;
  void RebuildBottomUp();
  void ShiftOrigin(const phVec2& newOrigin);
  int32 ComputeHeight() const;
  int32 ComputeHeight(int32 nodeId) const;

  // Read by tests.
  int32 GetRoot() const { return m_root; }
  int32 GetNodeCapacity() const { return m_nodeCapacity; }
  int32 GetNodeCount() const { return m_nodeCount; }
  const phTreeNode* GetNode(int32 id) const { return m_nodes + id; }

 private:
  int32 AllocateNode();
  void FreeNode(int32 node);
  void InsertLeaf(int32 node);
  void RemoveLeaf(int32 node);
  int32 Balance(int32 index);
  void ValidateStructure(int32 index) const;
  void ValidateMetrics(int32 index) const;

  int32 m_root;
  phTreeNode* m_nodes;
  int32 m_nodeCount;
  int32 m_nodeCapacity;
  int32 m_freeList;
};

template <typename T>
inline void phDynamicTree::Query(T* callback, const phAABB& aabb) const {
  phGrowableStack stack;
  // An empty tree pushes ph_nullNode, which is popped and skipped. child2 is pushed last, so its
  // subtree is visited first. A false return from QueryCallback ends the whole query.
  stack.Push(m_root);
  while (stack.GetCount() > 0) {
    int32 nodeId = stack.Pop();
    if (nodeId == ph_nullNode) continue;
    const phTreeNode* node = m_nodes + nodeId;
    if (phTestOverlap(node->aabb, aabb)) {
      if (node->IsLeaf()) {
        bool proceed = callback->QueryCallback(nodeId);
        if (proceed == false) return;
      } else {
        stack.Push(node->child1);
        stack.Push(node->child2);
      }
    }
  }
}

template <typename T>
inline void phDynamicTree::RayCast(T* callback, const phRayCastInput& input) const {
  phVec2 p1 = input.p1;
  phVec2 p2 = input.p2;
  phVec2 r = p2 - p1;
  // A zero-length segment has no direction to normalize, so it is ruled out here.
  ASSERT(r.LengthSquared() > 0.0f);
  r.Normalize();

  // v is perpendicular to the segment.
  phVec2 v = phCross(1.0f, r);
  phVec2 abs_v = phAbs(v);

  float32 maxFraction = input.maxFraction;

  phAABB segmentAABB;
  {
    phVec2 t = p1 + maxFraction * (p2 - p1);
    segmentAABB.lowerBound = phMin(p1, t);
    segmentAABB.upperBound = phMax(p1, t);
  }

  phGrowableStack stack;
  stack.Push(m_root);
  while (stack.GetCount() > 0) {
    int32 nodeId = stack.Pop();
    if (nodeId == ph_nullNode) continue;
    const phTreeNode* node = m_nodes + nodeId;
    if (phTestOverlap(node->aabb, segmentAABB) == false) continue;

    // Separating axis for the segment: |dot(v, p1 - c)| > dot(|v|, h)
    phVec2 c = node->aabb.GetCenter();
    phVec2 h = node->aabb.GetExtents();
    // Compares the distance from the box centre to the line through the segment with the box's
    // half-extent projected on the line's normal. A positive value means the whole box lies on one
    // side of the line, so the subtree is skipped.
    float32 separation = phAbs(phDot(v, p1 - c)) - phDot(abs_v, h);
    if (separation > 0.0f) continue;

    if (node->IsLeaf()) {
      phRayCastInput subInput;
      subInput.p1 = input.p1;
      subInput.p2 = input.p2;
      subInput.maxFraction = maxFraction;

      // The return value steers the cast. Zero stops it. A positive value becomes the new
      // maxFraction and shrinks segmentAABB, so nodes beyond the hit are culled. A negative value
      // leaves the cast as it was. Example: a value of 0.25 shrinks the box to span p1 through p1
      // + 0.25·(p2 − p1).
      float32 value = callback->RayCastCallback(subInput, nodeId);
      if (value == 0.0f) return;  // the client ended the cast
      if (value > 0.0f) {
        maxFraction = value;
        phVec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = phMin(p1, t);
        segmentAABB.upperBound = phMax(p1, t);
      }
    } else {
      stack.Push(node->child1);
      stack.Push(node->child2);
    }
  }
}

/*
 * Keeps a balanced binary tree of widened boxes in one growable node array, with unused slots
 * chained into a free list through the next field. CreateProxy, DestroyProxy and MoveProxy come
 * down to InsertLeaf and RemoveLeaf. Those take and return slots through AllocateNode and
 * FreeNode, then climb toward the root, calling Balance and recomputing heights and boxes on the
 * way. Growth of the array moves every node, so the methods hold node ids rather than pointers
 * across allocation. RebuildBottomUp, Validate and the metric methods scan the same array and use
 * height −1 to skip free slots.
 */
#include "Physics/Collision/phDynamicTree.h"

#include <cstring>

// Starts with 16 slots, all free and no root, chained so that slot 0 is handed out first, then 1,
// 2 and so on.
phDynamicTree::phDynamicTree() {
  m_root = ph_nullNode;
  m_nodeCapacity = 16;
  m_nodeCount = 0;
  m_nodes = (phTreeNode*)phAlloc(m_nodeCapacity * (int32)sizeof(phTreeNode));
  // Chain the nodes into the free list in increasing order.
  for (int32 i = 0; i < m_nodeCapacity - 1; ++i) {
    m_nodes[i].next = i + 1;
    m_nodes[i].height = -1;
  }
  m_nodes[m_nodeCapacity - 1].next = ph_nullNode;
  m_nodes[m_nodeCapacity - 1].height = -1;
  m_freeList = 0;
}

phDynamicTree::~phDynamicTree() { phFree(m_nodes); }

int32 phDynamicTree::AllocateNode() {
  // The free list is empty only when every slot is in use, so the array doubles, for example from
  // 16 to 32. The 16 live nodes are copied, slots 16 to 31 become the new free list and the old
  // array is released. Any phTreeNode pointer taken before this call no longer points into the
  // tree, which is why callers keep ids.
  if (m_freeList == ph_nullNode) {
    ASSERT(m_nodeCount == m_nodeCapacity);
    phTreeNode* oldNodes = m_nodes;
    m_nodeCapacity *= 2;
    m_nodes = (phTreeNode*)phAlloc(m_nodeCapacity * (int32)sizeof(phTreeNode));
    std::memcpy((void*)m_nodes, oldNodes, m_nodeCount * sizeof(phTreeNode));
    phFree(oldNodes);
    for (int32 i = m_nodeCount; i < m_nodeCapacity - 1; ++i) {
      m_nodes[i].next = i + 1;
      m_nodes[i].height = -1;
    }
    m_nodes[m_nodeCapacity - 1].next = ph_nullNode;
    m_nodes[m_nodeCapacity - 1].height = -1;
    m_freeList = m_nodeCount;
  }

  // Pops the head of the free list and resets the links, the height and userData, so a reused slot
  // carries nothing over from its earlier use.
  int32 nodeId = m_freeList;
  m_freeList = m_nodes[nodeId].next;
  m_nodes[nodeId].parent = ph_nullNode;
  m_nodes[nodeId].child1 = ph_nullNode;
  m_nodes[nodeId].child2 = ph_nullNode;
  m_nodes[nodeId].height = 0;
  m_nodes[nodeId].userData = nullptr;
  ++m_nodeCount;
  return nodeId;
}

void phDynamicTree::FreeNode(int32 nodeId) {
  ASSERT(0 <= nodeId && nodeId < m_nodeCapacity);
  ASSERT(0 < m_nodeCount);
  // Pushes onto the head of the free list, so the most recently freed id is the next one
  // AllocateNode returns. Height −1 marks the slot as free for the scans that walk the whole
  // array.
  m_nodes[nodeId].next = m_freeList;
  m_nodes[nodeId].height = -1;
  m_freeList = nodeId;
  --m_nodeCount;
}

int32 phDynamicTree::CreateProxy(const phAABB& aabb, void* userData) {
  int32 proxyId = AllocateNode();
  // Every side is pushed out by ph_aabbExtension: a tight box from (0,0) to (1,1) becomes (−e,−e)
  // to (1+e,1+e) for extension e. This gives the shape room to move before MoveProxy has to
  // reinsert it.
  phVec2 r(ph_aabbExtension, ph_aabbExtension);
  m_nodes[proxyId].aabb.lowerBound = aabb.lowerBound - r;
  m_nodes[proxyId].aabb.upperBound = aabb.upperBound + r;
  m_nodes[proxyId].userData = userData;
  m_nodes[proxyId].height = 0;
  InsertLeaf(proxyId);
  return proxyId;
}

void phDynamicTree::DestroyProxy(int32 proxyId) {
  ASSERT(0 <= proxyId && proxyId < m_nodeCapacity);
  ASSERT(m_nodes[proxyId].IsLeaf());
  // RemoveLeaf must run first because it reads the leaf's parent, and FreeNode overwrites that
  // field through the union with next.
  RemoveLeaf(proxyId);
  FreeNode(proxyId);
}

bool phDynamicTree::MoveProxy(int32 proxyId, const phAABB& aabb, const phVec2& displacement) {
  ASSERT(0 <= proxyId && proxyId < m_nodeCapacity);
  ASSERT(m_nodes[proxyId].IsLeaf());

  // While the old fat box still holds the new tight box, the tree is left untouched and the caller
  // gets false.
  if (m_nodes[proxyId].aabb.Contains(aabb)) return false;

  RemoveLeaf(proxyId);

  // Extend the box, and more so ahead of the motion.
  phAABB b = aabb;
  phVec2 r(ph_aabbExtension, ph_aabbExtension);
  b.lowerBound = b.lowerBound - r;
  b.upperBound = b.upperBound + r;

  // Only the side the body moves toward is stretched. If the scaled displacement d is (1, −2),
  // upperBound.x grows by 1 and lowerBound.y drops by 2, while the other two bounds keep just the
  // fixed extension.
  phVec2 d = ph_aabbMultiplier * displacement;
  if (d.x < 0.0f) {
    b.lowerBound.x += d.x;
  } else {
    b.upperBound.x += d.x;
  }
  if (d.y < 0.0f) {
    b.lowerBound.y += d.y;
  } else {
    b.upperBound.y += d.y;
  }

  m_nodes[proxyId].aabb = b;
  InsertLeaf(proxyId);
  return true;
}

void phDynamicTree::InsertLeaf(int32 leaf) {
  // An empty tree takes the leaf as its root, with no parent node.
  if (m_root == ph_nullNode) {
    m_root = leaf;
    m_nodes[m_root].parent = ph_nullNode;
    return;
  }

  // Find the best sibling by the perimeter cost.
  phAABB leafAABB = m_nodes[leaf].aabb;
  // At each inner node the walk weighs pairing the leaf with this node (cost) against descending
  // into either child. The inheritance cost charges the growth that this node's box takes in
  // either case. Example: node perimeter 10 and combined perimeter 12 give cost 24 and inheritance
  // 4. If child1 is a leaf whose box joined with the new one has perimeter 15, cost1 is 19, which
  // is below 24, so the walk goes on. On a tie between cost1 and cost2 it takes child2.
  int32 index = m_root;
  while (m_nodes[index].IsLeaf() == false) {
    int32 child1 = m_nodes[index].child1;
    int32 child2 = m_nodes[index].child2;

    float32 area = m_nodes[index].aabb.GetPerimeter();

    phAABB combinedAABB;
    combinedAABB.Combine(m_nodes[index].aabb, leafAABB);
    float32 combinedArea = combinedAABB.GetPerimeter();

    // Cost of a new parent for this node and the leaf.
    float32 cost = 2.0f * combinedArea;
    // Minimum cost of pushing the leaf further down.
    float32 inheritanceCost = 2.0f * (combinedArea - area);

    float32 cost1;
    if (m_nodes[child1].IsLeaf()) {
      phAABB aabb;
      aabb.Combine(leafAABB, m_nodes[child1].aabb);
      cost1 = aabb.GetPerimeter() + inheritanceCost;
    } else {
      phAABB aabb;
      aabb.Combine(leafAABB, m_nodes[child1].aabb);
      float32 oldArea = m_nodes[child1].aabb.GetPerimeter();
      float32 newArea = aabb.GetPerimeter();
      cost1 = (newArea - oldArea) + inheritanceCost;
    }

    float32 cost2;
    if (m_nodes[child2].IsLeaf()) {
      phAABB aabb;
      aabb.Combine(leafAABB, m_nodes[child2].aabb);
      cost2 = aabb.GetPerimeter() + inheritanceCost;
    } else {
      phAABB aabb;
      aabb.Combine(leafAABB, m_nodes[child2].aabb);
      float32 oldArea = m_nodes[child2].aabb.GetPerimeter();
      float32 newArea = aabb.GetPerimeter();
      cost2 = newArea - oldArea + inheritanceCost;
    }

    if (cost < cost1 && cost < cost2) break;

    if (cost1 < cost2) {
      index = child1;
    } else {
      index = child2;
    }
  }

  int32 sibling = index;

  int32 oldParent = m_nodes[sibling].parent;
  // The new parent takes the sibling's place under the old parent, or becomes the root, and holds
  // the sibling and the leaf as its two children. AllocateNode may move the array, so only ids are
  // held across it.
  int32 newParent = AllocateNode();
  m_nodes[newParent].parent = oldParent;
  m_nodes[newParent].userData = nullptr;
  m_nodes[newParent].aabb.Combine(leafAABB, m_nodes[sibling].aabb);
  m_nodes[newParent].height = m_nodes[sibling].height + 1;

  if (oldParent != ph_nullNode) {
    if (m_nodes[oldParent].child1 == sibling) {
      m_nodes[oldParent].child1 = newParent;
    } else {
      m_nodes[oldParent].child2 = newParent;
    }
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;
  } else {
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;
    m_root = newParent;
  }

  // Walk back up fixing heights and boxes.
  index = m_nodes[leaf].parent;
  while (index != ph_nullNode) {
    index = Balance(index);

    int32 child1 = m_nodes[index].child1;
    int32 child2 = m_nodes[index].child2;
    phAssertAs(child1 != ph_nullNode, "child1 != (-1)");
    phAssertAs(child2 != ph_nullNode, "child2 != (-1)");

    m_nodes[index].height = 1 + phMax(m_nodes[child1].height, m_nodes[child2].height);
    m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);

    index = m_nodes[index].parent;
  }
}

void phDynamicTree::RemoveLeaf(int32 leaf) {
  // A root leaf is the only node, so removing it leaves the tree empty. The leaf's own slot is not
  // freed here.
  if (leaf == m_root) {
    m_root = ph_nullNode;
    return;
  }

  int32 parent = m_nodes[leaf].parent;
  int32 grandParent = m_nodes[parent].parent;
  int32 sibling;
  if (m_nodes[parent].child1 == leaf) {
    sibling = m_nodes[parent].child2;
  } else {
    sibling = m_nodes[parent].child1;
  }

  // The parent slot is dropped and the sibling takes its place under the grandparent. Every
  // ancestor is then rebalanced and refitted in the same way as in InsertLeaf.
  if (grandParent != ph_nullNode) {
    // Destroy the parent and connect the sibling to the grandparent.
    if (m_nodes[grandParent].child1 == parent) {
      m_nodes[grandParent].child1 = sibling;
    } else {
      m_nodes[grandParent].child2 = sibling;
    }
    m_nodes[sibling].parent = grandParent;
    FreeNode(parent);

    int32 index = grandParent;
    while (index != ph_nullNode) {
      index = Balance(index);
      int32 child1 = m_nodes[index].child1;
      int32 child2 = m_nodes[index].child2;
      m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
      m_nodes[index].height = 1 + phMax(m_nodes[child1].height, m_nodes[child2].height);
      index = m_nodes[index].parent;
    }
  } else {
    // The parent was the root, so the sibling becomes the new root.
    m_root = sibling;
    m_nodes[sibling].parent = ph_nullNode;
    FreeNode(parent);
  }
}

// A left or right rotation when node A is imbalanced; returns the new root
// of the subtree.
int32 phDynamicTree::Balance(int32 iA) {
  phAssertAs(iA != ph_nullNode, "iA != (-1)");

  phTreeNode* A = m_nodes + iA;
  // Leaves and nodes of height 1 cannot differ in child height by more than one, so they come back
  // unchanged.
  if (A->IsLeaf() || A->height < 2) return iA;

  int32 iB = A->child1;
  int32 iC = A->child2;
  ASSERT(0 <= iB && iB < m_nodeCapacity);
  ASSERT(0 <= iC && iC < m_nodeCapacity);

  phTreeNode* B = m_nodes + iB;
  phTreeNode* C = m_nodes + iC;

  // Positive when C's subtree is deeper. Example: B at height 0 and C at height 2 give balance 2,
  // so C rises into A's place and A becomes C's first child. The shorter of C's children, F or G,
  // moves under A, and the taller one stays with C.
  int32 balance = C->height - B->height;

  // Rotate C up
  if (balance > 1) {
    int32 iF = C->child1;
    int32 iG = C->child2;
    phTreeNode* F = m_nodes + iF;
    phTreeNode* G = m_nodes + iG;
    ASSERT(0 <= iF && iF < m_nodeCapacity);
    ASSERT(0 <= iG && iG < m_nodeCapacity);

    C->child1 = iA;
    C->parent = A->parent;
    A->parent = iC;

    if (C->parent != ph_nullNode) {
      if (m_nodes[C->parent].child1 == iA) {
        m_nodes[C->parent].child1 = iC;
      } else {
        ASSERT(m_nodes[C->parent].child2 == iA);
        m_nodes[C->parent].child2 = iC;
      }
    } else {
      m_root = iC;
    }

    if (F->height > G->height) {
      C->child2 = iF;
      A->child2 = iG;
      G->parent = iA;
      A->aabb.Combine(B->aabb, G->aabb);
      C->aabb.Combine(A->aabb, F->aabb);
      A->height = 1 + phMax(B->height, G->height);
      C->height = 1 + phMax(A->height, F->height);
    } else {
      C->child2 = iG;
      A->child2 = iF;
      F->parent = iA;
      A->aabb.Combine(B->aabb, F->aabb);
      C->aabb.Combine(A->aabb, G->aabb);
      A->height = 1 + phMax(B->height, F->height);
      C->height = 1 + phMax(A->height, G->height);
    }
    return iC;
  }

  // Rotate B up
  if (balance < -1) {
    int32 iD = B->child1;
    int32 iE = B->child2;
    phTreeNode* D = m_nodes + iD;
    phTreeNode* E = m_nodes + iE;
    ASSERT(0 <= iD && iD < m_nodeCapacity);
    ASSERT(0 <= iE && iE < m_nodeCapacity);

    B->child1 = iA;
    B->parent = A->parent;
    A->parent = iB;

    if (B->parent != ph_nullNode) {
      if (m_nodes[B->parent].child1 == iA) {
        m_nodes[B->parent].child1 = iB;
      } else {
        ASSERT(m_nodes[B->parent].child2 == iA);
        m_nodes[B->parent].child2 = iB;
      }
    } else {
      m_root = iB;
    }

    if (D->height > E->height) {
      B->child2 = iD;
      A->child1 = iE;
      E->parent = iA;
      A->aabb.Combine(C->aabb, E->aabb);
      B->aabb.Combine(A->aabb, D->aabb);
      A->height = 1 + phMax(C->height, E->height);
      B->height = 1 + phMax(A->height, D->height);
    } else {
      B->child2 = iE;
      A->child1 = iD;
      D->parent = iA;
      A->aabb.Combine(C->aabb, D->aabb);
      B->aabb.Combine(A->aabb, E->aabb);
      A->height = 1 + phMax(C->height, D->height);
      B->height = 1 + phMax(A->height, E->height);
    }
    return iB;
  }

  return iA;
}

// Recomputes the height from the leaves down instead of reading the stored field, so that Validate
// can compare the two.
int32 phDynamicTree::ComputeHeight(int32 nodeId) const {
  ASSERT(0 <= nodeId && nodeId < m_nodeCapacity);
  phTreeNode* node = m_nodes + nodeId;
  if (node->IsLeaf()) return 0;
  int32 height1 = ComputeHeight(node->child1);
  int32 height2 = ComputeHeight(node->child2);
  return 1 + phMax(height1, height2);
}

int32 phDynamicTree::ComputeHeight() const {
  if (m_root == ph_nullNode) return 0;
  return ComputeHeight(m_root);
}

// Sums the perimeters of every used slot, leaves and inner nodes alike, and divides by the root's
// perimeter. The root is part of the sum, so with a positive root perimeter the result is at least
// 1, and it rises as inner boxes grow larger or overlap.
float32 phDynamicTree::GetAreaRatio() const {
  if (m_root == ph_nullNode) return 0.0f;
  const phTreeNode* root = m_nodes + m_root;
  float32 rootArea = root->aabb.GetPerimeter();
  float32 totalArea = 0.0f;
  for (int32 i = 0; i < m_nodeCapacity; ++i) {
    const phTreeNode* node = m_nodes + i;
    if (node->height < 0) continue;  // free node
    totalArea += node->aabb.GetPerimeter();
  }
  return totalArea / rootArea;
}

int32 phDynamicTree::GetMaxBalance() const {
  // Skips free slots (−1), leaves (0) and height-1 nodes, whose children are both leaves and so
  // differ by zero.
  int32 maxBalance = 0;
  for (int32 i = 0; i < m_nodeCapacity; ++i) {
    const phTreeNode* node = m_nodes + i;
    if (node->height <= 1) continue;
    ASSERT(node->IsLeaf() == false);
    int32 child1 = node->child1;
    int32 child2 = node->child2;
    int32 balance = phAbs(m_nodes[child2].height - m_nodes[child1].height);
    maxBalance = phMax(maxBalance, balance);
  }
  return maxBalance;
}

void phDynamicTree::ValidateStructure(int32 index) const {
  if (index == ph_nullNode) return;
  // Besides the root check, each leaf must have no second child and height 0. Each inner node must
  // name in-range children whose parent field points back to it.
  if (index == m_root) phAssertAs(m_nodes[index].parent == ph_nullNode, "m_nodes[index].parent == (-1)");

  const phTreeNode* node = m_nodes + index;
  int32 child1 = node->child1;
  int32 child2 = node->child2;
  if (node->IsLeaf()) {
    phAssertAs(child2 == ph_nullNode, "child2 == (-1)");
    ASSERT(node->height == 0);
    return;
  }
  ASSERT(0 <= child1 && child1 < m_nodeCapacity);
  ASSERT(0 <= child2 && child2 < m_nodeCapacity);
  ASSERT(m_nodes[child1].parent == index);
  ASSERT(m_nodes[child2].parent == index);
  ValidateStructure(child1);
  ValidateStructure(child2);
}

// Each inner node's stored height and box must equal those rebuilt from its children. The box is
// compared exactly, and that holds because both come from the same Combine of the same child
// boxes.
void phDynamicTree::ValidateMetrics(int32 index) const {
  if (index == ph_nullNode) return;

  const phTreeNode* node = m_nodes + index;
  int32 child1 = node->child1;
  int32 child2 = node->child2;
  if (node->IsLeaf()) {
    phAssertAs(child2 == ph_nullNode, "child2 == (-1)");
    ASSERT(node->height == 0);
    return;
  }
  ASSERT(0 <= child1 && child1 < m_nodeCapacity);
  ASSERT(0 <= child2 && child2 < m_nodeCapacity);

  int32 height1 = m_nodes[child1].height;
  int32 height2 = m_nodes[child2].height;
  int32 height = 1 + phMax(height1, height2);
  ASSERT(node->height == height);

  phAABB aabb;
  aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
  ASSERT(aabb.lowerBound == node->aabb.lowerBound);
  ASSERT(aabb.upperBound == node->aabb.upperBound);

  ValidateMetrics(child1);
  ValidateMetrics(child2);
}

void phDynamicTree::Validate() const {
  ValidateStructure(m_root);
  ValidateMetrics(m_root);

  // Every slot is either in use or on the free list, so counting the free list and adding
  // m_nodeCount must give the capacity.
  int32 freeCount = 0;
  int32 freeIndex = m_freeList;
  while (freeIndex != ph_nullNode) {
    ASSERT(0 <= freeIndex && freeIndex < m_nodeCapacity);
    freeIndex = m_nodes[freeIndex].next;
    ++freeCount;
  }
  ASSERT(GetHeight() == ComputeHeight());
  ASSERT(m_nodeCount + freeCount == m_nodeCapacity);
}

void phDynamicTree::RebuildBottomUp() {
  if (m_root == ph_nullNode) return;
  // Sized by m_nodeCount before the inner nodes are freed, which is no fewer than the number of
  // leaves collected.
  int32* nodes = (int32*)phAlloc(m_nodeCount * (int32)sizeof(int32));
  int32 count = 0;

  // Collect the leaves; free the inner nodes.
  for (int32 i = 0; i < m_nodeCapacity; ++i) {
    if (m_nodes[i].height < 0) continue;
    if (m_nodes[i].IsLeaf()) {
      m_nodes[i].parent = ph_nullNode;
      nodes[count] = i;
      ++count;
    } else {
      FreeNode(i);
    }
  }

  // Greedy pairing: each round scans all pairs still in the list and joins the two whose combined
  // box has the smallest perimeter. This costs quadratic time per round, until one node is left as
  // the root.
  while (count > 1) {
    float32 minCost = ph_maxFloat;
    int32 iMin = -1, jMin = -1;
    for (int32 i = 0; i < count; ++i) {
      phAABB aabbi = m_nodes[nodes[i]].aabb;
      for (int32 j = i + 1; j < count; ++j) {
        phAABB aabbj = m_nodes[nodes[j]].aabb;
        phAABB b;
        b.Combine(aabbi, aabbj);
        float32 cost = b.GetPerimeter();
        if (cost < minCost) {
          iMin = i;
          jMin = j;
          minCost = cost;
        }
      }
    }

    int32 index1 = nodes[iMin];
    int32 index2 = nodes[jMin];
    phTreeNode* child1 = m_nodes + index1;
    phTreeNode* child2 = m_nodes + index2;

    // This reuses slots freed above, since a tree of n leaves holds n−1 inner nodes, so the array
    // does not grow while child1 and child2 point into it.
    int32 parentIndex = AllocateNode();
    phTreeNode* parent = m_nodes + parentIndex;
    parent->child1 = index1;
    parent->child2 = index2;
    parent->height = 1 + phMax(child1->height, child2->height);
    parent->aabb.Combine(child1->aabb, child2->aabb);
    parent->parent = ph_nullNode;

    child1->parent = parentIndex;
    child2->parent = parentIndex;

    // Removes both merged entries and puts the parent at iMin. Because iMin < jMin, moving the
    // last entry into jMin never overwrites iMin. Example: count 4, iMin 0, jMin 2: entry 3 moves
    // to 2, the parent goes to 0 and count becomes 3.
    nodes[jMin] = nodes[count - 1];
    nodes[iMin] = parentIndex;
    --count;
  }

  m_root = nodes[0];
  phFree(nodes);
  Validate();
}

void phDynamicTree::ShiftOrigin(const phVec2& newOrigin) {
  // Shifts every slot, free ones included; a box from (12,3) to (14,5) with newOrigin (10,0)
  // becomes (2,3) to (4,5). Free slots get fresh boxes when they are handed out again, so shifting
  // them has no effect.
  for (int32 i = 0; i < m_nodeCapacity; ++i) {
    m_nodes[i].aabb.lowerBound -= newOrigin;
    m_nodes[i].aabb.upperBound -= newOrigin;
  }
}

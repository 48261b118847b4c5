#pragma once
// A contact between two fixture children whose fat boxes overlap: its
// manifold, touching state, mixed material and the impulses carried from
// step to step. Each kind supplies the collider for its pair of shapes.
#include "Physics/Collision/Shapes/phShape.h"
#include "Physics/Dynamics/phFixture.h"

class phBody;
class phContact;
class phContactListener;

// Mixing rules for the material of a contact.
inline float32 phMixFriction(float32 friction1, float32 friction2) { return phSqrt(friction1 * friction2); }
inline float32 phMixRestitution(float32 restitution1, float32 restitution2) {
  return restitution1 > restitution2 ? restitution1 : restitution2;
}

typedef phContact* phContactCreateFcn(phFixture* fixtureA, int32 indexA, phFixture* fixtureB, int32 indexB,
                                      phBlockAllocator* allocator);
typedef void phContactDestroyFcn(phContact* contact, phBlockAllocator* allocator);

struct phContactRegister {
  phContactCreateFcn* createFcn;
  phContactDestroyFcn* destroyFcn;
  bool primary;
};

// Links a contact into one body's contact list.
struct phContactEdge {
  phBody* other;
  phContact* contact;
  phContactEdge* prev;
  phContactEdge* next;
};

class phContact {
 public:
  enum {
    e_islandFlag = 0x0001,
    e_touchingFlag = 0x0002,
    e_enabledFlag = 0x0004,
    e_filterFlag = 0x0008,  // consult the filter again before the next update
    e_toiFlag = 0x0020,     // m_toi holds this step's time of impact
  };

  phManifold* GetManifold() { return &m_manifold; }
  const phManifold* GetManifold() const { return &m_manifold; }
  void GetWorldManifold(phWorldManifold* worldManifold) const;
  bool IsTouching() const { return (m_flags & e_touchingFlag) == e_touchingFlag; }
  // Disabling lasts for the current step only.
  void SetEnabled(bool flag) {
    if (flag) {
      m_flags |= e_enabledFlag;
    } else {
      m_flags &= ~e_enabledFlag;
    }
  }
  bool IsEnabled() const { return (m_flags & e_enabledFlag) == e_enabledFlag; }
  phContact* GetNext() { return m_next; }
  const phContact* GetNext() const { return m_next; }
  phFixture* GetFixtureA() { return m_fixtureA; }
  const phFixture* GetFixtureA() const { return m_fixtureA; }
  int32 GetChildIndexA() const { return m_indexA; }
  phFixture* GetFixtureB() { return m_fixtureB; }
  const phFixture* GetFixtureB() const { return m_fixtureB; }
  int32 GetChildIndexB() const { return m_indexB; }
  float32 GetFriction() const { return m_friction; }
  float32 GetRestitution() const { return m_restitution; }
  float32 GetTangentSpeed() const { return m_tangentSpeed; }
  void FlagForFiltering() { m_flags |= e_filterFlag; }

  virtual void Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) = 0;
  virtual ~phContact() = default;

  static phContact* Create(phFixture* fixtureA, int32 indexA, phFixture* fixtureB, int32 indexB,
                           phBlockAllocator* allocator);
  static void Destroy(phContact* contact, phBlockAllocator* allocator);
  static void AddType(phContactCreateFcn* createFcn, phContactDestroyFcn* destroyFcn, phShape::Type type1,
                      phShape::Type type2);

  // Recomputes the manifold and touching state and calls the listener.
  void Update(phContactListener* listener);

 protected:
  phContact(phFixture* fixtureA, int32 indexA, phFixture* fixtureB, int32 indexB);

 public:
  uint32 m_flags;
  phContact* m_prev;
  phContact* m_next;
  phContactEdge m_nodeA;
  phContactEdge m_nodeB;
  phFixture* m_fixtureA;
  phFixture* m_fixtureB;
  int32 m_indexA;
  int32 m_indexB;
  phManifold m_manifold;
  int32 m_toiCount;
  float32 m_toi;
  float32 m_friction;
  float32 m_restitution;
  float32 m_tangentSpeed;
};

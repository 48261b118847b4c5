#pragma once
// Attaches one shape to a body with its material, collision filter and
// sensor flag, and keeps one broad-phase proxy per shape child.
#include "Physics/Collision/Shapes/phShape.h"

class phBlockAllocator;
class phBody;
class phBroadPhase;
class phFixture;

// Which fixtures may collide; the rule is the contact filter's.
struct phFilter {
  uint16 categoryBits = 0x0001;
  uint16 maskBits = 0xFFFF;
  int16 groupIndex = 0;
};

struct phFixtureDef {
  const phShape* shape = nullptr;  // copied
  void* userData = nullptr;
  float32 friction = 0.2f;
  float32 restitution = 0.0f;
  float32 density = 0.0f;
  bool isSensor = false;
  phFilter filter;
};

// One shape child in the broad phase.
struct phFixtureProxy {
  phAABB aabb;  // union of the child's boxes at both ends of the last motion
  phFixture* fixture;
  int32 childIndex;
  int32 proxyId;
};

class phFixture {
 public:
  phShape::Type GetType() const { return m_shape->GetType(); }
  phShape* GetShape() { return m_shape; }
  const phShape* GetShape() const { return m_shape; }
  void SetSensor(bool sensor);
  bool IsSensor() const { return m_isSensor; }
  void SetFilterData(const phFilter& filter);
  const phFilter& GetFilterData() const { return m_filter; }
  // Flags this fixture's contacts for filtering and looks for pairs again.
  void Refilter();
  phBody* GetBody() { return m_body; }
  const phBody* GetBody() const { return m_body; }
  phFixture* GetNext() { return m_next; }
  const phFixture* GetNext() const { return m_next; }
  void* GetUserData() const { return m_userData; }
  void SetUserData(void* data) { m_userData = data; }
  bool TestPoint(const phVec2& p) const;
  bool RayCast(phRayCastOutput* output, const phRayCastInput& input, int32 childIndex) const;
  void GetMassData(phMassData* massData) const { m_shape->ComputeMass(massData, m_density); }
  void SetDensity(float32 density) { m_density = density; }
  float32 GetDensity() const { return m_density; }
  float32 GetFriction() const { return m_friction; }
  void SetFriction(float32 friction) { m_friction = friction; }
  float32 GetRestitution() const { return m_restitution; }
  void SetRestitution(float32 restitution) { m_restitution = restitution; }
  const phAABB& GetAABB(int32 childIndex) const { return m_proxies[childIndex].aabb; }
  int32 GetProxyCount() const { return m_proxyCount; }
  const phFixtureProxy* GetProxies() const { return m_proxies; }

  // Called only by the body and the world.
  void Create(phBlockAllocator* allocator, phBody* body, const phFixtureDef* def);
  void Destroy(phBlockAllocator* allocator);
  void CreateProxies(phBroadPhase* broadPhase, const phTransform& xf);
  void DestroyProxies(phBroadPhase* broadPhase);
  void Synchronize(phBroadPhase* broadPhase, const phTransform& xf1, const phTransform& xf2);

  float32 m_density;
  phFixture* m_next;
  phBody* m_body;
  phShape* m_shape;
  float32 m_friction;
  float32 m_restitution;
  phFixtureProxy* m_proxies;
  int32 m_proxyCount;
  phFilter m_filter;
  bool m_isSensor;
  void* m_userData;
};

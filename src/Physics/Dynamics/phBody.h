/*
 * Holds one rigid body's state for the solver and the world. The sweep (centre of mass, angle and
 * their values at the start of the step) is the primary pose, and m_xf is derived from it by
 * SynchronizeTransform, which must run after any change to the sweep. Velocities, the accumulated
 * force and torque, mass and inverse mass, and the flag bits are read and written directly by the
 * island solver. Fixtures form a singly linked list through their own next pointers. Contacts and
 * joints are reached through edge lists that the contact manager and joints link into, and bodies
 * chain into the world's list through m_prev and m_next.
 */
#pragma once
// A rigid frame with position, angle, velocities, mass properties and its
// own gravity. Bodies are created by the world and their fixtures by the
// body; both live in the world's block allocator.
#include "Physics/Collision/Shapes/phShape.h"

class phFixture;
class phJoint;
class phContact;
class phWorld;
struct phFixtureDef;
struct phJointEdge;
struct phContactEdge;

// In the island solver only dynamic bodies receive gravity, force, torque and damping. Static
// bodies are skipped by the sleep test and never count as active in the contact manager's update.
enum phBodyType { ph_staticBody = 0, ph_kinematicBody = 1, ph_dynamicBody = 2 };

struct phBodyDef {
  phBodyType type = ph_staticBody;
  phVec2 position = phVec2(0.0f, 0.0f);
  float32 angle = 0.0f;
  phVec2 linearVelocity = phVec2(0.0f, 0.0f);
  float32 angularVelocity = 0.0f;
  float32 linearDamping = 0.0f;
  float32 angularDamping = 0.0f;
  bool allowSleep = true;
  bool awake = true;
  bool fixedRotation = false;
  bool bullet = false;
  bool active = true;
  void* userData = nullptr;
  // Scales only the world gravity; the body's own gravity below is added unscaled.
  float32 gravityScale = 1.0f;
  phVec2 gravity = phVec2(0.0f, 0.0f);  // the body's own gravity acceleration
};

class phBody {
 public:
  // Bits of m_flags; each query masks one bit and compares it with the bit itself.
  enum {
    e_islandFlag = 0x0001,
    e_awakeFlag = 0x0002,
    e_autoSleepFlag = 0x0004,
    e_bulletFlag = 0x0008,
    e_fixedRotationFlag = 0x0010,
    e_activeFlag = 0x0020,
  };

  phBody(const phBodyDef* bd, phWorld* world);

  phFixture* CreateFixture(const phFixtureDef* def);
  phFixture* CreateFixture(const phShape* shape, float32 density);
  void DestroyFixture(phFixture* fixture);

  void SetTransform(const phVec2& position, float32 angle);
  const phTransform& GetTransform() const { return m_xf; }
  const phVec2& GetPosition() const { return m_xf.p; }
  float32 GetAngle() const { return m_sweep.a; }
  const phVec2& GetWorldCenter() const { return m_sweep.c; }
  const phVec2& GetLocalCenter() const { return m_sweep.localCenter; }

  void SetLinearVelocity(const phVec2& v);
  const phVec2& GetLinearVelocity() const { return m_linearVelocity; }
  void SetAngularVelocity(float32 omega);
  float32 GetAngularVelocity() const { return m_angularVelocity; }

  void ApplyForce(const phVec2& force, const phVec2& point, bool wake);
  void ApplyForceToCenter(const phVec2& force, bool wake);
  void ApplyTorque(float32 torque, bool wake);
  void ApplyLinearImpulse(const phVec2& impulse, const phVec2& point, bool wake);
  void ApplyAngularImpulse(float32 impulse, bool wake);

  float32 GetMass() const { return m_mass; }
  // Rotational inertia about the body origin.
  float32 GetInertia() const { return m_I + m_mass * phDot(m_sweep.localCenter, m_sweep.localCenter); }
  void GetMassData(phMassData* data) const;
  void SetMassData(const phMassData* data);
  void ResetMassData();

  phVec2 GetWorldPoint(const phVec2& localPoint) const { return phMul(m_xf, localPoint); }
  phVec2 GetWorldVector(const phVec2& localVector) const { return phMul(m_xf.q, localVector); }
  phVec2 GetLocalPoint(const phVec2& worldPoint) const { return phMulT(m_xf, worldPoint); }
  phVec2 GetLocalVector(const phVec2& worldVector) const { return phMulT(m_xf.q, worldVector); }

  float32 GetLinearDamping() const { return m_linearDamping; }
  void SetLinearDamping(float32 d) { m_linearDamping = d; }
  float32 GetAngularDamping() const { return m_angularDamping; }
  void SetAngularDamping(float32 d) { m_angularDamping = d; }
  float32 GetGravityScale() const { return m_gravityScale; }
  void SetGravityScale(float32 s) { m_gravityScale = s; }
  const phVec2& GetGravity() const { return m_gravity; }
  void SetGravity(const phVec2& g) { m_gravity = g; }

  void SetType(phBodyType type);
  phBodyType GetType() const { return m_type; }

  void SetBullet(bool flag) {
    if (flag) {
      m_flags |= e_bulletFlag;
    } else {
      m_flags &= ~e_bulletFlag;
    }
  }
  bool IsBullet() const { return (m_flags & e_bulletFlag) == e_bulletFlag; }

  // Only the flag: a sleeping body stays asleep until something wakes it.
  void SetSleepingAllowed(bool flag) {
    if (flag) {
      m_flags |= e_autoSleepFlag;
    } else {
      m_flags &= ~e_autoSleepFlag;
    }
  }
  bool IsSleepingAllowed() const { return (m_flags & e_autoSleepFlag) == e_autoSleepFlag; }

  // Waking resets the sleep timer only when the body was asleep, so waking an awake body leaves
  // its timer running. Putting it to sleep zeroes velocities, force and torque, so a woken body
  // starts at rest.
  void SetAwake(bool flag) {
    if (flag) {
      if ((m_flags & e_awakeFlag) == 0) {
        m_flags |= e_awakeFlag;
        m_sleepTime = 0.0f;
      }
    } else {
      m_flags &= ~e_awakeFlag;
      m_sleepTime = 0.0f;
      m_linearVelocity.SetZero();
      m_angularVelocity = 0.0f;
      m_force.SetZero();
      m_torque = 0.0f;
    }
  }
  bool IsAwake() const { return (m_flags & e_awakeFlag) == e_awakeFlag; }

  void SetActive(bool flag);
  bool IsActive() const { return (m_flags & e_activeFlag) == e_activeFlag; }

  void SetFixedRotation(bool flag);
  bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) == e_fixedRotationFlag; }

  phFixture* GetFixtureList() { return m_fixtureList; }
  const phFixture* GetFixtureList() const { return m_fixtureList; }
  phJointEdge* GetJointList() { return m_jointList; }
  const phJointEdge* GetJointList() const { return m_jointList; }
  phContactEdge* GetContactList() { return m_contactList; }
  const phContactEdge* GetContactList() const { return m_contactList; }
  phBody* GetNext() { return m_next; }
  const phBody* GetNext() const { return m_next; }
  void* GetUserData() const { return m_userData; }
  void SetUserData(void* data) { m_userData = data; }
  phWorld* GetWorld() { return m_world; }
  const phWorld* GetWorld() const { return m_world; }

  // Whether contacts between this body and the other are allowed.
  bool ShouldCollide(const phBody* other) const;

  // Engine internals, used by the world, islands and solvers.
  void SynchronizeFixtures();
  // p = c - R(a) * localCenter. For example, c=(2,3), localCenter=(1,0) and a=0 give p=(1,3); with
  // a=pi/2, R*(1,0)=(0,1) and p=(2,2).
  void SynchronizeTransform() {
    m_xf.q.Set(m_sweep.a);
    m_xf.p = m_sweep.c - phMul(m_xf.q, m_sweep.localCenter);
  }
  // Moves the body to the sweep's time alpha without touching its proxies.
  void Advance(float32 alpha) {
    // After the sweep advances, the start values are copied into the current ones, so the body
    // rests at the start pose with no motion left in the sweep.
    m_sweep.Advance(alpha);
    m_sweep.c = m_sweep.c0;
    m_sweep.a = m_sweep.a0;
    SynchronizeTransform();
  }

  phBodyType m_type;
  uint16 m_flags;
  // Set by phIsland::Add to the body's slot, which indexes the island's position and velocity
  // arrays.
  int32 m_islandIndex;
  // Derived from m_sweep; it is stale until SynchronizeTransform runs.
  phTransform m_xf;
  // c and a are the current pose; c0 and a0 are overwritten with them at the start of each island
  // step.
  phSweep m_sweep;
  phVec2 m_linearVelocity;
  float32 m_angularVelocity;
  // Accumulated force; it is multiplied by m_invMass when velocities are integrated and cleared by
  // SetAwake(false).
  phVec2 m_force;
  float32 m_torque;
  phWorld* m_world;
  // Links in the world's doubly linked body list.
  phBody* m_prev;
  phBody* m_next;
  phFixture* m_fixtureList;
  int32 m_fixtureCount;
  phJointEdge* m_jointList;
  // Head of this body's contact edges. The contact manager inserts at the head and unlinks by node
  // address.
  phContactEdge* m_contactList;
  phVec2 m_gravity;
  // m_invMass multiplies m_force in the solver, so a body with zero inverse mass gains no velocity
  // from forces.
  float32 m_mass, m_invMass;
  float32 m_I, m_invI;
  float32 m_linearDamping;
  float32 m_angularDamping;
  float32 m_gravityScale;
  // Grows by the step time while the body moves below the sleep tolerances and drops to 0
  // otherwise.
  float32 m_sleepTime;
  void* m_userData;
};

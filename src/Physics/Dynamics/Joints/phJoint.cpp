/*
 * Builds and tears down every joint kind in blocks taken from a block allocator, and sets the
 * fields that all kinds share. Create switches on the definition's type tag and constructs the
 * matching class in place, in a block of exactly that class's size. Destroy switches on the stored
 * m_type to run that class's destructor and return a block of the same size. The shared
 * constructor leaves the joint unlinked: its list pointers and both edges start null, so the
 * caller must thread it into the world and body lists afterwards.
 */
#include "Physics/Dynamics/Joints/phJoint.h"

#include <new>

#include "Physics/Common/phBlockAllocator.h"
#include "Physics/Dynamics/Joints/phDistanceJoint.h"
#include "Physics/Dynamics/Joints/phFrictionJoint.h"
#include "Physics/Dynamics/Joints/phGearJoint.h"
#include "Physics/Dynamics/Joints/phMotorJoint.h"
#include "Physics/Dynamics/Joints/phMouseJoint.h"
#include "Physics/Dynamics/Joints/phPrismaticJoint.h"
#include "Physics/Dynamics/Joints/phPulleyJoint.h"
#include "Physics/Dynamics/Joints/phRevoluteJoint.h"
#include "Physics/Dynamics/Joints/phRopeJoint.h"
#include "Physics/Dynamics/Joints/phWeldJoint.h"
#include "Physics/Dynamics/Joints/phWheelJoint.h"
#include "Physics/Dynamics/phBody.h"
#include "core/assert.h"

namespace {

// Reserves exactly sizeof(Joint) bytes and constructs in place. The cast down from the base
// definition is valid only when def->type names this Def, which Create's switch ensures.
template <typename Joint, typename Def>
phJoint* Make(const phJointDef* def, phBlockAllocator* allocator) {
  void* mem = allocator->Allocate(sizeof(Joint));
  return new (mem) Joint(static_cast<const Def*>(def));
}

// Runs the destructor explicitly, then hands back the size Make reserved for this kind. Destroy
// must therefore pick the same class that Create picked, or the freed size would not match.
template <typename Joint>
void Free(phJoint* joint, phBlockAllocator* allocator) {
  static_cast<Joint*>(joint)->~Joint();
  allocator->Free(joint, sizeof(Joint));
}

}  // namespace

// An unset type (e_unknownJoint, the definition's default) or any unlisted value trips the
// assertion. With assertions off it yields null.
phJoint* phJoint::Create(const phJointDef* def, phBlockAllocator* allocator) {
  switch (def->type) {
    case e_revoluteJoint:
      return Make<phRevoluteJoint, phRevoluteJointDef>(def, allocator);
    case e_prismaticJoint:
      return Make<phPrismaticJoint, phPrismaticJointDef>(def, allocator);
    case e_distanceJoint:
      return Make<phDistanceJoint, phDistanceJointDef>(def, allocator);
    case e_pulleyJoint:
      return Make<phPulleyJoint, phPulleyJointDef>(def, allocator);
    case e_mouseJoint:
      return Make<phMouseJoint, phMouseJointDef>(def, allocator);
    case e_gearJoint:
      return Make<phGearJoint, phGearJointDef>(def, allocator);
    case e_wheelJoint:
      return Make<phWheelJoint, phWheelJointDef>(def, allocator);
    case e_weldJoint:
      return Make<phWeldJoint, phWeldJointDef>(def, allocator);
    case e_frictionJoint:
      return Make<phFrictionJoint, phFrictionJointDef>(def, allocator);
    case e_ropeJoint:
      return Make<phRopeJoint, phRopeJointDef>(def, allocator);
    case e_motorJoint:
      return Make<phMotorJoint, phMotorJointDef>(def, allocator);
    default:
      ASSERT(false);
      return nullptr;
  }
}

// Dispatches on m_type, which the constructor copied from def->type, so each kind is freed with
// the size it was made with.
void phJoint::Destroy(phJoint* joint, phBlockAllocator* allocator) {
  switch (joint->m_type) {
    case e_revoluteJoint:
      Free<phRevoluteJoint>(joint, allocator);
      break;
    case e_prismaticJoint:
      Free<phPrismaticJoint>(joint, allocator);
      break;
    case e_distanceJoint:
      Free<phDistanceJoint>(joint, allocator);
      break;
    case e_pulleyJoint:
      Free<phPulleyJoint>(joint, allocator);
      break;
    case e_mouseJoint:
      Free<phMouseJoint>(joint, allocator);
      break;
    case e_gearJoint:
      Free<phGearJoint>(joint, allocator);
      break;
    case e_wheelJoint:
      Free<phWheelJoint>(joint, allocator);
      break;
    case e_weldJoint:
      Free<phWeldJoint>(joint, allocator);
      break;
    case e_frictionJoint:
      Free<phFrictionJoint>(joint, allocator);
      break;
    case e_ropeJoint:
      Free<phRopeJoint>(joint, allocator);
      break;
    case e_motorJoint:
      Free<phMotorJoint>(joint, allocator);
      break;
    default:
      ASSERT(false);
      break;
  }
}

// The two bodies must be distinct; a joint from a body to itself fails the assertion. The island
// index and flag start cleared until an island solve assigns them.
phJoint::phJoint(const phJointDef* def) {
  ASSERT(def->bodyA != def->bodyB);

  m_type = def->type;
  m_prev = nullptr;
  m_next = nullptr;
  m_bodyA = def->bodyA;
  m_bodyB = def->bodyB;
  m_index = 0;
  m_collideConnected = def->collideConnected;
  m_islandFlag = false;
  m_userData = def->userData;

  // The edges get their joint, other body and neighbours only when the joint is linked to its
  // bodies; until then they point nowhere.
  m_edgeA.joint = nullptr;
  m_edgeA.other = nullptr;
  m_edgeA.prev = nullptr;
  m_edgeA.next = nullptr;

  m_edgeB.joint = nullptr;
  m_edgeB.other = nullptr;
  m_edgeB.prev = nullptr;
  m_edgeB.next = nullptr;
}

bool phJoint::IsActive() const { return m_bodyA->IsActive() && m_bodyB->IsActive(); }

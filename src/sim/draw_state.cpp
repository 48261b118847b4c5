/*
 * Copies a physics body's position and angle, and their velocities, into the pose and velocity
 * vectors.
 */
#include "sim/draw_state.h"

#include "Physics/Dynamics/phBody.h"
#include "core/assert.h"

void BodyState::get(const phBody* from) {
  ASSERT(from);
  const phVec2& p = from->GetPosition();
  const phVec2& v = from->GetLinearVelocity();
  pos = Vector3f(p.x, p.y, from->GetAngle());
  vel = Vector3f(v.x, v.y, from->GetAngularVelocity());
}

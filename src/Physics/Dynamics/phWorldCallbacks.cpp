/*
 * Provides the global default filter and listener instances and the filter's collision test; the
 * listener's hooks are all empty, so ph_defaultListener ignores every event it receives.
 */
#include "Physics/Dynamics/phWorldCallbacks.h"

#include "Physics/Dynamics/phFixture.h"

phContactFilter ph_defaultFilter;
phContactListener ph_defaultListener;

bool phContactFilter::ShouldCollide(phFixture* fixtureA, phFixture* fixtureB) {
  const phFilter& filterA = fixtureA->GetFilterData();
  const phFilter& filterB = fixtureB->GetFilterData();
  // Example: two fixtures in group -2 never collide even if their masks accept each other, two in
  // group 3 always do, and groups 2 and 3 differ so the mask test decides.
  if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0) return filterA.groupIndex > 0;
  bool collide = (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
  return collide;
}

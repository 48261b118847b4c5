/*
 * Declares the seven contact kinds, one class per registered pair of shape types. All of them come
 * from one macro, so each has the same static Create and Destroy pair, a constructor taking both
 * fixtures and child indices, and an Evaluate override that fills the manifold.
 */
#pragma once
// The seven contact kinds, one per supported pair of shape types; fixture
// A's shape type comes first in each name.
#include "Physics/Dynamics/Contacts/phContact.h"

// The static Create and Destroy match the phContactCreateFcn and phContactDestroyFcn signatures.
// Their addresses can therefore go straight into the registration table.
#define PH_CONTACT_KIND(Name)                                                                                   \
  class Name : public phContact {                                                                               \
   public:                                                                                                      \
    static phContact* Create(phFixture* fixtureA, int32 indexA, phFixture* fixtureB, int32 indexB,              \
                             phBlockAllocator* allocator);                                                      \
    static void Destroy(phContact* contact, phBlockAllocator* allocator);                                       \
    Name(phFixture* fixtureA, int32 indexA, phFixture* fixtureB, int32 indexB);                                 \
    void Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) override;               \
  };

PH_CONTACT_KIND(phCircleContact)
PH_CONTACT_KIND(phPolygonAndCircleContact)
PH_CONTACT_KIND(phPolygonContact)
PH_CONTACT_KIND(phEdgeAndCircleContact)
PH_CONTACT_KIND(phEdgeAndPolygonContact)
PH_CONTACT_KIND(phChainAndCircleContact)
PH_CONTACT_KIND(phChainAndPolygonContact)

#undef PH_CONTACT_KIND

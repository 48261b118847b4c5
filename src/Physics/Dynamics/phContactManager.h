#pragma once
// Owns the broad phase and the world's contacts: creates a contact for each
// new overlapping pair, updates every contact once per step, destroys those
// whose boxes separate, and reports to the contact listener.
#include "Physics/Collision/phBroadPhase.h"

class phBlockAllocator;
class phContact;
class phContactFilter;
class phContactListener;

class phContactManager {
 public:
  phContactManager();

  // The broad phase's callback for a new overlapping pair of proxies.
  void AddPair(void* proxyUserDataA, void* proxyUserDataB);
  void FindNewContacts();
  // Unlinks and frees one contact (EndContact first when it touches).
  void Destroy(phContact* c);
  // The per-step update of every contact.
  void Collide();

  phBroadPhase m_broadPhase;
  phContact* m_contactList;
  int32 m_contactCount;
  phContactFilter* m_contactFilter;
  phContactListener* m_contactListener;
  phBlockAllocator* m_allocator;
};

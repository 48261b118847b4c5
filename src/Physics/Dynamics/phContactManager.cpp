/*
 * Keeps the world's contacts in three doubly linked lists at once: the world list and the
 * contact-edge lists of both bodies. The broad phase, driven by FindNewContacts, calls AddPair for
 * each overlapping proxy pair, and a contact is created unless one already exists for those
 * fixtures and children or the filters reject the pair. Collide walks the world list once per
 * step: it re-checks flagged contacts, skips pairs where neither body is active, destroys contacts
 * whose proxies no longer overlap and updates the rest. Destroy unlinks a contact from all three
 * lists before freeing it.
 */
#include "Physics/Dynamics/phContactManager.h"

#include "Physics/Dynamics/Contacts/phContact.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phFixture.h"
#include "Physics/Dynamics/phWorldCallbacks.h"

// Filter and listener start at the defaults. The allocator starts null and is handed unchanged to
// phContact::Create and Destroy.
phContactManager::phContactManager() {
  m_contactList = nullptr;
  m_contactCount = 0;
  m_contactFilter = &ph_defaultFilter;
  m_contactListener = &ph_defaultListener;
  m_allocator = nullptr;
}

void phContactManager::Destroy(phContact* c) {
  phFixture* fixtureA = c->GetFixtureA();
  phFixture* fixtureB = c->GetFixtureB();
  phBody* bodyA = fixtureA->GetBody();
  phBody* bodyB = fixtureB->GetBody();

  // The listener is called while the contact is still linked, so its fixtures and bodies are
  // intact.
  if (m_contactListener && c->IsTouching()) m_contactListener->EndContact(c);

  // Remove from the world's list.
  if (c->m_prev) c->m_prev->m_next = c->m_next;
  if (c->m_next) c->m_next->m_prev = c->m_prev;
  // A contact at the head of the world list has no prev, so the head itself must advance.
  if (c == m_contactList) m_contactList = c->m_next;

  // Remove from body A's list.
  if (c->m_nodeA.prev) c->m_nodeA.prev->next = c->m_nodeA.next;
  if (c->m_nodeA.next) c->m_nodeA.next->prev = c->m_nodeA.prev;
  // Body lists link edge nodes, not contacts, so the head is compared with the node's address.
  if (&c->m_nodeA == bodyA->m_contactList) bodyA->m_contactList = c->m_nodeA.next;

  // Remove from body B's list.
  if (c->m_nodeB.prev) c->m_nodeB.prev->next = c->m_nodeB.next;
  if (c->m_nodeB.next) c->m_nodeB.next->prev = c->m_nodeB.prev;
  if (&c->m_nodeB == bodyB->m_contactList) bodyB->m_contactList = c->m_nodeB.next;

  // Freed only after every list has dropped it, so no list is left pointing at released memory.
  phContact::Destroy(c, m_allocator);
  --m_contactCount;
}

void phContactManager::Collide() {
  // The next contact is taken before the current one may be destroyed.
  phContact* c = m_contactList;
  while (c) {
    phFixture* fixtureA = c->GetFixtureA();
    phFixture* fixtureB = c->GetFixtureB();
    int32 indexA = c->GetChildIndexA();
    int32 indexB = c->GetChildIndexB();
    phBody* bodyA = fixtureA->GetBody();
    phBody* bodyB = fixtureB->GetBody();

    // Contacts flagged by phFixture::Refilter are checked again against the body rule and then the
    // fixture filter. A rejected contact is destroyed. A kept one has its flag cleared, so later
    // steps skip the check.
    if (c->m_flags & phContact::e_filterFlag) {
      if (bodyB->ShouldCollide(bodyA) == false) {
        // The next pointer is read before Destroy frees this contact.
        phContact* cNuke = c;
        c = cNuke->GetNext();
        Destroy(cNuke);
        continue;
      }
      if (m_contactFilter && m_contactFilter->ShouldCollide(fixtureA, fixtureB) == false) {
        phContact* cNuke = c;
        c = cNuke->GetNext();
        Destroy(cNuke);
        continue;
      }
      c->m_flags &= ~phContact::e_filterFlag;
    }

    // Contacts between resting or static bodies are left as they are.
    bool activeA = bodyA->IsAwake() && bodyA->m_type != ph_staticBody;
    // An awake kinematic body counts as active. A sleeping dynamic body touching a static one
    // makes both flags false, so its contact is kept unchanged.
    bool activeB = bodyB->IsAwake() && bodyB->m_type != ph_staticBody;
    if (activeA == false && activeB == false) {
      c = c->GetNext();
      continue;
    }

    // Each contact pairs one child of each fixture, so the proxy is chosen by child index.
    int32 proxyIdA = fixtureA->m_proxies[indexA].proxyId;
    int32 proxyIdB = fixtureB->m_proxies[indexB].proxyId;
    bool overlap = m_broadPhase.TestOverlap(proxyIdA, proxyIdB);
    // A contact whose broad-phase boxes separate is destroyed even if it touched; Destroy then
    // sends EndContact.
    if (overlap == false) {
      phContact* cNuke = c;
      c = cNuke->GetNext();
      Destroy(cNuke);
      continue;
    }

    // Only contacts that pass filtering and activity and still overlap reach the narrow-phase
    // update.
    c->Update(m_contactListener);
    c = c->GetNext();
  }
}

// The broad phase receives this manager and reports each new pair through AddPair.
void phContactManager::FindNewContacts() { m_broadPhase.UpdatePairs(this); }

void phContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB) {
  // The user data is the phFixtureProxy that phFixture::CreateProxies registered with the broad
  // phase.
  phFixtureProxy* proxyA = (phFixtureProxy*)proxyUserDataA;
  phFixtureProxy* proxyB = (phFixtureProxy*)proxyUserDataB;

  phFixture* fixtureA = proxyA->fixture;
  phFixture* fixtureB = proxyB->fixture;
  int32 indexA = proxyA->childIndex;
  int32 indexB = proxyB->childIndex;
  phBody* bodyA = fixtureA->GetBody();
  phBody* bodyB = fixtureB->GetBody();

  // Fixtures of one body never collide.
  if (bodyA == bodyB) return;

  // Does the pair have its contact already (in either order)?
  for (phContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next) {
    // Only edges of body B that lead to body A can hold this pair.
    if (edge->other != bodyA) continue;
    phFixture* fA = edge->contact->GetFixtureA();
    phFixture* fB = edge->contact->GetFixtureB();
    int32 iA = edge->contact->GetChildIndexA();
    int32 iB = edge->contact->GetChildIndexB();
    // Both orders are tested because Create may have stored the fixtures swapped. For example, a
    // request for (f1 child 0, f2 child 1) matches a contact stored as A=f2 child 1, B=f1 child 0.
    if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB) return;
    if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA) return;
  }

  // The same body and fixture rules Collide applies to flagged contacts.
  if (bodyB->ShouldCollide(bodyA) == false) return;
  if (m_contactFilter && m_contactFilter->ShouldCollide(fixtureA, fixtureB) == false) return;

  phContact* c = phContact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);

  // The contact's own fixtures decide which body is A from here on.
  fixtureA = c->GetFixtureA();
  fixtureB = c->GetFixtureB();
  bodyA = fixtureA->GetBody();
  bodyB = fixtureB->GetBody();

  // New contacts go at the head of the world list.
  c->m_prev = nullptr;
  c->m_next = m_contactList;
  if (m_contactList != nullptr) m_contactList->m_prev = c;
  m_contactList = c;

  // Node A joins body A's list and names body B as the other body; node B mirrors it.
  c->m_nodeA.contact = c;
  c->m_nodeA.other = bodyB;
  c->m_nodeA.prev = nullptr;
  c->m_nodeA.next = bodyA->m_contactList;
  if (bodyA->m_contactList != nullptr) bodyA->m_contactList->prev = &c->m_nodeA;
  bodyA->m_contactList = &c->m_nodeA;

  c->m_nodeB.contact = c;
  c->m_nodeB.other = bodyA;
  c->m_nodeB.prev = nullptr;
  c->m_nodeB.next = bodyB->m_contactList;
  if (bodyB->m_contactList != nullptr) bodyB->m_contactList->prev = &c->m_nodeB;
  bodyB->m_contactList = &c->m_nodeB;

  // Touching is decided by the next update; nothing is woken here.
  ++m_contactCount;
}

/*
 * Graph wiring for audio nodes. Ports register with their owning node when constructed, so a
 * node's inputs and outputs lists follow member order. Every link is recorded on both sides, in
 * the input's sources vector and the output's clients set. connect, disconnect and disconnect_all
 * change both sides together, under the audio lock when asked.
 */
#include "Sound/node.h"

#include <algorithm>

#include "Sound/engine.h"
#include "core/assert.h"

namespace Sound {

Port* Node::find_output(const std::string& name) const {
  Port* found = nullptr;
  for (Port* p : outputs) {
    if (p->name != name) continue;
    ASSERT(found == nullptr);  // two outputs of one name
    found = p;
  }
  return found;
}

PortRef* Node::find_input(const std::string& name) const {
  PortRef* found = nullptr;
  for (PortRef* p : inputs) {
    if (p->name != name) continue;
    ASSERT(found == nullptr);  // two inputs of one name
    found = p;
  }
  return found;
}

void Node::disconnect_outputs() {
  for (Port* p : outputs) p->disconnect_all();
}

Port::Port(Node* owner, std::string name) : name(std::move(name)), owner(owner) {
  ASSERT(owner);
  index = owner->outputs.size();
  owner->outputs.push_back(this);
}

Port::~Port() { ASSERT(clients.empty()); }

void Port::disconnect_all() {
  // Only the thread that owns the graph changes clients, so this needs no
  // lock; a node that feeds nothing is torn down without taking it.
  if (clients.empty()) return;
  // One lock covers the whole loop, so each disconnect below only nests it.
  AudioLock lock;
  while (!clients.empty()) {
    PortRef* c = *clients.begin();
    ASSERT(std::find(c->sources.begin(), c->sources.end(), this) != c->sources.end());
    size_t client_count = clients.size();
    c->disconnect(this, true);
    // Each round must remove a client, or the loop would never end.
    ASSERT(clients.size() < client_count);
  }
}

PortRef::PortRef(Node* owner, std::string name) : name(std::move(name)), owner(owner) {
  ASSERT(owner);
  index = owner->inputs.size();
  owner->inputs.push_back(this);
}

// Disconnecting from the back erases the last element of sources each time, taking the lock once
// per link.
PortRef::~PortRef() {
  while (!sources.empty()) disconnect(sources.back(), true);
}

bool PortRef::connect(Port* port, bool lock) {
  if (!accepts(port)) return false;
  // A repeated link changes nothing and still succeeds, which keeps each source in sources only
  // once.
  if (std::find(sources.begin(), sources.end(), port) != sources.end()) return true;
  if (lock) lock_audio();
  sources.push_back(port);
  port->clients.insert(this);
  if (lock) unlock_audio();
  return true;
}

void PortRef::disconnect(Port* port, bool lock) {
  auto s = std::find(sources.begin(), sources.end(), port);
  ASSERT(s != sources.end());
  ASSERT((*s)->clients.count(this));
  if (lock) lock_audio();
  (*s)->clients.erase(this);
  sources.erase(s);
  if (lock) unlock_audio();
}

Block sum_sources(const std::vector<const Block*>& blocks) {
  if (blocks.empty()) return Block();
  Block sum = *blocks[0];
  for (size_t b = 1; b < blocks.size(); ++b) {
    for (int i = 0; i < AudioBufferLength; ++i) sum[i] += (*blocks[b])[i];
  }
  return sum;
}

bool connect(Node* from, const std::string& out_name, Node* to, const std::string& in_name) {
  ASSERT(from);
  ASSERT(to);
  Port* out = from->find_output(out_name);
  PortRef* in = to->find_input(in_name);
  // Unknown names fail before anything is locked.
  if (!out || !in) return false;
  return in->connect(out, true);
}

}  // namespace Sound

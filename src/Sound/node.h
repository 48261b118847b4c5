#pragma once
// The audio graph: nodes with named output ports (each carrying one block of
// samples per graph pass) and named input ports that sum any number of
// outputs of other nodes. The graph is computed on the audio thread; the main
// thread changes it only under the audio lock (engine.h).
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/vector.h"

namespace Sound {

// Frames per second of the device and of every node.
inline constexpr int AudioSampleRate = 48000;
// Frames per block and per graph pass.
inline constexpr int AudioBufferLength = 1024;

// One channel's samples for one pass, nominally in -1..1.
using Block = Vector<float, AudioBufferLength>;

class Port;
class PortRef;

// Base of every node kind. Ports are members of the concrete node and
// register themselves here; a concrete node's destructor calls
// disconnect_outputs() first, so the graph can no longer reach it while its
// members are torn down.
class Node {
 public:
  Node() = default;
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Reads the blocks of the inputs' sources, writes every output's block.
  virtual void compute() = 0;

  Port* find_output(const std::string& name) const;
  PortRef* find_input(const std::string& name) const;

  std::vector<PortRef*> inputs;  // in construction order, not owned
  std::vector<Port*> outputs;    // in construction order, not owned

 protected:
  void disconnect_outputs();
};

// An output of a node.
class Port {
 public:
  Port(Node* owner, std::string name);
  virtual ~Port();  // must have no clients left
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  // Removes every link to this output, under the audio lock.
  void disconnect_all();

  std::string name;
  Node* owner;
  size_t index;
  std::unordered_set<PortRef*> clients;
};

template <typename T>
class PortOf : public Port {
 public:
  using Port::Port;
  T value{};
};

// An input of a node; its value is the sum of its sources.
class PortRef {
 public:
  PortRef(Node* owner, std::string name);
  virtual ~PortRef();  // disconnects every remaining source
  PortRef(const PortRef&) = delete;
  PortRef& operator=(const PortRef&) = delete;

  virtual bool accepts(Port* port) const = 0;

  // Adds a link (a link already there is kept, true). lock says whether to
  // take the audio lock around the change.
  bool connect(Port* port, bool lock);
  // Removes a link that must exist.
  void disconnect(Port* port, bool lock);

  std::string name;
  Node* owner;
  size_t index;
  std::vector<Port*> sources;  // in connection order, each once
};

template <typename T>
class PortRefOf : public PortRef {
 public:
  using PortRef::PortRef;
  bool accepts(Port* port) const override {
    return port != nullptr && dynamic_cast<PortOf<T>*>(port) != nullptr;
  }
  // The values of the sources, in connection order.
  std::vector<const T*> values() const {
    std::vector<const T*> out;
    out.reserve(sources.size());
    for (Port* p : sources) out.push_back(&static_cast<PortOf<T>*>(p)->value);
    return out;
  }
};

using BlockPort = PortOf<Block>;
using BlockInput = PortRefOf<Block>;

// Zeros for no sources, else the first block plus each further one in order.
Block sum_sources(const std::vector<const Block*>& blocks);

// Links output out_name of from to input in_name of to, under the audio lock.
// False when a name is unknown or the input refuses the port.
bool connect(Node* from, const std::string& out_name, Node* to, const std::string& in_name);

}  // namespace Sound

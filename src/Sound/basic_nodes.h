#pragma once
// The small node kinds: the output node that turns the mix into the device's
// 16-bit stream, arithmetic on two inputs or constants, the panning mix and
// the linear ramp. Buses, volumes and fades are built from these.
#include <cstdint>

#include "Sound/node.h"

namespace Sound {

// Sums "l" and "r" into 1024 interleaved stereo frames of signed 16-bit.
class OutputNode : public Node {
 public:
  OutputNode();
  ~OutputNode() override;
  void compute() override;

  BlockInput l{this, "l"};
  BlockInput r{this, "r"};
  int16_t buffer[2 * AudioBufferLength] = {};
  // Samples at the end of the buffer not yet handed to the device.
  uint64_t pending = 0;
};

// out = a op b, where an input without sources is replaced by its constant.
// Each kind disconnects in its own destructor: once that has run, op is the
// base's pure one, and a pass must no longer reach the node.
class ArithmeticNode : public Node {
 public:
  ArithmeticNode(float a, float b) : a(a), b(b) {}
  ~ArithmeticNode() override;
  void compute() override;

  // Written by the owner under the audio lock.
  float a;
  float b;
  BlockInput in_a{this, "a"};
  BlockInput in_b{this, "b"};
  BlockPort out{this, "out"};

 protected:
  virtual float op(float x, float y) const = 0;
};

class AddNode : public ArithmeticNode {
 public:
  using ArithmeticNode::ArithmeticNode;
  ~AddNode() override { disconnect_outputs(); }

 protected:
  float op(float x, float y) const override { return x + y; }
};
class SubNode : public ArithmeticNode {
 public:
  using ArithmeticNode::ArithmeticNode;
  ~SubNode() override { disconnect_outputs(); }

 protected:
  float op(float x, float y) const override { return x - y; }
};
class MulNode : public ArithmeticNode {
 public:
  using ArithmeticNode::ArithmeticNode;
  ~MulNode() override { disconnect_outputs(); }

 protected:
  float op(float x, float y) const override { return x * y; }
};
class DivNode : public ArithmeticNode {
 public:
  using ArithmeticNode::ArithmeticNode;
  ~DivNode() override { disconnect_outputs(); }

 protected:
  float op(float x, float y) const override { return x / y; }
};

// Pans "in" into "l" and "r" with a linear law: l + r = gain * in. "pan" and
// "gain" take the first source's block when connected, else the constants.
class MixNode : public Node {
 public:
  MixNode(float pan, float gain) : pan(pan), gain(gain) {}
  ~MixNode() override;
  void compute() override;

  float pan;
  float gain;
  BlockInput in{this, "in"};
  BlockInput in_pan{this, "pan"};
  BlockInput in_gain{this, "gain"};
  BlockPort l{this, "l"};
  BlockPort r{this, "r"};
};

// A value that moves linearly toward a target and stops there.
class LineNode : public Node {
 public:
  explicit LineNode(float value) : value(value) {}
  ~LineNode() override;
  void compute() override;

  // Heads for target over seconds, or jumps there when seconds <= 0. With
  // keep_faster a ramp already heading the same way at least as fast keeps
  // its pace. Takes the audio lock.
  void ramp(bool keep_faster, float target, float seconds);

  float value;
  float slope = 0;  // per frame
  float target = 0;
  BlockPort out{this, "out"};
};

}  // namespace Sound

/*
 * Compute steps of the basic audio nodes, each called once per graph pass to fill its output
 * blocks from its inputs' summed sources. The output node converts to interleaved 16-bit samples
 * and records how many await the device. The line node's ramp sets its pace from the main thread
 * under the audio lock.
 */
#include "Sound/basic_nodes.h"

#include <cmath>

#include "Sound/engine.h"
#include "core/assert.h"
#include "core/log.h"

namespace Sound {

namespace {

int16_t to_s16(float v) {
  // NaN becomes silence, and values are clipped to -1..1 before scaling to ±32766.
  if (std::isnan(v)) return 0;
  if (v > 1.0f) v = 1.0f;
  if (v < -1.0f) v = -1.0f;
  return int16_t(v * 32766.0f);  // truncation toward zero
}

}  // namespace

OutputNode::OutputNode() = default;
OutputNode::~OutputNode() { disconnect_outputs(); }

void OutputNode::compute() {
  if (pending != 0) log_warning() << "over-writing some old mix." << std::endl;
  Block left = sum_sources(l.values());
  Block right = sum_sources(r.values());
  for (int i = 0; i < AudioBufferLength; ++i) {
    buffer[2 * i] = to_s16(left[i]);
    buffer[2 * i + 1] = to_s16(right[i]);
  }
  // fill_stream reads from the buffer's end minus pending, so a full buffer starts it at sample 0.
  pending = 2 * AudioBufferLength;
}

ArithmeticNode::~ArithmeticNode() { disconnect_outputs(); }

void ArithmeticNode::compute() {
  std::vector<const Block*> a_vals = in_a.values();
  std::vector<const Block*> b_vals = in_b.values();
  Block& o = out.value;
  if (!a_vals.empty() && !b_vals.empty()) {
    Block A = sum_sources(a_vals);
    Block B = sum_sources(b_vals);
    for (int i = 0; i < AudioBufferLength; ++i) o[i] = op(A[i], B[i]);
  } else if (!a_vals.empty()) {
    Block A = sum_sources(a_vals);
    for (int i = 0; i < AudioBufferLength; ++i) o[i] = op(A[i], b);
  } else if (!b_vals.empty()) {
    Block B = sum_sources(b_vals);
    for (int i = 0; i < AudioBufferLength; ++i) o[i] = op(a, B[i]);
  } else {
    ASSERT(a_vals.empty() && b_vals.empty());
    float v = op(a, b);
    for (int i = 0; i < AudioBufferLength; ++i) o[i] = v;
  }
}

MixNode::~MixNode() { disconnect_outputs(); }

void MixNode::compute() {
  Block IN = sum_sources(in.values());
  std::vector<const Block*> pans = in_pan.values();
  std::vector<const Block*> gains = in_gain.values();
  for (int i = 0; i < AudioBufferLength; ++i) {
    float P = pans.empty() ? pan : (*pans[0])[i];
    float G = gains.empty() ? gain : (*gains[0])[i];
    // Pan 0 with gain 1 puts half the input on each side. Pan 1 sends it all right, and pan -1
    // sends it all left.
    l.value[i] = (1 - P) * (0.5f * G) * IN[i];
    r.value[i] = (1 + P) * (0.5f * G) * IN[i];
  }
}

LineNode::~LineNode() { disconnect_outputs(); }

// Each frame outputs the current value, then steps by slope. When the next step would pass target,
// the rest of the block is target and the value stops there. For example, from 0 toward 0.5 at
// slope 0.25 the output is 0, 0.25, 0.5, 0.5 and so on.
void LineNode::compute() {
  Block& o = out.value;
  float v = value;
  if (v < target) {
    for (int k = 0; k < AudioBufferLength; ++k) {
      float next = v + slope;
      if (next > target) {
        for (int j = k; j < AudioBufferLength; ++j) o[j] = target;
        value = target;
        return;
      }
      o[k] = v;
      v = next;
    }
    value = v;
  } else if (v > target) {
    for (int k = 0; k < AudioBufferLength; ++k) {
      float next = v + slope;
      if (next < target) {
        for (int j = k; j < AudioBufferLength; ++j) o[j] = target;
        value = target;
        return;
      }
      o[k] = v;
      v = next;
    }
    value = v;
  } else {
    for (int k = 0; k < AudioBufferLength; ++k) o[k] = value;
  }
}

void LineNode::ramp(bool keep_faster, float new_target, float seconds) {
  AudioLock lock;
  target = new_target;
  if (seconds > 0) {
    // This is the slope per frame: going from 0 to 1 over 0.5 s gives 1 / 24000.
    float s = (target - value) / (float(AudioSampleRate) * seconds);
    if (!keep_faster || ((s > 0) != (slope > 0)) || std::fabs(s) > std::fabs(slope)) slope = s;
  } else {
    value = target;
    slope = 0;
  }
}

}  // namespace Sound

#pragma once
// Paper strokes (style 's'): a textured brush stroke along every edge of the
// selected outlines. Each edge gets its own strip over one copy of the stroke
// texture: a head piece, a middle piece repeated as the edge's length asks,
// and a tail piece, with the texture's ends overhanging the edge's ends.
// Edges are not joined; at corners the overhangs overlap.
#include <memory>
#include <string>
#include <vector>

#include "core/assert.h"
#include "styles/style_compute.h"
#include "styles/style_guts.h"

struct PaperStrokeParams {
  Vector4f StrokeColor;
  double StrokeWidth;
  double StrokeInset;  // share of the width left of the edge's direction
  std::string StrokeTexture;
  Vector<double, 4> StrokeP;  // texture u at the start, head end, tail start, end
  std::string PaperTexture;

  template <typename OP>
  void distribute(OP& op) {
    op("StrokeColor", &StrokeColor, Vector4f(1.0f, 1.0f, 1.0f, 1.0f), "");
    op("StrokeWidth", &StrokeWidth, 0.5, "");
    op("StrokeInset", &StrokeInset, 0.5, "");
    op("StrokeTexture", &StrokeTexture, "stroke", "");
    op("StrokeP", &StrokeP, Vector<double, 4>(0.1, 0.25, 0.75, 0.9), "");
    op("PaperTexture", &PaperTexture, "paper", "");
  }
};

class PaperStrokeStyleGuts : public PathStyleGuts {
 public:
  PaperStrokeStyleGuts();
  using PathStyleGuts::launch;
  using PathStyleGuts::updated;

  std::unique_ptr<PaperStrokeParams> params;

 protected:
  bool updated(const ParamList& in, ParamList& out) override;
  std::shared_ptr<StyleGutsCompute> launch(char collide, const std::vector<PathsPacket>& packets) override;
};

class MakePaperStroke : public StyleGutsCompute, public PaperStrokeParams {
 public:
  MakePaperStroke(char collide, const PaperStrokeParams& params, const std::vector<PathsPacket>& packets);
  std::unique_ptr<StyleLayer> compute() override;

  void make_strokes();
  void add_stroke(const std::vector<Vector2d>& pts);

  double texture_length = 1.0;  // world length of one copy of the texture
  std::vector<PathsPacket> packets;
  std::vector<std::vector<Vector2d>> paths;
  std::vector<Vector2f> verts;
  std::vector<Vector2f> texcoords;
  bool cancel = false;
};

// Turns a sequence of vertices into separate triangles: q0 q1 q2, q2 q1 q3,
// q2 q3 q4, ...; restart() begins a new strip.
template <typename A0, typename A1>
class TriStrip {
 public:
  TriStrip(std::vector<A0>* v0, std::vector<A1>* v1) : v0(v0), v1(v1) {
    ASSERT(v0);
    ASSERT(v1);
    ASSERT(v1->size() == v0->size());
    ASSERT(v0->size() % 3 == 0);
  }
  void add(const A0& a0, const A1& a1) {
    if (full) {
      v0->push_back(slot0[0]);
      v0->push_back(slot0[1]);
      v0->push_back(a0);
      v1->push_back(slot1[0]);
      v1->push_back(slot1[1]);
      v1->push_back(a1);
    }
    slot0[next] = a0;
    slot1[next] = a1;
    if (next == 1) full = true;
    next ^= 1;
  }
  void restart() {
    full = false;
    next = 0;
  }

 private:
  std::vector<A0>* v0;
  std::vector<A1>* v1;
  A0 slot0[2];
  A1 slot1[2];
  int next = 0;
  bool full = false;
};

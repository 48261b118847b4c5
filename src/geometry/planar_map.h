#pragma once
// An exact planar arrangement of polylines on an integer grid: every
// crossing and touching point becomes a shared vertex, overlapping input
// becomes one edge carrying a signed count, and the filled faces are
// triangulated. Every decision is exact integer arithmetic and every random
// choice comes from the map's own seeded generator, so the same input and
// seed always give the same triangles.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/assert.h"
#include "core/box.h"
#include "core/random.h"
#include "core/vector.h"

// A signed integer that must lie within +-(2^BITS - 1).
template <int BITS>
struct BitsInt {
  static constexpr int64_t MaxVal = (int64_t(1) << BITS) - 1;
  static constexpr int64_t MinVal = -MaxVal;
  int32_t value;

  BitsInt() = default;
  BitsInt(int64_t b) { *this = b; }
  BitsInt& operator=(int64_t b) {
    ASSERT(b >= MinVal);
    ASSERT(b <= MaxVal);
    value = int32_t(b);
    return *this;
  }
  operator int64_t() const { return value; }
};

using Point = Vector<BitsInt<19>, 2>;
using PointDelta = Vector<BitsInt<20>, 2>;

// Half-width of the working square, also the root cell of the edge bins.
constexpr int32_t MaxDiam = 524088;

struct PMEdge {
  unsigned c[2];  // point indices, c[0] < c[1]
  int count;      // input segments running c[0] -> c[1], minus those running back

  PMEdge(unsigned a, unsigned b, int count) : c{a, b}, count(count) { ASSERT(c[0] < c[1]); }
};

// Orders the neighbours of one point by the angle of their direction from
// it, starting at (1, 0) and turning toward (0, 1).
struct CClockwise {
  const std::vector<Point>& points;
  unsigned ci;
  CClockwise(const std::vector<Point>& points, unsigned ci) : points(points), ci(ci) {
    ASSERT(ci < points.size());
  }
  bool operator()(unsigned a, unsigned b) const;
};

class PlanarMap {
 public:
  static constexpr int Levels = 5;

  int fill_rule;                            // 0 even-odd, 1 non-zero
  std::vector<std::vector<unsigned>> outs;  // neighbours of each point, in angular order
  std::vector<Point> points;                // insertion order; never removed
  std::vector<PMEdge> edges;
  // While inserting, of each edge: the quadtree cell holding its box, and
  // when it was filed there. Edges are met cell by cell along the walk of
  // find_bin, and within one cell in the order they were filed.
  struct EdgeSlot {
    unsigned bin;
    uint64_t stamp;
  };
  std::vector<EdgeSlot> edge_slots;
  std::vector<std::vector<unsigned>> loops;       // face boundary loops
  std::vector<unsigned> loop_faces;               // face of each loop
  std::vector<std::vector<unsigned>> face_loops;  // loops of each face; outer loop first
  std::vector<int> face_counts;                   // winding count, later fill, of each face
  std::vector<std::vector<Vector3ui>> face_tris;  // triangles of each face
  MT19937 rng;
  // Set when insertion or peeling gave up (see add_edge) or `stop` answered
  // true while inserting or peeling; the map then has no faces and no
  // triangles, and further edges are ignored.
  bool failed = false;
  // Lookup work done by insertion and peeling so far: grid cells visited,
  // points and edges looked at, and half-edges looked at by the hole search.
  // Past work_limit insertion or peeling gives up as above.
  uint64_t work = 0;
  uint64_t work_limit = ~uint64_t(0);
  // Points and edges looked at by triangulation so far. Past tri_work_limit,
  // or once `stop` answers true (asked every few million steps), the faces
  // left get no triangles and triangulate_face answers false.
  uint64_t tri_work = 0;
  uint64_t tri_work_limit = ~uint64_t(0);
  std::function<bool()> stop;
  bool tri_stopped = false;

  PlanarMap(int fill_rule, unsigned seed);
  // The whole pipeline: insertion of every segment of every path (paths
  // are not closed here), two passes of faces and fills, triangulation.
  PlanarMap(const std::vector<std::vector<Point>>& paths, int fill_rule, unsigned seed);

  // Insertion.
  size_t add_point(Point p);
  void add_edge(Point a, Point b, int count);
  void compact();
  void compute_outs();

  // Faces and fills.
  bool peel_loop();
  void do_face_counts();
  void counts_to_fills();
  void face_counts_to_edges();

  // Triangulation.
  bool triangulate_face();
  void triangulate_loop(const std::vector<unsigned>& loop, std::vector<Vector3ui>& tris);
  void retriangulate();

  // Exact predicates.
  static int line_side(Point a, Point b, Point c);
  static bool on_segment(Point p, Point a, Point b);
  static Point round_to_point(Vector2d v);

 private:
  // One piece of a segment waiting to be inserted.
  struct Piece {
    Point a, b;
    int count;
  };
  // Of the add_edge call running: the first point it made, and how often
  // it crossed an edge ending at such a point.
  size_t insert_first_point = 0;
  unsigned recrossings = 0;

  // Lookups while inserting: each point by its coordinates, and the points
  // and edges by the square grid cells they pass through.
  std::unordered_map<uint64_t, unsigned> point_at;
  std::unordered_map<uint64_t, std::vector<unsigned>> point_cells;
  std::unordered_map<uint64_t, std::vector<unsigned>> edge_cells;
  uint64_t next_stamp = 0;
  std::vector<int> bin_rank;  // position of each cell in the walk being checked

  // How much work passes between two questions to `stop` (a few million
  // steps: well under a second, and the question costs nothing then).
  static constexpr uint64_t StopCheckEvery = uint64_t(1) << 22;
  // Counts triangulation work; true once it has to stop.
  bool tri_step(uint64_t amount);
  uint64_t next_stop_check = 0;
  uint64_t next_work_check = 0;

  // Points with edges by decreasing x, then y: the order peel_loop takes
  // its seeds in, and how far it got.
  std::vector<unsigned> seed_order;
  size_t seed_next = 0;

  void insert_piece(Point a, Point b, int count, std::vector<Piece>& pending);
  void push_edge(const PMEdge& e);
  void index_edge(unsigned e);
  void unindex_edge(unsigned e);
  void clear_index();
  // Files the loop under its face; false when the work limit or `stop`
  // made the map give up.
  bool classify_loop(unsigned loop_index);
  // Counts peeling work; true once the map has to give up.
  bool face_step(uint64_t amount);
  bool is_visible(const std::vector<unsigned>& outer, size_t i, unsigned p, unsigned p_prev,
                  unsigned p_next, const std::vector<Vector2ui>& half_edges) const;
};

// The quadtree cell holding the box of a and b.
unsigned edge_bin(Point a, Point b);

// Fills the given paths (each closed if it is not) into triangles. The box
// must hold every point: it is mapped onto the grid, shared by all fills of
// one drawing. Appends one vertex per map point, in the caller's
// coordinates, and the triangles as indices into `vertices`.
void triangulate_paths(int fill_rule, const std::vector<std::vector<Vector2d>>& paths,
                       const Box2d& box, std::vector<Vector2d>& vertices,
                       std::vector<Vector3ui>& triangles);

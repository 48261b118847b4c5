// The in-place simulation: bodies as outlines and the edge/polygon collider.
#include "editor/mode_drawing_gl.h"

#include <cmath>

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Collision/phEPCollider.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phFixture.h"
#include "Physics/Dynamics/phWorld.h"
#include "core/ticks.h"
#include "editor/sim_mode.h"
#include "Scene/text_draw.h"

using namespace edit_draw;

namespace {

void ph_vertex(const phVec2& v) { glVertex2f(v.x, v.y); }

void ph_line(const phVec2& a, const phVec2& b) {
  glBegin(GL_LINES);
  ph_vertex(a);
  ph_vertex(b);
  glEnd();
}

// A line shading from white at a to black at b.
void ph_fade_line(const phVec2& a, const phVec2& b) {
  glBegin(GL_LINES);
  glColor3f(1, 1, 1);
  ph_vertex(a);
  glColor3f(0, 0, 0);
  ph_vertex(b);
  glEnd();
}

// Rotates by xf.q (cosine c, sine s) and translates by xf.p in column-major order. Every call
// needs a matching glPopMatrix.
void push_frame(const phTransform& xf) {
  glPushMatrix();
  const GLfloat mat[16] = {xf.q.c, xf.q.s, 0, 0, -xf.q.s, xf.q.c, 0, 0, 0, 0, 1, 0, xf.p.x, xf.p.y, 0, 1};
  glMultMatrixf(mat);
}

// Runs the edge/polygon collider and shows how it found its contact.
void draw_collider(const phPolygonShape& poly, const phTransform& poly_xf, phEdgeShape edge,
                   const phTransform& edge_xf) {
  // The polygon's sides and midpoint normals are drawn in its own frame, and that matrix is popped
  // before the edge's frame is pushed.
  push_frame(poly_xf);
  glBegin(GL_LINES);
  for (int32 i = 0; i < poly.m_count; ++i) {
    const phVec2& a = poly.m_vertices[i];
    const phVec2 mid = 0.5f * (a + poly.m_vertices[(i + 1) % poly.m_count]);
    glColor3f(0, 1, 1);
    ph_vertex(a);
    ph_vertex(poly.m_vertices[(i + 1) % poly.m_count]);
    glColor3f(0, 0.5f, 0.5f);
    ph_vertex(mid);
    ph_vertex(mid + poly.m_normals[i]);
  }
  glEnd();
  glPopMatrix();
  push_frame(edge_xf);
  // The ghost neighbours are drawn only when present: the previous one dark green, the edge itself
  // yellow, the next one dark blue.
  if (edge.m_hasVertex0) {
    glColor3f(0, 0.5f, 0);
    ph_line(edge.m_vertex0, edge.m_vertex1);
  }
  glColor3f(1, 1, 0);
  ph_line(edge.m_vertex1, edge.m_vertex2);
  if (edge.m_hasVertex3) {
    glColor3f(0, 0, 0.5f);
    ph_line(edge.m_vertex2, edge.m_vertex3);
  }
  // `edge` is a by-value copy, so giving it the polygon radius here leaves the chain's child edge
  // untouched.
  edge.m_radius = ph_polygonRadius;
  phManifold manifold;
  phEPCollider col;
  col.Collide(&manifold, &edge, edge_xf, &poly, poly_xf);
  // Only a face-B result draws the collider's internals, with the edge frame still pushed. The
  // edge is white, the collider normal green, the lower and upper limits yellow and cyan, and a
  // grey cross marks the polygon centroid.
  if (manifold.type == phManifold::e_faceB) {
    const phVec2 e1 = col.m_v1, e2 = col.m_v2, mid = 0.5f * (e1 + e2);
    glColor3f(1, 1, 1);
    ph_line(e1, e2);
    glColor3f(0, 1, 0);
    ph_line(mid, mid + col.m_normal);
    glColor3f(1, 1, 0);
    ph_line(mid, mid + col.m_lowerLimit);
    glColor3f(0, 1, 1);
    ph_line(mid, mid + col.m_upperLimit);
    glColor3f(0.5f, 0.5f, 0.5f);
    ph_line(col.m_centroidB - phVec2(0.1f, 0.1f), col.m_centroidB + phVec2(0.1f, 0.1f));
    ph_line(col.m_centroidB + phVec2(-0.1f, 0.1f), col.m_centroidB + phVec2(0.1f, -0.1f));
    // The collider's search for the polygon's separating face, again; the
    // face found last wins.
    const phTempPolygon& pb = col.m_polygonB;
    // `perp` picks which limit applies to a face: normals on its positive side test against the
    // upper limit, others against the lower.
    const phVec2 perp(-col.m_normal.y, col.m_normal.x);
    int32 found = -1;
    float32 kept = -ph_maxFloat;
    for (int32 i = 0; i < pb.count; ++i) {
      // The separation is the smaller distance of the two edge endpoints from the face's vertex,
      // measured along the negated face normal.
      const phVec2 n = -pb.normals[i];
      const float32 sep = std::min(phDot(n, pb.vertices[i] - e1), phDot(n, pb.vertices[i] - e2));
      // A face separated by more than the collider radius is taken at once and sets `kept`; later
      // faces can still replace it.
      if (sep > col.m_radius) {
        found = i;
        kept = sep;
        continue;
      }
      const phVec2 limit = phDot(n, perp) >= 0.0f ? col.m_upperLimit : col.m_lowerLimit;
      // Faces whose normal lies beyond the chosen limit by more than the angular slop cannot be
      // the reference face.
      if (phDot(n - limit, col.m_normal) < -ph_angularSlop) continue;
      if (sep > kept) {
        found = i;
        kept = sep;
      }
    }
    // With a face found, the edge is redrawn in blue and the separation is shown from the face's
    // first vertex along its normal.
    if (found >= 0) {
      const phVec2 v1 = pb.vertices[found], v2 = pb.vertices[(found + 1) % pb.count];
      const phVec2 normal = pb.normals[found];
      glColor3f(0, 0, 1);
      ph_line(e1, e2);
      ph_line(v1, v1 + kept * normal);
      // `side` runs along the face. The edge segment is clipped against both side planes of the
      // face, and the part surviving both clips is drawn in cyan.
      const phVec2 side(normal.y, -normal.x);
      phClipVertex in[2], clip1[2], clip2[2];
      in[0].v = e1;
      in[1].v = e2;
      in[0].id = in[1].id = phContactID();
      if (phClipSegmentToLine(clip1, in, side, phDot(side, v1), found) == 2 &&
          phClipSegmentToLine(clip2, clip1, -side, phDot(-side, v2), (found + 1) % pb.count) == 2) {
        glColor3f(0, 1, 1);
        ph_line(clip2[0].v, clip2[1].v);
      }
    }
    // The manifold's local points with its local normal, each shading from white to black.
    for (int32 i = 0; i < manifold.pointCount; ++i)
      ph_fade_line(manifold.points[i].localPoint, manifold.points[i].localPoint + manifold.localNormal);
  }
  glPopMatrix();
  // Contact points are also shown in world space. This comes after the pop, since the world
  // manifold is built from both transforms and both radii.
  if (manifold.pointCount > 0) {
    phWorldManifold world;
    world.Initialize(&manifold, edge_xf, edge.m_radius, poly_xf, poly.m_radius);
    for (int32 i = 0; i < manifold.pointCount; ++i) ph_fade_line(world.points[i], world.points[i] + world.normal);
  }
}

}  // namespace

// The current tick as text near the top; x is offset by -aspect_now() so the text keeps to the
// left side.
void GLModeServices::draw_screen(IFMSim& m, IFModeController*, unsigned) {
  glColor4f(1, 1, 1, 1);
  draw_text(ticks_to_string(m.sim->state.current_tick, DontColor),
            Vector2f(0.01f - float(aspect_now()), 0.92f), 0, nullptr, 0.07f);
}

// The bodies of the physics world as outlines in their own frames, then the
// edge/polygon collider run on the chosen polygon fixture and chain edge.
void GLModeServices::draw_world(IFMSim& m, IFModeController* con, unsigned) {
  // The zone border is filled dark grey as a backdrop behind the outlines.
  const Box2d& border = m.zone->border;
  glColor3f(0.1f, 0.1f, 0.1f);
  glBegin(GL_QUADS);
  glVertex2d(border.min.x, border.min.y);
  glVertex2d(border.max.x, border.min.y);
  glVertex2d(border.max.x, border.max.y);
  glVertex2d(border.min.x, border.max.y);
  glEnd();
  // The collider display uses the debug_poly-th polygon fixture and the debug_edge-th chain child
  // edge, counted across all bodies in body-list order. An index past the last of either leaves
  // nothing chosen and skips the collider.
  const phPolygonShape* debug_poly = nullptr;
  phTransform debug_poly_xf, debug_edge_xf;
  phEdgeShape debug_edge;
  bool have_edge = false;
  uint32_t poly_count = 0, edge_count = 0;
  // Each body's fixtures are drawn with its transform pushed, so shape vertices are used as
  // stored.
  for (const phBody* body = m.sim->world->GetBodyList(); body; body = body->GetNext()) {
    const phTransform& xf = body->GetTransform();
    push_frame(xf);
    for (const phFixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      const phShape* shape = f->GetShape();
      switch (shape->GetType()) {
        // Circles are not drawn; each one logs a warning on every frame.
        case phShape::e_circle:
          log_warning() << "Not showing circle" << std::endl;
          break;
        // Plain edge shapes are drawn white but do not count toward the debug edge index; only
        // chain children do.
        case phShape::e_edge: {
          const auto* e = static_cast<const phEdgeShape*>(shape);
          glColor3f(1, 1, 1);
          ph_line(e->m_vertex1, e->m_vertex2);
          break;
        }
        case phShape::e_polygon: {
          const auto* poly = static_cast<const phPolygonShape*>(shape);
          ASSERT(poly->m_count > 0);
          glBegin(GL_LINES);
          for (int32 i = 0; i < poly->m_count; ++i) {
            const phVec2& a = poly->m_vertices[i];
            const phVec2& b = poly->m_vertices[(i + 1) % poly->m_count];
            const phVec2 mid = 0.5f * (a + b);
            glColor4f(0, 1, 1, 0.5f);
            ph_vertex(a);
            ph_vertex(b);
            glColor4f(0, 0.5f, 0.5f, 0.5f);
            ph_vertex(mid);
            ph_vertex(mid + poly->m_normals[i]);
          }
          glEnd();
          // The post-increment compares the count before it grows, so debug_poly 0 selects the
          // first polygon.
          if (poly_count++ == m.debug_poly) {
            debug_poly = poly;
            debug_poly_xf = xf;
          }
          break;
        }
        case phShape::e_chain: {
          const auto* chain = static_cast<const phChainShape*>(shape);
          glBegin(GL_LINES);
          // A chain of m vertices has m - 1 child edges; e.g. 5 vertices give 4.
          for (int32 i = 0; i + 1 < chain->m_count; ++i) {
            phEdgeShape e;
            chain->GetChildEdge(&e, i);
            glColor4f(1, 1, 0, 0.5f);
            ph_vertex(e.m_vertex1);
            ph_vertex(e.m_vertex2);
            glColor4f(0.5f, 0.5f, 0, 0.5f);
            // Ghost neighbours run in a dimmer yellow to the quarter and three-quarter points, so
            // each shows which end it hangs from.
            if (e.m_hasVertex0) {
              ph_vertex(e.m_vertex0);
              ph_vertex(e.m_vertex1 + 0.25f * (e.m_vertex2 - e.m_vertex1));
            }
            if (e.m_hasVertex3) {
              ph_vertex(e.m_vertex1 + 0.75f * (e.m_vertex2 - e.m_vertex1));
              ph_vertex(e.m_vertex3);
            }
            if (edge_count++ == m.debug_edge) {
              debug_edge = e;
              debug_edge_xf = xf;
              have_edge = true;
            }
          }
          glEnd();
          break;
        }
        default:
          ASSERT(0 && "Unknown shape type.");
      }
    }
    glPopMatrix();
  }
  // The collider runs only when both a polygon and an edge were chosen.
  if (debug_poly && have_edge) draw_collider(*debug_poly, debug_poly_xf, debug_edge, debug_edge_xf);
  if (m.grabbed >= 0) {
    ASSERT(m.zone->dynamics.size() == m.state.dynamics.size());
    // The grab point is rebuilt from the drawn pose by the inverse of item_at's mapping, and a red
    // line joins it to the mouse.
    const Vector3f& pose = m.state.dynamics[m.grabbed].pos;
    const float c = std::cos(pose.c[2]), sn = std::sin(pose.c[2]);
    const Vector2d p(pose.x + c * m.grab_offset.x - sn * m.grab_offset.y,
                     pose.y + sn * m.grab_offset.x + c * m.grab_offset.y);
    glColor3f(1, 0, 0);
    line(p, con->mouse_world);
  }
}

#include "Scene/object.h"

#include <algorithm>
#include <cmath>

#include "Scene/font.h"
#include "core/assert.h"
#include "geometry/transform.h"

namespace Scene {

Object::Object(const std::string& name) : name(name) {}

Object::~Object() {
  while (!children.empty()) {
    const size_t old_size = children.size();
    delete children.back();  // the child's destructor takes it off the list
    ASSERT(old_size > children.size());
  }
  remove_from_parent();
}

bool Object::hit_test(const Vector2d&) { return false; }
void Object::update_self(double) {}
void Object::draw_self() {}

Object* Object::add_child(Object* child) {
  child->remove_from_parent();
  children.push_back(child);
  child->parent = this;
  return child;
}

void Object::remove_from_parent() {
  if (!parent) return;
  auto f = std::find(parent->children.begin(), parent->children.end(), this);
  const bool found = f != parent->children.end();
  ASSERT(found);
  parent->children.erase(f);
  parent = nullptr;
}

void Object::raise() {
  if (!parent) return;
  auto& list = parent->children;
  auto f = std::find(list.begin(), list.end(), this);
  ASSERT(f != list.end());
  list.erase(f);
  list.push_back(this);
}

void Object::refresh_inverse() { ::inverse(transform, inverse); }

void Object::set_transform(const Transform2d& t) {
  transition = 0.0;
  target = t;
  transform = t;
  refresh_inverse();
}

Transform2d Object::world_transform() const {
  if (!parent) return transform;
  return parent->world_transform() * transform;
}

void Object::update(double dt) {
  if (transition > 0.0) {
    transition -= dt;
    if (transition <= 0.0) {
      transform = target;
      transition = 0.0;
    } else {
      // Each step covers the same share of the time left, so the move ends
      // on target exactly when the time runs out, whatever the frame times.
      const float s = float(dt / (transition + dt));
      for (int r = 0; r < 2; ++r) {
        double* row = transform.m[r];
        const double* goal = target.m[r];
        row[2] += (goal[2] - row[2]) * s;
        const double len = std::hypot(row[0], row[1]);
        const double goal_len = std::hypot(goal[0], goal[1]);
        if (len == 0.0 || goal_len == 0.0) {
          row[0] += (goal[0] - row[0]) * s;
          row[1] += (goal[1] - row[1]) * s;
        } else {
          // Turn and scale the row vector toward the target's.
          const double u = row[0] / len, v = row[1] / len;
          const double phi = std::atan2(u * goal[1] - v * goal[0], u * goal[0] + v * goal[1]);
          const double new_len = len + (goal_len - len) * s;
          const double c = std::cos(phi * s), sn = std::sin(phi * s);
          row[0] = new_len * (u * c - v * sn);
          row[1] = new_len * (v * c + u * sn);
        }
      }
    }
    refresh_inverse();
  }
  const std::vector<Object*> list = children;  // children may change while updating
  for (Object* child : list) child->update(dt);
  update_self(dt);
}

bool mesh_hit(const Mesh& mesh, const Vector2d& p) {
  const Vector2f q(p);
  auto side = [](const Vector2f& a, const Vector2f& b, const Vector2f& c) {
    return cross(b - a, c - a);
  };
  for (const Vector3ui& t : mesh.triangles) {
    bool inside = true;
    for (int e = 0; e < 3 && inside; ++e) {
      const Vector2f& a = mesh.verts[t.c[e]].pos;
      const Vector2f& b = mesh.verts[t.c[(e + 1) % 3]].pos;
      const Vector2f& o = mesh.verts[t.c[(e + 2) % 3]].pos;
      const float sp = side(a, b, q), so = side(a, b, o);
      // On the edge, or on the opposite vertex's side (a zero-area
      // triangle has no side: only points on its line hit).
      inside = sp == 0.0f || (sp > 0.0f && so > 0.0f) || (sp < 0.0f && so < 0.0f);
    }
    if (inside) return true;
  }
  return false;
}

}  // namespace Scene

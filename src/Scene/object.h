#pragma once
// The scene-object tree: drawable nodes, each with its own 2x3 transform
// into its parent's coordinates, updated and drawn recursively. A node owns
// its children; deleting a node deletes its subtree and detaches it from its
// parent. Moves may be animated: update() turns, scales and slides the
// transform toward a target so that it arrives exactly when the time runs
// out. Main thread only; drawing is fixed-function OpenGL (the *_gl.cpp half).
#include <string>
#include <vector>

#include "Scene/mesh.h"
#include "core/matrix.h"
#include "core/vector.h"

namespace Scene {

class Font;

// Matrix stack helpers over the current GL matrix mode.
void push_matrix();
void pop_matrix();
// Multiplies the current matrix by t, z passed through.
void mult_matrix(const Transform2d& t);
// Fixed-function drawing of a mesh with its vertex colours (nothing when it
// has no triangles).
void draw(const Mesh& mesh);
// The same triangles with positions only, so they take the current colour.
void draw_positions(const Mesh& mesh);

class Object {
 public:
  explicit Object(const std::string& name);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual bool hit_test(const Vector2d& p);
  virtual void update_self(double dt);
  virtual void draw_self();

  // Moves child from any former parent to the end of this one's children.
  Object* add_child(Object* child);
  void remove_from_parent();
  // To the end of the parent's children: drawn over its siblings.
  void raise();
  // Places the object at once, ending any animated move.
  void set_transform(const Transform2d& t);
  Transform2d world_transform() const;

  void update(double dt);
  void draw();  // in the *_gl.cpp half

  std::string name;
  Object* parent = nullptr;
  std::vector<Object*> children;  // owned, in drawing order
  bool visible = true;
  double transition = 0.0;  // seconds left of the move toward target
  Transform2d transform = Transform2d::identity();
  Transform2d inverse = Transform2d::identity();  // identity when transform is singular
  Transform2d target = Transform2d::identity();

 protected:
  void refresh_inverse();
};

// True when p lies inside or on the border of a triangle of the mesh.
bool mesh_hit(const Mesh& mesh, const Vector2d& p);

class MeshObject : public Object {
 public:
  MeshObject(const Mesh& mesh, const std::string& name);
  bool hit_test(const Vector2d& p) override;
  void draw_self() override;
  void set_mesh(const Mesh& mesh);

  Mesh mesh;
};

// One line of editable text in a mesh font, with an optional cursor.
class TextObject : public Object {
 public:
  TextObject(Font* font, const std::string& text, const std::string& name, float height,
             const Vector4f& color);
  bool hit_test(const Vector2d& p) override;
  void draw_self() override;
  // cursor is a byte position, -1 for none.
  void set_text(const std::string& text, int cursor);

  Font* font;
  std::string text;
  int cursor = -1;
  float height;
  Vector4f text_color;
  Mesh before, after;  // the text before the cursor and from it on
  Vector2f before_size = Vector2f(0.0f, 0.0f);  // pen advance of before, in glyph units
};

}  // namespace Scene

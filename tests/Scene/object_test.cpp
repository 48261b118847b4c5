#include "Scene/object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Scene_object_test {

namespace {

using Scene::Object;

Transform2d make(double a, double b, double c, double d, double e, double f) {
  Transform2d t;
  t.m[0][0] = a, t.m[0][1] = b, t.m[0][2] = c;
  t.m[1][0] = d, t.m[1][1] = e, t.m[1][2] = f;
  return t;
}

// Records the order of update_self calls and its own deletion.
struct Probe : Object {
  Probe(const std::string& name, std::vector<std::string>* log) : Object(name), log(log) {}
  ~Probe() override { log->push_back("~" + name); }
  void update_self(double) override { log->push_back(name); }
  std::vector<std::string>* log;
};

TEST(SceneObject, TreeOwnershipAndOrder) {
  std::vector<std::string> log;
  auto* root = new Probe("root", &log);
  auto* a = root->add_child(new Probe("a", &log));
  auto* b = root->add_child(new Probe("b", &log));
  a->add_child(new Probe("a1", &log));
  a->raise();
  EXPECT_EQ(root->children, (std::vector<Object*>{b, a}));
  root->raise();  // a root has no siblings: nothing happens

  // Moving a child detaches it from its former parent.
  b->add_child(a->children[0]);
  EXPECT_TRUE(a->children.empty());
  EXPECT_EQ(b->children.size(), 1u);

  root->update(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b", "a", "root"}));
  log.clear();

  delete b;  // deletes its subtree and leaves its parent
  EXPECT_EQ(root->children, (std::vector<Object*>{a}));
  // A probe logs before its base destructor deletes its children.
  EXPECT_EQ(log, (std::vector<std::string>{"~b", "~a1"}));
  log.clear();
  delete root;
  EXPECT_EQ(log, (std::vector<std::string>{"~root", "~a"}));
}

// A child that removes a sibling while the tree updates.
struct Remover : Object {
  Remover(Object* victim) : Object("remover"), victim(victim) {}
  void update_self(double) override {
    if (victim) victim->remove_from_parent();
  }
  Object* victim;
};

TEST(SceneObject, UpdateWalksACopyOfTheChildren) {
  Object root("root");
  Object* victim = new Object("victim");
  root.add_child(new Remover(victim));
  root.add_child(victim);
  root.update(0.1);
  EXPECT_EQ(root.children.size(), 1u);
  delete victim;
}

TEST(SceneObject, TransitionArrivesExactlyWhenTimeRunsOut) {
  Object o("o");
  o.set_transform(make(1, 0, 0, 0, 1, 0));
  o.target = make(0, -2, 3, 2, 0, -1);  // a quarter turn, doubled, moved
  o.transition = 1.0;
  o.update(0.4);
  EXPECT_GT(o.transition, 0.0);
  // Halfway in share: the row has turned some way and grown.
  const double len = std::hypot(o.transform.m[0][0], o.transform.m[0][1]);
  EXPECT_GT(len, 1.0);
  EXPECT_LT(len, 2.0);
  o.update(0.4);
  o.update(0.4);
  EXPECT_EQ(o.transition, 0.0);
  EXPECT_EQ(o.transform, o.target);
  EXPECT_EQ(o.inverse * (o.transform * Vector2d(1.0, 2.0)), Vector2d(1.0, 2.0));
}

TEST(SceneObject, CollapsedRowMovesLinearlyAndSingularInverseIsIdentity) {
  Object o("o");
  o.set_transform(make(0, 0, 0, 0, 0, 0));
  EXPECT_EQ(o.inverse, Transform2d::identity());
  o.target = make(2, 0, 4, 0, 2, 0);
  o.transition = 1.0;
  o.update(0.5);  // share 0.5
  EXPECT_EQ(o.transform, make(1, 0, 2, 0, 1, 0));
}

TEST(SceneObject, WorldTransformComposesParentsFirst) {
  Object root("root");
  Object* child = root.add_child(new Object("child"));
  root.set_transform(make(2, 0, 1, 0, 2, 0));
  child->set_transform(make(1, 0, 3, 0, 1, 0));
  EXPECT_EQ(child->world_transform() * Vector2d(0.0, 0.0), Vector2d(7.0, 0.0));
}

TEST(SceneObjectMesh, HitTestIncludesTheBorder) {
  Scene::Mesh m;
  m.verts = {Scene::Vert{{}, Vector2f(0.0f, 0.0f)}, Scene::Vert{{}, Vector2f(2.0f, 0.0f)},
             Scene::Vert{{}, Vector2f(0.0f, 2.0f)}};
  m.triangles = {Vector3ui(0, 1, 2)};
  EXPECT_TRUE(Scene::mesh_hit(m, Vector2d(0.5, 0.5)));
  EXPECT_TRUE(Scene::mesh_hit(m, Vector2d(1.0, 1.0)));  // on the hypotenuse
  EXPECT_TRUE(Scene::mesh_hit(m, Vector2d(0.0, 0.0)));
  EXPECT_FALSE(Scene::mesh_hit(m, Vector2d(1.1, 1.0)));
  EXPECT_FALSE(Scene::mesh_hit(m, Vector2d(-0.1, 0.5)));

  // A zero-area triangle hits only along its line, on neither side of it.
  Scene::Mesh flat;
  flat.verts = {Scene::Vert{{}, Vector2f(0.0f, 0.0f)}, Scene::Vert{{}, Vector2f(1.0f, 0.0f)},
                Scene::Vert{{}, Vector2f(2.0f, 0.0f)}};
  flat.triangles = {Vector3ui(0, 1, 2)};
  EXPECT_TRUE(Scene::mesh_hit(flat, Vector2d(0.5, 0.0)));
  EXPECT_FALSE(Scene::mesh_hit(flat, Vector2d(0.5, 0.5)));
  EXPECT_FALSE(Scene::mesh_hit(flat, Vector2d(0.5, -0.5)));

  Scene::Mesh empty;
  empty.compute_bounds();
  EXPECT_TRUE(empty.valid());
  EXPECT_EQ(empty.bounds.max, Vector2f(0.0f, 0.0f));
}

}  // namespace

}  // namespace Scene_object_test

/*
 * Tests how recorded control paths merge into a tree of segments. ControlSource replays one path,
 * and build_tree_node joins sources that share leading controls. compute_tick_layers numbers the
 * leaves, and fastest_to_portal and reset_other_branches walk the result. prefix_of prints a
 * segment's controls as digits, so each expected tree reads as strings.
 */
#include "play/control_tree.h"

#include <gtest/gtest.h>

#include "tree_fixture.h"

namespace play_control_tree_test {

using tree_fixture::path;

namespace {

// Layers are computed before the check, and check_tree runs only on a non-null root, because paths
// with nothing to merge give no tree.
std::unique_ptr<ControlTreeSeg> build(std::vector<PathPtr> paths) {
  SourceList sources;
  for (auto& p : paths) sources.push_back(std::make_unique<ControlSource>(p));
  auto root = build_tree_node(std::move(sources));
  compute_tick_layers(root.get());
  if (root) check_tree(nullptr, root.get(), root.get());
  return root;
}

std::string prefix_of(const ControlTreeSeg* s) {
  std::string out;
  for (Control c : s->prefix) out += char('0' + c.packed);
  return out;
}

}  // namespace

TEST(ControlSource, SkipsEmptySegsAndReportsGemAtItsTick) {
  // path takes (control, count) pairs and then a gem tick. The zero-count runs of 3 and 7 yield
  // nothing, so the source gives 4, 4, 1 and reports the gem at tick 1.
  ControlSource src(path({{3, 0}, {4, 2}, {7, 0}, {1, 1}}, 1));
  std::string seen;
  std::vector<bool> gems;
  Control c;
  while (src.control(&c)) {
    seen += char('0' + c.packed);
    gems.push_back(src.gem_here());
    src.advance();
  }
  EXPECT_EQ(seen, "441");
  EXPECT_EQ(gems, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(src.tick, 3u);
}

TEST(ControlTree, NothingToMergeGivesNoTree) {
  EXPECT_EQ(build({}), nullptr);
  EXPECT_EQ(build({path({}), path({{5, 0}})}), nullptr);
}

TEST(ControlTree, OnePathIsOneSegmentWithItsExitAndGem) {
  // Three 4s and two 1s make 44411. The last two arguments set gem offset 2 and exit portal 1.
  auto root = build({path({{4, 3}, {1, 2}}, 2, 1)});
  ASSERT_TRUE(root);
  EXPECT_EQ(prefix_of(root.get()), "44411");
  EXPECT_EQ(root->exit_portal, 1u);
  EXPECT_EQ(root->gem_offset, 2u);
  EXPECT_FALSE(root->first_child);
  EXPECT_FALSE(root->next_sib);
}

TEST(ControlTree, PathsDifferingAtOnceAreRootsInControlOrder) {
  // The paths are given as 7, 2, 5, but the roots are expected sorted by control and linked both
  // ways.
  auto root = build({path({{7, 2}}), path({{2, 3}}), path({{5, 1}})});
  ASSERT_TRUE(root);
  std::vector<std::string> roots;
  for (ControlTreeSeg* s = root.get(); s; s = s->next_sib.get()) roots.push_back(prefix_of(s));
  EXPECT_EQ(roots, (std::vector<std::string>{"222", "5", "77"}));
  EXPECT_EQ(root->next_sib->prev_sib, root.get());
}

TEST(ControlTree, SharedStartBranchesWhereControlsDiffer) {
  // Both paths share 444 and split at tick 3. The root leads to two exits and so holds none.
  auto root = build({path({{4, 3}, {1, 2}}, -1, 2), path({{4, 3}, {0, 4}}, -1, 1)});
  ASSERT_TRUE(root);
  EXPECT_EQ(prefix_of(root.get()), "444");
  ControlTreeSeg* a = root->first_child.get();
  ASSERT_TRUE(a && a->next_sib);
  ControlTreeSeg* b = a->next_sib.get();
  EXPECT_EQ(prefix_of(a), "0000");
  EXPECT_EQ(prefix_of(b), "11");
  EXPECT_EQ(a->tick, 3u);
  EXPECT_EQ(b->tick, 3u);
  EXPECT_EQ(a->exit_portal, 1u);
  EXPECT_EQ(b->exit_portal, 2u);
  EXPECT_EQ(root->exit_portal, TreeNone);
  EXPECT_EQ(a->parent, root.get());
  EXPECT_EQ(root->current_child, a);
}

TEST(ControlTree, PrefixPathLeavesNoTraceAndIdenticalPathsMerge) {
  // The 44 path is a prefix of 44444 and adds nothing, and the two identical paths merge into one
  // segment.
  auto root = build({path({{4, 2}}, -1, 0), path({{4, 5}}, -1, 1), path({{4, 5}}, -1, 1)});
  ASSERT_TRUE(root);
  EXPECT_EQ(prefix_of(root.get()), "44444");
  EXPECT_EQ(root->exit_portal, 1u);
  EXPECT_FALSE(root->first_child);
}

TEST(ControlTree, LayersFollowLeavesAndCurrentChild) {
  // Leaves in depth-first order: 0 "3", then under "4": "0", "1"; then "8".
  auto root = build({path({{3, 1}}), path({{4, 1}, {0, 1}}), path({{4, 1}, {1, 1}}), path({{8, 1}})});
  ASSERT_TRUE(root);
  ControlTreeSeg* inner = root->next_sib.get();
  EXPECT_EQ(root->layer, 0u);
  EXPECT_EQ(inner->first_child->layer, 1u);
  EXPECT_EQ(inner->first_child->next_sib->layer, 2u);
  EXPECT_EQ(inner->next_sib->layer, 3u);
  EXPECT_EQ(inner->layer, 1u);
  // An inner segment takes its current child's layer, so pointing it at the second child moves it
  // from 1 to 2.
  inner->current_child = inner->first_child->next_sib.get();
  compute_tick_layers(root.get());
  EXPECT_EQ(inner->layer, 2u);
}

TEST(ControlTree, FastestToPortalPrefersGemWhenAsked) {
  // Through portal 1: a slow path with the gem, a fast one without.
  auto root = build({path({{4, 2}, {1, 8}}, 5, 1), path({{4, 2}, {0, 3}}, -1, 1),
                     path({{4, 2}, {2, 1}}, -1, 2)});
  std::deque<ControlTreeSeg*> p;
  EXPECT_EQ(fastest_to_portal(root.get(), 1, false, p), 5u);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(prefix_of(p[1]), "000");
  p.clear();
  EXPECT_EQ(fastest_to_portal(root.get(), 1, true, p), 10u);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1]->gem_offset, 3u);
  p.clear();
  EXPECT_EQ(fastest_to_portal(root.get(), 0, false, p), TreeNone);
  EXPECT_TRUE(p.empty());
}

TEST(ControlTree, ResetOtherBranchesPutsNeighboursOneStepAway) {
  // Roots "3" (children 0, 1), "4" (children 0, 1), "5" (children 0, 1).
  auto root = build({path({{3, 1}, {0, 1}}), path({{3, 1}, {1, 1}}), path({{4, 1}, {0, 1}}),
                     path({{4, 1}, {1, 1}}), path({{5, 1}, {0, 1}}), path({{5, 1}, {1, 1}})});
  ControlTreeSeg* mid = root->next_sib.get();
  // Mid's left neighbour is expected to point at its last child and its right neighbour at its
  // first, so each is one step from mid in leaf order.
  reset_other_branches(root.get(), mid);
  EXPECT_EQ(root->current_child, root->last_child());
  EXPECT_EQ(mid->next_sib->current_child, mid->next_sib->first_child.get());
  check_tree(nullptr, root.get(), mid);
}

}  // namespace play_control_tree_test

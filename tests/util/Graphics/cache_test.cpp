/*
 * Tests how CacheRef handles and the Cache share an item's refcount. Each handle adds one to the
 * count, and destroying or reassigning the handle takes that one away. An item that is not in the
 * cache is deleted when its last handle goes. A cached item keeps one count held by the cache, so
 * it lives on until garbage_collect drops it, provided no handle holds it. Further tests cover key
 * collisions, looking up a key by item, and reloading every entry.
 */
#include "util/Graphics/Cache.h"

#include <gtest/gtest.h>

#include <vector>

namespace util_Graphics_cache_test {

namespace {

using Graphics::CachableItem;
using Graphics::Cache;
using Graphics::CacheRef;

// Counts its deletions.
struct Item : CachableItem {
  // Every Item in a test points at the same counter, so deleted counts the deletions of all of
  // them together.
  explicit Item(int* deleted) : CachableItem(Graphics::TEXTURE_ID), deleted(deleted) {}
  ~Item() override { ++*deleted; }
  void reload() override {
    ++reloads;
    loaded = true;
  }
  int* deleted;
  int reloads = 0;
};

TEST(CacheRef, CountsHandlesAndDeletesUncachedItemWithTheLast) {
  int deleted = 0;
  Item* item = new Item(&deleted);
  {
    CacheRef<Item> a(item);
    EXPECT_EQ(item->refcount, 1);
    a.set(item);  // the same item: no change, even as only holder
    EXPECT_EQ(item->refcount, 1);
    {
      CacheRef<Item> b = a;
      std::vector<CacheRef<Item>> many(3, a);
      // The count of 5 is a, b and the three copies in the vector.
      EXPECT_EQ(item->refcount, 5);
    }
    EXPECT_EQ(item->refcount, 1);
    EXPECT_EQ(deleted, 0);
  }
  EXPECT_EQ(deleted, 1);
}

TEST(CacheRef, AssignmentReleasesTheOldItem) {
  int deleted = 0;
  CacheRef<Item> a(new Item(&deleted));
  CacheRef<Item> b(new Item(&deleted));
  Item* second = b.ref;
  a = b;
  // The first item had only a as its holder, so reassigning a deletes it, and the second is now
  // held by both a and b.
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(a.ref, second);
  EXPECT_EQ(second->refcount, 2);
}

TEST(Cache, KeepsItemsAfterTheirLastHandleUntilCollected) {
  Cache cache;
  int deleted = 0;
  Item* kept = new Item(&deleted);
  Item* held = new Item(&deleted);
  cache.add("texture:pf:0:a.png", kept);
  cache.add("texture:pf:0:b.png", held);
  CacheRef<Item> handle(held);
  { CacheRef<Item> tmp(kept); }
  EXPECT_EQ(kept->refcount, 1);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(cache.get("texture:pf:0:a.png"), kept);

  // Only kept is deleted, because held still has a handle and so keeps a count of 2.
  cache.garbage_collect();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(cache.get("texture:pf:0:a.png"), nullptr);
  EXPECT_EQ(cache.get("texture:pf:0:b.png"), held);
  EXPECT_EQ(held->refcount, 2);
}

TEST(Cache, KeyCollisionKeepsTheFirstItem) {
  Cache cache;
  int deleted = 0;
  Item* first = new Item(&deleted);
  Item second(&deleted);
  cache.add("font:default.txf", first);
  testing::internal::CaptureStderr();
  cache.add("font:default.txf", &second);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Graphics::Cache key collision on 'font:default.txf'.\n");
  EXPECT_EQ(cache.get("font:default.txf"), first);
  // The rejected item never received a reference, and the first item still has only the cache's
  // one.
  EXPECT_EQ(second.refcount, 0);
  EXPECT_EQ(first->refcount, 1);
}

TEST(Cache, FindsKeysAndReloadsEverything) {
  Cache cache;
  int deleted = 0;
  Item* a = new Item(&deleted);
  Item* b = new Item(&deleted);
  Item outside(&deleted);
  cache.add("shader:35633/b", b);
  cache.add("shader:35632/a", a);
  ASSERT_NE(cache.find_key(a), nullptr);
  EXPECT_EQ(*cache.find_key(a), "shader:35632/a");
  // An item that was never added gives null rather than a key.
  EXPECT_EQ(cache.find_key(&outside), nullptr);
  cache.reload();
  EXPECT_EQ(a->reloads, 1);
  EXPECT_EQ(b->reloads, 1);
}

}  // namespace

}  // namespace util_Graphics_cache_test

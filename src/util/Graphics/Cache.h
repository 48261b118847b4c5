#pragma once
// Graphics resources that are costly to make (textures, fonts, shader and
// program objects) kept once per process under a text key, and the counted
// handles through which everything holds them. Sprites are counted the same
// way but never enter the key map. Main thread only; no locks.
#include <cstdint>
#include <map>
#include <string>

#include "core/assert.h"

namespace Graphics {

// Type tags of the cached classes, checked by their getters.
enum : uint32_t {
  FONT_ID = 0xcaf3caf3,
  TEXTURE_ID = 0xabadbad1,
  SHADEROBJECT_ID = 0xfeedf00d,
  PROGRAMOBJECT_ID = 0x00c0ffee,
};

// Base of everything held through a CacheRef.
class CachableItem {
 public:
  explicit CachableItem(uint32_t tag) : id(tag) {}
  virtual ~CachableItem() {}
  // Makes the GL objects again from the sources the item keeps; sets loaded
  // on success.
  virtual void reload() = 0;

  int32_t refcount = 0;  // handles on the item, plus one while in the map
  uint32_t id;
  bool loaded = true;
};

// The process-wide key map. It owns one count of each item it holds.
class Cache {
 public:
  CachableItem* get(const std::string& key) const;
  // Stores the item under key and takes a count; a key already present is
  // reported and the map is left as it was.
  void add(const std::string& key, CachableItem* item);
  // Key of the first entry (in key order) holding item, or null.
  const std::string* find_key(const CachableItem* item) const;
  // Drops and deletes every item that only the map still holds.
  void garbage_collect();
  // Makes every item's GL objects again.
  void reload();

 private:
  std::map<std::string, CachableItem*> items_;
};

Cache& cache();

// Counted handle; empty when ref is null.
template <typename T>
class CacheRef {
 public:
  CacheRef() = default;
  explicit CacheRef(T* item) { set(item); }
  CacheRef(const CacheRef& o) { set(o.ref); }
  CacheRef& operator=(const CacheRef& o) {
    set(o.ref);
    return *this;
  }
  ~CacheRef() { set(nullptr); }

  void set(T* item) {
    if (item == ref) return;
    if (ref) {
      ASSERT(ref->refcount > 0);
      ref->refcount -= 1;
      if (ref->refcount == 0) delete ref;
    }
    ref = item;
    if (ref) ref->refcount += 1;
  }

  T* ref = nullptr;
};

}  // namespace Graphics

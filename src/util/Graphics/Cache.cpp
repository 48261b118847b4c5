/*
 * Keeps the map's share of each item's count: add takes one count, handles take theirs, and
 * garbage_collect deletes entries whose count has fallen back to the map's single one.
 */
#include "util/Graphics/Cache.h"

#include "core/log.h"

namespace Graphics {

CachableItem* Cache::get(const std::string& key) const {
  auto f = items_.find(key);
  return f == items_.end() ? nullptr : f->second;
}

void Cache::add(const std::string& key, CachableItem* item) {
  auto [at, inserted] = items_.emplace(key, item);
  if (!inserted) {
    log_error() << "Graphics::Cache key collision on '" << key << "'." << std::endl;
    return;
  }
  // Counted only on insert, so a rejected item gets no count from the map.
  at->second->refcount += 1;
}

const std::string* Cache::find_key(const CachableItem* item) const {
  for (const auto& [key, held] : items_) {
    if (held == item) return &key;
  }
  return nullptr;
}

void Cache::garbage_collect() {
  for (auto i = items_.begin(); i != items_.end();) {
    // More than one count means some handle still holds the item.
    if (i->second->refcount > 1) {
      ++i;
      continue;
    }
    ASSERT(i->second->refcount == 1);
    CachableItem* item = i->second;
    // Out of the map before it is deleted, so the map never holds a dead item.
    i = items_.erase(i);
    delete item;
  }
}

void Cache::reload() {
  // All items are marked unloaded first, so the assert below catches any reload that fails to set
  // loaded.
  for (auto& entry : items_) entry.second->loaded = false;
  for (auto i = items_.begin(); i != items_.end(); ++i) {
    i->second->reload();
    ASSERT(i->second->loaded);
  }
}

Cache& cache() {
  static Cache the_cache;
  return the_cache;
}

}  // namespace Graphics

#pragma once
// A min-heap whose entries can be found by value and given a smaller key:
// the priority queue of the shortest-path searches over portal states.
// Entries with equal keys leave in the order they got that key, so a search
// over equal-length routes repeats the same way every run.
#include <cstddef>
#include <map>
#include <unordered_map>

#include "core/assert.h"

template <typename Key, typename Value>
class MapHeap {
 public:
  MapHeap() : ptrs(10) {}

  // The value must not be in the heap yet.
  void insert(Key key, Value value) {
    ASSERT(ptrs.find(value) == ptrs.end() && "values must be unique");
    // multimap::insert places the entry after every entry with an equal key.
    ptrs.emplace(value, entries.insert(std::make_pair(key, value)));
  }

  // The value must be present and its key must really decrease; the entry
  // goes after every entry already holding the new key.
  void decrease_key(Key key, Value value) {
    auto f = ptrs.find(value);
    ASSERT(f != ptrs.end() && "can't descrease-key on missing item");
    ASSERT(key < f->second->first && "decrease key should actually decrease the key");
    entries.erase(f->second);
    f->second = entries.insert(std::make_pair(key, value));
  }

  // Removes the entry with the smallest key; among equal keys the oldest.
  void extract_min(Key& key, Value& value) {
    ASSERT(!entries.empty());
    auto first = entries.begin();
    key = first->first;
    value = first->second;
    auto f = ptrs.find(value);
    ASSERT(f != ptrs.end());
    ptrs.erase(f);
    entries.erase(first);
  }

  bool empty() const { return entries.empty(); }
  size_t size() const { return entries.size(); }
  void clear() {
    entries.clear();
    ptrs.clear();
  }

 private:
  using Entries = std::multimap<Key, Value>;
  Entries entries;
  std::unordered_map<Value, typename Entries::iterator> ptrs;
};

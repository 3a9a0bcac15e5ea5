// The objects of a list by id: finds the first object of the list (in list order) with an id
// that is not removed, as a search of the list would, without walking the list. Riders look up
// their carrier, and objects their owners, by id in every sub-step: with thousands of them the
// searches made the frame quadratic.
//
// An index of one list, made and given up with it. Kept in step with the list as the block
// characters' index is: built again when the list freed elements, the appended elements taken
// in. An object's id is given before it joins the list and stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/object_list.h"

template <class T>
class cObjectIdIndex {
 public:
  explicit cObjectIdIndex(cObjectList<T>& list) : m_lList(list) {}
  cObjectIdIndex(const cObjectIdIndex&) = delete;
  cObjectIdIndex& operator=(const cObjectIdIndex&) = delete;

  T* Find(int32_t id) {
    Refresh();
    auto it = m_byId.find(id);
    if (it == m_byId.end()) return nullptr;
    for (T* o : it->second)
      if (!o->m_bRemoved) return o;
    return nullptr;
  }

 private:
  void Refresh() {
    if (!m_bBuilt || m_nFreed != m_lList.Freed()) {
      m_byId.clear();
      m_lList.ForNewest(static_cast<size_t>(-1), [this](T& o) { m_byId[o.m_nId].push_back(&o); });
      m_nAdded = m_lList.Added();
      m_nFreed = m_lList.Freed();
      m_bBuilt = true;
    } else if (m_nAdded != m_lList.Added()) {
      m_lList.ForNewest(static_cast<size_t>(m_lList.Added() - m_nAdded), [this](T& o) { m_byId[o.m_nId].push_back(&o); });
      m_nAdded = m_lList.Added();
    }
  }

  cObjectList<T>& m_lList;
  uint64_t m_nAdded = 0;
  uint64_t m_nFreed = 0;
  bool m_bBuilt = false;
  // Looked up only, never walked: the order of the map does not matter.
  std::unordered_map<int32_t, std::vector<T*>> m_byId;
};

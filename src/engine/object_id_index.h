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
    size_t newest = m_Stamp.Appended(m_lList);
    if (m_Stamp.Freed(m_lList)) {
      m_byId.clear();
      newest = static_cast<size_t>(-1);
    }
    if (newest == 0) return;
    m_lList.ForNewest(newest, [this](T& o) { m_byId[o.m_nId].push_back(&o); });
    m_Stamp.Mark(m_lList);
  }

  cObjectList<T>& m_lList;
  cListStamp<T> m_Stamp;
  // Looked up only, never walked: the order of the map does not matter.
  std::unordered_map<int32_t, std::vector<T*>> m_byId;
};

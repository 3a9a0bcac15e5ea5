// The id index of a play-object list: what it gives is always a live member of the list asked
// about, also after the list was made again in the same place (a fresh start of the engine's
// objects), where the new list's counts start at zero again as the old one's did.
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "engine/object_id_index.h"
#include "engine/object_list.h"

namespace {

struct IdObject {
  int32_t m_nId = 0;
  int m_bRemoved = 0;
  void MarkRemoved() { m_bRemoved = 1; }
  void OnRemoved() {}
};

IdObject& AddId(cObjectList<IdObject>& list, int32_t id) {
  auto o = std::make_unique<IdObject>();
  o->m_nId = id;
  return list.Add(std::move(o));
}

TEST(ObjectIdIndex, AListMadeAgainInTheSamePlaceIsReadAfresh) {
  alignas(cObjectList<IdObject>) unsigned char room[sizeof(cObjectList<IdObject>)];
  auto* list = new (room) cObjectList<IdObject>();
  cObjectIdIndex<IdObject> index;
  // Built over two members, none freed yet.
  AddId(*list, 7);
  AddId(*list, 8);
  ASSERT_NE(index.Find(*list, 7), nullptr);

  // The list is destroyed and made again at the same address with one member more than before:
  // its counts (three added, none freed) must not pass for the old list's with one appended.
  list->~cObjectList<IdObject>();
  list = new (room) cObjectList<IdObject>();
  IdObject& a = AddId(*list, 1);
  IdObject& b = AddId(*list, 7);
  AddId(*list, 9);
  EXPECT_EQ(index.Find(*list, 7), &b);
  EXPECT_EQ(index.Find(*list, 1), &a);
  EXPECT_EQ(index.Find(*list, 8), nullptr) << "a member of the list destroyed before";
  list->~cObjectList<IdObject>();
}

TEST(ObjectIdIndex, RemovedAndFreedMembersAreNotGiven) {
  cObjectList<IdObject> list;
  cObjectIdIndex<IdObject> index;
  IdObject& first = AddId(list, 5);
  IdObject& second = AddId(list, 5);
  EXPECT_EQ(index.Find(list, 5), &first);
  cObjectList<IdObject>::Remove(first);
  EXPECT_EQ(index.Find(list, 5), &second) << "a removed member is passed by";
  list.Sweep();
  EXPECT_EQ(index.Find(list, 5), &second);
  cObjectList<IdObject>::Remove(second);
  list.Sweep();
  EXPECT_EQ(index.Find(list, 5), nullptr);
  IdObject& third = AddId(list, 5);
  EXPECT_EQ(index.Find(list, 5), &third);
}

}  // namespace

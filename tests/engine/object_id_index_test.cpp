// The id index of a play-object list: what it gives is always a live member of its list, also
// after a retry of the stage.
#include <gtest/gtest.h>

#include <memory>

#include "engine/object_id_index.h"
#include "engine/object_list.h"
#include "engine/play_objects.h"
#include "engine/play_session.h"
#include "fixture/fixture.h"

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

// The stage characters' index follows its list through the retries of the stage: it gives only
// the characters of the attempt under way.
TEST(ObjectIdIndex, ANewAttemptsCharactersAreFoundAfresh) {
  cPlaySession session;
  const cCharaData def = fixture::Chara(2);
  const int32_t none[4] = {0, 0, 0, 0};
  auto add = [&](int32_t id) -> cStageChara& {
    cStageChara& c = session.Objects().m_lChara.Add(std::make_unique<cStageChara>());
    c.Reset(&def, none, 0);
    c.m_nId = id;
    return c;
  };
  add(7);
  add(8);
  ASSERT_NE(session.Objects().FindChara(7), nullptr);
  for (int retry = 0; retry < 3; ++retry) {
    SCOPED_TRACE(retry);
    session.Objects().ReleaseAttempt();
    cStageChara& a = add(1);
    cStageChara& b = add(7);
    add(9);
    EXPECT_EQ(session.Objects().FindChara(7), &b);
    EXPECT_EQ(session.Objects().FindChara(1), &a);
    EXPECT_EQ(session.Objects().FindChara(8), nullptr) << "a character of an attempt before";
    EXPECT_EQ(session.Objects().FindObject(7), &b);
  }
}

// The stage's characters are made in the list's own room (Make, then Add), placed or summoned
// while play goes on: each one made after the index was last asked is found by its id, as are
// the ones made on the heap beside them.
TEST(ObjectIdIndex, CharactersMadeInTheListsRoomAreFoundOnceAdded) {
  cPlaySession session;
  const cCharaData def = fixture::Chara(2);
  const int32_t none[4] = {0, 0, 0, 0};
  cObjectList<cStageChara>& list = session.Objects().m_lChara;
  auto made = [&](int32_t id) -> cStageChara& {
    auto c = list.Make();
    c->Reset(&def, none, 0);
    c->m_nId = id;
    return list.Add(std::move(c));
  };
  cStageChara& placed = made(3);
  EXPECT_EQ(session.Objects().FindChara(3), &placed);
  cStageChara& summoned = made(4);
  EXPECT_EQ(session.Objects().FindChara(4), &summoned) << "made after the index was asked";
  cStageChara& heap = list.Add(std::make_unique<cStageChara>());
  heap.Reset(&def, none, 0);
  heap.m_nId = 5;
  cStageChara& second = made(6);
  EXPECT_EQ(session.Objects().FindChara(5), &heap);
  EXPECT_EQ(session.Objects().FindChara(6), &second);
  EXPECT_EQ(session.Objects().FindChara(3), &placed);
}

TEST(ObjectIdIndex, RemovedAndFreedMembersAreNotGiven) {
  cObjectList<IdObject> list;
  cObjectIdIndex<IdObject> index(list);
  IdObject& first = AddId(list, 5);
  IdObject& second = AddId(list, 5);
  EXPECT_EQ(index.Find(5), &first);
  cObjectList<IdObject>::Remove(first);
  EXPECT_EQ(index.Find(5), &second) << "a removed member is passed by";
  list.Sweep();
  EXPECT_EQ(index.Find(5), &second);
  cObjectList<IdObject>::Remove(second);
  list.Sweep();
  EXPECT_EQ(index.Find(5), nullptr);
  IdObject& third = AddId(list, 5);
  EXPECT_EQ(index.Find(5), &third);
}

}  // namespace

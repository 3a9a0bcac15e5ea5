// The play-object list: the order of its walks, the hints that run ahead of a walk, the sweep
// that frees what was removed, and its reads near and beyond the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/object_list.h"

namespace {

// The least a list element has: the removed mark, and a log of the order it is freed in.
struct Element {
  Element(int id, std::vector<int>* freed) : nId(id), pFreed(freed) {}
  ~Element() {
    if (pFreed) pFreed->push_back(nId);
  }
  void MarkRemoved() { m_bRemoved = 1; }
  void OnRemoved() {}

  int nId;
  std::vector<int>* pFreed;
  int32_t m_bRemoved = 0;
};

using List = cObjectList<Element>;

void Fill(List& list, int n, std::vector<int>* freed = nullptr) {
  for (int i = 0; i < n; ++i) list.Add(std::make_unique<Element>(i, freed));
}

std::vector<int> Walked(List& list) {
  std::vector<int> ids;
  list.ForEach([&](Element& e) { ids.push_back(e.nId); });
  return ids;
}

}  // namespace

// The sweep frees the removed elements in list order and keeps the others in theirs; while a
// walk is active it frees nothing.
TEST(ObjectList, SweepFreesTheRemovedInListOrderAndKeepsTheRestInOrder) {
  std::vector<int> freed;
  List list;
  Fill(list, 7, &freed);
  std::vector<Element*> all;
  list.ForEach([&](Element& e) { all.push_back(&e); });
  for (int id : {1, 3, 4, 6}) List::Remove(*all[static_cast<size_t>(id)]);

  size_t inWalk = 1;
  list.ForEach([&](Element&) { inWalk = list.Sweep(); });
  EXPECT_EQ(inWalk, 0u);
  EXPECT_TRUE(freed.empty());
  EXPECT_EQ(list.Stored(), 7u);

  EXPECT_EQ(list.Sweep(), 4u);
  EXPECT_EQ(freed, (std::vector<int>{1, 3, 4, 6}));
  EXPECT_EQ(list.Freed(), 4u);
  EXPECT_EQ(list.Stored(), 3u);
  EXPECT_EQ(Walked(list), (std::vector<int>{0, 2, 5}));
  EXPECT_EQ(list.Sweep(), 0u);

  // Elements appended after a sweep come after the kept ones.
  list.Add(std::make_unique<Element>(7, &freed));
  EXPECT_EQ(Walked(list), (std::vector<int>{0, 2, 5, 7}));
  EXPECT_EQ(list.Added(), 8u);
}

// The hints of a walk are given the elements `distance`, half and a quarter as far ahead of the
// one the walk is at (removed ones too, and those appended during the walk once it comes near
// them); the walk itself gives every element not removed, in order, appended ones included.
TEST(ObjectList, HintsRunAheadOfTheWalk) {
  struct Case {
    size_t distance;
    std::vector<int> ahead, near, nearest;
  };
  const Case cases[] = {
      {4, {4, 5, 6, 7, 8, 9, 10}, {2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {2, {2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}},
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, {}},
      {0, {}, {}, {}},
      {11, {}, {5, 6, 7, 8, 9, 10}, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {12, {}, {6, 7, 8, 9, 10}, {3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    List list;
    Fill(list, 10);
    Element* third = nullptr;
    list.ForEach([&](Element& e) {
      if (e.nId == 2) third = &e;
    });
    List::Remove(*third);
    std::vector<int> walked, ahead, near, nearest;
    list.ForEachAhead(
        c.distance,
        [&](Element& e) {
          walked.push_back(e.nId);
          if (e.nId == 0) list.Add(std::make_unique<Element>(10, nullptr));
        },
        [&](const Element& e) { ahead.push_back(e.nId); }, [&](const Element& e) { near.push_back(e.nId); },
        [&](const Element& e) { nearest.push_back(e.nId); });
    EXPECT_EQ(walked, (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ahead, c.ahead);
    EXPECT_EQ(near, c.near);
    EXPECT_EQ(nearest, c.nearest);
  }
}

// The newest n and a range of stored elements stop at the ends of the list.
TEST(ObjectList, NewestAndRangesStopAtTheEnds) {
  List list;
  Fill(list, 5);
  struct Case {
    size_t newest;
    std::vector<int> ids;
  };
  for (const Case& c : {Case{0, {}}, Case{2, {3, 4}}, Case{5, {0, 1, 2, 3, 4}}, Case{6, {0, 1, 2, 3, 4}},
                        Case{static_cast<size_t>(-1), {0, 1, 2, 3, 4}}}) {
    std::vector<int> ids;
    list.ForNewest(c.newest, [&](Element& e) { ids.push_back(e.nId); });
    EXPECT_EQ(ids, c.ids) << "newest " << c.newest;
  }
  struct Range {
    size_t first, last;
    std::vector<int> ids;
  };
  for (const Range& r : {Range{0, 5, {0, 1, 2, 3, 4}}, Range{3, 5, {3, 4}}, Range{3, 6, {3, 4}}, Range{4, 4, {}},
                         Range{5, 9, {}}, Range{7, 9, {}}, Range{0, 1, {0}}}) {
    std::vector<int> ids;
    list.ReadRange(r.first, r.last, [&](const Element& e) { ids.push_back(e.nId); });
    EXPECT_EQ(ids, r.ids) << "range " << r.first << " .. " << r.last;
  }
}

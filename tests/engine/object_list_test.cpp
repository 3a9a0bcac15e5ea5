// The play-object list: the order of its walks, the hints that run ahead of a walk, the sweep
// that frees what was removed, and its reads near and beyond the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/object_list.h"
#include "engine/object_pool.h"

namespace {

// The least a list element has: the removed mark, and a log of the order it is freed in.
struct Element {
  // An id below -1 fails the construction.
  Element(int id, std::vector<int>* freed) : nId(id), pFreed(freed) {
    if (id < -1) throw std::runtime_error("no element");
  }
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

// A walk of a list shorter than kPrefetchFrom gives no hints; from kPrefetchFrom elements on, its
// first hint is given the element kPrefetchAhead places ahead, the next one half as far.
TEST(ObjectList, AWalkOfAShortListGivesNoHints) {
  for (size_t n : {kPrefetchFrom - 1, kPrefetchFrom}) {
    SCOPED_TRACE(n);
    List list;
    Fill(list, static_cast<int>(n));
    std::vector<int> ahead, near;
    bool first = true;
    list.ForEach([&](Element&) { first = false; },
                 [&](const Element& e) {
                   if (first) ahead.push_back(e.nId);
                 },
                 [&](const Element& e) {
                   if (first) near.push_back(e.nId);
                 });
    if (n < kPrefetchFrom) {
      EXPECT_TRUE(ahead.empty());
      EXPECT_TRUE(near.empty());
    } else {
      EXPECT_EQ(ahead, (std::vector<int>{static_cast<int>(kPrefetchAhead)}));
      EXPECT_EQ(near, (std::vector<int>{static_cast<int>(kPrefetchAhead / 2)}));
    }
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

// The list makes its objects in its own room in the order they are made, each from the start of a
// line, a slot apart; a made object dropped before it is added gives its room to the next one,
// room freed by a sweep is made again the last freed first, and once no object lives the room
// starts over. Objects made on the heap are freed there (the sanitizers see a wrong free).
TEST(ObjectList, MakesItsObjectsInOrderInRoomOfItsOwn) {
  std::vector<int> freed;
  List list;
  constexpr size_t kSlot = cObjectPool<Element>::kSlot;
  static_assert(kSlot == 64, "an element takes one line");
  // The room `slots` slots after the element's.
  const auto after = [](const Element* e, size_t slots) {
    return reinterpret_cast<const Element*>(reinterpret_cast<const char*>(e) + slots * kSlot);
  };
  std::vector<Element*> made;
  for (int i = 0; i < 70; ++i) {
    // Each even element is first made as a stand-in that is dropped.
    if (i % 2 == 0) {
      const Element* dropped = list.Make(-1, &freed).get();
      EXPECT_EQ(reinterpret_cast<uintptr_t>(dropped) % 64, 0u);
      if (!made.empty() && i % 64 != 0) {
        EXPECT_EQ(dropped, after(made.back(), 1)) << i;
      }
    }
    made.push_back(&list.Add(list.Make(i, &freed)));
  }
  // 35 stand-ins destroyed, none kept.
  EXPECT_EQ(freed.size(), 35u);
  freed.clear();
  for (size_t i = 1; i < made.size(); ++i) {
    if (i % 64 == 0) continue;  // a new chunk
    EXPECT_EQ(made[i], after(made[i - 1], 1)) << i;
  }
  list.Add(std::make_unique<Element>(100, &freed));

  List::Remove(*made[3]);
  List::Remove(*made[5]);
  EXPECT_EQ(list.Sweep(), 2u);
  EXPECT_EQ(freed, (std::vector<int>{3, 5}));
  EXPECT_EQ(&list.Add(list.Make(71, &freed)), made[5]);
  EXPECT_EQ(&list.Add(list.Make(72, &freed)), made[3]);
  EXPECT_EQ(list.Make(73, nullptr).get(), after(made.back(), 1));

  // The pool holds the room of its chunks and nothing past their ends.
  {
    cObjectPool<Element> pool;
    Element* first = pool.Make(0, nullptr);
    EXPECT_TRUE(pool.Holds(first));
    EXPECT_TRUE(pool.Holds(after(first, cObjectPool<Element>::kChunkObjects - 1)));
    EXPECT_FALSE(pool.Holds(after(first, cObjectPool<Element>::kChunkObjects)));
    pool.Destroy(first);
  }

  // A construction that fails gives its room back.
  EXPECT_THROW(list.Make(-2, nullptr), std::runtime_error);
  EXPECT_EQ(list.Make(74, nullptr).get(), after(made.back(), 1));

  freed.clear();
  list.Clear();
  EXPECT_EQ(freed.size(), 71u);
  EXPECT_EQ(freed.front(), 0);
  EXPECT_EQ(freed.back(), 72);
  EXPECT_EQ(&list.Add(list.Make(0, nullptr)), made[0]);
}

// Objects of two kilobytes: the first 64 in the first chunk, then 1,024 to a chunk of 2 MiB that
// starts at a multiple of 2 MiB, one after another; the pool holds each chunk's room to its end
// and not past it. Room given back is made again, and once none lives the first room comes again.
TEST(ObjectList, LargeObjectsAreMadeALargePageAtATimeAfterTheFirstChunk) {
  struct Large {
    explicit Large(int id) : nId(id) {}
    int nId;
    char bytes[2048 - sizeof(int)];
  };
  using Pool = cObjectPool<Large>;
  static_assert(Pool::kSlot == 2048);
  constexpr uintptr_t kPage = uintptr_t{2} << 20;
  const auto at = [](const Large* p) { return reinterpret_cast<uintptr_t>(p); };
  Pool pool;
  std::vector<Large*> made;
  // The first chunk, two large chunks, and one object in a third.
  for (int i = 0; i < 64 + 2 * 1024 + 1; ++i) made.push_back(pool.Make(i));
  EXPECT_EQ(pool.Chunks(), 4u);
  for (size_t i = 1; i < 64; ++i) EXPECT_EQ(at(made[i]), at(made[i - 1]) + 2048) << i;
  for (size_t first : {size_t{64}, size_t{64 + 1024}, size_t{64 + 2048}}) {
    SCOPED_TRACE(first);
    EXPECT_EQ(at(made[first]) % kPage, 0u);
    EXPECT_NE(at(made[first]), at(made[first - 1]) + 2048);
  }
  for (size_t i = 65; i < 64 + 2048; ++i) {
    if (i == 64 + 1024) continue;
    EXPECT_EQ(at(made[i]), at(made[i - 1]) + 2048) << i;
  }
  // The last slot of a large chunk is its own; the byte after the chunk is not.
  const Large* last = made[64 + 1023];
  EXPECT_TRUE(pool.Holds(last));
  EXPECT_EQ(at(last) + 2048, at(made[64]) + kPage);
  if (at(made[64 + 1024]) != at(made[64]) + kPage && at(made[64 + 2048]) != at(made[64]) + kPage &&
      at(made[0]) != at(made[64]) + kPage) {
    EXPECT_FALSE(pool.Holds(reinterpret_cast<const Large*>(at(made[64]) + kPage)));
  }
  // Room given back is made again, the last given back first.
  Large* a = made[100];
  Large* b = made[2000];
  pool.Destroy(a);
  pool.Destroy(b);
  EXPECT_EQ(pool.Make(-1), b);
  EXPECT_EQ(pool.Make(-2), a);
  made[100] = a;
  made[2000] = b;
  for (Large* p : made) pool.Destroy(p);
  EXPECT_EQ(pool.Live(), 0u);
  // None lives: the room is made again from the start, and the chunks are kept.
  Large* again = pool.Make(0);
  EXPECT_EQ(again, made[0]);
  EXPECT_EQ(pool.Chunks(), 4u);
  for (int i = 1; i < 65; ++i) pool.Make(i);
  Large* fromLarge = pool.Make(65);
  EXPECT_EQ(fromLarge, made[65]);
  EXPECT_EQ(pool.Live(), 66u);
  // The pool is given up with objects destroyed by hand.
  pool.Destroy(again);
  pool.Destroy(fromLarge);
  for (int i = 1; i < 65; ++i) pool.Destroy(made[static_cast<size_t>(i)]);
}

// The list's end destroys its objects in list order, those made on the heap too.
TEST(ObjectList, EndDestroysTheObjectsInListOrder) {
  std::vector<int> freed;
  {
    List list;
    Fill(list, 2, &freed);
    list.Add(std::make_unique<Element>(2, &freed));
    list.Add(list.Make(3, &freed));
  }
  EXPECT_EQ(freed, (std::vector<int>{0, 1, 2, 3}));
}

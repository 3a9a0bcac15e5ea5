// The broad phase of the damage pass: a walk of a layer list gives, in list order, exactly the
// characters that the filter keeps and whose boxes meet the box asked about (inclusive edges),
// however densely they are piled; the members of a list come with their boxes, and after an
// invalidation inside a walk the list is read again from after the last one given.
#include <gtest/gtest.h>

#include <limits>
#include <list>
#include <memory>
#include <vector>

#include "engine/chara.h"
#include "engine/hit_index.h"

namespace {

class HitIndex : public ::testing::Test {
 protected:
  // A character whose box A is (l, t, r, b), appended to the list.
  cChara& Add(double l, double t, double r, double b) {
    charas_.push_back(std::make_unique<cChara>());
    cChara& c = *charas_.back();
    c.m_nId = static_cast<int>(charas_.size());
    Place(c, l, t, r, b);
    list_.push_back(&c);
    return c;
  }
  static void Place(cChara& c, double l, double t, double r, double b) {
    c.m_BoxA.dLeft = l;
    c.m_BoxA.dTop = t;
    c.m_BoxA.dRight = r;
    c.m_BoxA.dBottom = b;
  }
  // The ids a walk of the list gives for the box q, keep taking those not dead.
  std::vector<int> Given(const cBox& q) {
    std::vector<int> ids;
    index_.WalkCharas(
        false, 2, list_, [](const cChara& c) { return c.m_bDead == 0; }, [q] { return q; },
        [&](cChara& c) {
          ids.push_back(c.m_nId);
          return true;
        });
    return ids;
  }

  // The ids a walk for the box q gives, the index invalidated after the n-th.
  std::vector<int> GivenInvalidatingAfter(const cBox& q, size_t n) {
    std::vector<int> ids;
    index_.WalkCharas(
        false, 2, list_, [](const cChara& c) { return c.m_bDead == 0; }, [q] { return q; },
        [&](cChara& c) {
          ids.push_back(c.m_nId);
          if (ids.size() == n) index_.Invalidate();
          return true;
        });
    return ids;
  }

  std::vector<std::unique_ptr<cChara>> charas_;
  std::list<cChara*> list_;
  cHitIndex index_;
};

// Piles of 12 × 16 boxes on one spot, and beside them, two dots apart (in the same cells of any
// grid fine enough for them), piles that do not meet them: a walk gives the pile's characters
// and the one touching its edge, never the neighbours.
TEST_F(HitIndex, AWalkOfAPileGivesOnlyTheBoxesThatMeetInListOrder) {
  std::vector<int> pile, beside, edge;
  for (int i = 0; i < 40; ++i) {
    pile.push_back(Add(0, 0, 11, 15).m_nId);
    beside.push_back(Add(14, 0, 25, 15).m_nId);
    if (i == 17) edge.push_back(Add(11, 15, 13, 20).m_nId);  // shares the corner (11, 15)
  }
  cChara& out = Add(0, 0, 11, 15);
  out.m_bDead = 1;

  std::vector<int> expected;
  for (int i = 0; i < 40; ++i) {
    expected.push_back(pile[static_cast<size_t>(i)]);
    if (i == 17) expected.push_back(edge[0]);
  }
  EXPECT_EQ(Given({0, 0, 11, 15}), expected);
  // One dot short of the edge.
  EXPECT_EQ(Given({0, 0, 10, 14}), pile);
  EXPECT_EQ(Given({14, 0, 25, 15}), beside);
  // In the gap between the piles, beyond every box, and given the wrong way round.
  EXPECT_EQ(Given({12, 0, 13, 14}), std::vector<int>{});
  EXPECT_EQ(Given({-20, -20, -1, -1}), std::vector<int>{});
  EXPECT_EQ(Given({26, 16, 40, 40}), std::vector<int>{});
  EXPECT_EQ(Given({13, 14, 12, 0}), std::vector<int>{});
}

// A box given the wrong way round is taken between its smaller and its larger edge, and one
// with an edge that is not a number may meet anything along that axis: each is given to the
// queries it may meet.
TEST_F(HitIndex, BoxesTheWrongWayRoundOrNotNumbersAreGivenToTheQueriesTheyMayMeet) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int reversed = Add(11, 15, 0, 0).m_nId;
  const int notNumber = Add(0, 0, nan, 15).m_nId;
  Add(40, 40, 50, 50);
  EXPECT_EQ(Given({5, 5, 8, 8}), (std::vector<int>{reversed, notNumber}));
  // Far to the right, level with both: only the one whose width is not a number.
  EXPECT_EQ(Given({100, 5, 110, 8}), std::vector<int>{notNumber});
  // Below both: neither.
  EXPECT_EQ(Given({5, 16, 8, 20}), std::vector<int>{});
  // A height that is not a number: given below the others, and not far to the right.
  const int notNumberDown = Add(0, 0, 11, nan).m_nId;
  EXPECT_EQ(Given({5, 16, 8, 20}), std::vector<int>{notNumberDown});
  EXPECT_EQ(Given({100, 5, 110, 8}), std::vector<int>{notNumber});
}

TEST_F(HitIndex, AListWithoutAKeptCharacterHoldsNothingToWalk) {
  auto alive = [](const cChara& c) { return c.m_bDead == 0; };
  EXPECT_FALSE(index_.AnyCharas(false, 2, list_, alive));
  cChara& a = Add(0, 0, 9, 9);
  cChara& b = Add(0, 0, 9, 9);
  a.m_bDead = b.m_bDead = 1;
  EXPECT_FALSE(index_.AnyCharas(false, 2, list_, alive));
  b.m_bDead = 0;
  index_.Invalidate();
  EXPECT_TRUE(index_.AnyCharas(false, 2, list_, alive));
}

// The members come in list order with their boxes; the dead are left out. An invalidation in
// the middle (after the second), with a member moved and one appended: the walk goes on after
// the second with what the list holds now.
TEST_F(HitIndex, MembersComeWithTheirBoxesAndAreReadAgainAfterAnInvalidation) {
  cChara& a = Add(0, 0, 9, 9);
  cChara& dead = Add(5, 5, 14, 14);
  dead.m_bDead = 1;
  cChara& b = Add(20, 0, 29, 9);
  cChara& c = Add(40, 0, 49, 9);
  cChara& d = Add(60, 0, 69, 9);
  cChara* appended = nullptr;
  struct Seen {
    int id;
    double left;
  };
  std::vector<Seen> seen;
  index_.WalkMembers(false, 2, list_, [](const cChara& o) { return o.m_bDead == 0; }, [&](cChara& o, const cBox& box) {
    seen.push_back({o.m_nId, box.dLeft});
    if (&o == &b) {
      Place(c, 100, 0, 109, 9);
      d.m_bDead = 1;
      appended = &Add(80, 0, 89, 9);
      index_.Invalidate();
    }
    return true;
  });
  ASSERT_NE(appended, nullptr);
  ASSERT_EQ(seen.size(), 4u);
  const int ids[] = {a.m_nId, b.m_nId, c.m_nId, appended->m_nId};
  const double lefts[] = {0, 20, 100, 80};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i].id, ids[i]) << i;
    EXPECT_EQ(seen[i].left, lefts[i]) << i;
  }
  // fn's false ends the walk.
  int calls = 0;
  index_.WalkMembers(false, 2, list_, [](const cChara&) { return true; }, [&](cChara&, const cBox&) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

// A box asked again and again (a pile asking about the pile beside it) is answered each time as
// the first time: only the boxes that meet it, in list order. When boxes move or a member leaves
// the kept ones, the next walk after the invalidation answers from the boxes as they stand.
TEST_F(HitIndex, ABoxAskedAgainAndAgainIsAnsweredFromTheBoxesAsTheyStand) {
  std::vector<int> pile;
  for (int i = 0; i < 30; ++i) {
    pile.push_back(Add(0, 0, 11, 15).m_nId);
    Add(14, 0, 25, 15);  // beside the pile, in its cells, apart from it
  }
  cChara& mover = Add(40, 40, 51, 55);
  const cBox q{0, 0, 11, 15};
  for (int ask = 0; ask < 5; ++ask) EXPECT_EQ(Given(q), pile) << "query " << ask;

  // Moved onto the pile (one dot of overlap): in the answer, at its place in the list.
  Place(mover, 11, 15, 22, 30);
  index_.Invalidate();
  std::vector<int> withMover = pile;
  withMover.push_back(mover.m_nId);
  for (int ask = 0; ask < 4; ++ask) EXPECT_EQ(Given(q), withMover) << "query " << ask;

  // One dot away again: out of it.
  Place(mover, 12, 16, 23, 31);
  index_.Invalidate();
  for (int ask = 0; ask < 4; ++ask) EXPECT_EQ(Given(q), pile) << "query " << ask;

  // An invalidation inside a walk of the box, after the list's first member: the walk goes on
  // after it.
  EXPECT_EQ(GivenInvalidatingAfter(q, 1), pile);

  // A member of the pile no longer kept (the rest of the boxes as they were).
  charas_[0]->m_bDead = 1;
  index_.Invalidate();
  const std::vector<int> rest(pile.begin() + 1, pile.end());
  for (int ask = 0; ask < 4; ++ask) EXPECT_EQ(Given(q), rest) << "query " << ask;

  // An invalidation inside a walk of the box answered so often: the walk goes on after the
  // member it gave last, each member given once.
  EXPECT_EQ(GivenInvalidatingAfter(q, 3), rest);
  // And the walks after it give the whole answer again.
  for (int ask = 0; ask < 3; ++ask) EXPECT_EQ(Given(q), rest) << "query " << ask;
}

// Many more distinct boxes than a memo of answers holds, each asked three times running and
// then all of them by turns: each is answered as it meets the boxes, whichever box it shares
// a slot with.
TEST_F(HitIndex, ManyBoxesAskedOverAndOverAreEachAnsweredAsTheyMeet) {
  constexpr int kPiles = 1500;
  for (int i = 0; i < kPiles; ++i) {
    const double x = (i % 50) * 20.0, y = (i / 50) * 20.0;
    Add(x, y, x + 9, y + 9);
    Add(x, y, x + 9, y + 9);
  }
  auto check = [&](int i, const char* when) {
    const double x = (i % 50) * 20.0, y = (i / 50) * 20.0;
    const std::vector<int> expected{2 * i + 1, 2 * i + 2};
    ASSERT_EQ(Given({x + 9, y + 9, x + 15, y + 15}), expected) << "pile " << i << " " << when;
  };
  for (int i = 0; i < kPiles; ++i)
    for (int ask = 0; ask < 3; ++ask) check(i, "running");
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kPiles; ++i) check(i, "by turns");
}

}  // namespace

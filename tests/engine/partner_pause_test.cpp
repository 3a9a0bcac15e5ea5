// The partner pauses against their definition, kept here as a plain list: a pause begun with n
// sub-steps left loses one a sub-step and ends in the sub-step in which one or less is left;
// a partner is paused while any of its pauses runs. Random runs of beginnings, sub-steps,
// questions, copies and clearings, with lengths that differ (pauses that end out of the order
// they began), lengths of 1 or less, and thousands of partners at once.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <list>
#include <random>

#include "engine/partner_pause.h"

namespace {

struct ListPauses {
  std::list<cPartnerPause> pauses;
  void Begin(int32_t id, int32_t left) { pauses.push_back({id, left}); }
  void Age() {
    for (auto it = pauses.begin(); it != pauses.end();) {
      if (it->nLeft <= 1) {
        it = pauses.erase(it);
      } else {
        --it->nLeft;
        ++it;
      }
    }
  }
  bool Has(int32_t id) const {
    for (const cPartnerPause& p : pauses)
      if (p.nId == id) return true;
    return false;
  }
};

// Partner n's id: n itself, or ids that all fall on one slot of the table (the upper half of
// each the same as the lower).
int32_t Plain(int32_t n) { return n; }
int32_t OneSlot(int32_t n) { return static_cast<int32_t>((static_cast<uint32_t>(n) << 16) | static_cast<uint16_t>(n)); }

void ExpectSame(const cPartnerPauses& got, const ListPauses& want, int32_t partners, int32_t (*idOf)(int32_t),
                const char* when) {
  ASSERT_EQ(got.size(), want.pauses.size()) << when;
  ASSERT_EQ(got.empty(), want.pauses.empty()) << when;
  for (int32_t n = -2; n < partners; ++n) ASSERT_EQ(got.Has(idOf(n)), want.Has(idOf(n))) << when << ": partner " << idOf(n);
}

TEST(PartnerPauses, AgreeWithAListOfPausesAgedOneByOne) {
  struct Case {
    const char* name;
    int32_t partners;  // ids 0 .. partners - 1 (and a few below 0)
    int32_t longest;
    int steps;
    // Every 30 sub-steps a pause of 30 with every partner, as in a pile; else a few of random
    // partners and lengths each sub-step.
    bool pile;
    int32_t (*idOf)(int32_t);
  } cases[] = {
      {"a few partners, short pauses", 8, 4, 3000, false, Plain},
      {"many partners, lengths from below 1 to 40", 3000, 40, 400, false, Plain},
      {"one length, as in a pile", 1024, 30, 200, true, Plain},
      {"partners that share a slot", 300, 40, 400, false, OneSlot},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cPartnerPauses got;
    ListPauses want;
    std::uniform_int_distribution<int32_t> id(-2, c.partners - 1);
    std::uniform_int_distribution<int32_t> left(-1, c.longest);
    for (int step = 0; step < c.steps; ++step) {
      // A sub-step: some pauses begin (in a pile, one with every partner), then all age.
      const int begins = c.pile ? (step % 30 == 0 ? c.partners : 0) : static_cast<int>(rng() % 12);
      for (int b = 0; b < begins; ++b) {
        const int32_t who = c.idOf(c.pile ? b : id(rng));
        const int32_t n = c.pile ? 30 : left(rng);
        got.push_back({who, n});
        want.Begin(who, n);
      }
      if (step % 7 == 0) ExpectSame(got, want, c.partners, c.idOf, "after the beginnings");
      got.Age();
      want.Age();
      if (step % 7 == 0 || step % 30 == 1) ExpectSame(got, want, c.partners, c.idOf, "after a sub-step");
      if (HasFatalFailure()) return;
      if (step == c.steps / 2) {
        // A copy goes on as the original would.
        cPartnerPauses copy = got;
        got = cPartnerPauses();
        got = copy;
      }
    }
    got.clear();
    want.pauses.clear();
    ExpectSame(got, want, c.partners, c.idOf, "after clearing");
  }
}

TEST(PartnerPauses, LengthsAtTheEdges) {
  const struct {
    int32_t left;
    int ends;  // the sub-step (counted from 1) in which the pause ends
  } cases[] = {{INT32_MIN, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {30, 30}};
  for (const auto& c : cases) {
    cPartnerPauses p;
    p.push_back({9, c.left});
    EXPECT_TRUE(p.Has(9)) << c.left;
    for (int step = 1; step <= c.ends; ++step) {
      EXPECT_TRUE(p.Has(9)) << c.left << " before sub-step " << step;
      p.Age();
    }
    EXPECT_FALSE(p.Has(9)) << c.left;
    EXPECT_TRUE(p.empty()) << c.left;
  }
  // The longest a stage can give does not end (nor overflow) in any number of sub-steps.
  cPartnerPauses p;
  p.push_back({9, INT32_MAX});
  for (int step = 0; step < 100000; ++step) p.Age();
  EXPECT_TRUE(p.Has(9));
}

}  // namespace

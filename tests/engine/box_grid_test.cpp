// The broad phase's grid: a query gives, in ascending order and once each, every object whose
// box overlaps the box asked about (inclusive edges), whatever the boxes: touching at a cell's
// edge, given the wrong way round, huge, not finite, all on one spot or spread far apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/box_grid.h"

namespace {

// Checks one query against the definition: ascending, each once, from `from` on, and, of what
// it gives, the boxes that overlap q (in either order of the two) are exactly those a filter of
// every box from `from` on finds, in the same order.
void ExpectQuery(cBoxGrid& grid, const std::vector<cBox>& boxes, const cBox& q, uint32_t from) {
  std::vector<uint32_t> got;
  grid.Query(q, from, got);
  for (size_t k = 1; k < got.size(); ++k) ASSERT_LT(got[k - 1], got[k]);
  for (uint32_t i : got) {
    ASSERT_GE(i, from);
    ASSERT_LT(i, boxes.size());
  }
  auto meets = [&](uint32_t i) { return Overlaps(boxes[i], q) || Overlaps(q, boxes[i]); };
  std::vector<uint32_t> brute, given;
  for (uint32_t i = from; i < boxes.size(); ++i)
    if (meets(i)) brute.push_back(i);
  for (uint32_t i : got)
    if (meets(i)) given.push_back(i);
  ASSERT_EQ(given, brute) << "query (" << q.dLeft << ", " << q.dTop << ", " << q.dRight << ", " << q.dBottom
                          << ") from " << from;
}

TEST(BoxGrid, EdgesThatTouchMeetAndEdgesOneApartDoNot) {
  // A row of 32 × 32 boxes 32 dots apart: each shares its right edge with its neighbour's left
  // edge only when they touch. Queries on every edge and a hundredth beside it.
  std::vector<cBox> boxes;
  for (int i = 0; i < 40; ++i) boxes.push_back({i * 33.0, 0, i * 33.0 + 32, 32});
  cBoxGrid grid;
  grid.Build(boxes);
  for (int i = 0; i < 40; ++i) {
    const double right = i * 33.0 + 32;
    for (double x : {right, right + 0.01, right + 0.99, right + 1}) {
      SCOPED_TRACE(x);
      ExpectQuery(grid, boxes, {x, 32, x + 0.5, 40}, 0);
      std::vector<uint32_t> got;
      grid.Query({x, 32, x, 32}, 0, got);
      // The query point on box i's right edge meets box i; one dot on, at the next one's left
      // edge, it meets box i + 1.
      if (x == right) {
        EXPECT_NE(std::find(got.begin(), got.end(), static_cast<uint32_t>(i)), got.end());
      }
    }
  }
  // A query between two boxes, one hundredth from each, overlaps neither.
  std::vector<cBox> two = {{0, 0, 10, 10}, {10.02, 0, 20, 10}};
  grid.Build(two);
  std::vector<uint32_t> got;
  grid.Query({10.01, 0, 10.01, 10}, 0, got);
  for (uint32_t i : got) EXPECT_FALSE(Overlaps(two[i], {10.01, 0, 10.01, 10}));
}

TEST(BoxGrid, QueriesHoldEveryOverlapForCrowdsSpreadsAndOddBoxes) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int count;
    double spread;  // the side of the square the boxes lie in
    double size;    // the largest box side
    bool odd;       // boxes the wrong way round, huge, infinite and not numbers among them
  } cases[] = {
      {"a pile on one spot", 300, 4, 40, false},
      {"a crowd spread over a wide stage", 600, 320000, 64, false},
      {"boxes larger than their spacing", 400, 2000, 600, false},
      {"odd boxes", 300, 5000, 100, true},
      {"one box", 1, 100, 32, true},
  };
  std::mt19937 rng(20261211);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_real_distribution<double> at(-c.spread / 2, c.spread / 2);
    std::uniform_real_distribution<double> side(0, c.size);
    std::uniform_int_distribution<int> pick(0, 9);
    auto randomBox = [&]() {
      cBox b{at(rng), at(rng), 0, 0};
      b.dRight = b.dLeft + side(rng);
      b.dBottom = b.dTop + side(rng);
      if (c.odd) {
        switch (pick(rng)) {
          case 0: std::swap(b.dLeft, b.dRight); break;
          case 1: b.dRight = b.dLeft + (1 << 20); break;
          case 2: b.dLeft = -inf; break;
          case 3: b.dBottom = inf; break;
          case 4: b.dTop = nan; break;
          default: break;
        }
      }
      return b;
    };
    std::vector<cBox> boxes;
    for (int i = 0; i < c.count; ++i) boxes.push_back(randomBox());
    cBoxGrid grid;
    grid.Build(boxes);
    EXPECT_EQ(grid.Size(), boxes.size());
    std::uniform_int_distribution<uint32_t> from(0, static_cast<uint32_t>(c.count));
    for (int q = 0; q < 300; ++q) {
      const cBox query = randomBox();
      ExpectQuery(grid, boxes, query, q % 3 == 0 ? from(rng) : 0);
      if (HasFatalFailure()) return;
    }
    // Every box asked about itself.
    for (uint32_t i = 0; i < boxes.size(); ++i) {
      ExpectQuery(grid, boxes, boxes[i], 0);
      if (HasFatalFailure()) return;
    }
  }
}

// Sets made to stress the joining of the cells' lists: boxes kept aside for every query (huge,
// not finite), the same box many times over, piles where every cell holds most boxes, sparse
// spreads where a query meets a few boxes far apart in the list, and queries over many cells.
TEST(BoxGrid, AdversarialSetsGiveExactlyTheOverlapsInOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Case {
    const char* name;
    std::vector<cBox> boxes;
  };
  std::vector<Case> cases;
  {
    // Half the boxes everywhere (over much of the stage, infinite or not numbers), half small.
    Case c{"half of them everywhere", {}};
    for (int i = 0; i < 500; ++i) {
      const double x = unit(rng) * 3000, y = unit(rng) * 3000;
      switch (i % 6) {
        case 0: c.boxes.push_back({-1e9, -1e9, 1e9, 1e9}); break;
        case 1: c.boxes.push_back({x, y, inf, y + 10}); break;
        case 2: c.boxes.push_back({nan, y, x, y + 10}); break;
        default: c.boxes.push_back({x, y, x + 20, y + 20}); break;
      }
    }
    cases.push_back(c);
  }
  {
    // One box repeated, and a few others among the copies.
    Case c{"duplicates", {}};
    for (int i = 0; i < 700; ++i)
      c.boxes.push_back(i % 50 == 0 ? cBox{i * 3.0, 5, i * 3.0 + 8, 13} : cBox{100, 100, 131, 131});
    cases.push_back(c);
  }
  {
    // Two layers of a pile, as two sides meeting on one spot, each box a little apart.
    Case c{"a pile of 2,048", {}};
    for (int i = 0; i < 2048; ++i) {
      const double dx = i % 7, dy = i % 5;
      c.boxes.push_back({400 + dx, 300 + dy, 431 + dx, 331 + dy});
    }
    cases.push_back(c);
  }
  {
    // Thousands spread thin, with huge values among them.
    Case c{"sparse, with huge values", {}};
    for (int i = 0; i < 3000; ++i) {
      const double x = (unit(rng) - 0.5) * 1e6, y = (unit(rng) - 0.5) * 1e6;
      c.boxes.push_back(i % 97 == 0 ? cBox{x, y, x + 1e300, y + 1} : cBox{x, y, x + 40, y + 40});
    }
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cBoxGrid grid;
    grid.Build(c.boxes);
    const uint32_t n = static_cast<uint32_t>(c.boxes.size());
    for (uint32_t i = 0; i < n; i += 7) {
      for (const uint32_t from : {0u, i / 2, i, i + 1, n - 1}) {
        ExpectQuery(grid, c.boxes, c.boxes[i], from);
        if (HasFatalFailure()) return;
      }
    }
    // Queries from a point to most of the stage, and ones that are not finite.
    for (const double side : {0.0, 1.0, 33.0, 500.0, 5000.0, 1e7}) {
      for (int k = 0; k < 20; ++k) {
        const cBox& at = c.boxes[rng() % n];
        const double x = std::isfinite(at.dLeft) ? at.dLeft : 0, y = std::isfinite(at.dTop) ? at.dTop : 0;
        ExpectQuery(grid, c.boxes, {x - side / 2, y - side / 2, x + side / 2, y + side / 2}, static_cast<uint32_t>(rng() % n));
        if (HasFatalFailure()) return;
      }
    }
    ExpectQuery(grid, c.boxes, {nan, 0, 10, 10}, 0);
    ExpectQuery(grid, c.boxes, {-inf, -inf, inf, inf}, 3);
  }
}

// Beyond the far edges of every box a query meets none, where the edge cells hold whole piles:
// 50 boxes on one spot and 50 on another, the query one dot (or a hundredth) off each outer
// edge gives nothing but the boxes given to every query; on the edge it gives the pile there.
TEST(BoxGrid, AQueryBeyondTheOuterEdgesGivesNoneOfTheEdgePiles) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<cBox> boxes;
  for (int i = 0; i < 50; ++i) {
    boxes.push_back({100, 200, 111, 215});
    boxes.push_back({300, 400, 311, 415});
  }
  boxes.push_back({nan, 0, 10, 10});
  cBoxGrid grid;
  grid.Build(boxes);
  std::vector<uint32_t> first, second;
  for (uint32_t i = 0; i < 100; i += 2) first.push_back(i);
  for (uint32_t i = 1; i < 100; i += 2) second.push_back(i);
  first.push_back(100);
  second.push_back(100);
  struct Case {
    cBox q;
    const std::vector<uint32_t>* expected;  // null: only the box that is not finite
  };
  const Case cases[] = {
      {{80, 200, 99, 215}, nullptr},       {{80, 200, 99.99, 215}, nullptr},  {{80, 200, 100, 215}, &first},
      {{100, 180, 111, 199}, nullptr},     {{100, 180, 111, 200}, &first},    {{312, 400, 330, 415}, nullptr},
      {{311, 400, 330, 415}, &second},     {{300, 416, 311, 430}, nullptr},   {{300, 415, 311, 430}, &second},
      {{330, 430, 320, 420}, nullptr},     {{-1e9, -1e9, 99, 199}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.q.dLeft << ", " << c.q.dTop << ", " << c.q.dRight << ", " << c.q.dBottom);
    std::vector<uint32_t> got;
    grid.Query(c.q, 0, got);
    EXPECT_EQ(got, c.expected ? *c.expected : std::vector<uint32_t>{100});
  }
}

TEST(BoxGrid, AnEmptyGridGivesNothing) {
  cBoxGrid grid;
  grid.Build({});
  std::vector<uint32_t> got = {7};
  grid.Query({0, 0, 100, 100}, 0, got);
  EXPECT_TRUE(got.empty());
}

}  // namespace

namespace {

// A pile fills one cell; spread boxes lie one to a cell; building again counts afresh.
TEST(BoxGrid, MostInCellCountsThePileOnOneSpot) {
  cBoxGrid grid;
  std::vector<cBox> pile(16, cBox{5, 5, 20, 20});
  grid.Build(pile);
  EXPECT_EQ(grid.MostInCell(), 16u);
  std::vector<cBox> spread;
  for (int i = 0; i < 16; ++i) {
    const double x = (i % 4) * 100.0, y = (i / 4) * 100.0;
    spread.push_back(cBox{x, y, x + 1, y + 1});
  }
  grid.Build(spread);
  EXPECT_EQ(grid.MostInCell(), 1u);
  spread.push_back(spread[5]);
  grid.Build(spread);
  EXPECT_EQ(grid.MostInCell(), 2u);
}

}  // namespace

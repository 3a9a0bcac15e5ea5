// Two boxes overlap with inclusive edges: boxes that touch along an edge or at a corner meet,
// and a gap of the smallest step a double can take keeps them apart, on each of the four sides.
#include "engine/box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

double Below(double v) { return std::nextafter(v, -std::numeric_limits<double>::infinity()); }
double Above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

TEST(Box, OverlapTakesTheEdgesInclusivelyOnEverySide) {
  // Spans 10..30 across and 20..40 down.
  const cBox a{10, 20, 30, 40};
  struct Case {
    const char* name;
    cBox b;
    bool meets;
  };
  const Case cases[] = {
      {"left, touching", {0, 20, 10, 40}, true},
      {"left, one step apart", {0, 20, Below(10), 40}, false},
      {"right, touching", {30, 20, 50, 40}, true},
      {"right, one step apart", {Above(30), 20, 50, 40}, false},
      {"above, touching", {10, 0, 30, 20}, true},
      {"above, one step apart", {10, 0, 30, Below(20)}, false},
      {"below, touching", {10, 40, 30, 60}, true},
      {"below, one step apart", {10, Above(40), 30, 60}, false},
      {"corner, touching", {30, 40, 50, 60}, true},
      {"corner, one step apart across", {Above(30), 40, 50, 60}, false},
      {"corner, one step apart down", {30, Above(40), 50, 60}, false},
      {"a line of width 0 on the edge", {30, 25, 30, 35}, true},
      {"a dot at the corner", {10, 20, 10, 20}, true},
      {"inside", {15, 25, 16, 26}, true},
      {"around", {0, 0, 100, 100}, true},
      {"level but apart across", {31, 20, 50, 40}, false},
      {"level but apart down", {10, 41, 30, 60}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Overlaps(a, k.b), k.meets);
    EXPECT_EQ(Overlaps(k.b, a), k.meets);
  }
}

TEST(Box, AnEdgeThatIsNotANumberMeetsNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const cBox a{10, 20, 30, 40};
  for (int side = 0; side < 4; ++side) {
    SCOPED_TRACE(side);
    cBox b{0, 0, 100, 100};
    (side == 0 ? b.dLeft : side == 1 ? b.dTop : side == 2 ? b.dRight : b.dBottom) = nan;
    EXPECT_FALSE(Overlaps(a, b));
    EXPECT_FALSE(Overlaps(b, a));
  }
}

}  // namespace

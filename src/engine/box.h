// A box in stage dots by its four edges, which belong to it (inclusive): a body, a contact box,
// the cells of the broad phase. Two boxes overlap when they share a dot or an edge; a box of
// width or height 0 is a line, which still meets what it touches.
#pragma once

struct cBox {
  double dLeft = 0;
  double dTop = 0;
  double dRight = 0;
  double dBottom = 0;
};

// Whether two spans along one axis, each from its low to its high edge, share a point
// (inclusive edges). An edge that is not a number makes it false.
inline bool SpansMeet(double aLo, double aHi, double bLo, double bHi) { return aLo <= bHi && aHi >= bLo; }

// Inclusive edges on both axes. Any edge that is not a number makes it false.
inline bool Overlaps(const cBox& a, const cBox& b) {
  return SpansMeet(a.dLeft, a.dRight, b.dLeft, b.dRight) && SpansMeet(a.dTop, a.dBottom, b.dTop, b.dBottom);
}

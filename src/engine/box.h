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

// Inclusive edges on both axes. Any edge that is not a number makes it false.
inline bool Overlaps(const cBox& a, const cBox& b) {
  return a.dLeft <= b.dRight && a.dRight >= b.dLeft && a.dTop <= b.dBottom && a.dBottom >= b.dTop;
}

// A uniform grid over the boxes of a list of objects: the broad phase of the passes that test
// objects against each other. A query gives the positions (in the list) of the objects whose
// box can overlap the box asked about, in ascending order and each once: a superset of those
// whose box overlaps it with inclusive edges, so that a pass that tests only these, in this
// order, meets exactly the pairs a walk of the whole list would meet, in the same order.
//
// The cells adapt to the spread of the boxes (about one object a cell). A box that spans many
// cells, or whose edges are not finite numbers, is kept aside and given to every query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/box.h"

class cBoxGrid {
 public:
  // The grid over the boxes; box i is the object at position i of the list.
  void Build(const std::vector<cBox>& boxes);
  // The positions of the objects whose box can overlap q, ascending, each once; `from` and the
  // positions above it only.
  void Query(const cBox& q, uint32_t from, std::vector<uint32_t>& out);
  size_t Size() const { return m_nCount; }
  // The most entries of one cell: a cell holds about one box where they are spread, and a pile
  // where many lie on one spot.
  size_t MostInCell() const { return m_nMostInCell; }

 private:
  // The cell range of a box along one axis, clamped to the grid.
  void Span(double lo, double hi, double origin, int cells, int& first, int& last) const;

  size_t m_nCount = 0;
  size_t m_nMostInCell = 0;
  double m_dOriginX = 0;
  double m_dOriginY = 0;
  // The far edges of the finite boxes: a query beyond them meets none of the cells' boxes.
  double m_dEndX = 0;
  double m_dEndY = 0;
  double m_dCell = 1;
  int m_nCols = 0;
  int m_nRows = 0;
  // Per cell the range of its entries in m_vEntry (cell c: m_vStart[c] .. m_vStart[c + 1]).
  std::vector<uint32_t> m_vStart;
  std::vector<uint32_t> m_vEntry;
  // The objects given to every query, ascending.
  std::vector<uint32_t> m_vEverywhere;
  // A query joins ascending runs of positions (the cells' entries, the objects given to every
  // query) into one ascending list without repeats: by merging them when they are few or short,
  // else by marking the positions in a bitmap (all 0 between queries) and reading it in order.
  struct Run {
    const uint32_t* begin;
    const uint32_t* end;
  };
  void Join(std::vector<uint32_t>& out);
  void Merge(std::vector<uint32_t>& out);
  void MarkAndRead(std::vector<uint32_t>& out, uint32_t lo, uint32_t hi);
  std::vector<Run> m_vRuns;
  std::vector<uint64_t> m_vBits;
  // The building's own arrays, kept for the next build: each object's cells (x0 < 0: given to
  // every query) and each cell's next free entry.
  struct Spans {
    int x0, x1, y0, y1;
  };
  std::vector<Spans> m_vSpans;
  std::vector<uint32_t> m_vFill;
};

// The cells of the map grid that the map-chip collision reads, found from the scroll axes that
// give the grid's shape: the grid index of a cell (a probe beyond the grid's border reads the
// nearest border cell), and the prechecks of the edge tests. Most edges of most bodies touch no
// block: a precheck reads the cell numbers over the few cells the probes of an edge test span,
// and when none holds a block the test passes and changes nothing, without a chip read.
#pragma once

class cMapGrid;
class cObject;
class cScroll;

class cMapProbe {
 public:
  // Over the scene's scroll axes and map grid, which outlive the probe.
  cMapProbe(const cScroll& scrollX, const cScroll& scrollY, const cMapGrid& grid) : m_X(scrollX), m_Y(scrollY), m_Grid(grid) {}

  // The grid index of the cell at a column and row of the map grid; both are clamped into the
  // grid, so a probe beyond its border reads the nearest border cell.
  int CellIndex(int column, int row) const;
  // The grid index of the cell under a point in dots (probes far outside the grid are counted
  // in 64 bits).
  int CellAtDot(long long x, long long y) const;

  // True when no cell that the probes of the body's left and right edge tests can read holds a
  // block (SidesClear), or none that those of its ceiling and floor tests can read
  // (TopAndBottomClear): each of those tests then passes and changes nothing. False also when
  // the grid does not match the scroll axes; the tests then read it probe by probe.
  bool SidesClear(const cObject& object) const;
  bool TopAndBottomClear(const cObject& object) const;

 private:
  // A column or row of the map grid clamped into the grid, as CellIndex clamps it.
  int ClampColumn(int column) const;
  int ClampRow(int row) const;
  // Whether every grid index that CellIndex yields lies in the map grid, so that the grid's
  // cells may be read straight.
  bool GridMatchesScroll() const;

  const cScroll& m_X;
  const cScroll& m_Y;
  const cMapGrid& m_Grid;
};

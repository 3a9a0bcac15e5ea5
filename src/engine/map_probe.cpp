#include "engine/map_probe.h"

#include <algorithm>
#include <cstddef>

#include "engine/map_grid.h"
#include "engine/object.h"
#include "engine/scroll.h"

namespace {

// The cell of a dot on one axis, before the clamp into the grid (counted in 64 bits, so that
// probes far outside the grid neither wrap nor overflow).
int DotCell(long long v) { return static_cast<int>(std::clamp<long long>(v >> 5, -1, 1 << 30)); }

// The clamped cells of the first and the last of the probes start + i × (size − 1), i = 0 ..
// zoom, along one axis: every probe's cell lies between them (in either direction, as the
// step may be negative).
template <class Clamp>
void ProbeSpan(long long start, int zoom, int size, Clamp clamp, int& first, int& last) {
  const long long end = start + static_cast<long long>(zoom) * (static_cast<long long>(size) - 1);
  first = clamp(DotCell(std::min(start, end)));
  last = clamp(DotCell(std::max(start, end)));
}

}  // namespace

int cMapProbe::ClampColumn(int column) const {
  const int pitch = m_X.m_nPitch;
  if (column < 0) column = 0;
  if (column > pitch - 1) column = pitch - 1 < 0 ? 0 : pitch - 1;
  return column;
}

int cMapProbe::ClampRow(int row) const {
  const int rows = m_Y.m_nCells;
  if (row < 0) row = 0;
  if (row > rows - 1) row = rows - 1 < 0 ? 0 : rows - 1;
  return row;
}

int cMapProbe::CellIndex(int column, int row) const { return ClampColumn(column) + (ClampRow(row) << m_X.m_nShift); }

int cMapProbe::CellAtDot(long long x, long long y) const { return CellIndex(DotCell(x), DotCell(y)); }

bool cMapProbe::GridMatchesScroll() const {
  const int pitch = m_X.m_nPitch;
  const int rows = m_Y.m_nCells;
  const int shift = m_X.m_nShift;
  if (pitch <= 0 || rows <= 0 || shift < 0 || shift > 30) return false;
  // The last index: the last column of the last row.
  return static_cast<size_t>(pitch - 1) + (static_cast<size_t>(rows - 1) << shift) < m_Grid.size();
}

bool cMapProbe::SidesClear(const cObject& o) const {
  if (!GridMatchesScroll()) return false;
  // A negative zoom makes every probe cell 0.
  if (o.m_nZoom < 0) return m_Grid.IsEmpty(0);
  int top, bottom;
  ProbeSpan(TruncPos(o.m_dY), o.m_nZoom, o.m_nBaseHeight, [this](int v) { return ClampRow(v); }, top, bottom);
  const int left = ClampColumn(DotCell(TruncPos(o.m_dX)));
  const int right = ClampColumn(DotCell(TruncPos(o.m_dFarX)));
  const size_t stride = size_t{1} << m_X.m_nShift;
  const size_t count = static_cast<size_t>(bottom - top) + 1;
  const size_t first = static_cast<size_t>(top) * stride;
  if (!m_Grid.AllEmpty(first + static_cast<size_t>(left), count, stride)) return false;
  return right == left || m_Grid.AllEmpty(first + static_cast<size_t>(right), count, stride);
}

bool cMapProbe::TopAndBottomClear(const cObject& o) const {
  if (!GridMatchesScroll()) return false;
  if (o.m_nZoom < 0) return m_Grid.IsEmpty(0);
  int left, right;
  ProbeSpan(TruncPos(o.m_dX), o.m_nZoom, o.m_nBaseWidth, [this](int v) { return ClampColumn(v); }, left, right);
  const int top = ClampRow(DotCell(TruncPos(o.m_dY)));
  const int bottom = ClampRow(DotCell(TruncPos(o.m_dFarY)));
  const int shift = m_X.m_nShift;
  const size_t count = static_cast<size_t>(right - left) + 1;
  if (!m_Grid.AllEmpty((static_cast<size_t>(top) << shift) + static_cast<size_t>(left), count, 1)) return false;
  return bottom == top || m_Grid.AllEmpty((static_cast<size_t>(bottom) << shift) + static_cast<size_t>(left), count, 1);
}

#include "engine/side_index.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/chara.h"
#include "engine/chara_search.h"
#include "platform/thread.h"

namespace {

// Keys beyond this (in either direction) are kept aside: no grid is sized by them.
constexpr int64_t kFar = int64_t{1} << 28;
// About this many characters a cell when a grid is built.
constexpr int64_t kPerCell = 2;

bool IsFar(int32_t x, int32_t y) { return x > kFar || x < -kFar || y > kFar || y < -kFar; }

// The characters whose searched place changed, in order. Sequence number `base` is moved[0];
// between the sweeps of the play lists this holds about one entry per moved character. Played on
// one thread at a time (the game thread, or the pause loop while the game thread waits for it).
struct cMoveLog {
  std::vector<cChara*> moved;
  uint64_t base = 1;
  // Written only while an index reads it.
  bool on = false;
  // An index read it since the last drop.
  bool read = false;
  size_t cap = 16384;

  uint64_t End() const { return base + moved.size(); }
  // Drops what it holds; one position is skipped, so that every index has missed something and
  // reads its keys again. Nobody read it since the last drop: it stops until an index asks.
  void Drop() {
    base = End() + 1;
    moved.clear();
    if (!read) on = false;
    read = false;
  }
};

cMoveLog g_MoveLog;

}  // namespace

void NoteSearchKeyMoved(cChara& chara) {
  if (!g_MoveLog.on) return;
  if (g_MoveLog.moved.size() >= g_MoveLog.cap) {
    g_MoveLog.Drop();
    if (!g_MoveLog.on) return;
  }
  g_MoveLog.moved.push_back(&chara);
}

cChara* cSideIndex::FindNearest(size_t side, const cSideList& list, int x, int y, int mode, const cCharaFilter& filter) {
  ++m_nSearches;
  if (mode < TARGET_ON_SCREEN_FIRST || mode > TARGET_ON_SCREEN_ONLY) return nullptr;
  if (m_bWalk || side >= kSides || list.size() < m_nMinIndexed) return FindTargetChara(x, y, list, mode, filter);
  ++m_nIndexed;
  Side& s = m_side[side];
  Sync(s, list);
  Best best;
  if (mode == TARGET_ANYWHERE) {
    // Both groups as one: the grid nearer to the point first, so that the other is often passed
    // by whole.
    const bool offFirst = Reach(s.grid[1], x, y) < Reach(s.grid[0], x, y);
    Search(s, s.grid[offFirst ? 1 : 0], x, y, filter, best);
    Search(s, s.grid[offFirst ? 0 : 1], x, y, filter, best);
  } else {
    Search(s, s.grid[0], x, y, filter, best);
    if (mode == TARGET_ON_SCREEN_FIRST && !best.chara) Search(s, s.grid[1], x, y, filter, best);
  }
  if (m_bVerifying) {
    if (FindTargetChara(x, y, list, mode, filter) != best.chara) ++m_nMismatches;
    if (CountStale(s)) ++m_nStale;
  }
  return best.chara;
}

void cSideIndex::Sync(Side& s, const cSideList& list) {
  g_MoveLog.read = true;
  if (!s.built || s.list != &list || s.stamp != list.Stamp() || list.size() < s.taken) {
    Build(s, list);
    return;
  }
  if (list.size() > s.taken) {
    // Only appended: the newest elements are new.
    auto it = list.end();
    for (size_t n = list.size() - s.taken; n > 0; --n) --it;
    for (; it != list.end(); ++it) Take(s, *it);
    s.taken = list.size();
  }
  if (s.cursor < g_MoveLog.base || !g_MoveLog.on) {
    // Part of the log was dropped (or it was not written): every key is read again.
    for (int32_t e = 0; e < static_cast<int32_t>(s.entries.size()); ++e) Refile(s, e);
  } else {
    for (size_t i = static_cast<size_t>(s.cursor - g_MoveLog.base); i < g_MoveLog.moved.size(); ++i) {
      auto found = s.first.find(g_MoveLog.moved[i]);
      if (found == s.first.end()) continue;
      for (int32_t e = found->second; e >= 0; e = s.entries[static_cast<size_t>(e)].same) Refile(s, e);
    }
  }
  g_MoveLog.on = true;
  s.cursor = g_MoveLog.End();
  for (int group = 0; group < 2; ++group) {
    const Grid& g = s.grid[group];
    const size_t cells = static_cast<size_t>(g.cols) * static_cast<size_t>(g.rows);
    if (!g.valid || g.count > 2 * g.built + 16 || 4 * g.outside > g.count + 16 || cells > 8 * g.count + 64)
      BuildGrid(s, group);
  }
}

void cSideIndex::Build(Side& s, const cSideList& list) {
  s.entries.clear();
  s.first.clear();
  s.first.reserve(list.size());
  for (Grid& g : s.grid) {
    g.head.clear();
    g.aside = -1;
    g.count = 0;
    g.outside = 0;
    g.cols = g.rows = 0;
    g.valid = false;
  }
  for (cChara* c : list) Take(s, c);
  s.list = &list;
  s.stamp = list.Stamp();
  s.taken = list.size();
  s.built = true;
  g_MoveLog.on = true;
  g_MoveLog.cap = std::max(g_MoveLog.cap, 4 * list.size());
  s.cursor = g_MoveLog.End();
  BuildGrid(s, 0);
  BuildGrid(s, 1);
}

// A new element of the list (last in list order): its entry, filed under its key of now.
void cSideIndex::Take(Side& s, cChara* c) {
  const auto e = static_cast<int32_t>(s.entries.size());
  s.entries.emplace_back();
  Entry& en = s.entries.back();
  en.chara = c;
  if (!c) return;
  auto [at, fresh] = s.first.try_emplace(c, e);
  if (!fresh) {
    int32_t last = at->second;
    while (s.entries[static_cast<size_t>(last)].same >= 0) last = s.entries[static_cast<size_t>(last)].same;
    s.entries[static_cast<size_t>(last)].same = e;
  }
  const cChara::cSearchKey key = c->SearchKey();
  en.x = key.nX;
  en.y = key.nY;
  en.group = key.nGroup;
  File(s, e);
}

// The entry filed again under its character's key of now, when that changed.
void cSideIndex::Refile(Side& s, int32_t e) {
  Entry& en = s.entries[static_cast<size_t>(e)];
  if (!en.chara) return;
  const cChara::cSearchKey key = en.chara->SearchKey();
  if (key.nX == en.x && key.nY == en.y && key.nGroup == en.group) return;
  Unfile(s, e);
  en.x = key.nX;
  en.y = key.nY;
  en.group = key.nGroup;
  File(s, e);
}

void cSideIndex::File(Side& s, int32_t e) {
  Entry& en = s.entries[static_cast<size_t>(e)];
  if (en.group != 0 && en.group != 1) return;
  Grid& g = s.grid[en.group];
  ++g.count;
  int32_t* head = &g.aside;
  en.cell = -1;
  if (g.valid && g.cols > 0 && !IsFar(en.x, en.y)) {
    if (en.x < g.xmin || en.x > g.xmax || en.y < g.ymin || en.y > g.ymax) ++g.outside;
    const int64_t dx = en.x - g.ox;
    const int64_t dy = en.y - g.oy;
    const int64_t c = dx < 0 ? 0 : std::min<int64_t>(dx / g.size, g.cols - 1);
    const int64_t r = dy < 0 ? 0 : std::min<int64_t>(dy / g.size, g.rows - 1);
    en.cell = static_cast<int32_t>(r * g.cols + c);
    head = &g.head[static_cast<size_t>(en.cell)];
    if (g.bx0 > g.bx1) {
      g.bx0 = g.bx1 = en.x;
      g.by0 = g.by1 = en.y;
    } else {
      g.bx0 = std::min<int64_t>(g.bx0, en.x);
      g.bx1 = std::max<int64_t>(g.bx1, en.x);
      g.by0 = std::min<int64_t>(g.by0, en.y);
      g.by1 = std::max<int64_t>(g.by1, en.y);
    }
  }
  en.prev = -1;
  en.next = *head;
  if (*head >= 0) s.entries[static_cast<size_t>(*head)].prev = e;
  *head = e;
}

void cSideIndex::Unfile(Side& s, int32_t e) {
  Entry& en = s.entries[static_cast<size_t>(e)];
  if (en.group != 0 && en.group != 1) return;
  Grid& g = s.grid[en.group];
  --g.count;
  if (en.cell >= 0 && (en.x < g.xmin || en.x > g.xmax || en.y < g.ymin || en.y > g.ymax)) --g.outside;
  if (en.prev >= 0)
    s.entries[static_cast<size_t>(en.prev)].next = en.next;
  else if (en.cell >= 0)
    g.head[static_cast<size_t>(en.cell)] = en.next;
  else
    g.aside = en.next;
  if (en.next >= 0) s.entries[static_cast<size_t>(en.next)].prev = en.prev;
  en.prev = en.next = -1;
  en.cell = -1;
}

// The grid of a group sized to the keys of its characters now: about kPerCell to a cell.
void cSideIndex::BuildGrid(Side& s, int group) {
  Grid& g = s.grid[group];
  int64_t n = 0;
  int64_t xmin = 0, xmax = -1, ymin = 0, ymax = -1;
  for (const Entry& en : s.entries) {
    if (en.group != group || IsFar(en.x, en.y)) continue;
    if (n++ == 0) {
      xmin = xmax = en.x;
      ymin = ymax = en.y;
    } else {
      xmin = std::min<int64_t>(xmin, en.x);
      xmax = std::max<int64_t>(xmax, en.x);
      ymin = std::min<int64_t>(ymin, en.y);
      ymax = std::max<int64_t>(ymax, en.y);
    }
  }
  g.xmin = xmin;
  g.xmax = xmax;
  g.ymin = ymin;
  g.ymax = ymax;
  g.ox = xmin;
  g.oy = ymin;
  g.cols = g.rows = 0;
  g.size = 1;
  if (n > 0) {
    const int64_t w = xmax - xmin + 1;
    const int64_t h = ymax - ymin + 1;
    // The size only shapes the work of a search, never its answer.
    const double cells = static_cast<double>(std::max<int64_t>(1, n / kPerCell));
    g.size = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(w) * static_cast<double>(h) / cells))));
    for (;;) {
      g.cols = static_cast<int32_t>((w + g.size - 1) / g.size);
      g.rows = static_cast<int32_t>((h + g.size - 1) / g.size);
      if (static_cast<int64_t>(g.cols) * g.rows <= 4 * n + 16) break;
      g.size *= 2;
    }
  }
  g.head.assign(static_cast<size_t>(g.cols) * static_cast<size_t>(g.rows), -1);
  g.bx0 = g.by0 = 0;
  g.bx1 = g.by1 = -1;
  g.aside = -1;
  g.count = 0;
  g.outside = 0;
  g.valid = true;
  // Filed in reverse list order, so that each chain runs in list order.
  for (auto e = static_cast<int32_t>(s.entries.size()); e-- > 0;)
    if (s.entries[static_cast<size_t>(e)].group == group) File(s, e);
  g.built = g.count;
}

long long cSideIndex::Reach(const Grid& g, int x, int y) {
  if (g.bx0 > g.bx1) return -1;
  long long d = 0;
  if (x < g.bx0) d += g.bx0 - x;
  if (x > g.bx1) d += x - g.bx1;
  if (y < g.by0) d += g.by0 - y;
  if (y > g.by1) d += y - g.by1;
  return d;
}

void cSideIndex::Offer(const Side& s, int32_t e, int x, int y, const cCharaFilter& filter, Best& best) const {
  const Entry& en = s.entries[static_cast<size_t>(e)];
  const long long d = std::llabs(static_cast<long long>(en.x) - x) + std::llabs(static_cast<long long>(en.y) - y);
  if (best.chara && (d > best.dist || (d == best.dist && e > best.pos))) return;
  if (!filter.Pass(*en.chara)) return;
  best.chara = en.chara;
  best.dist = d;
  best.pos = e;
}

// The entries of a grid nearest to (x, y), offered to best: the aside ones, then, unless every
// key in the cells lies farther than the best, the cells ring by ring while a cell of the ring
// can hold an entry at a distance not above the best. The rings are the cells at Chebyshev
// distance R from the cell of p, the place in the box of the keys nearest to the point (the
// point itself when inside; a place beyond the grid's cells is in the nearest border cell). Every
// key lies `reach` (the point's distance to the box) farther from the point than from p, and a
// key in ring R ≥ 1 lies at least (R − 1)·size + 1 from p along one axis.
void cSideIndex::Search(const Side& s, const Grid& g, int x, int y, const cCharaFilter& filter, Best& best) const {
  for (int32_t e = g.aside; e >= 0; e = s.entries[static_cast<size_t>(e)].next) Offer(s, e, x, y, filter, best);
  const long long reach = Reach(g, x, y);
  if (g.cols == 0 || reach < 0 || (best.chara && reach > best.dist)) return;
  // From a point outside the box of the keys, every key lies `reach` farther than from the
  // point's nearest place in the box: the rings start there.
  const int64_t px = std::clamp<int64_t>(x, g.bx0, g.bx1);
  const int64_t py = std::clamp<int64_t>(y, g.by0, g.by1);
  const int64_t dx = px - g.ox;
  const int64_t dy = py - g.oy;
  const int64_t qc = dx < 0 ? 0 : std::min<int64_t>(dx / g.size, g.cols - 1);
  const int64_t qr = dy < 0 ? 0 : std::min<int64_t>(dy / g.size, g.rows - 1);
  const int64_t most = std::max({qc, g.cols - 1 - qc, qr, g.rows - 1 - qr});
  // The least distance from the point to any key filed in cell (c, r).
  auto cellReach = [&](int64_t c, int64_t r) {
    long long d = 0;
    const int64_t left = g.ox + c * g.size;
    const int64_t right = left + g.size - 1;
    const int64_t top = g.oy + r * g.size;
    const int64_t bottom = top + g.size - 1;
    if (c > 0 && x < left) d += left - x;
    if (c < g.cols - 1 && x > right) d += x - right;
    if (r > 0 && y < top) d += top - y;
    if (r < g.rows - 1 && y > bottom) d += y - bottom;
    return d;
  };
  auto visit = [&](int64_t c, int64_t r) {
    if (best.chara && cellReach(c, r) > best.dist) return;
    for (int32_t e = g.head[static_cast<size_t>(r * g.cols + c)]; e >= 0; e = s.entries[static_cast<size_t>(e)].next)
      Offer(s, e, x, y, filter, best);
  };
  for (int64_t ring = 0; ring <= most; ++ring) {
    if (best.chara && ring >= 1 && best.dist <= reach + (ring - 1) * g.size) break;
    ThreadCheckPoint();
    const int64_t c0 = std::max<int64_t>(0, qc - ring);
    const int64_t c1 = std::min<int64_t>(g.cols - 1, qc + ring);
    const int64_t r0 = std::max<int64_t>(0, qr - ring);
    const int64_t r1 = std::min<int64_t>(g.rows - 1, qr + ring);
    if (qr - ring >= 0)
      for (int64_t c = c0; c <= c1; ++c) visit(c, qr - ring);
    if (ring > 0 && qr + ring < g.rows)
      for (int64_t c = c0; c <= c1; ++c) visit(c, qr + ring);
    for (int64_t r = std::max(r0, qr - ring + 1); r <= std::min(r1, qr + ring - 1); ++r) {
      if (qc - ring >= 0) visit(qc - ring, r);
      if (ring > 0 && qc + ring < g.cols) visit(qc + ring, r);
    }
  }
}

size_t cSideIndex::CountStale(const Side& s) const {
  size_t stale = 0;
  for (const Entry& en : s.entries) {
    if (!en.chara) continue;
    const cChara::cSearchKey key = en.chara->SearchKey();
    if (key.nX != en.x || key.nY != en.y || key.nGroup != en.group) ++stale;
  }
  return stale;
}

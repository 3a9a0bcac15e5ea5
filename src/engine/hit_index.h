// The broad phase of the damage pass: per collision layer, a grid over the characters' contact
// boxes (box A) or damage boxes (box B), and over the shots' boxes or position rectangles. A walk
// gives the members of one layer list whose box can overlap a box, in list order, so that the
// pass tests a shot or a character only against the objects near it and still meets its pairs
// in the order of the lists.
//
// The grids hold while objects keep their places. A character's death and an item given to the
// hero run commands, which may move objects or add them: the pass then invalidates the index,
// and a walk that is under way builds its grid again and goes on after the last member it gave.
// An object appended to a list also has the grid of its list built again. The lists only grow
// during the pass (their sweeps come after it), so an object keeps its position in its list.
//
// A grid holds only the objects that can take part when it is built (in play, not removed):
// the pass asks which through a `keep` test, and an object it leaves out must be one the pass
// would pass by without a change until the index is next invalidated (what brings an object
// into play, its activation or a command, happens outside the pass or invalidates the index).
// Each pass invalidates the index as it starts, so a grid holds what its own pass keeps.
// A stage of thousands of characters, most of them waiting out of range, so builds grids of
// the few that are in play.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <utility>
#include <vector>

#include "core/prefetch.h"
#include "engine/box_grid.h"
#include "engine/query_memo.h"
#include "platform/thread.h"

class cChara;
class cShot;

class cHitIndex {
 public:
  static constexpr size_t kLayers = 8;
  // A grid with a cell of this many boxes holds a pile, whose members ask the same box one
  // after another: its walks keep their answers (cQueryMemo).
  static constexpr size_t kPile = 16;

  // Objects may have moved or been added: every grid is built again at its next use.
  void Invalidate() { ++m_nEpoch; }
  // Every walk gives every member of its list from where it stands (a check of the grids: the
  // passes then meet their pairs as a walk of all pairs does, by the same code).
  void SetExhaustive(bool exhaustive) { m_bExhaustive = exhaustive; }

  // The characters of a layer list that keep(chara) takes and whose damage box (box B; else the
  // contact box, box A) can overlap the box that query() gives, in list order, passed to fn
  // until it returns false. keep is asked when the grid is built.
  template <class K, class Q, class F>
  void WalkCharas(bool damageBox, size_t layer, const std::list<cChara*>& list, K keep, Q query, F fn) {
    Walk(m_chara[damageBox ? 1 : 0][layer % kLayers], damageBox ? 1 : 0, list, keep, query, fn);
  }
  // Whether WalkCharas over this list with this keep can give anything: false when no character
  // of the list is kept. A pass then skips the list; the walks it would make give nothing, so
  // nothing happens in them that could change the answer.
  template <class K>
  bool AnyCharas(bool damageBox, size_t layer, const std::list<cChara*>& list, K keep) {
    return Any(m_chara[damageBox ? 1 : 0][layer % kLayers], damageBox ? 1 : 0, list, keep);
  }
  // The characters of a layer list that keep(chara) takes, in list order, passed with their box
  // (box B, else box A) to fn(chara, box) until it returns false. The grid of the list says which
  // they are and gives the boxes without a visit of the characters: its members as it was built
  // in this epoch, when they are what keep takes and where they stand (nothing that changes it
  // happens without an invalidation). After an invalidation inside fn the grid is built again
  // and the walk goes on after the last character it gave.
  template <class K, class F>
  void WalkMembers(bool damageBox, size_t layer, const std::list<cChara*>& list, K keep, F fn) {
    Grid<cChara>& g = m_chara[damageBox ? 1 : 0][layer % kLayers];
    if (list.empty()) return;
    uint32_t from = 0;
    for (;;) {
      if (Stale(g, list)) Build(g, damageBox ? 1 : 0, list, keep);
      auto k = static_cast<size_t>(std::lower_bound(g.positions.begin(), g.positions.end(), from) - g.positions.begin());
      bool again = false;
      for (; k < g.members.size(); ++k) {
        from = g.positions[k] + 1;
        // Copied: a build inside fn replaces the arrays.
        const cBox box = g.boxes[k];
        if (!fn(*g.members[k], box)) return;
        if (Stale(g, list)) {
          again = true;
          break;
        }
      }
      if (!again) return;
    }
  }

  // The pairs of characters of two layer lists whose boxes (box B, else box A) can overlap: each
  // character of the outer list that keep takes, in list order (WalkMembers), with the characters
  // of the inner list that keep takes and whose box can overlap its own, in list order
  // (WalkCharas). fn(outer, inner) is called on each pair while keep still takes the outer
  // character, until it returns false; stops.Next() once for each outer character. The outer
  // character's box is the one the index holds of it (no visit) until an invalidation; a walk
  // asks again only after one (a death's commands may have moved it), and then its box is read.
  template <class K, class F>
  void WalkCharaPairs(bool damageBox, size_t outerLayer, const std::list<cChara*>& outer, size_t innerLayer,
                      const std::list<cChara*>& inner, K keep, cStopPoints& stops, F fn) {
    const int kind = damageBox ? 1 : 0;
    bool goOn = true;
    WalkMembers(damageBox, outerLayer, outer, keep, [&](cChara& w, const cBox& heldBox) {
      stops.Next();
      bool held = true;
      auto box = [&] {
        if (!held) return BoxOf(w, kind);
        held = false;
        return heldBox;
      };
      WalkCharas(damageBox, innerLayer, inner, keep, box, [&](cChara& y) {
        if (!keep(w)) return false;
        goOn = fn(w, y);
        return goOn;
      });
      return goOn;
    });
  }

  // The pairs of the shots of a list with the characters of a layer list: each shot that
  // shotKeep takes, in list order, with the characters that keep takes and whose damage box
  // (box B) can overlap the shot's box, in list order. fn(shot, chara) is called on each pair
  // while the shot is not removed, until it returns false; stops.Next() once for each shot.
  // Shots appended meanwhile are walked too.
  template <class S, class K, class F>
  void WalkShotCharaPairs(const std::list<cShot*>& shots, S shotKeep, size_t layer, const std::list<cChara*>& charas, K keep,
                          cStopPoints& stops, F fn) {
    for (cShot* shot : shots) {
      stops.Next();
      if (!shotKeep(*shot)) continue;
      bool goOn = true;
      WalkCharas(true, layer, charas, keep, [shot] { return BoxOf(*shot, 0); }, [&](cChara& c) {
        if (!InPlay(*shot)) return false;
        goOn = fn(*shot, c);
        return goOn;
      });
      if (!goOn) return;
    }
  }

  // Whether the list holds a shot that is not removed (see AnyCharas).
  bool AnyShots(size_t layer, const std::list<cShot*>& list) { return Any(m_shot[2][layer % kLayers], 2, list, &InPlay); }

  // The shots of a layer list that are not removed and whose position rectangle (else their
  // box) can overlap the box that query() gives, in list order; with cancellersOnly, only the
  // shots that cancel shots.
  template <class Q, class F>
  void WalkShots(bool body, bool cancellersOnly, size_t layer, const std::list<cShot*>& list, Q query, F fn) {
    const int kind = (body ? 2 : 0) + (cancellersOnly ? 1 : 0);
    Walk(m_shot[kind][layer % kLayers], kind, list, &InPlay, query, fn);
  }

 private:
  template <class T>
  struct Grid {
    cBoxGrid grid;
    std::vector<T*> members;
    // Each member's position in the list, ascending.
    std::vector<uint32_t> positions;
    std::vector<cBox> boxes;
    std::vector<cBox> lastBoxes;
    bool built = false;
    std::vector<uint32_t> found;
    // The grid's answers to the boxes asked again and again (the piles'), as they meet the boxes.
    cQueryMemo memo;
    const std::list<T*>* list = nullptr;
    size_t listSize = 0;
    uint64_t epoch = 0;
  };

  // Kinds: characters 0 box A, 1 box B; shots 0 box, 1 box of the cancelling shots, 2 position
  // rectangle, 3 position rectangle of the cancelling shots.
  static bool Member(const cChara&, int) { return true; }
  static bool Member(const cShot& shot, int kind);
  static bool InPlay(const cShot& shot);
  static cBox BoxOf(const cChara& chara, int kind);
  static cBox BoxOf(const cShot& shot, int kind);
  // Asks for the lines that Member, keep and BoxOf of the kind will read of an object (a hint,
  // core/prefetch.h).
  static void Ahead(const cChara& chara, int kind);
  static void Ahead(const cShot& shot, int kind);

  template <class T, class K>
  bool Any(Grid<T>& g, int kind, const std::list<T*>& list, K keep) {
    if (list.empty()) return false;
    if (Stale(g, list)) Build(g, kind, list, keep);
    return !g.members.empty();
  }

  template <class T>
  bool Stale(const Grid<T>& g, const std::list<T*>& list) const {
    return g.list != &list || g.listSize != list.size() || g.epoch != m_nEpoch;
  }

  // The dots a box may cover, as the grid takes it: on each axis from its smaller to its larger
  // edge, or the whole axis when one of the two is not a finite number. Two boxes may overlap
  // when their reaches overlap (inclusive edges): every pair whose boxes overlap is kept, and
  // so is every pair along an axis where an edge is not a number.
  static cBox Reach(const cBox& b) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    cBox r{-inf, -inf, inf, inf};
    if (std::isfinite(b.dLeft) && std::isfinite(b.dRight)) {
      r.dLeft = std::min(b.dLeft, b.dRight);
      r.dRight = std::max(b.dLeft, b.dRight);
    }
    if (std::isfinite(b.dTop) && std::isfinite(b.dBottom)) {
      r.dTop = std::min(b.dTop, b.dBottom);
      r.dBottom = std::max(b.dTop, b.dBottom);
    }
    return r;
  }
  // Whether box b may overlap a box whose reach is given: Overlaps(Reach(b), reach), an axis at a
  // time, so that the other axis of a box apart along the first is not read.
  static bool MayOverlap(const cBox& b, const cBox& reach) {
    const auto meets = [](double lo, double hi, double rLo, double rHi) {
      if (!std::isfinite(lo) || !std::isfinite(hi)) return true;
      return SpansMeet(std::min(lo, hi), std::max(lo, hi), rLo, rHi);
    };
    return meets(b.dLeft, b.dRight, reach.dLeft, reach.dRight) && meets(b.dTop, b.dBottom, reach.dTop, reach.dBottom);
  }

  // Walks from list position `from` on: after a build that an event inside the walk asked for,
  // the walk goes on after the last object it gave, whatever the new grid holds. The grid's
  // cells give the members near the box; of these only those whose box (as built) meets it go
  // to fn, so that a dense pile of boxes that do not meet costs no visit of their objects.
  template <class T, class K, class Q, class F>
  void Walk(Grid<T>& g, int kind, const std::list<T*>& list, K keep, Q query, F fn) {
    if (list.empty()) return;
    uint32_t from = 0;
    std::vector<uint32_t> found;
    for (;;) {
      const uint64_t epoch = m_nEpoch;
      if (Stale(g, list)) Build(g, kind, list, keep);
      found.swap(g.found);
      // From the list's start (the walk's first round): every member.
      const auto first =
          from == 0 ? 0u
                    : static_cast<uint32_t>(std::lower_bound(g.positions.begin(), g.positions.end(), from) - g.positions.begin());
      cBox box{};
      cBox reach{};
      // Whether found holds only the members whose box meets the query's.
      bool meeting = false;
      if (m_bExhaustive) {
        found.clear();
        for (uint32_t i = first; i < g.members.size(); ++i) found.push_back(i);
        meeting = true;
      } else {
        box = query();
        // A walk from the list's start over a grid that holds piles asks the memo; one that
        // goes on after a build asks the grid from where it stands.
        const bool memo = first == 0 && g.grid.MostInCell() >= kPile;
        meeting = memo && g.memo.Find(box, found);
        if (!meeting) {
          // Only the members the grid gives are filtered (a memo's answer is filtered already).
          reach = Reach(box);
          g.grid.Query(box, first, found);
          if (memo && g.memo.Note(box)) {
            auto apart = [&](uint32_t i) { return !MayOverlap(g.boxes[i], reach); };
            found.erase(std::remove_if(found.begin(), found.end(), apart), found.end());
            g.memo.Keep(box, found);
            meeting = true;
          }
        }
      }
      bool again = false;
      for (uint32_t i : found) {
        if (!meeting && !MayOverlap(g.boxes[i], reach)) continue;
        if (!fn(*g.members[i])) break;
        from = g.positions[i] + 1;
        if (epoch != m_nEpoch || list.size() != g.listSize) {
          again = true;
          break;
        }
      }
      // The buffer goes back to the grid for the next walk.
      found.swap(g.found);
      if (!again) return;
    }
  }

  template <class T, class K>
  void Build(Grid<T>& g, int kind, const std::list<T*>& list, K keep) {
    g.members.clear();
    g.positions.clear();
    // The boxes of the last build, to tell whether the cells must be filled again.
    g.boxes.swap(g.lastBoxes);
    g.boxes.clear();
    uint32_t position = 0;
    // The hints run kPrefetchAhead objects ahead of the build (what Member, keep and BoxOf read),
    // over a list the caches do not hold.
    auto next = list.end();
    if (list.size() >= kPrefetchFrom) {
      next = list.begin();
      for (size_t i = 0; i < kPrefetchAhead && next != list.end(); ++i) ++next;
    }
    for (T* o : list) {
      if (next != list.end()) Ahead(**next++, kind);
      const uint32_t at = position++;
      // In the exhaustive check every object of the kind is given, kept or not.
      if (!Member(*o, kind) || (!m_bExhaustive && !keep(*o))) continue;
      g.members.push_back(o);
      g.positions.push_back(at);
      g.boxes.push_back(BoxOf(*o, kind));
    }
    // The grid is made from the boxes alone: the same boxes, bit for bit (objects that stood
    // still since the last build, the same ones kept), give the same cells.
    const bool same = g.built && g.boxes.size() == g.lastBoxes.size() &&
                      (g.boxes.empty() || std::memcmp(g.boxes.data(), g.lastBoxes.data(), g.boxes.size() * sizeof(cBox)) == 0);
    if (!same) {
      g.grid.Build(g.boxes);
      g.memo.Clear();
    }
    g.built = true;
    g.list = &list;
    g.listSize = list.size();
    g.epoch = m_nEpoch;
  }

  Grid<cChara> m_chara[2][kLayers];
  Grid<cShot> m_shot[4][kLayers];
  uint64_t m_nEpoch = 1;
  bool m_bExhaustive = false;
};

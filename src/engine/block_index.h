// The block characters of a character list, in list order, with a grid over their bodies. Only
// block characters are solid to other bodies: the solid contact of every body, the search for a
// carrier, the squeeze test and the placement test ask here for the block characters that touch
// a rectangle, instead of walking the whole list, which made a crowd of characters (or a crowd
// riding many block characters) quadratic. A walk sees the block characters that touch the
// rectangle in the same order as a walk of the list that skips the others.
//
// An index of one list, made and given up with it. What it holds is kept in step with the list:
// it is built again when the list freed elements or a new sub-step began, takes in the block
// characters among elements appended since, and its grid is built again when the body of a block
// character it holds moved (every move of a stage character's body places its boxes, which tells
// the index the character was taken into: cBlockIndexLink). A character's definition, which says
// whether it is a block, is set before it joins the list and stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/box_grid.h"
#include "engine/object_list.h"
#include "platform/thread.h"

class cStageChara;
class cBlockCharaIndex;

// The index a block character was taken into, as the character holds it: told of every move of
// the character's body. A copy of the character is in no index. (The characters of the objects
// go after their index at the session's end, and no body moves as they go.)
class cBlockIndexLink {
 public:
  cBlockIndexLink() = default;
  cBlockIndexLink(const cBlockIndexLink&) {}
  cBlockIndexLink& operator=(const cBlockIndexLink&) { return *this; }

  void Set(cBlockCharaIndex* lpIndex) { m_lpIndex = lpIndex; }
  // The body moved: the index builds its grid again at its next use.
  inline void NoteMoved() const;

 private:
  cBlockCharaIndex* m_lpIndex = nullptr;
};

class cBlockCharaIndex {
 public:
  explicit cBlockCharaIndex(cObjectList<cStageChara>& list) : m_lList(list) {}
  cBlockCharaIndex(const cBlockCharaIndex&) = delete;
  cBlockCharaIndex& operator=(const cBlockCharaIndex&) = delete;

  // Calls fn on every block character of the list that is not removed and whose body can touch
  // r (inclusive edges), in list order. fn must not add to the list.
  template <class F>
  void ForEachTouching(int32_t subStep, const cBox& r, F fn) {
    Visit(subStep, r, [&](cStageChara& c) {
      fn(c);
      return false;
    });
  }
  // The first block character (in list order) that is not removed, whose body can touch r and
  // that passes pred; null when none.
  template <class P>
  cStageChara* FindTouching(int32_t subStep, const cBox& r, P pred) {
    cStageChara* found = nullptr;
    Visit(subStep, r, [&](cStageChara& c) {
      if (!pred(c)) return false;
      found = &c;
      return true;
    });
    return found;
  }

  // Whether the list may hold a block character: false when none was in it when the index was
  // last brought up to date (then no walk gives anything).
  bool Any(int32_t subStep) {
    RefreshMembers(subStep);
    return !m_vBlocks.empty();
  }

  // Every walk gives every block character of the list (the check of the grid: the contacts
  // then meet their block characters as a walk of the list does, by the same code).
  void SetExhaustive(bool exhaustive) { m_bExhaustive = exhaustive; }
  // Checks on every use that the bodies the grid was built from are those of now; counts the
  // uses at which one was not (a move that did not tell the index).
  void SetVerifying(bool verifying) { m_bVerifying = verifying; }
  size_t StaleUses() const { return m_nStaleUses; }

  // The body of a block character taken in moved (cBlockIndexLink).
  void NoteMoved() { ++m_nMoves; }

 private:
  // Calls stop(c) on the block characters that can touch r, in list order, until it returns true.
  template <class S>
  void Visit(int32_t subStep, const cBox& r, S stop) {
    RefreshMembers(subStep);
    RefreshGrid();
    std::vector<uint32_t> found;
    found.swap(m_vFound);
    if (m_bExhaustive) {
      found.clear();
      for (uint32_t i = 0; i < m_vBlocks.size(); ++i) found.push_back(i);
    } else {
      m_Grid.Query(r, 0, found);
    }
    cStopPoints stops;
    for (uint32_t i : found) {
      stops.Next();
      cStageChara& c = *m_vBlocks[i];
      if (!IsRemoved(c) && stop(c)) break;
    }
    found.swap(m_vFound);
  }
  // Brings the block characters held up to date with the list; their grid is built again at its
  // next use (RefreshGrid) when they changed.
  void RefreshMembers(int32_t subStep);
  // Builds the grid again when the characters held or their bodies changed since it was built.
  void RefreshGrid();
  void Take(cStageChara& c);
  static bool IsRemoved(const cStageChara& c);

  cObjectList<cStageChara>& m_lList;
  cListStamp<cStageChara> m_Stamp;
  // The moves of the bodies of the block characters taken in, and their count when the bodies
  // were last read.
  uint64_t m_nMoves = 0;
  uint64_t m_nMovesRead = 0;
  int32_t m_nSubStep = 0;
  bool m_bGridStale = false;
  std::vector<cStageChara*> m_vBlocks;
  std::vector<cBox> m_vBodies;
  cBoxGrid m_Grid;
  std::vector<uint32_t> m_vFound;
  bool m_bExhaustive = false;
  bool m_bVerifying = false;
  size_t m_nStaleUses = 0;
};

void cBlockIndexLink::NoteMoved() const {
  if (m_lpIndex) m_lpIndex->NoteMoved();
}

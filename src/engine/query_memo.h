// The answers of a grid's recent queries, by the box asked about: a pile of objects on one spot
// asks the grid of the other side the same box once for each of its objects, and a stage of
// such piles asks a few dozen boxes thousands of times a sub-step. An answer is the list of the
// grid's members whose box meets the query (indices, ascending), and holds while the grid's
// boxes are those it was found among: a build that changes them clears the memo.
//
// A box is answered from here from its third query on: its first query notes it, the second
// keeps its answer. A crowd whose every box differs thus pays a note a query, not a copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/box_grid.h"

class cQueryMemo {
 public:
  // Every answer kept goes (the boxes they were found among changed).
  void Clear() { ++m_nGeneration; }

  // The answer kept for the box, into out; false when none is kept.
  bool Find(const cBox& box, std::vector<uint32_t>& out) const {
    if (m_vSlots.empty()) return false;
    const Slot* s = Holding(SetOf(box), box);
    if (!s || !s->answered) return false;
    out.assign(s->answer.begin(), s->answer.end());
    return true;
  }
  // Notes a query of the box that Find did not answer: true when its answer is to be kept
  // (Keep), which is at its second query while its note stands.
  bool Note(const cBox& box) {
    if (m_vSlots.empty()) m_vSlots.resize(kSets * kWays);
    const size_t set = SetOf(box);
    if (Holding(set, box)) return true;
    // The note goes into a slot of the set that holds nothing of this generation, else one
    // without an answer, else the set's slots by turns.
    Slot* way = &m_vSlots[set * kWays];
    Slot* victim = nullptr;
    for (size_t w = 0; w < kWays && !victim; ++w)
      if (way[w].generation != m_nGeneration) victim = &way[w];
    for (size_t w = 0; w < kWays && !victim; ++w)
      if (!way[w].answered) victim = &way[w];
    if (!victim) {
      victim = &way[way[0].turn % kWays];
      ++way[0].turn;
    }
    victim->generation = m_nGeneration;
    victim->box = box;
    victim->answered = false;
    return false;
  }
  // Keeps the answer of a box that Note asked for.
  void Keep(const cBox& box, const std::vector<uint32_t>& answer) {
    Slot* s = Holding(SetOf(box), box);
    if (!s) return;
    s->answer.assign(answer.begin(), answer.end());
    s->answered = true;
  }

 private:
  // Sets of two slots, several times the distinct boxes of a stage of a hundred piles or so:
  // three boxes seldom fall into one set (a walk over the piles by turns would have them put
  // each other out at every query).
  static constexpr size_t kSets = 256;
  static constexpr size_t kWays = 2;

  struct Slot {
    cBox box;
    uint64_t generation = 0;
    bool answered = false;
    // The next slot of the set to give up, in the set's first slot.
    uint8_t turn = 0;
    std::vector<uint32_t> answer;
  };

  const Slot* Holding(size_t set, const cBox& box) const {
    const Slot* way = &m_vSlots[set * kWays];
    for (size_t w = 0; w < kWays; ++w)
      if (way[w].generation == m_nGeneration && Same(way[w].box, box)) return &way[w];
    return nullptr;
  }
  Slot* Holding(size_t set, const cBox& box) {
    return const_cast<Slot*>(static_cast<const cQueryMemo&>(*this).Holding(set, box));
  }

  // The same bits: a box whose edges are not numbers is the same box as itself.
  static bool Same(const cBox& a, const cBox& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  static size_t SetOf(const cBox& box) {
    uint64_t w[4];
    static_assert(sizeof w == sizeof box);
    std::memcpy(w, &box, sizeof w);
    uint64_t h = w[0] * 0x9E3779B97F4A7C15ull;
    h = (h ^ w[1]) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ w[2]) * 0x165667B19E3779F9ull;
    h = (h ^ w[3]) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 56) & (kSets - 1);
  }

  std::vector<Slot> m_vSlots;
  // Slots of another generation hold nothing (0: no slot has been used).
  uint64_t m_nGeneration = 1;
};

// The partner pauses of a character: after a contact that did damage, the two do not hurt each
// other again until the pause has run. In a pile of characters that all hurt each other, each
// holds a pause for every one of the other side, begins them all in one sub-step, and the
// damage pass asks after every pair in every sub-step: so a pause costs no allocation of its
// own, asking after a partner costs the same however many pauses run, and a sub-step that ends
// no pause does not walk them.
//
// Each pause keeps the sub-step count at which it ends (a pause of n sub-steps begun now ends
// after max(n, 1) more sub-steps), in the order of those ends; the running pauses are counted
// by partner in a table of open addressing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct cPartnerPause {
  int32_t nId = 0;
  // Sub-steps the pause lasts; it ends in the sub-step in which one or less is left.
  int32_t nLeft = 0;
};

class cPartnerPauses {
 public:
  void push_back(const cPartnerPause& pause);
  void clear();
  bool empty() const { return m_nHead == m_vPause.size(); }
  size_t size() const { return m_vPause.size() - m_nHead; }

  // A pause with the partner runs.
  bool Has(int32_t partnerId) const { return m_nPartners != 0 && Find(partnerId) != kNone; }
  // One sub-step less for every pause; a pause with one sub-step or less left ends.
  void Age() {
    ++m_nAge;
    if (!m_vPause.empty()) EndPauses();
  }

 private:
  struct Pause {
    int32_t nId;
    int64_t nEnd;
  };
  struct Slot {
    int32_t nId;
    // 0: the slot is free.
    int32_t nCount;
  };
  static constexpr size_t kNone = SIZE_MAX;

  size_t Home(int32_t id) const {
    // Ids are given out in turn: neighbouring ids take neighbouring slots, so that a walk of
    // the partners in the order of their ids reads the slots in order (and the same slot of
    // many characters' tables for partners met one after another). The upper half is folded in
    // for ids far apart by a multiple of the slot count.
    const uint32_t u = static_cast<uint32_t>(id);
    return static_cast<size_t>(u ^ (u >> 16)) & (m_vSlot.size() - 1);
  }
  size_t Find(int32_t id) const {
    if (m_vSlot.empty()) return kNone;
    const size_t mask = m_vSlot.size() - 1;
    for (size_t i = Home(id);; i = (i + 1) & mask) {
      if (m_vSlot[i].nCount == 0) return kNone;
      if (m_vSlot[i].nId == id) return i;
    }
  }
  // Ends the pauses whose end has come and takes back the room of those ended.
  void EndPauses();
  void Count(int32_t id);
  void Uncount(int32_t id);
  void Grow();

  // The sub-steps aged so far.
  int64_t m_nAge = 0;
  // The pauses from m_nHead on, by their ends (equal ends in the order they began).
  std::vector<Pause> m_vPause;
  size_t m_nHead = 0;
  // The running pauses by partner: a power of two of slots, at most three quarters used.
  std::vector<Slot> m_vSlot;
  size_t m_nPartners = 0;
};

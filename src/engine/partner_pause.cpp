#include "engine/partner_pause.h"

#include <algorithm>

void cPartnerPauses::push_back(const cPartnerPause& pause) {
  const Pause p{pause.nId, m_nAge + std::max<int64_t>(pause.nLeft, 1)};
  // Pauses of one length end in the order they began; a shorter one after a longer one goes
  // before the later ends.
  if (empty() || m_vPause.back().nEnd <= p.nEnd) {
    m_vPause.push_back(p);
  } else {
    const auto at = std::upper_bound(m_vPause.begin() + static_cast<std::ptrdiff_t>(m_nHead), m_vPause.end(), p.nEnd,
                                     [](int64_t end, const Pause& q) { return end < q.nEnd; });
    m_vPause.insert(at, p);
  }
  Count(pause.nId);
}

void cPartnerPauses::clear() {
  m_vPause.clear();
  m_nHead = 0;
  m_vSlot.clear();
  m_nPartners = 0;
}

void cPartnerPauses::EndPauses() {
  while (m_nHead < m_vPause.size() && m_vPause[m_nHead].nEnd <= m_nAge) Uncount(m_vPause[m_nHead++].nId);
  // The ended pauses' room is taken back once they are most of the vector.
  if (m_nHead == m_vPause.size()) {
    m_vPause.clear();
    m_nHead = 0;
  } else if (m_nHead >= 64 && m_nHead * 2 >= m_vPause.size()) {
    m_vPause.erase(m_vPause.begin(), m_vPause.begin() + static_cast<std::ptrdiff_t>(m_nHead));
    m_nHead = 0;
  }
}

void cPartnerPauses::Count(int32_t id) {
  if (const size_t at = Find(id); at != kNone) {
    ++m_vSlot[at].nCount;
    return;
  }
  if ((m_nPartners + 1) * 4 > m_vSlot.size() * 3) Grow();
  const size_t mask = m_vSlot.size() - 1;
  size_t i = Home(id);
  while (m_vSlot[i].nCount != 0) i = (i + 1) & mask;
  m_vSlot[i] = {id, 1};
  ++m_nPartners;
}

void cPartnerPauses::Uncount(int32_t id) {
  size_t i = Find(id);
  if (i == kNone || --m_vSlot[i].nCount != 0) return;
  --m_nPartners;
  // The slot is freed by moving back the entries after it that could not take their home
  // slot, so that every entry stays reachable from its home without a free slot between.
  const size_t mask = m_vSlot.size() - 1;
  for (size_t j = (i + 1) & mask; m_vSlot[j].nCount != 0; j = (j + 1) & mask) {
    const size_t home = Home(m_vSlot[j].nId);
    // j's entry may fill the hole at i unless its home lies cyclically in (i, j].
    const bool homeBetween = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (homeBetween) continue;
    m_vSlot[i] = m_vSlot[j];
    i = j;
  }
  m_vSlot[i].nCount = 0;
}

void cPartnerPauses::Grow() {
  std::vector<Slot> old;
  old.swap(m_vSlot);
  m_vSlot.assign(std::max<size_t>(16, old.size() * 2), Slot{0, 0});
  const size_t mask = m_vSlot.size() - 1;
  for (const Slot& s : old) {
    if (s.nCount == 0) continue;
    size_t i = Home(s.nId);
    while (m_vSlot[i].nCount != 0) i = (i + 1) & mask;
    m_vSlot[i] = s;
  }
}

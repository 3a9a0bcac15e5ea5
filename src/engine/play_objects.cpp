#include "engine/play_objects.h"

#include <memory>

void cPlayObjects::ReleaseAttempt() noexcept {
  const cAttempt::Counts counts = m_Attempt.Ended();
  // The new attempt is a member of these objects like the one it replaces (the same type in the
  // same place): what referred to the old refers to it.
  std::destroy_at(&m_Attempt);
  std::construct_at(&m_Attempt, counts);
}

cChara* cPlayObjects::FindObject(int id) {
  for (cPlayer& p : m_vPlayer)
    if (!p.m_bRemoved && p.m_nId == id) return &p;
  return FindChara(id);
}

cPlayObjects::SweepStamp cPlayObjects::Stamp() const {
  return {cObject::MarkedRemoved(), m_lChara.Added(), m_lItem.Added(), m_lShot.Added()};
}

void cPlayObjects::Sweep() {
  if (m_lChara.Walking() || m_lItem.Walking() || m_lShot.Walking()) return;
  // Nothing was taken out of play or added since the last sweep: the lists hold nothing to
  // free (a crowded stage runs this after every sub-step).
  const SweepStamp now = Stamp();
  if (now == m_Attempt.m_Swept) return;
  for (cSideList& l : m_vDrawList) l.remove_if([](const cChara* c) { return c->m_bRemoved != 0; });
  for (std::list<cShot*>& l : m_vShotDrawList) l.remove_if([](const cShot* s) { return s->m_bRemoved != 0; });
  m_lShot.Sweep();
  m_lChara.Sweep();
  m_lItem.Sweep();
  m_Attempt.m_Swept = m_Attempt.m_ShotsSwept = now;
}

size_t cPlayObjects::SweepShots() {
  if (m_lShot.Walking()) return 0;
  const SweepStamp now = Stamp();
  if (now == m_Attempt.m_ShotsSwept) return 0;
  for (std::list<cShot*>& layer : m_vShotDrawList) layer.remove_if([](const cShot* s) { return s->m_bRemoved != 0; });
  m_Attempt.m_ShotsSwept = now;
  return m_lShot.Sweep();
}

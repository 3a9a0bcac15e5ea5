#include "engine/block_index.h"

#include "engine/stage_chara.h"

namespace {

bool SameBox(const cBox& a, const cBox& b) {
  return a.dLeft == b.dLeft && a.dTop == b.dTop && a.dRight == b.dRight && a.dBottom == b.dBottom;
}

}  // namespace

bool cBlockCharaIndex::IsRemoved(const cStageChara& c) { return c.m_bRemoved != 0; }

void cBlockCharaIndex::Take(cStageChara& c) {
  if (!c.m_Data.m_bBlockChara || c.m_bRemoved) return;
  c.m_BlockIndex.Set(this);
  m_vBlocks.push_back(&c);
  m_vBodies.push_back(c.Body());
}

void cBlockCharaIndex::RefreshMembers(int32_t subStep) {
  cObjectList<cStageChara>& list = m_lList;
  // Without a block character held, freed elements and a new sub-step bring none: what the
  // list held when the index was built is no block character (or was removed, which lasts),
  // and only the elements appended since are looked at.
  const bool noneHeld = m_Stamp.Built() && m_vBlocks.empty();
  if (!m_Stamp.Built() || (!noneHeld && (m_Stamp.Freed(list) || m_nSubStep != subStep))) {
    m_vBlocks.clear();
    m_vBodies.clear();
    list.ForEach([this](cStageChara& c) { Take(c); });
    m_Stamp.Mark(list);
    m_nSubStep = subStep;
    m_nMovesRead = m_nMoves;
    m_bGridStale = true;
  } else if (const size_t appended = m_Stamp.Appended(list); appended != 0) {
    // Only appended elements are new: the block characters among them join at the end. (With
    // none held, the newest elements looked at may include older ones, when some of the new
    // ones were freed: those are no block characters.)
    m_nSubStep = subStep;
    const size_t before = m_vBlocks.size();
    list.ForNewest(appended, [this](cStageChara& c) { Take(c); });
    m_Stamp.Mark(list);
    if (m_vBlocks.size() != before) m_bGridStale = true;
  }
}

void cBlockCharaIndex::RefreshGrid() {
  bool grid = m_bGridStale;
  if (m_nMoves != m_nMovesRead) {
    for (size_t i = 0; i < m_vBlocks.size(); ++i) m_vBodies[i] = m_vBlocks[i]->Body();
    m_nMovesRead = m_nMoves;
    grid = true;
  }
  if (m_bVerifying) {
    for (size_t i = 0; i < m_vBlocks.size(); ++i) {
      if (SameBox(m_vBodies[i], m_vBlocks[i]->Body())) continue;
      ++m_nStaleUses;
      break;
    }
  }
  if (grid) m_Grid.Build(m_vBodies);
  m_bGridStale = false;
}

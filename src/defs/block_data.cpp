/*
 * Block palette entries as save records: the head, then the block's fields in one order that is
 * the same for every version. Loading repairs old shot graphics, inherits the flagged groups from
 * the block palettes through kCopyTable, whose entry i copies the members of group i, and then
 * validates; saving validates before writing.
 */
#include "defs/block_data.h"

namespace {

using B = cBlockData;

const CopyGroupFn<B> kCopyTable[B::GROUP_COUNT] = {
    &CopyNameGroup<B>,
    &CopyCondGroup<B>,
    &CopyGraphicGroup<B>,
    &CopyMembers<&B::m_byZ>,
    &CopyMembers<&B::m_bTransparent>,
    &CopyMembers<&B::m_byShowMark, &B::m_wMark>,
    &CopyMembers<&B::m_byHit>,
    &CopyMembers<&B::m_cExemptLayer>,
    &CopyMembers<&B::m_byEffect, &B::m_nEffectX>,
    &CopyMembers<&B::m_byItemKind, &B::m_wItemIndex>,
    &CopyMembers<&B::m_byExtra>,
};

}  // namespace

cBlockData::cBlockData() {
  Register(DATA_VERSION);
  Clear();
}

void cBlockData::SetDefaults() {
  m_byHit = 1;
  m_cExemptLayer = -1;
  m_wGraphic = 0;
}

void cBlockData::Clear() {
  cSaveRecord::Clear();
  ResetInheritFlags(GROUP_COUNT);
  SetDefaults();
}

void cBlockData::RegisterFields(int) {
  AddHeadFields();
  AddField(&m_wGraphic);
  AddField(&m_byGraphicKind);
  AddField(&m_wGraphicSub);
  AddField(&m_byZ);
  AddField(&m_bTransparent);
  AddField(&m_byShowMark);
  AddField(&m_wMark);
  AddField(&m_byHit);
  AddField(&m_cExemptLayer);
  AddField(&m_byEffect);
  AddField(&m_nEffectX);
  AddField(&m_byItemKind);
  AddField(&m_wItemIndex);
  AddField(&m_byExtra);
}

void cBlockData::Load(cRecordReader& in) {
  LoadHead(in);
  FixShotGraphic(in.Version(), m_byGraphicKind, m_wGraphic);
  // Inheritance comes before Validate, so a block that inherits graphic 0 also loses its collision
  // and extra byte.
  ApplyPalette();
  Validate();
}

void cBlockData::Save(FILE* fp) {
  Validate();
  SaveHead(fp);
}

void cBlockData::ApplyPalette() { ApplyInheritance(*this, g_DefContext.block, kCopyTable); }

void cBlockData::Validate() {
  ValidatePaletteRef(g_DefContext.block);
  if (m_wGraphic == 0) {
    m_byHit = 0;
    m_byExtra = 0;
  }
}

void cBlockData::ValidateItemRef() {
  const cPaletteList* items = g_DefContext.item.Of(m_byItemKind);
  if (items && !items->Holds(m_wItemIndex)) {
    m_byItemKind = 0;
    m_wItemIndex = 0;
  }
}

int MapChip::GetHitType(int layer) {
  // When the play scene has set no test, the conditions are ignored and the chip counts as
  // present. Example: with exempt layer 2 and hit 1, layer 2 gets 0 and layer 1 gets 1.
  if (!m_vCond.empty() && g_DefContext.lpfnCheckBlockConds && !g_DefContext.lpfnCheckBlockConds(*this)) return 0;
  if (m_cExemptLayer == layer) return 0;
  return m_byHit;
}

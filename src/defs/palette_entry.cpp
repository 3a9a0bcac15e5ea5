/*
 * Reads, writes and repairs the head that block, character and item entries share. LoadHead and
 * SaveHead use one order: the record body, the two raw values, the class's extra values, the flag
 * count and bytes, then the conditions. A class calls them before its own list.
 */
#include "defs/palette_entry.h"

void cPaletteEntry::AddHeadFields() {
  AddField(&m_byInheritKind);
  AddField(&m_wInheritIndex);
  AddField(&m_byCondRule);
  AddField(&m_bCondOnce);
  AddStringField(&m_strName);
}

void cPaletteEntry::LoadHead(cRecordReader& in) {
  cSaveRecord::Load(in);
  in.ReadValue(m_wHeadA);
  in.ReadValue(m_wHeadB);
  LoadHeadExtra(in);
  uint32_t n = 0;
  // When the count cannot be read, the flags keep their previous values.
  if (in.ReadCount(n, 1)) {
    m_vInheritFlags.resize(n);
    in.Read(m_vInheritFlags.data(), n);
  }
  LoadCondList(m_vCond, in);
}

void cPaletteEntry::SaveHead(FILE* fp) {
  cSaveRecord::Save(fp);
  WriteRecordValue(fp, m_wHeadA);
  WriteRecordValue(fp, m_wHeadB);
  SaveHeadExtra(fp);
  WriteRecordValue(fp, static_cast<uint32_t>(m_vInheritFlags.size()));
  WriteRecordBytes(fp, m_vInheritFlags.data(), m_vInheritFlags.size());
  SaveCondList(m_vCond, fp);
}

void cPaletteEntry::ResetInheritFlags(size_t n) {
  m_vInheritFlags.assign(n, 0);
}

void cPaletteEntry::ValidatePaletteRef(const cPaletteLists& palettes) {
  // Only a kind with a list is checked: kind 0 or an unknown kind keeps its reference unchanged.
  const cPaletteList* list = palettes.Of(m_byInheritKind);
  if (list && !list->Holds(m_wInheritIndex)) {
    m_byInheritKind = 0;
    m_wInheritIndex = 0;
  }
  for (cCond& c : m_vCond) c.Validate();
}

void cPaletteEntry::CopyConds(const cPaletteEntry& src) {
  AssignCondList(m_vCond, src.m_vCond);
  m_byCondRule = src.m_byCondRule;
  m_bCondOnce = src.m_bCondOnce;
}

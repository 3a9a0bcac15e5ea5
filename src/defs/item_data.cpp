/*
 * Reads, writes, repairs and inherits item palette entries. Load reads the shared head, then the
 * item's command list, and raises the shot graphic of older files. It then copies the flagged
 * groups from the source entry and runs Validate. Last, it clamps zoom and mark. Save runs
 * Validate before writing, so a written entry carries repaired sound, palette and command
 * references. The copy table gives one operation per inheritance group, and its thirteen entries
 * match GROUP_COUNT.
 */
#include "defs/item_data.h"

#include "defs/stored_index.h"

namespace {

using I = cItemData;

// Entry i runs only when flag i is set, so the order here is the meaning of the stored flags:
// adding an entry in the middle shifts every later group. The last group replaces the whole
// command list through AssignCmdList, giving the item its own sub-records.
const CopyGroupFn<I> kCopyTable[I::GROUP_COUNT] = {
    &CopyNameGroup<I>,
    &CopyCondGroup<I>,
    &CopyMembers<&I::m_wAttrA>,
    &CopyMembers<&I::m_wAttrB>,
    &CopyGraphicGroup<I>,
    &CopyMembers<&I::m_byZ>,
    &CopyMembers<&I::m_bTransparent>,
    &CopyMembers<&I::m_byShowMark, &I::m_wMark>,
    &CopyMembers<&I::m_byZoom>,
    &CopyMembers<&I::m_byTakeRule>,
    &CopyMembers<&I::m_bTakePopup>,
    &CopyMembers<&I::m_wSound>,
    [](I& d, const I& s) { AssignCmdList(d.m_vCmd, s.m_vCmd); },
};

}  // namespace

cItemData::cItemData() {
  Register(DATA_VERSION);
  Clear();
}

void cItemData::SetDefaults() {
  m_byGraphicKind = 2;
  m_wGraphic = 0;
  m_bTakePopup = 1;
  m_byZoom = 1;
  m_byZ = 6;
}

void cItemData::Clear() {
  cSaveRecord::Clear();
  ResetInheritFlags(GROUP_COUNT);
  SetDefaults();
}

void cItemData::RegisterFields(int) {
  AddHeadFields();
  AddField(&m_wAttrA);
  AddField(&m_wAttrB);
  AddField(&m_wGraphic);
  AddField(&m_byGraphicKind);
  AddField(&m_wGraphicSub);
  AddField(&m_byZ);
  AddField(&m_bTransparent);
  AddField(&m_byShowMark);
  AddField(&m_wMark);
  // The pop-up switch is stored before the take rule.
  AddField(&m_bTakePopup);
  AddField(&m_byTakeRule);
  AddField(&m_byZoom);
  AddField(&m_wSound);
}

void cItemData::Load(cRecordReader& in) {
  LoadHead(in);
  LoadCmdList(m_vCmd, in);
  // This uses the version the record was read as. It runs before inheritance, so an inherited
  // graphic group overwrites the raised value with the source's.
  FixShotGraphic(in.Version(), m_byGraphicKind, m_wGraphic);
  ApplyPalette();
  // Validate follows inheritance, so inherited zoom, sound and commands are repaired as well.
  Validate();
  ClampStoredRange(m_byZoom, MIN_ZOOM, MAX_ZOOM, "cItemData", "m_byZoom");
  ClampStoredRange(m_wMark, 0, MAX_MARK, "cItemData", "m_wMark");
}

void cItemData::Save(FILE* fp) {
  Validate();
  SaveHead(fp);
  SaveCmdList(m_vCmd, fp);
}

void cItemData::ApplyPalette() { ApplyInheritance(*this, g_DefContext.item, kCopyTable); }

void cItemData::Validate() {
  ValidatePaletteRef(g_DefContext.item);
  // Only the lower bound is repaired here; a zoom above 10 is cut only by the clamp in Load.
  if (m_byZoom <= 0) m_byZoom = 1;
  if (!DbListHolds(DBLIST_SOUND, static_cast<uint16_t>(m_wSound))) m_wSound = 0;
  for (cFlowCmd& c : m_vCmd) c.Validate();
}

void cItemData::ValidatePalette() {
  for (cFlowCmd& c : m_vCmd) c.ValidatePalette();
}

const cItemData* GetPaletteItem(int kind, int16_t index) {
  const cPaletteList* list = g_DefContext.item.Of(kind);
  return list ? list->Entry<cItemData>(index) : nullptr;
}

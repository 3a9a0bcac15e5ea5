/*
 * Character palette entries as save records: the head, one raw 32-bit value, the character's
 * fields, then the flow list. Loading drops test-only flows unless they are kept, upgrades older
 * data, inherits the flagged groups through kCopyTable, validates and clamps; saving validates
 * before writing. Entry i of kCopyTable copies the members of group i, and the last entry copies
 * the flows.
 */
#include "defs/chara_data.h"

#include <algorithm>

#include "defs/stored_index.h"

namespace {

using C = cCharaData;

const CopyGroupFn<C> kCopyTable[C::GROUP_COUNT] = {
    &CopyNameGroup<C>,
    &CopyMembers<&C::m_byControl, &C::m_byPlayerNo>,
    &CopyMembers<&C::m_byLayer>,
    &CopyMembers<&C::m_byCharaId>,
    &CopyCondGroup<C>,
    &CopyMembers<&C::m_byDirection>,
    &CopyMembers<&C::m_byCpuReserved>,
    &CopyMembers<&C::m_sGroupX0, &C::m_sGroupXStep, &C::m_bGroupMirrorX>,
    &CopyMembers<&C::m_sGroupY0, &C::m_sGroupYStep, &C::m_bGroupMirrorY>,
    &CopyGraphicGroup<C>,
    &CopyMembers<&C::m_wAnimeSet>,
    &CopyMembers<&C::m_byZ>,
    &CopyMembers<&C::m_bTransparent>,
    &CopyMembers<&C::m_wAppearEffect, &C::m_byAppearEffectMode, &C::m_byAppearEffectValue>,
    &CopyMembers<&C::m_wDeathEffect, &C::m_byDeathEffectMode>,
    &CopyMembers<&C::m_bShowMark, &C::m_wMark>,
    &CopyMembers<&C::m_bFixedFacing>,
    &CopyMembers<&C::m_byFlying>,
    &CopyMembers<&C::m_byInvincible, &C::m_byInvincibleOption>,
    &CopyMembers<&C::m_bBlockChara>,
    &CopyMembers<&C::m_byZoom>,
    &CopyMembers<&C::m_bScrollSync>,
    &CopyMembers<&C::m_bySightShape, &C::m_bySight>,
    &CopyMembers<&C::m_nMaxHp>,
    &CopyMembers<&C::m_nMaxSp>,
    &CopyMembers<&C::m_byContactBox>,
    &CopyMembers<&C::m_nPower>,
    &CopyMembers<&C::m_cImpact>,
    &CopyMembers<&C::m_wHitEffect>,
    &CopyMembers<&C::m_nDefence>,
    &CopyMembers<&C::m_byImpactResist>,
    &CopyMembers<&C::m_sStop>,
    &CopyMembers<&C::m_byActRange, &C::m_byActRule>,
    &CopyMembers<&C::m_wActGroup, &C::m_bActGroup>,
    &CopyMembers<&C::m_nScore>,
    &CopyMembers<&C::m_byBoxOption>,
    // A character always gets at least one flow from its source.
    [](C& d, const C& s) {
      AssignFlowList(d.m_vFlow, s.m_vFlow);
      // The resize follows the copy, so even a source without flows gives the character one
      // default flow; Validate later erases it if it counts as empty.
      if (d.m_vFlow.empty()) d.m_vFlow.resize(1);
    },
};

// The flag list of a file from before group `at` came in: exactly 37 flags, the flags from `at`
// on move up by one (the last is lost) and the new group's flag is set, so a character that
// inherits from another keeps inheriting the members the group took over.
void InsertInheritFlag(cInheritFlags& flags, int at) {
  // Example: inserting at 27 into 36 flags, the resize adds a zero flag 36, flags 27..35 move to
  // 28..36, and flag 27 becomes 1. A list that is already 37 long loses its old flag 36.
  flags.resize(C::GROUP_COUNT);
  for (int i = C::GROUP_COUNT - 1; i > at; --i) flags[i] = flags[i - 1];
  flags[at] = 1;
}

int GroupOffset(int i, int step, int offset, bool mirror, int facing) {
  // Example: i 2, step 16 and offset 8 give 40, or -40 for facing 1 with the mirror set; facing 0
  // is never negated.
  const int v = i * step + offset;
  return facing == 1 && mirror ? -v : v;
}

}  // namespace

cCharaData::cCharaData() {
  Register(DATA_VERSION);
  Clear();
}

// Only the members whose default is not 0 are set here; Clear zeroes the registered fields before
// calling this.
void cCharaData::SetDefaults() {
  m_byGraphicKind = 1;
  m_byZ = 3;
  m_byAppearEffectValue = 1;
  m_byControl = 1;
  m_byLayer = 1;
  m_bFixedFacing = 1;
  m_byZoom = 1;
  m_nMaxHp = 10;
  m_sStop = 10;
  m_byBoxOption = 1;
}

void cCharaData::Clear() {
  cSaveRecord::Clear();
  ResetInheritFlags(GROUP_COUNT);
  SetDefaults();
}

void cCharaData::RegisterFields(int version) {
  AddHeadFields();
  AddField(&m_byDirection);
  AddField(&m_byCpuReserved);
  AddField(&m_sGroupX0);
  AddField(&m_sGroupXStep);
  AddField(&m_sGroupY0);
  AddField(&m_sGroupYStep);
  AddField(&m_bGroupMirrorX);
  AddField(&m_bGroupMirrorY);
  AddField(&m_wGraphic);
  AddField(&m_byGraphicKind);
  AddField(&m_wGraphicSub);
  AddField(&m_wAnimeSet);
  AddField(&m_byZ);
  AddField(&m_bTransparent);
  AddField(&m_wAppearEffect);
  // Fields added in later versions are read only when the file has them; Upgrade sets their values
  // for older files.
  if (version >= 196) AddField(&m_byAppearEffectMode);
  AddField(&m_byAppearEffectValue);
  AddField(&m_wDeathEffect);
  if (version >= 196) AddField(&m_byDeathEffectMode);
  AddField(&m_bShowMark);
  AddField(&m_wMark);
  AddField(&m_byControl);
  AddField(&m_byPlayerNo);
  AddField(&m_byLayer);
  AddField(&m_byCharaId);
  AddField(&m_byFlying);
  AddField(&m_bFixedFacing);
  AddField(&m_byInvincible);
  if (version >= 285) AddField(&m_byInvincibleOption);
  AddField(&m_bBlockChara);
  AddField(&m_byZoom);
  if (version >= 210) AddField(&m_bScrollSync);
  AddField(&m_bySightShape);
  AddField(&m_bySight);
  AddField(&m_nMaxHp);
  AddField(&m_nMaxSp);
  AddField(&m_sStop);
  if (version >= 201) AddField(&m_byContactBox);
  AddField(&m_nPower);
  AddField(&m_cImpact);
  AddField(&m_wHitEffect);
  if (version >= 168) AddField(&m_nDefence);
  AddField(&m_byImpactResist);
  AddField(&m_nScore);
  AddField(&m_byBoxOption);
  AddField(&m_bActGroup);
  AddField(&m_wActGroup);
  AddField(&m_byActRange);
  AddField(&m_byActRule);
}

void cCharaData::LoadHeadExtra(cRecordReader& in) { in.ReadValue(m_dwHeadExtra); }

void cCharaData::SaveHeadExtra(FILE* fp) { WriteRecordValue(fp, m_dwHeadExtra); }

void cCharaData::Load(cRecordReader& in) {
  LoadHead(in);
  LoadFlowList(m_vFlow, in);
  if (!KeepMarkedFlows()) RemoveMarkedFlows(m_vFlow);
  // Upgrade runs before ApplyPalette, so inheritance reads a flag list that is already shifted to
  // the current group numbers.
  if (in.Version() < DATA_VERSION) Upgrade(in.Version());
  ApplyPalette();
  Validate();
  // The clamps come after inheritance and Validate, so inherited values are bounded too.
  ClampStoredRange(m_byPlayerNo, 0, MAX_PLAYER_NO, "cCharaData", "m_byPlayerNo");
  ClampStoredRange(m_byLayer, 0, MAX_LAYER, "cCharaData", "m_byLayer");
  ClampStoredRange(m_byZoom, MIN_ZOOM, MAX_ZOOM, "cCharaData", "m_byZoom");
}

void cCharaData::Upgrade(int v) {
  if (v < 168) {
    m_nDefence = 0;
    // Each insert uses the group numbers of its own version, so the inserts run oldest first:
    // defence at 27, the contact box at 24 and scroll sync at 21. In the current table these are
    // groups 29, 25 and 21.
    InsertInheritFlag(m_vInheritFlags, 27);
  }
  if (v < 196) {
    m_byAppearEffectMode = 0;
    m_byDeathEffectMode = 0;
  }
  if (v < 201) {
    m_byContactBox = 0;
    InsertInheritFlag(m_vInheritFlags, 24);
  }
  // A box size was inserted at 2.
  if (v < 206 && m_byContactBox >= 2) ++m_byContactBox;
  if (v < 210) {
    m_bScrollSync = 0;
    InsertInheritFlag(m_vInheritFlags, 21);
  }
  FixShotGraphic(v, m_byGraphicKind, m_wGraphic);
  // Old files get option 1, unlike the 0 that construction and Clear leave.
  if (v < 285) m_byInvincibleOption = 1;
}

void cCharaData::Save(FILE* fp) {
  Validate();
  SaveHead(fp);
  SaveFlowList(m_vFlow, fp);
}

void cCharaData::ApplyPalette() { ApplyInheritance(*this, g_DefContext.chara, kCopyTable); }

void cCharaData::Validate() {
  ValidatePaletteRef(g_DefContext.chara);
  // An index outside Bmp_CharaExc falls back to what FirstEntryOrNone gives for the list's size;
  // other graphic kinds are not checked here.
  if (m_byGraphicKind == 4 && !DbListHolds(DBLIST_BMP_CHARAEXC, m_wGraphic))
    m_wGraphic = static_cast<uint16_t>(FirstEntryOrNone(g_DefContext.DbListSize(DBLIST_BMP_CHARAEXC)));
  // Only 0 is repaired here; Load's clamp bounds the zoom to MIN_ZOOM..MAX_ZOOM afterwards.
  if (m_byZoom == 0) m_byZoom = 1;
  if (!DbListHolds(DBLIST_ANIMESET, m_wAnimeSet)) m_wAnimeSet = 0;
  if (!DbListHolds(DBLIST_CHARAEFFECT, m_wAppearEffect)) m_wAppearEffect = 0;
  if (!DbListHolds(DBLIST_CHARAEFFECT, m_wDeathEffect)) m_wDeathEffect = 0;
  if (!DbListHolds(DBLIST_EFFECT, m_wHitEffect)) m_wHitEffect = 0;
  if (m_byControl == 0) {
    m_bBlockChara = 0;
    m_byCpuReserved = 0;
  }
  // Flows are validated before the empty ones are erased, so a flow that validation empties is
  // dropped too. The list can end up empty, since nothing here adds a flow back.
  for (cFlow& f : m_vFlow) f.Validate();
  m_vFlow.erase(std::remove_if(m_vFlow.begin(), m_vFlow.end(), [](const cFlow& f) { return f.IsEmpty(); }),
                m_vFlow.end());
}

void cCharaData::ValidatePalette() {
  for (cFlow& f : m_vFlow) f.ValidatePalette();
}

int cCharaData::GetGroupOffsetX(int i, int facing) const {
  return GroupOffset(i, m_sGroupXStep, m_sGroupX0, m_bGroupMirrorX != 0, facing);
}

int cCharaData::GetGroupOffsetY(int i, int facing) const {
  return GroupOffset(i, m_sGroupYStep, m_sGroupY0, m_bGroupMirrorY != 0, facing);
}

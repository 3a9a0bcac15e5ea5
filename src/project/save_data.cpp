/*
 * Implements the game progress record and its files. Fields are registered in file order, with
 * version gates for older files. Load reads the record body, then the save time, then the lists in
 * the same order Save writes them. It then fills in defaults for fields older files lack and
 * clamps everything through Validate, which Save also runs first. The rest keeps the progress as
 * play goes on: slot files and the slot list, the stage name and key, best clears, the stage-start
 * snapshot, and carry-over groups gated by the g_SystemData switches. Map bounds come from
 * g_WorldMap.
 */
#include "project/save_data.h"

#include <algorithm>

#include "core/log.h"
#include "defs/record_list.h"
#include "defs/stored_index.h"
#include "platform/time.h"
#include "project/data_folder.h"
#include "project/palette_list.h"
#include "project/shell_state.h"
#include "project/stage.h"
#include "project/system_data.h"
#include "project/world_map.h"

namespace {

// A carry-over in a file: the record body and a character definition.
constexpr size_t MIN_CARRY_OVER_BYTES = MIN_RECORD_BYTES + MIN_CHARA_BYTES;

// Only grows a list to n default elements; a longer list and its existing elements are left alone.
template <class T>
void PadList(cSafeVector<T>& list, size_t n) {
  if (list.size() < n) list.resize(n);
}

// Copies the definition fields of carry group g (groups 0..10 and 13..21; the others carry
// values of their own).
void CopyCarryGroup(int g, const cCharaData& from, cCharaData& to) {
  // Groups 11, 12 and 22..24 reach the default case and copy nothing, because their values live in
  // the carry-over itself; callers handle them before calling.
  switch (g) {
    case 0:
      to.m_byGraphicKind = from.m_byGraphicKind;
      to.m_wGraphic = from.m_wGraphic;
      to.m_wGraphicSub = from.m_wGraphicSub;
      break;
    case 1: to.m_wAnimeSet = from.m_wAnimeSet; break;
    case 2: to.m_byZ = from.m_byZ; break;
    case 3: to.m_bTransparent = from.m_bTransparent; break;
    case 4:
      to.m_wAppearEffect = from.m_wAppearEffect;
      to.m_byAppearEffectMode = from.m_byAppearEffectMode;
      to.m_byAppearEffectValue = from.m_byAppearEffectValue;
      break;
    case 5: to.m_bFixedFacing = from.m_bFixedFacing; break;
    case 6: to.m_byFlying = from.m_byFlying; break;
    case 7: to.m_byInvincible = from.m_byInvincible; break;
    case 8: to.m_byZoom = from.m_byZoom; break;
    case 9: to.m_bScrollSync = from.m_bScrollSync; break;
    case 10:
      to.m_bySightShape = from.m_bySightShape;
      to.m_bySight = from.m_bySight;
      break;
    case 13: to.m_nMaxHp = from.m_nMaxHp; break;
    case 14: to.m_nMaxSp = from.m_nMaxSp; break;
    case 15: to.m_byContactBox = from.m_byContactBox; break;
    case 16: to.m_nPower = from.m_nPower; break;
    case 17: to.m_cImpact = from.m_cImpact; break;
    case 18: to.m_nDefence = from.m_nDefence; break;
    case 19: to.m_byImpactResist = from.m_byImpactResist; break;
    case 20: to.m_sStop = from.m_sStop; break;
    case 21: AssignRecordList(to.m_vFlow, from.m_vFlow); break;
    default: break;
  }
}

// The system setting's switch for group g, read through the checked access.
bool CarryGroupOn(int g) { return g_SystemData.m_vCarryGroup.CheckedAt(g) != 0; }

}  // namespace

// ---- The records of the lists ----

void cCarryOver::RegisterFields(int version) {
  // The order of AddField is the order of the values in the file, so Load and Save depend on it.
  AddField(&m_nHp);
  AddField(&m_nSp);
  AddField(&m_nTimeLimit);
  AddField(&m_nLives);
  AddField(&m_nBgm);
}

void cCarryOver::Load(cRecordReader& in) {
  // The five registered values come before the character definition, and Save writes them in the
  // same order.
  cSaveRecord::Load(in);
  m_Chara.Load(in);
}

void cCarryOver::Save(FILE* fp) {
  cSaveRecord::Save(fp);
  m_Chara.Save(fp);
}

void cClearEntry::RegisterFields(int version) {
  // Files older than data version 759 have no condition fields or key, so nothing is registered
  // for them.
  if (version >= 759) {
    AddField(&m_bCond);
    AddField(&m_nCondVar);
    AddField(&m_nCondValue);
  }
  AddField(&m_nValue);
  AddStringField(&m_strStage);
  if (version >= 759) AddStringField(&m_strKey);
}

void cClearEntry::Load(cRecordReader& in) {
  cSaveRecord::Load(in);
  // Older files carry no key, so the stage name stands in; AddClear and FindClear look entries up
  // by key and still match these entries.
  if (in.Version() < 759) m_strKey = m_strStage;
}

void cIntPair::RegisterFields(int version) {
  AddField(&m_bCleared);
  AddField(&m_nBest);
}

void SaveSlotInfo::RegisterFields(int version) { AddField(&m_bUsed); }

void SaveSlotInfo::Set(const cSaveData& progress) {
  m_bUsed = 1;
  m_SaveTime = progress.m_SaveTime;
}

std::string SaveSlotInfo::FormatSaveTime() const {
  std::string text;
  // An unused slot gives an empty text, so the slot list shows no time for it.
  if (!m_bUsed) return text;
  const SYSTEMTIME& t = m_SaveTime;
  FormatString(text, "%04d/%02d/%02d %02d:%02d\n", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  return text;
}

// ---- The progress record ----

cSaveData::cSaveData() {
  // The fields are registered before Clear so that Clear resets every registered field.
  Register(DATA_VERSION);
  Clear();
}

// A field is registered only for the versions whose files contain it; FixOldVersion later gives
// the missing fields values.
void cSaveData::RegisterFields(int version) {
  AddField(&m_nExtra);
  AddField(&m_nMapX);
  AddField(&m_nMapY);
  AddField(&m_nStageEntrySlot);
  AddField(&m_nLap);
  if (version >= 758) {
    AddField(&m_bStageCond);
    AddField(&m_nCondVar);
    AddField(&m_nCondValue);
  }
  AddField(&m_nStageIndex);
  AddField(&m_nStageNumber);
  AddField(&m_nStartLives);
  AddField(&m_nLives);
  AddField(&m_nStageScore);
  AddField(&m_nTotalScore);
  AddField(&m_nClearTotal);
  AddField(&m_nTotalTime);
  AddField(&m_nTotalPlayTime);
  if (version >= 182) {
    AddField(&m_nTotalHp);
    AddField(&m_nTotalSp);
  }
  AddField(&m_bSeries);
  AddField(&m_nBgmPlaying);
  if (version >= 166) AddField(&m_bBgmPlayingLoop);
  if (version >= 194) AddField(&m_nMapState);
  if (version >= 190) AddField(&m_bLeftStage);
  if (version >= 191) {
    AddField(&m_nPrevMapX);
    AddField(&m_nPrevMapY);
  }
  AddField(&m_nChallengeOpen);
  AddField(&m_nSlot);
  if (version >= 169) AddField(&m_bAutoSave);
  AddField(&m_bShowRanking);
  AddField(&m_nRankingKind);
  if (version >= 678) {
    AddField(&m_bRestart);
    AddField(&m_nRestartX);
    AddField(&m_nRestartY);
  }
  if (version >= 679) AddField(&m_nRestartDir);
  AddStringField(&m_strStage);
  if (version >= 724) AddStringField(&m_strStageKey);
  AddStringField(&m_strPlayerName);
}

void cSaveData::Load(cRecordReader& in) {
  const int version = in.Version();
  cSaveRecord::Load(in);
  // The stored entry reference is read but thrown away; the live reference is m_lpStageEntry.
  m_nStageEntrySlot = 0;
  // The save time is read as raw bytes of the structure, matching the raw write in Save.
  in.Read(&m_SaveTime, sizeof m_SaveTime);
  // Only files above version 500 hold the carry-stored list; FixOldVersion fills it for the
  // others, with the same boundary.
  if (version > 500) LoadValueList(m_vCarryStored, in);
  LoadRecordList(m_vCarryOver, in, MIN_CARRY_OVER_BYTES);
  LoadRecordList(m_vClear, in);
  LoadRecordList(m_vChallenge, in);
  LoadValueList(m_vStageFlags, in);
  LoadValueList(m_vCommonVar, in);
  // Defaults go in before Validate, so Validate pads and clamps the values the fix-ups produced.
  if (version < DATA_VERSION) FixOldVersion(version);
  Validate();
}

void cSaveData::FixOldVersion(int version) {
  if (version < 166) m_bBgmPlayingLoop = 1;
  if (version < 169) m_bAutoSave = 0;
  if (version < 182) m_nTotalHp = m_nTotalSp = 0;
  if (version < 190) m_bLeftStage = 0;
  // Uses <= 190 because the previous map position was added in version 191.
  if (version <= 190) m_nPrevMapX = m_nPrevMapY = 0;
  if (version < 194) m_nMapState = 0;
  // A file from before the switches existed has every carry group treated as stored.
  if (version <= 500) m_vCarryStored.assign(CARRY_GROUP_COUNT, 1);
  if (version < 754) {
    // The start snapshot is sized too, so RestoreStageStart does not copy back a shorter list.
    m_vCommonVar.resize(MIN_COMMON_VAR_COUNT);
    m_vVarAtStart.resize(MIN_COMMON_VAR_COUNT);
  }
}

void cSaveData::Save(FILE* fp) {
  // Validation runs before writing, so clamped values are what reach the file.
  Validate();
  m_nStageEntrySlot = 0;
  cSaveRecord::Save(fp);
  WriteRecordBytes(fp, &m_SaveTime, sizeof m_SaveTime);
  SaveValueList(m_vCarryStored, fp);
  SaveRecordList(m_vCarryOver, fp);
  SaveRecordList(m_vClear, fp);
  SaveRecordList(m_vChallenge, fp);
  SaveValueList(m_vStageFlags, fp);
  SaveValueList(m_vCommonVar, fp);
}

void cSaveData::Validate() {
  const cWorldMap& map = g_WorldMap;
  // A position off the map, negative ones included, is replaced by the world map's cursor cell.
  if (m_nMapX < 0 || m_nMapX >= map.m_nWidth) m_nMapX = map.m_nCursorX;
  if (m_nMapY < 0 || m_nMapY >= map.m_nHeight) m_nMapY = map.m_nCursorY;
  if (m_nPrevMapX < 0 || m_nPrevMapX >= map.m_nWidth) m_nPrevMapX = map.m_nCursorX;
  if (m_nPrevMapY < 0 || m_nPrevMapY >= map.m_nHeight) m_nPrevMapY = map.m_nCursorY;
  // The setting is clamped to 0..10000 before it sizes the list, and resize both cuts and extends.
  // With 3 stages, 5 entries become 3 and an open count of 7 becomes 3.
  const int stages = std::clamp(g_SystemData.m_nChallengeStages, 0, MAX_CHALLENGE_STAGES);
  m_vChallenge.resize(static_cast<size_t>(stages));
  m_nChallengeOpen = std::min(m_nChallengeOpen, stages);
  PadList(m_vCarryStored, CARRY_GROUP_COUNT);
  PadList(m_vCarryOver, 1);
  PadList(m_vStageFlags, STAGE_FLAG_COUNT);
  PadList(m_vCommonVar, MIN_COMMON_VAR_COUNT);
  // The stage index addresses a stage flag (story) or a challenge stage from 1 (challenge).
  const int indexes = static_cast<int>(std::max(m_vStageFlags.size(), m_vChallenge.size() + 1));
  if (m_nStageIndex < 0 || m_nStageIndex >= indexes) {
    LogStoredClamp("cSaveData", "m_nStageIndex", m_nStageIndex, 0);
    m_nStageIndex = 0;
  }
  if (m_nRankingKind < 0 || m_nRankingKind >= RANKING_KIND_COUNT) {
    LogStoredClamp("cSaveData", "m_nRankingKind", m_nRankingKind, 0);
    m_nRankingKind = 0;
  }
}

void cSaveData::ResetGameData() {
  Clear();
  m_vCarryStored.assign(CARRY_GROUP_COUNT, 0);
  ResetCarryOverList(1);
  m_vStageFlags.assign(STAGE_FLAG_COUNT, 0);
  // Stage flag 0 starts set, unlike StartNextRound, which clears every flag.
  m_vStageFlags[0] = 1;
  // A new game gets 1001 variables, while Validate pads only to 1000.
  m_vCommonVar.assign(COMMON_VAR_COUNT, 0);
  m_vClear.clear();
  m_vChallenge.clear();
  m_nChallengeOpen = 1;
  m_nSlot = -1;
  m_strPlayerName = "aaa";
  // What is never stored belongs to the game before as well.
  m_SaveTime = SYSTEMTIME{};
  m_bCarry = 0;
  m_lpStageEntry = nullptr;
  m_vVarAtStart.clear();
  m_nLivesAtStart = 0;
  m_nScoreAtStart = 0;
}

void cSaveData::ResetCarryOverList(int n) {
  m_vCarryOver.clear();
  // A negative n gives an empty list, which Validate would pad back to one entry.
  m_vCarryOver.resize(static_cast<size_t>(std::max(n, 0)));
}

void cSaveData::BeginNewGame() {
  ResetGameData();
  m_nMapX = g_WorldMap.m_nCursorX;
  m_nMapY = g_WorldMap.m_nCursorY;
  if (g_SystemData.m_vUnlimitedLives.CheckedAt(GAMEMODE_STORY)) {
    m_nStartLives = m_nLives = UNLIMITED_LIVES;
  } else {
    m_nStartLives = g_SystemData.m_vStartLives.CheckedAt(GAMEMODE_STORY);
    // The first life is counted as in play: a start of 3 leaves 2 lives.
    m_nLives = m_nStartLives - 1;
  }
}

// ---- Files ----

void MakeSaveFileName(char* buffer, int slot) {
  // Slot 0 gives "…01.dat" and slot 98 gives "…99.dat"; the buffer must hold MAX_PATH bytes.
  std::snprintf(buffer, MAX_PATH, "%s%02d.dat", g_PathTable[PATH_STORY_SAVE], slot + 1);
}

int cSaveData::SaveSlot(int slot) {
  // A slot the list does not have takes the checked access's error path, and no file is made.
  if (slot < 0 || static_cast<size_t>(slot) >= g_vSaveSlotInfo.size()) {
    g_vSaveSlotInfo.CheckedAt(slot);
    return 0;
  }
  char name[MAX_PATH];
  MakeSaveFileName(name, slot);
  const SYSTEMTIME before = m_SaveTime;
  // The time is stamped before writing so the file carries it; it is put back on failure, so
  // memory keeps the time of the last good save.
  GetLocalTime(&m_SaveTime);
  if (!SaveFile(name)) {
    m_SaveTime = before;
    ReportErrorBox("%s のセーブに失敗しました！", name);
    return 0;
  }
  // The slot list changes only after a successful write.
  g_vSaveSlotInfo.CheckedAt(slot).Set(*this);
  return 1;
}

int cSaveData::LoadProgressFile(const char* path) {
  // Reads into a reset scratch record, so fields an older file lacks keep new-game values, and
  // this progress is replaced only when the whole file read.
  cSaveData loaded;
  loaded.ResetGameData();
  if (!loaded.LoadFile(path)) return 0;
  *this = loaded;
  return 1;
}

int cSaveData::LoadSlot(int slot) {
  char name[MAX_PATH];
  MakeSaveFileName(name, slot);
  if (!LoadProgressFile(name)) return 0;
  ApplyLivesRule(GAMEMODE_STORY);
  return 1;
}

int cSaveData::LoadChallenge() {
  if (!LoadProgressFile(g_PathTable[PATH_CHALLENGE])) return 0;
  ApplyLivesRule(GAMEMODE_CHALLENGE);
  return 1;
}

void cSaveData::ApplyLivesRule(int mode) {
  // A progress saved under unlimited lives keeps 999999 until a mode without unlimited lives turns
  // it into that mode's start lives.
  if (g_SystemData.m_vUnlimitedLives.CheckedAt(mode)) {
    m_nStartLives = m_nLives = UNLIMITED_LIVES;
  } else if (m_nLives == UNLIMITED_LIVES) {
    m_nLives = g_SystemData.m_vStartLives.CheckedAt(mode);
  }
}

void LoadSaveSlotList(cSafeVector<SaveSlotInfo>& list) {
  // The list's length decides how many slot files are looked for, from slot 0.
  for (size_t i = 0; i < list.size(); ++i) {
    SaveSlotInfo& info = list[i];
    char name[MAX_PATH];
    MakeSaveFileName(name, static_cast<int>(i));
    // A slot whose file cannot be read whole cannot be continued: it shows as empty.
    cSaveData scratch;
    scratch.ResetGameData();
    if (!scratch.LoadFile(name)) {
      info.m_bUsed = 0;
      continue;
    }
    // Only the use flag and the save time are taken from the scratch record.
    info.Set(scratch);
  }
}

// Rows are 16 dots apart, and each separator sits on a row's last line. With y = 100, first = 97,
// count = 4 and a 99-slot list, separators fall at 115, 131 and 147. Rows "98" at 100 and "99" at
// 116 follow; the loop stops at slot 99 after pushing that row's separator.
SaveSlotListLayout MakeSaveSlotList(int x, int y, const cSafeVector<SaveSlotInfo>& list, int first, int count) {
  SaveSlotListLayout layout;
  layout.x = x;
  layout.y = y;
  layout.nWidth = 320;
  layout.nHeight = 16 * std::max(count, 0);
  for (int i = 0; i < count; ++i) {
    if (i != count - 1) layout.vSeparatorY.push_back(y + 16 * i + 15);
    // Computed in long long so first + i cannot overflow int.
    const long long slot = static_cast<long long>(first) + i;
    if (slot < 0 || slot >= static_cast<long long>(list.size())) break;
    SaveSlotListLayout::Row row;
    row.y = y + 16 * i;
    FormatString(row.strNumber, "%d", static_cast<int>(slot) + 1);
    row.strTime = list[static_cast<size_t>(slot)].FormatSaveTime();
    layout.vRow.push_back(row);
  }
  return layout;
}

// ---- The current stage and the clears ----

void MakeStageFileName(std::string& text, int bCond, int nCondVar, int nCondValue) {
  // "abc." with variable 5 and value 2 becomes "abc_c005_2."; "abc" becomes "abc_c005_2".
  if (!bCond) return;
  const bool dot = !text.empty() && text.back() == '.';
  if (dot) text.pop_back();
  AppendFormat(text, "_c%03d_%d", nCondVar, nCondValue);
  if (dot) text += '.';
}

void cSaveData::SetCurrentStage(const char* name, int bCond, int nCondVar, int nCondValue) {
  m_strStage = name ? name : "";
  m_bStageCond = bCond;
  m_nCondVar = nCondVar;
  m_nCondValue = nCondValue;
  m_bSeries = 0;
  size_t mark = std::string::npos;
  // Scans from the end, so the last "-1" pair anywhere in the name counts. "forest-1.stg" becomes
  // "forest." in a series, and "forest-2.stg" becomes "forest-2."; a name without a dot becomes
  // empty.
  for (size_t i = m_strStage.size(); i-- > 1;) {
    if (m_strStage[i - 1] == '-' && m_strStage[i] == '1') {
      mark = i - 1;
      break;
    }
  }
  if (mark != std::string::npos) {
    m_bSeries = 1;
    m_strStage.resize(mark);
    m_strStage += '.';
  } else {
    const size_t dot = m_strStage.rfind('.');
    m_strStage.resize(dot == std::string::npos ? 0 : dot + 1);
  }
  // Without a condition the key is the cut name itself.
  m_strStageKey = m_strStage;
  if (m_bStageCond) MakeStageFileName(m_strStageKey, m_bStageCond, m_nCondVar, m_nCondValue);
}

void cSaveData::AddClear(const std::string& stage, const std::string& key, int bCond, int nCondVar, int nCondValue,
                         int nValue) {
  // Entries are matched by key. With an entry holding 3, a new value of 5 raises it to 5 and the
  // total by 2; a value of 3 or less changes nothing.
  for (cClearEntry& entry : m_vClear) {
    if (entry.m_strKey != key) continue;
    if (entry.m_nValue >= nValue) return;
    m_nClearTotal += nValue - entry.m_nValue;
    entry.m_nValue = nValue;
    return;
  }
  cClearEntry entry;
  entry.m_strStage = stage;
  entry.m_strKey = key;
  entry.m_bCond = bCond;
  entry.m_nCondVar = nCondVar;
  entry.m_nCondValue = nCondValue;
  entry.m_nValue = nValue;
  m_vClear.push_back(entry);
  m_nClearTotal += nValue;
}

int cSaveData::FindClear(const std::string& key) const {
  for (const cClearEntry& entry : m_vClear)
    if (entry.m_strKey == key) return entry.m_nValue;
  return 0;
}

void cSaveData::RecountClears() {
  m_nClearTotal = 0;
  // Entries whose stage has left the map stay in the list but no longer count toward the total.
  for (const cClearEntry& entry : m_vClear)
    if (g_WorldMap.HasStageNode(entry.m_strStage, entry.m_bCond, entry.m_nCondVar, entry.m_nCondValue))
      m_nClearTotal += entry.m_nValue;
}

void cSaveData::MarkStageStart() {
  m_vVarAtStart = m_vCommonVar;
  m_nLivesAtStart = m_nLives;
  m_nScoreAtStart = m_nTotalScore;
}

int cSaveData::RestoreStageStart(int bForce) {
  // Only a forced restore brings back the lives.
  if (bForce) {
    m_vCommonVar = m_vVarAtStart;
    m_nTotalScore = m_nScoreAtStart;
    m_nLives = m_nLivesAtStart;
    return m_nScoreAtStart;
  }
  int restore = 1;
  const cSystemData& sys = g_SystemData;
  // Free or test play takes precedence over the game mode; any other mode keeps restore at 1.
  if (g_bFreePlay || g_bTestPlay)
    restore = sys.m_bFileRestore;
  else if (g_nGameMode == GAMEMODE_STORY)
    restore = sys.m_bStoryRestore;
  else if (g_nGameMode == GAMEMODE_CHALLENGE)
    restore = sys.m_bChallengeRestore;
  else if (g_nGameMode == GAMEMODE_FREE)
    restore = sys.m_bFreeRestore;
  if (restore) m_vCommonVar = m_vVarAtStart;
  m_nTotalScore = m_nScoreAtStart;
  return m_nScoreAtStart;
}

// ---- Carry-over ----

void cSaveData::StoreCarryOver(int player, const cCharaData& hero, int nHp, int nSp, int nEffect, int nEffectMode,
                               int nEffectValue, int nTimeLimit, int nLives, int nBgm) {
  // The carry is marked as present even when the settings switch no group on.
  m_bCarry = 1;
  cCarryOver& carry = m_vCarryOver.CheckedAt(player);
  for (int g = 0; g < CARRY_GROUP_COUNT; ++g) {
    if (!CarryGroupOn(g)) continue;
    switch (g) {
      // The appear effect comes from the given values rather than from the hero's definition.
      case 4:
        carry.m_Chara.m_wAppearEffect = static_cast<uint16_t>(nEffect);
        carry.m_Chara.m_byAppearEffectMode = static_cast<uint8_t>(nEffectMode);
        carry.m_Chara.m_byAppearEffectValue = static_cast<uint8_t>(nEffectValue);
        break;
      case 11: carry.m_nHp = nHp; break;
      case 12: carry.m_nSp = nSp; break;
      case 22: carry.m_nTimeLimit = nTimeLimit; break;
      case 23: carry.m_nLives = nLives; break;
      case 24: carry.m_nBgm = nBgm; break;
      default: CopyCarryGroup(g, hero, carry.m_Chara); break;
    }
    // Marks the group stored, so ApplyCarryOver and GetCarriedValues use it.
    m_vCarryStored.CheckedAt(g) = 1;
  }
}

void cSaveData::ApplyCarryOver(int player, cCharaData& hero, cStage& stage) {
  if (!m_bCarry) return;
  const cCarryOver& carry = m_vCarryOver.CheckedAt(player);
  for (int g = 0; g < CARRY_GROUP_COUNT; ++g) {
    // A group applies only when it is switched on now and was stored before.
    if (!CarryGroupOn(g) || !m_vCarryStored.CheckedAt(g)) continue;
    switch (g) {
      case 0:
        CopyCarryGroup(g, carry.m_Chara, hero);
        // A carried graphic of 0 is replaced by 1.
        if (hero.m_wGraphic == 0) hero.m_wGraphic = 1;
        break;
      case 1:
        if (hero.m_wAnimeSet != carry.m_Chara.m_wAnimeSet) hero.m_wAnimeSet = carry.m_Chara.m_wAnimeSet;
        break;
      // Hit and skill points are not written to the hero here; GetCarriedValues hands them out.
      case 11:
      case 12: break;
      case 22: stage.m_nTimeLimit = carry.m_nTimeLimit; break;
      // Carried lives go to the progress, not to the hero.
      case 23: m_nLives = carry.m_nLives; break;
      case 24: stage.m_nBgm = carry.m_nBgm; break;
      default: CopyCarryGroup(g, carry.m_Chara, hero); break;
    }
  }
}

void cSaveData::GetCarriedValues(int player, int* lpHp, int* lpSp) const {
  if (!m_bCarry) return;
  const cCarryOver& carry = m_vCarryOver.CheckedAt(player);
  // An output is written only when its pointer is given and its group is both on and stored.
  if (lpHp && CarryGroupOn(11) && m_vCarryStored.CheckedAt(11)) *lpHp = carry.m_nHp;
  if (lpSp && CarryGroupOn(12) && m_vCarryStored.CheckedAt(12)) *lpSp = carry.m_nSp;
}

void cSaveData::DropCarryOverGroups() {
  for (int g = 0; g < CARRY_GROUP_COUNT; ++g)
    if (g_SystemData.m_vRestartReset.CheckedAt(g)) m_vCarryStored.CheckedAt(g) = 0;
}

// ---- Rounds, ranking kinds, totals ----

void cSaveData::StartNextRound() {
  ++m_nLap;
  // Every flag, flag 0 included, is cleared.
  m_vStageFlags.Fill(0);
  m_nMapX = g_WorldMap.m_nCursorX;
  m_nMapY = g_WorldMap.m_nCursorY;
}

void cSaveData::StepRankingKind(int mode, int n) {
  const cSafeVector<uint8_t>& kinds = g_SystemData.m_vRankingKinds.CheckedAt(mode).m_vKinds;
  auto on = [&](int k) { return static_cast<size_t>(k) < kinds.size() && kinds[static_cast<size_t>(k)] != 0; };
  int enabled = 0;
  for (int k = 0; k < RANKING_KIND_COUNT; ++k) enabled += on(k);
  // When the mode records no kind, the current kind stays as it is.
  if (enabled == 0) return;
  // A kind out of range starts the walk from 0.
  int kind = m_nRankingKind >= 0 && m_nRankingKind < RANKING_KIND_COUNT ? m_nRankingKind : 0;
  // Stepping by count − 1 modulo the count moves one kind backward.
  const int step = n < 0 ? RANKING_KIND_COUNT - 1 : 1;
  auto move = [&] {
    do kind = (kind + step) % RANKING_KIND_COUNT;
    while (!on(kind));
  };
  // With n = 0 a recorded kind stays; otherwise the walk goes forward to the next recorded one.
  if (n == 0) {
    while (!on(kind)) kind = (kind + 1) % RANKING_KIND_COUNT;
  } else {
    // After the first move the kind rests on a recorded kind, and they repeat every `enabled`
    // moves.
    const long long moves = n > 0 ? static_cast<long long>(n) : -static_cast<long long>(n);
    move();
    // Recorded kinds repeat every `enabled` moves. With kinds 0, 2 and 3 recorded, current 0 and n
    // = 4, the first move reaches 2 and (4 − 1) % 3 = 0 further moves follow, giving 2. The long
    // long keeps the negation of the most negative n from overflowing.
    for (long long i = (moves - 1) % enabled; i > 0; --i) move();
  }
  m_nRankingKind = kind;
}

void cSaveData::ClearTotals() {
  m_nTotalScore = 0;
  m_nTotalTime = 0;
  m_nTotalPlayTime = 0;
  m_nTotalHp = 0;
  m_nTotalSp = 0;
}

// The project's global data objects and the game-side objects of the layers below, in the order of
// their construction (project/global_data.h tells the order between the layers). The order within
// the project's matters where a construction reads another object: the definitions are bound to the
// common palette and the working stage once both exist, and the fixed tables and the progress
// records are filled once their objects exist.
#include "project/global_data.h"

#include <new>

#include "project/common_palette.h"
#include "project/database.h"
#include "project/option_data.h"
#include "project/replay.h"
#include "project/save_data.h"
#include "project/stage.h"
#include "project/system_data.h"
#include "project/system_image.h"
#include "project/world_map.h"

// The fixed tables of the system images and the fonts: constant-initialised, filled when the
// objects are made.
BitmapEntry g_SystemBitmapTable[SYSTEM_IMAGE_COUNT];
FONTDEF g_FontDef[FONT_COUNT];
BitmapEntry g_FontSurfaceEntry[FONT_COUNT];

namespace {

struct ProjectObjects {
  // The game-side threads.
  cThread thGame;
  cThread thPause;
  cThread thRanking;
  cThread thLoadStage;
  // The input records: player 1.
  cSafeVector<cInput> vInput = cSafeVector<cInput>(1);
  cSafeVector<int32_t> vScreenSurfaceIds;
  // Sound effects and music.
  cSafeVector<DSSOUNDDATA> vSeSlot;
  cSafeVector<DSSOUNDDEF> vSeDef;
  cBgm bgmPlayer;
  // The project's data.
  cCommonPalette commonPalette;
  cSystemData systemData;
  cDatabase database;
  cAnimStepTable animeSteps;
  cAnimStepTable effectSteps;
  // The recordings of the current and the previous attempt.
  cReplay replay;
  cReplay prevReplay;
  // The working stage and the stage as loaded.
  cStage stageData;
  cStage stageInit;
  cWorldMap worldMap;
  // The live progress and its snapshots at the start of the current and the previous attempt.
  cSaveData saveData;
  cSaveData replaySaveData;
  cSaveData prevReplaySaveData;
  cOptionData optionData;
  cSafeVector<SaveSlotInfo> vSaveSlotInfo = cSafeVector<SaveSlotInfo>(SAVE_SLOT_COUNT);
};

constinit cGlobalRoom<ProjectObjects> g_room;
constinit bool g_bMade = false;

}  // namespace

constinit cThread& thGame = g_room.objects.thGame;
constinit cThread& thPause = g_room.objects.thPause;
constinit cThread& thRanking = g_room.objects.thRanking;
constinit cThread& thLoadStage = g_room.objects.thLoadStage;
constinit cSafeVector<cInput>& g_vInput = g_room.objects.vInput;
constinit cSafeVector<int32_t>& g_vScreenSurfaceIds = g_room.objects.vScreenSurfaceIds;
constinit cSafeVector<DSSOUNDDATA>& g_vSeSlot = g_room.objects.vSeSlot;
constinit cSafeVector<DSSOUNDDEF>& g_vSeDef = g_room.objects.vSeDef;
constinit cBgm& g_BgmPlayer = g_room.objects.bgmPlayer;
constinit cCommonPalette& g_CommonPalette = g_room.objects.commonPalette;
constinit cSystemData& g_SystemData = g_room.objects.systemData;
constinit cDatabase& g_Database = g_room.objects.database;
constinit cAnimStepTable& g_vAnimeSteps = g_room.objects.animeSteps;
constinit cAnimStepTable& g_vEffectSteps = g_room.objects.effectSteps;
constinit cReplay& g_Replay = g_room.objects.replay;
constinit cReplay& g_PrevReplay = g_room.objects.prevReplay;
constinit cStage& g_StageData = g_room.objects.stageData;
constinit cStage& g_StageInit = g_room.objects.stageInit;
constinit cWorldMap& g_WorldMap = g_room.objects.worldMap;
constinit cSaveData& g_SaveData = g_room.objects.saveData;
constinit cSaveData& g_ReplaySaveData = g_room.objects.replaySaveData;
constinit cSaveData& g_PrevReplaySaveData = g_room.objects.prevReplaySaveData;
constinit cOptionData& g_OptionData = g_room.objects.optionData;
constinit cSafeVector<SaveSlotInfo>& g_vSaveSlotInfo = g_room.objects.vSaveSlotInfo;

void MakeProjectGlobalData() {
  if (g_bMade) return;
  InitSystemBitmapTable();
  InitFontDefs();
  InitFontSurfaceEntries();
  new (&g_room.objects) ProjectObjects();
  // The definitions find palette kinds 1 and 2 in the common palette and the working stage.
  g_CommonPalette.SetDefContext();
  g_StageData.SetDefContext();
  // Each progress record starts as a new game.
  g_SaveData.ResetGameData();
  g_ReplaySaveData.ResetGameData();
  g_PrevReplaySaveData.ResetGameData();
  g_bMade = true;
}

void ReleaseProjectGlobalData() {
  if (!g_bMade) return;
  g_bMade = false;
  g_room.objects.~ProjectObjects();
}

void ExitGameThreads() {
  thLoadStage.Exit();
  thPause.Exit();
  thRanking.Exit();
  thGame.Exit();
}

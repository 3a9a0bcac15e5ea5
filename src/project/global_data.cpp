// The project's global data objects and the game-side objects of the layers below, in the order of
// their construction, with the project's priority (project/global_data.h tells the order between
// the layers); each is destroyed in the reverse order after the program's entry has returned.
// The order matters where a construction reads another object: the definitions are bound to the
// common palette and the working stage once both exist, and the fixed tables and the progress
// records are filled once their objects exist.
#include "project/global_data.h"

#include "project/common_palette.h"
#include "project/database.h"
#include "project/option_data.h"
#include "project/replay.h"
#include "project/save_data.h"
#include "project/stage.h"
#include "project/system_data.h"
#include "project/system_image.h"
#include "project/world_map.h"

// The game-side threads.
TW_PROJECT_GLOBAL cThread thGame;
TW_PROJECT_GLOBAL cThread thPause;
TW_PROJECT_GLOBAL cThread thRanking;
TW_PROJECT_GLOBAL cThread thLoadStage;

// The input records: player 1.
TW_PROJECT_GLOBAL cSafeVector<cInput> g_vInput(1);

TW_PROJECT_GLOBAL cSafeVector<int32_t> g_vScreenSurfaceIds;

// The fixed tables of the system images and the fonts, filled during static construction after
// their zero initialisation.
BitmapEntry g_SystemBitmapTable[SYSTEM_IMAGE_COUNT];
FONTDEF g_FontDef[FONT_COUNT];
BitmapEntry g_FontSurfaceEntry[FONT_COUNT];

namespace {

struct TableInit {
  TableInit() {
    InitSystemBitmapTable();
    InitFontDefs();
    InitFontSurfaceEntries();
  }
};
TW_PROJECT_GLOBAL TableInit g_tableInit;

}  // namespace

// Sound effects and music.
TW_PROJECT_GLOBAL cSafeVector<DSSOUNDDATA> g_vSeSlot;
TW_PROJECT_GLOBAL cSafeVector<DSSOUNDDEF> g_vSeDef;
TW_PROJECT_GLOBAL cBgm g_BgmPlayer;

// The project's data.
TW_PROJECT_GLOBAL cCommonPalette g_CommonPalette;
TW_PROJECT_GLOBAL cSystemData g_SystemData;
TW_PROJECT_GLOBAL cDatabase g_Database;
TW_PROJECT_GLOBAL cAnimStepTable g_vAnimeSteps;
TW_PROJECT_GLOBAL cAnimStepTable g_vEffectSteps;

// The recordings of the current and the previous attempt.
TW_PROJECT_GLOBAL cReplay g_Replay;
TW_PROJECT_GLOBAL cReplay g_PrevReplay;

// The working stage and the stage as loaded.
TW_PROJECT_GLOBAL cStage g_StageData;
TW_PROJECT_GLOBAL cStage g_StageInit;

namespace {

// The definitions find palette kinds 1 and 2 in the common palette and the working stage.
struct BindGlobalPalettes {
  BindGlobalPalettes() {
    g_CommonPalette.SetDefContext();
    g_StageData.SetDefContext();
  }
};
TW_PROJECT_GLOBAL BindGlobalPalettes g_BindGlobalPalettes;

}  // namespace

TW_PROJECT_GLOBAL cWorldMap g_WorldMap;

// The live progress and its snapshots at the start of the current and the previous attempt,
// each reset to a new game.
TW_PROJECT_GLOBAL cSaveData g_SaveData;
TW_PROJECT_GLOBAL cSaveData g_ReplaySaveData;
TW_PROJECT_GLOBAL cSaveData g_PrevReplaySaveData;

namespace {

struct ResetProgress {
  ResetProgress() {
    g_SaveData.ResetGameData();
    g_ReplaySaveData.ResetGameData();
    g_PrevReplaySaveData.ResetGameData();
  }
};
TW_PROJECT_GLOBAL ResetProgress g_resetProgress;

}  // namespace

TW_PROJECT_GLOBAL cOptionData g_OptionData;

TW_PROJECT_GLOBAL cSafeVector<SaveSlotInfo> g_vSaveSlotInfo(SAVE_SLOT_COUNT);

void ExitGameThreads() {
  thLoadStage.Exit();
  thPause.Exit();
  thRanking.Exit();
  thGame.Exit();
}

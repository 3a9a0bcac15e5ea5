/*
 * Starts free play of one stage file. It resets the game progress, loads the stage (optionally its
 * newest numbered version), and then sets stage and area 1. It then sets free-play lives,
 * unlimited under g_bFreePlay or the mode's setting, and stores the stage's name relative to the
 * project folder.
 */
#include "app/start_game.h"

#include <string>

#include "core/path.h"
#include "project/save_data.h"
#include "project/shell_state.h"
#include "project/stage.h"
#include "project/stage_load.h"
#include "project/system_data.h"

StageLoad StartGameFromFile(const char* lpszPath, int bFindNewest, std::string* lpUntold) {
  if (lpUntold) lpUntold->clear();
  if (!lpszPath) return StageLoad::kFailed;
  // The name is held whole: the caller's text may change while the stage loads.
  std::string path = lpszPath;

  g_SaveData.ResetGameData();
  const StageLoad loaded = LoadStageFile(path.c_str(), bFindNewest, &g_StageInit, lpUntold);
  // A failed or closed load returns before any progress is set, so lives and stage stay reset.
  if (loaded != StageLoad::kLoaded) return loaded;

  g_SaveData.m_nStageIndex = 1;
  g_SaveData.m_nStageNumber = 1;
  if (g_bFreePlay || g_SystemData.m_vUnlimitedLives.CheckedAt(GAMEMODE_FREE)) {
    g_SaveData.m_nStartLives = g_SaveData.m_nLives = UNLIMITED_LIVES;
  } else {
    g_SaveData.m_nStartLives = g_SystemData.m_vStartLives.CheckedAt(GAMEMODE_FREE);
    g_SaveData.m_nLives = g_SaveData.m_nStartLives - 1;
  }
  // The relative name is stored only after the load has used the full path.
  MakeRelativePathStr(path);
  g_SaveData.SetCurrentStage(path.c_str(), 0, 0, 0);
  return StageLoad::kLoaded;
}

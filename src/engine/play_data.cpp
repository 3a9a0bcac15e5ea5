/*
 * Fills the global play state in a fixed order: the version and parameter table, then the
 * database. The tables derived from the database are built next, followed by the system data and
 * the definition switches, so each step reads only what earlier steps filled.
 */
#include "engine/play_data.h"

#include "core/save_record.h"
#include "defs/def_context.h"
#include "engine/chara_effect.h"
#include "engine/scr_effect.h"
#include "project/database.h"
#include "project/data_folder.h"
#include "project/shell_state.h"
#include "project/system_data.h"
#include "script/cmd_param_def.h"

int LoadPlayData(const char** lplpszFile, std::string* lpstrProblem) {
  g_nDataVersion = DATA_VERSION;
  BuildCommandParamTable();
  g_bStripCR = 1;
  if (!g_Database.LoadAll(lplpszFile, lpstrProblem)) return PLAYDATA_DATABASE;
  g_Database.CopyEffectLists();
  BuildAnimeStepTable(g_Database, g_vAnimeSteps);
  BuildEffectStepTable(g_Database, g_vEffectSteps);
  BuildCharaEffectTables(g_vCharaEffectTemplate, g_vCharaEffectTemplateRev);
  BuildScrEffectTables(g_vScrEffectTemplate, g_vScrEffectTemplateRev);
  // A database failure leaves *lplpszFile to LoadAll; only this step names its file here.
  if (!g_SystemData.LoadFile(g_PathTable[PATH_SYSTEM], lpstrProblem)) {
    if (lplpszFile) *lplpszFile = g_PathTable[PATH_SYSTEM];
    return PLAYDATA_SYSTEM_DATA;
  }
  // The definitions keep flows meant for test play only in test play or when the project says so.
  g_DefContext.bTestPlay = g_bTestPlay;
  g_DefContext.bKeepFlaggedFlows = g_SystemData.m_bKeepFlaggedFlows;
  return PLAYDATA_LOADED;
}

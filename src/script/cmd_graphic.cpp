/*
 * Carries out four character commands. CmdTakeItem picks the common or stage palette by parameter
 * 0 and runs the chosen item's command list for the first hero. The graphic and animation-set
 * commands write the character's data directly. CmdPlayAnim builds a running animation from one
 * entry of g_vAnimeSteps and puts it before the character's other animations.
 */
#include "script/cmd_graphic.h"

#include <cstdint>

#include "core/log.h"
#include "defs/flow_cmd.h"
#include "engine/chara.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "project/common_palette.h"
#include "project/database.h"
#include "project/stage.h"
#include "script/flow_run.h"
#include "script/item_cmd.h"

namespace {

constexpr int PALETTE_COMMON = 0;
constexpr int PALETTE_STAGE = 1;

}  // namespace

int CmdTakeItem(cPlayScene& scene, cChara&, cFlowCmd& cmd) {
  const int palette = cmd.Param(0);
  cSafeVector<cItemData>* items = nullptr;
  if (palette == PALETTE_COMMON) items = &g_CommonPalette.m_vItem;
  if (palette == PALETTE_STAGE) items = &g_StageData.m_vItem;
  cSafeVector<cPlayer>& heroes = scene.Objects().m_vPlayer;
  // Any other selector leaves items null; with no hero, nothing runs either.
  if (!items || heroes.empty()) return 0;
  if (items->empty()) {
    ReportLog("Item %d taken from an empty palette (%d): nothing happens", cmd.Param(1), palette);
    return 0;
  }
  cItemData& item = items->CheckedAt(cmd.Param(1));
  const int result = RunCommandList(scene, heroes[0], item.m_vCmd);
  scene.m_nStageResult = result;
  return result;
}

int CmdChangeGraphic(cPlayScene&, cChara& chara, cFlowCmd& cmd) {
  chara.m_Data.m_byGraphicKind = static_cast<uint8_t>(cmd.Param(0));
  chara.m_Data.m_wGraphic = static_cast<uint16_t>(cmd.Param(1));
  // The working graphic copies the stored 16-bit value, so both hold the truncated number: 70000
  // gives 4464.
  chara.m_nGraphic = chara.m_Data.m_wGraphic;
  chara.m_Data.m_wGraphicSub = static_cast<uint16_t>(cmd.Param(2));
  return 0;
}

int CmdChangeAnimSet(cPlayScene&, cChara& chara, cFlowCmd& cmd) {
  // The number is an unsigned 16-bit value; the set is rebuilt even when it is the current one.
  chara.SetAnimeSet(static_cast<uint16_t>(cmd.Param(0)), 1);
  return 0;
}

int CmdPlayAnim(cPlayScene& scene, cChara& chara, cFlowCmd& cmd) {
  const cFlowRun* run = scene.m_pCurRun;
  if (g_vAnimeSteps.empty()) {
    ReportLog("Animation %d started before the animation table was built: nothing happens", cmd.Param(0));
    return 0;
  }
  const cSafeVector<AnimStep>& steps = g_vAnimeSteps.CheckedAt(cmd.Param(0));
  cRunningAnime anime;
  anime.nFlowId = run ? run->m_nRunId : -1;
  anime.seq.BuildOne(steps);
  anime.seq.Set(0, 1);
  chara.m_lAnime.push_front(anime);
  return 0;
}

#include "script/item_cmd.h"

#include "core/log.h"
#include "defs/flow_cmd.h"
#include "engine/chara.h"
#include "engine/play_scene.h"
#include "script/cmd_dispatch.h"
#include "script/flow_edit.h"
#include "script/flow_run.h"
#include "platform/thread.h"

namespace {

// Whether a list may run: within the depth of lists and the work left (taken).
bool ListMayRun(cWorkBudget& budget, const cSafeVector<cFlowCmd>& cmds) {
  if (budget.m_nListDepth >= MAX_ITEM_LIST_DEPTH) {
    budget.Refuse(CUT_LIST_DEPTH, budget.m_nListDepth);
    return false;
  }
  return budget.Take(cWorkBudget::ListWork(cmds), CUT_LIST);
}

int RunImpl(cPlayScene& scene, cChara& chara, cFlowCmd& cmd, int flowKind) {
  CmdImpl impl = g_apfnCmdImpl[flowKind];
  if (impl) impl(scene, chara, cmd);
  return 0;
}

// The list kinds that run their flow kind's implementation and go on.
template <int FlowKind>
int RunListImpl(cPlayScene& scene, cChara& chara, cFlowCmd& cmd) {
  return RunImpl(scene, chara, cmd, FlowKind);
}

int RunListCmdNone(cPlayScene&, cChara&, cFlowCmd&) { return 0; }
int RunListCmdChangeFlow(cPlayScene& scene, cChara& chara, cFlowCmd& cmd) {
  CmdChangeFlow(scene, chara, cmd, 0);
  return 0;
}
int RunListCmdStageClear(cPlayScene& scene, cChara& chara, cFlowCmd& cmd) {
  RunImpl(scene, chara, cmd, CMD_STAGE_CLEAR);
  return 1;
}
// Every message after the first of one list is chained to the one before it.
int RunListCmdMessage(cPlayScene& scene, cChara& chara, cFlowCmd& cmd) {
  RunImpl(scene, chara, cmd, CMD_MESSAGE);
  scene.m_bListMsgCont = 1;
  return 0;
}
// Loops are expanded when the item is set up.
int RunListCmdLoop(cPlayScene&, cChara&, cFlowCmd&) { return 0; }

}  // namespace

const ListCmdHandler g_apfnListCmdHandler[LISTCMD_KIND_COUNT] = {
    RunListCmdNone,
    RunListCmdChangeFlow,
    RunListCmdStageClear,
    RunListImpl<CMD_GAME_WAIT>,
    RunListCmdMessage,
    RunListImpl<CMD_WARP>,
    RunListImpl<CMD_SET_TARGET>,
    RunListImpl<CMD_STATUS>,
    RunListImpl<CMD_STATUS2>,
    RunListImpl<CMD_VANISH>,
    RunListImpl<CMD_TAKE_ITEM>,
    RunListImpl<CMD_CHANGE_GRAPHIC>,
    RunListImpl<CMD_CHANGE_ANIMESET>,
    RunListImpl<CMD_PLAY_ANIME>,
    RunListImpl<CMD_EFFECT>,
    RunListImpl<CMD_CHARA_EFFECT>,
    RunListImpl<CMD_SCREEN_EFFECT>,
    RunListImpl<CMD_PICTURE>,
    RunListImpl<CMD_SCREEN_COLOR>,
    RunListImpl<CMD_CHANGE_BACK>,
    RunListImpl<CMD_SOUND>,
    RunListImpl<CMD_BGM>,
    RunListImpl<CMD_CODE>,
    RunListImpl<CMD_ARRANGE>,
    RunListCmdLoop,
};

int RunCommandList(cPlayScene& scene, cChara& hero, cSafeVector<cFlowCmd>& cmds) {
  if (!ListMayRun(scene.m_Budget, cmds)) return 0;
  const cNestingScope depth(scene.m_Budget.m_nListDepth);
  scene.m_bListMsgCont = 0;
  int result = 0;
  for (size_t i = 0; i < cmds.size(); ++i) {
    // A close reaches a long list between its commands.
    if ((i & 63) == 63) ThreadCheckPoint();
    cFlowCmd& cmd = cmds[i];
    const int kind = cmd.m_byKind;
    if (kind != LISTCMD_FIRST_SHARED + (CMD_ARRANGE - CMD_STAGE_CLEAR)) ApplyPlayerArranges(scene, hero, cmd);
    const int r = kind >= 0 && kind < LISTCMD_KIND_COUNT ? g_apfnListCmdHandler[kind](scene, hero, cmd) : 0;
    if (hero.m_nHp <= 0) {
      result = 2;
      break;
    }
    if (r != 0) {
      result = r;
      break;
    }
  }
  if (result == 0 && hero.m_nHp <= 0) result = 2;
  return result;
}

// The flow context across an event fired on another character from a command of a character's
// act: the firing makes the other character the subject of its own flows and leaves no context
// behind, so the commands that follow in the same act (of the same run and of the later runs)
// find no subject and do nothing in that sub-step; from the next sub-step on, the act finds its
// character again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chara.h"
#include "engine/play_scene.h"
#include "script/flow_run.h"
#include "script_kit.h"

using namespace scriptkit;

namespace {

cChara* g_ctxOther = nullptr;

// Logs "<tag>@<subject's id>".
void CtxRecord(cPlayScene&, cChara& chara, cCmdState& state) {
  Log().push_back(state.m_pCmd->m_strText + "@" + std::to_string(chara.m_nId));
}
// Logs as CtxRecord, then fires the damage event on the other character, as a command that hurts
// another character does.
void CtxFire(cPlayScene& scene, cChara& chara, cCmdState& state) {
  CtxRecord(scene, chara, state);
  g_ctxOther->FireEventEx(scene, TRIGGER_DAMAGE, &chara, 0);
}

TEST(FlowContext, AfterAnEventFiredOnAnotherCharacterTheRestOfTheActFindsNoSubject) {
  HandlerSwap fire(CMD_FLOW_OPERATION, CtxFire);
  HandlerSwap wait(CMD_WAIT, CtxRecord);
  ScriptWorld w(1, {Flow(TRIGGER_NONE, {Cmd(CMD_FLOW_OPERATION, 0, 1, "fire"), Cmd(CMD_WAIT, 0, 1, "same-run"),
                                        Cmd(CMD_WAIT, 2, 0, "same-run-next")}),
                    Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 3, 0, "later-run")})});
  // The events start the flows for real.
  g_lpfnFireEventEx = nullptr;
  cStageChara& a = w.chara;
  a.m_nId = 7;
  cCharaData defB = a.m_Data;
  defB.m_vFlow.assign({Flow(TRIGGER_DAMAGE, {Cmd(CMD_WAIT, 3, 0, "b")})});
  cStageChara& b = w.world.AddChara(defB, 6, 2);
  b.m_nId = 9;
  b.BuildFlows(b.m_Data.m_vFlow, 0, -1);
  g_ctxOther = &b;
  a.m_vFlowRun[0].Start(w.world.scene, a);
  a.m_vFlowRun[1].Start(w.world.scene, a);

  EXPECT_EQ(a.Act(w.world.scene, 0), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"fire@7"}));
  EXPECT_EQ(b.m_vFlowRun[0].m_bRunning, 1) << "the event started the other character's flow";
  EXPECT_EQ(w.world.scene.m_pCurChara, nullptr);
  EXPECT_EQ(w.world.scene.m_pCurRun, nullptr);
  EXPECT_EQ(w.world.scene.m_pCurCmd, nullptr);
  // The commands that found no subject were counted all the same: the zero-time one is done,
  // the run moved on to its third command, and the later run's first tick is spent.
  EXPECT_EQ(a.m_vFlowRun[0].m_vCmdState[1].m_bDone, 1);
  EXPECT_EQ(a.m_vFlowRun[0].m_nCurrent, 2);
  EXPECT_EQ(a.m_vFlowRun[1].m_bRunning, 1);

  Log().clear();
  EXPECT_EQ(a.Act(w.world.scene, 0), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"same-run-next@7", "later-run@7"}));
  Log().clear();
  EXPECT_EQ(b.Act(w.world.scene, 0), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"b@9"})) << "the other character's own act";
  g_ctxOther = nullptr;
}

// An event fired on a character with no flow of that trigger changes the context the same way:
// the firing is what clears it, not the starting of a flow.
TEST(FlowContext, AFiringThatStartsNothingStillLeavesNoSubject) {
  HandlerSwap fire(CMD_FLOW_OPERATION, CtxFire);
  HandlerSwap wait(CMD_WAIT, CtxRecord);
  ScriptWorld w(1, {Flow(TRIGGER_NONE, {Cmd(CMD_FLOW_OPERATION, 0, 0, "fire")}),
                    Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 3, 0, "later-run")})});
  g_lpfnFireEventEx = nullptr;
  cStageChara& a = w.chara;
  a.m_nId = 4;
  cCharaData plain = a.m_Data;
  plain.m_vFlow.clear();
  cStageChara& b = w.world.AddChara(plain, 6, 2);
  b.BuildFlows(b.m_Data.m_vFlow, 0, -1);
  g_ctxOther = &b;
  a.m_vFlowRun[0].Start(w.world.scene, a);
  a.m_vFlowRun[1].Start(w.world.scene, a);
  EXPECT_EQ(a.Act(w.world.scene, 0), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"fire@4"}));
  Log().clear();
  EXPECT_EQ(a.Act(w.world.scene, 0), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"later-run@4"}));
  g_ctxOther = nullptr;
}

}  // namespace

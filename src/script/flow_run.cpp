#include "script/flow_run.h"

#include "core/log.h"
#include "defs/flow.h"
#include "engine/chara.h"
#include "engine/flow_scope.h"
#include "engine/play_scene.h"
#include "platform/thread.h"

bool StartBeforeStageRunning(const cPlayScene& scene) { return scene.m_Budget.m_nStartDepth > 0; }

bool IsChainingMessage(const cFlowCmd& cmd) {
  return cmd.FlowKind() == CMD_MESSAGE && cmd.Param(6) == 0 && cmd.Param(15) == 0;
}

void cCmdState::Reset(cPlayScene& scene) {
  m_nRemaining = m_nDuration;
  m_bDone = 0;
  m_nCounter = 0;
  m_bStarted = 0;
  m_dPhaseX = 0;
  m_dPhaseY = 0;
  if (!m_pCmd || m_pCmd->FlowKind() == CMD_ARRANGE) return;
  cFlowRun* run = scene.m_pCurRun;
  if (!run) return;
  ApplyFlowArranges(scene, scene.m_pCurChara, run, *this);
  run->m_lArrange.clear();
}

int cCmdState::Tick(cPlayScene& scene) {
  {
    const cFlowScope scope = cFlowScope::Command(scene, *this);
    if (scene.m_pCurChara) scene.m_pCurChara->ExecCommand(scene, *this);
  }
  if (--m_nRemaining > 0) return 0;
  m_nRemaining = 0;
  return 1;
}

void cFlowRun::ClearRemaining() {
  for (cCmdState& s : m_vCmdState) s.m_nRemaining = 0;
}

void cFlowRun::FlagGroupStopped(cChara& owner) const {
  if (!m_pFlow || m_pFlow->m_byGroup == 0) return;
  owner.m_vGroupStopped.CheckedAt(m_pFlow->m_byGroup) = 1;
  owner.m_bAnyGroupStopped = 1;
}

namespace {

// A command runs at once in a start before the stage when it is of kind 16 or up and takes no time.
bool RunsAtStart(const cCmdState& s) {
  return s.m_pCmd && s.m_pCmd->FlowKind() >= CMD_FLOW_OPERATION && s.m_pCmd->m_bZeroTime;
}

}  // namespace

int64_t cFlowRun::StartWork() const {
  int64_t n = 0;
  for (const cCmdState& s : m_vCmdState) n += RunsAtStart(s) ? cWorkBudget::CommandWork(*s.m_pCmd) : 1;
  return n;
}

bool cFlowRun::MayRunAtOnce(cWorkBudget& budget) const {
  if (budget.m_nStartDepth >= MAX_START_DEPTH) {
    budget.Refuse(CUT_START_DEPTH, budget.m_nStartDepth);
    return false;
  }
  return budget.Take(StartWork(), CUT_START);
}

void cFlowRun::Start(cPlayScene& scene, cChara& owner) {
  cWorkBudget& budget = scene.m_Budget;
  if (m_bStarting) {
    budget.Refuse(CUT_START_AGAIN, m_nRunId);
    return;
  }
  const bool runsAtOnce = m_pFlow && !m_vCmdState.empty() && m_pFlow->m_byTrigger == TRIGGER_BEFORE_STAGE;
  if (runsAtOnce && !MayRunAtOnce(budget)) return;
  m_bRunning = 1;
  m_nCurrent = 0;
  m_nTicks = 0;
  m_bMessageChain = 0;
  for (cCmdState& s : m_vCmdState) s.m_bDone = 0;
  m_bStartedThisFrame = 1;
  if (!m_pFlow) return;
  if (m_pFlow->m_byTrigger == TRIGGER_ALWAYS && m_pFlow->m_byGroup != 0) {
    owner.m_vGroupRunning.CheckedAt(m_pFlow->m_byGroup) = 1;
    owner.m_vGroupStarted.CheckedAt(m_pFlow->m_byGroup) = 1;
  }
  if (!runsAtOnce) return;

  // Before the stage: the zero-time commands of kind 16 and up run at once, with the owner as
  // the subject; the context of whatever started this run is put back afterwards.
  // The starting flag and the depth of starts go down, after the context is put back, however
  // the start ends (a command may throw, or the thread unwind on a close).
  m_bStarting = 1;
  struct cStarting {
    int32_t& flag;
    ~cStarting() { flag = 0; }
  } starting{m_bStarting};
  const cNestingScope depth(budget.m_nStartDepth);
  const cFlowScope scope = cFlowScope::StartingRun(scene, owner, *this);
  m_bAbort = 0;
  for (size_t i = 0; i < m_vCmdState.size(); ++i) {
    // A close reaches a long start between its commands.
    if ((i & 63) == 63) ThreadCheckPoint();
    cCmdState& s = m_vCmdState[i];
    if (!RunsAtStart(s)) continue;
    s.Reset(scene);
    if (!s.Tick(scene)) DebugErrorBoxF("使用時間0なので、ここにくることはあり得ないはず！");
    if (m_bAbort) break;
    s.m_bDone = 1;
  }
  Stop(owner);
}

int cFlowRun::Step(cPlayScene& scene) {
  const cFlowScope scope = cFlowScope::Run(scene, *this);
  m_bAbort = 0;
  if (m_vCmdState.empty()) return 1;
  for (int i = 0; m_nCurrent >= 0 && i <= m_nCurrent; ++i) {
    // A close reaches a long chain of commands that take no time between its commands.
    if ((i & 63) == 63) ThreadCheckPoint();
    const int last = static_cast<int>(m_vCmdState.size()) - 1;
    if (i > last) continue;
    cCmdState& s = m_vCmdState[static_cast<size_t>(i)];
    if (s.m_bDone) continue;
    const cFlowCmd* cmd = s.m_pCmd;
    const bool zeroTime = cmd && cmd->m_bZeroTime == 1;
    const bool chaining = cmd && IsChainingMessage(*cmd);
    if (s.m_nRemaining == 0) {
      s.Reset(scene);
      if (!zeroTime && !chaining) m_bMessageChain = 0;
    }
    const int finished = s.Tick(scene);
    // A command that restarted or stopped its own flow has already set the run's state: the
    // step ends before it is marked done or the current command moves.
    if (m_bAbort) return 0;
    if (zeroTime) {
      if (finished) {
        s.m_bDone = 1;
        if (i == last) return 1;
      }
      if (i == m_nCurrent) ++m_nCurrent;
      continue;
    }
    if (!finished) continue;
    s.m_bDone = 1;
    if (chaining) m_bMessageChain = 1;
    if (i == last) return 1;
    ++m_nCurrent;
    break;
  }
  if (m_vCmdState.back().m_bDone) return 1;
  ++m_nTicks;
  return 0;
}

void cFlowRun::Stop(cChara& owner) {
  if (!m_bRunning) return;
  m_bRunning = 0;
  m_lArrange.clear();
  ClearRemaining();
  FlagGroupStopped(owner);
}

void cFlowRun::StopForever(cChara& owner) {
  m_bStopForever = 1;
  if (!m_bRunning) return;
  ClearRemaining();
  FlagGroupStopped(owner);
}

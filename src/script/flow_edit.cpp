#include "script/flow_edit.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "defs/flow.h"
#include "engine/chara.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "script/flow_run.h"

void cChara::RelinkFlowRuns() {
  cSafeVector<cFlow>& flows = m_Data.m_vFlow;
  for (size_t i = 0; i < m_vFlowRun.size(); ++i) {
    cFlowRun& run = m_vFlowRun[i];
    cFlow& flow = flows.CheckedAt(static_cast<int>(i));
    run.m_nIndex = static_cast<int32_t>(i);
    run.m_pFlow = &flow;
    for (size_t j = 0; j < run.m_vKeyList.size(); ++j)
      run.m_vKeyList[j] = &flow.m_vKeyList.CheckedAt(static_cast<int>(j));
    for (size_t j = 0; j < run.m_vCmdState.size(); ++j)
      run.m_vCmdState[j].m_pCmd = &flow.m_vCmd.CheckedAt(static_cast<int>(j));
  }
  NoteRunTriggers();
}

void cChara::RemoveFlowAnims(int runId) {
  m_lAnime.remove_if([runId](const cRunningAnime& a) { return a.nFlowId == runId; });
}

void cChara::RemoveFlowAt(int index) {
  cFlowRun& run = m_vFlowRun.CheckedAt(index);
  run.Stop(*this);
  RemoveFlowAnims(run.m_nRunId);
  const int at = run.m_nIndex;
  if (at >= 0 && at < static_cast<int>(m_Data.m_vFlow.size())) m_Data.m_vFlow.erase(m_Data.m_vFlow.begin() + at);
  if (at >= 0 && at < static_cast<int>(m_vFlowRun.size())) m_vFlowRun.erase(m_vFlowRun.begin() + at);
  RelinkFlowRuns();
}

int cChara::RemoveFlowsWhere(bool (*remove)(const cFlowRun& run, int arg), int arg) {
  size_t at = 0;
  while (at < m_vFlowRun.size() && !remove(m_vFlowRun[at], arg)) ++at;
  if (at == m_vFlowRun.size()) return -1;
  const int first = static_cast<int>(at);
  std::vector<uint8_t> marked(m_vFlowRun.size(), 0);
  for (size_t i = at; i < m_vFlowRun.size(); ++i) {
    cFlowRun& run = m_vFlowRun[i];
    if (!remove(run, arg)) continue;
    marked[i] = 1;
    run.Stop(*this);
    RemoveFlowAnims(run.m_nRunId);
  }
  // Each kept flow and run moves down over the removed ones before it, in order: what erasing
  // them one at a time leaves, with one relink instead of one for each.
  // The flows stand at their runs' places.
  cSafeVector<cFlow>& flows = m_Data.m_vFlow;
  size_t kept = static_cast<size_t>(first);
  for (size_t i = kept; i < marked.size(); ++i) {
    if (marked[i]) continue;
    m_vFlowRun[kept] = std::move(m_vFlowRun[i]);
    flows.CheckedAt(static_cast<int>(kept)) = std::move(flows.CheckedAt(static_cast<int>(i)));
    ++kept;
  }
  m_vFlowRun.erase(m_vFlowRun.begin() + static_cast<long>(kept), m_vFlowRun.end());
  const size_t end = std::min(marked.size(), flows.size());
  flows.erase(flows.begin() + static_cast<long>(std::min(kept, end)), flows.begin() + static_cast<long>(end));
  RelinkFlowRuns();
  return first;
}

int cChara::RemoveFlowsById(int id) {
  if (id == 0) {
    for (cFlowRun& run : m_vFlowRun) run.Stop(*this);
    m_vFlowRun.clear();
    m_Data.m_vFlow.clear();
    m_lAnime.clear();
    NoteRunTriggers();
    return 0;
  }
  return RemoveFlowsWhere([](const cFlowRun& run, int flowId) { return run.m_pFlow && run.m_pFlow->m_byId == flowId; },
                          id);
}

size_t cChara::FlowCommands() const {
  size_t n = 0;
  for (const cFlowRun& run : m_vFlowRun) n += run.m_vCmdState.size();
  return n;
}

void cChara::CopyFlowRuns(const cChara& other) {
  m_vFlowRun = other.m_vFlowRun;
  RelinkFlowRuns();
}

void cChara::CopyFlowState(const cChara& o) {
  m_nNextRunId = o.m_nNextRunId;
  m_sClone = o.m_sClone;
  m_vDeferredFlowCmd = o.m_vDeferredFlowCmd;
  CopyFlowRuns(o);
}

void CmdChangeFlow(cPlayScene& scene, cChara& chara, const cFlowCmd& cmd, int bNow) {
  cWorkBudget& budget = scene.m_Budget;
  const cSafeVector<cPlayer>& heroes = scene.Objects().m_vPlayer;
  const bool isHero = !heroes.empty() && &chara == &heroes[0];
  if (!bNow && isHero && (scene.m_pCurChara == &chara || StartBeforeStageRunning(scene))) {
    // The command is kept, its flows with it, for the end of the hero's turn.
    if (!budget.Take(COPY_WORK * (1 + cWorkBudget::FlowRecords(cmd.m_vFlow)), CUT_FLOWS)) return;
    chara.m_vDeferredFlowCmd.push_back(cmd);
    return;
  }
  int pos = -1;
  switch (cmd.Param(0)) {
    case 0:
      break;
    case 1:
      pos = chara.RemoveFlowsById(cmd.Param(1));
      break;
    case 2:
      chara.RemoveFlowsById(cmd.Param(1));
      return;
    default:
      return;
  }
  if (cmd.m_vFlow.empty()) return;
  // The flows given, within the limits of a character's flows; their two copies (here and into
  // the character's flows) and the relink of every command's run counted as work.
  const size_t flows = chara.m_vFlowRun.size() + cmd.m_vFlow.size();
  const int64_t records = cWorkBudget::FlowRecords(cmd.m_vFlow);
  const int64_t held = static_cast<int64_t>(chara.FlowCommands());
  const int64_t given = records - static_cast<int64_t>(cmd.m_vFlow.size());
  if (flows > MAX_CHARA_FLOWS || held + given > static_cast<int64_t>(MAX_CHARA_FLOW_CMDS)) {
    budget.Refuse(CUT_FLOWS_LIMIT, static_cast<long long>(flows));
    return;
  }
  if (!budget.Take(2 * COPY_WORK * records + held + given, CUT_FLOWS)) return;
  // The nested flows are the command's own: their loops stay expanded after the first build.
  cSafeVector<cFlow> added = cmd.m_vFlow;
  chara.BuildFlows(added, 1, pos);
}

void cChara::StepFlowRuns(cPlayScene& scene, int bDying) {
  RunActFlows(scene, bDying);
  EndFlowTurn(scene);
}

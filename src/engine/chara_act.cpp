#include "engine/chara.h"
#include "engine/flow_scope.h"
#include "engine/play_scene.h"
#include "script/flow_edit.h"
#include "script/flow_run.h"

int cChara::RunActFlows(cPlayScene& scene, int bDying) {
  const cFlowScope scope = cFlowScope::Chara(scene, *this);
  // Indexes, not iterators: a command may add or remove runs of this character.
  for (size_t i = 0; i < m_vFlowRun.size(); ++i) {
    cFlowRun& run = m_vFlowRun[i];
    if (!run.m_bRunning) continue;
    if (!run.m_pFlow || run.m_pFlow->m_vCmd.empty()) {
      run.Stop(*this);
      continue;
    }
    if (run.m_bPaused || run.m_bStopForever) continue;
    const bool deathFlow = run.m_pFlow->m_byTrigger == TRIGGER_DEATH;
    if (bDying && !deathFlow) continue;
    if (run.Step(scene) == 1) run.Stop(*this);
    // A command made the character vanish (its remove-now flag), or its hit points ran out
    // outside the death flows: the act ends here and the frame takes it out of play (the
    // scope leaves no context behind on this way out too).
    if (m_bRemoveNow || (!bDying && !deathFlow && m_nHp <= 0)) return 1;
  }
  return 0;
}

void cChara::EndFlowTurn(cPlayScene& scene) {
  if (!m_vDeferredFlowCmd.empty()) {
    cSafeVector<cFlowCmd> deferred;
    deferred.swap(m_vDeferredFlowCmd);
    for (const cFlowCmd& cmd : deferred) CmdChangeFlow(scene, *this, cmd, 1);
  }
  if (m_bAnyDelete) {
    RemoveFlowsWhere([](const cFlowRun& run, int) { return run.m_bDelete != 0; }, 0);
    m_bAnyDelete = 0;
  }
  if (m_bAnyGroupStopped) {
    for (int g = 0; g < FLOW_GROUPS; ++g) {
      if (m_vGroupStopped[g]) {
        m_vGroupRunning[g] = 0;
        m_vGroupStopped[g] = 0;
      }
    }
    m_bAnyGroupStopped = 0;
  }
}

void cChara::EndAct(cPlayScene& scene) {
  EndFlowTurn(scene);
  if (!m_bMovedByCmd && m_dAX == 0 && m_dAY == 0) m_Anime.Change(m_bFree ? 2 : 0, 1);
}

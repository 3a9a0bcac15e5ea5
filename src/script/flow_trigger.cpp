#include "script/flow_trigger.h"

#include "engine/chara.h"
#include "engine/flow_scope.h"
#include "engine/play_scene.h"
#include "project/global_data.h"
#include "project/system_data.h"
#include "script/key_cond.h"

void ClearFlowFrameFlags(cChara& chara) {
  for (cFlowRun& run : chara.m_vFlowRun) {
    run.m_bTestedThisFrame = 0;
    run.m_bStartedThisFrame = 0;
  }
  chara.m_vGroupStarted.assign(FLOW_GROUPS, 0);
}

void cChara::NoteRunTriggers() {
  uint64_t triggers = 0;
  for (const cFlowRun& run : m_vFlowRun)
    if (run.m_pFlow) triggers |= TriggerBit(run.m_pFlow->m_byTrigger);
  m_nRunTriggers = triggers;
}

namespace {

// The start conditions and the key conditions; the partner, when the flow takes one, stands in
// its target slot during the test and stays there only when both hold.
bool PassesStartTests(cPlayScene& scene, cChara& chara, cFlowRun& run, cObject* lpPartner) {
  const cFlow& flow = *run.m_pFlow;
  // Only characters fill target slots; any other partner counts as none.
  cChara* partner = flow.m_bPartner && lpPartner ? dynamic_cast<cChara*>(lpPartner) : nullptr;
  if (partner) {
    const int slot = flow.m_byPartnerSlot;
    cChara* saved = chara.Target(slot);
    chara.SetTarget(slot, partner);
    if (scene.CheckFlowConds(run, chara) && CheckKeyConds(chara, run)) return true;
    chara.SetTarget(slot, saved);
    return false;
  }
  return scene.CheckFlowConds(run, chara) && CheckKeyConds(chara, run);
}

// Tests and starts the runs of the trigger in list order; the scene's current character is the
// character meanwhile. Out of line, so that a firing that passes by costs a few instructions.
[[gnu::noinline]] void StartRunsOf(cPlayScene& scene, cChara& chara, int trigger, cObject* lpPartner, int idFilter) {
  const int noLimit = g_SystemData.m_bLegacy525;
  const int earlyTest = g_SystemData.m_bLegacy744;
  // Indexes, not iterators: a flow started here may add or remove runs of the character.
  for (size_t i = 0; i < chara.m_vFlowRun.size(); ++i) {
    cFlowRun& run = chara.m_vFlowRun[i];
    if (!run.m_pFlow) continue;
    const cFlow& flow = *run.m_pFlow;
    if (flow.m_byTrigger != trigger) continue;
    if (earlyTest && !noLimit) {
      if (run.m_bTestedThisFrame) continue;
      run.m_bTestedThisFrame = 1;
    }
    // A run marked for deletion is on its way out and never starts again.
    if (run.m_bRunning || run.m_bPaused || run.m_bStopForever || run.m_bStartedThisFrame || run.m_bDelete) continue;
    if (trigger == TRIGGER_ALWAYS && flow.m_byGroup != 0 &&
        (chara.m_vGroupRunning.CheckedAt(flow.m_byGroup) || chara.m_vGroupStarted.CheckedAt(flow.m_byGroup))) {
      continue;
    }
    if (idFilter >= 1 && idFilter != flow.m_byId) continue;
    if (!earlyTest && !noLimit) {
      if (run.m_bTestedThisFrame) continue;
      run.m_bTestedThisFrame = 1;
    }
    if (!PassesStartTests(scene, chara, run, lpPartner)) continue;
    // Player 1's record is the only one; a hero's own player is player 1 as well.
    run.m_nStartDir = GetHeldDirection(g_vInput.CheckedAt(0));
    run.Start(scene, chara);
  }
}

}  // namespace

void FireFlowEvent(cPlayScene& scene, cChara& chara, int trigger, cObject* lpPartner, int idFilter) {
  const cFlowScope scope = cFlowScope::Chara(scene, chara);
  // A character none of whose runs has the trigger has nothing to test or mark: in a pile of
  // characters that touch each other thousands of times a frame, most events end here.
  if (chara.m_nRunTriggers & TriggerBit(trigger)) StartRunsOf(scene, chara, trigger, lpPartner, idFilter);
}

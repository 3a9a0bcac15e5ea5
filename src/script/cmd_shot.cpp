/*
 * Routes the shot, summon and sword commands to the engine. Each entry looks up the shot data of
 * the state's command and hands it on when there is some, and RunShotPeriodic picks the entry by
 * command kind. The sword command does its work on the first tick and only counts ticks after
 * that. Its table entry reuses the scene's current command state when that state belongs to this
 * command, and otherwise uses a throwaway state.
 */
#include "script/cmd_shot.h"

#include "core/sound_request.h"
#include "defs/cmd_kind.h"
#include "defs/flow_cmd.h"
#include "engine/chara.h"
#include "engine/object_limits.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/shot.h"
#include "engine/shot_formation.h"
#include "engine/summon.h"
#include "script/cmd_state.h"

namespace {

// Null both for a state without a command and for a command without shot data.
const cEdShot* ShotData(const cCmdState& state) { return state.m_pCmd ? state.m_pCmd->m_pShot.get() : nullptr; }

}  // namespace

void RunCmdShot(cPlayScene& scene, cChara& chara, cCmdState& state) {
  const cEdShot* shot = ShotData(state);
  if (shot) CmdShot(scene, chara, state, *shot);
}

void RunCmdSummonBlock(cPlayScene& scene, cChara& chara, cCmdState& state) {
  if (const cEdShot* shot = ShotData(state)) CmdSummonBlock(scene, chara, state, *shot);
}

void RunCmdSummonChara(cPlayScene& scene, cChara& chara, cCmdState& state) {
  if (const cEdShot* shot = ShotData(state)) CmdSummonChara(scene, chara, state, *shot);
}

void RunCmdSummonItem(cPlayScene& scene, cChara& chara, cCmdState& state) {
  if (const cEdShot* shot = ShotData(state)) CmdSummonItem(scene, chara, state, *shot);
}

void RunShotPeriodic(cPlayScene& scene, cChara& chara, cCmdState& state, int kind) {
  switch (kind) {
    case CMD_SHOT: return RunCmdShot(scene, chara, state);
    case CMD_SUMMON_BLOCK: return RunCmdSummonBlock(scene, chara, state);
    case CMD_SUMMON_CHARA: return RunCmdSummonChara(scene, chara, state);
    case CMD_SUMMON_ITEM: return RunCmdSummonItem(scene, chara, state);
    default: return;
  }
}

void CmdSword(cPlayScene& scene, cChara& chara, cCmdState& state) {
  if (state.m_nCounter == 0 && state.m_pCmd) {
    const cFlowCmd& cmd = *state.m_pCmd;
    // With m_bSoundOnScreen 0 the sound always plays; otherwise it plays only while the acting
    // character is on screen.
    if (cmd.m_bSoundOnScreen == 0 || chara.IsOnScreen()) PlayUserSe(cmd.m_sSound);
    const cEdShot* shot = ShotData(state);
    // The sword is made only while the shot list has room under the shot limit; the sound has
    // already played either way.
    if (shot && RoomForObject(LIMIT_SHOTS, scene.Objects().m_lShot.Stored())) {
      cShot tmp;
      // The sword is set up in a temporary shot and copied into the scene's list only when SetData
      // succeeds, so the scene's shot id counter advances only for a sword that was made.
      if (tmp.SetData(scene, scene.m_nNextShotId, chara, SHOT_KIND_SWORD, *shot, cShotSpawn())) {
        // Target and owner links are cleared before the copy; the copy is then linked to the
        // acting character through LinkOnce in the summoner slot.
        tmp.m_lpTarget = nullptr;
        tmp.m_lpOwner = nullptr;
        cShot& sword = CloneShot(scene.Objects(), tmp);
        ++scene.m_nNextShotId;
        sword.LinkOnce(chara, SUMMONER_SLOT);
      }
    }
  }
  // Counts every tick, the first included, so the counter is 1 after the tick that made the sword.
  ++state.m_nCounter;
}

int CmdSwordImpl(cPlayScene& scene, cChara& chara, cFlowCmd& cmd) {
  cCmdState* current = scene.m_pCurCmd;
  if (current && current->m_pCmd == &cmd) {
    CmdSword(scene, chara, *current);
  } else {
    // A fresh state has counter 0, so the sword is made on this call and the state is dropped
    // afterwards.
    cCmdState once;
    once.m_pCmd = &cmd;
    CmdSword(scene, chara, once);
  }
  return 0;
}

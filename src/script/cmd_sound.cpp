/*
 * Table entries that pass a command's parameters or text straight on to the sound effects, the
 * music or the code language; each of them returns 0.
 */
#include "script/cmd_sound.h"

#include "core/sound_request.h"
#include "defs/flow_cmd.h"
#include "engine/chara.h"
#include "engine/play_scene.h"
#include "script/code_lang.h"

int CmdPlaySound(cPlayScene&, cChara& chara, cFlowCmd& cmd) {
  if (cmd.m_bSoundOnScreen && !chara.IsOnScreen()) return 0;
  PlayUserSe(cmd.Param(0));
  return 0;
}

int CmdPlayBgm(cPlayScene& scene, cChara&, cFlowCmd& cmd) {
  scene.PlayBgm(cmd.Param(0), cmd.Param(1));
  return 0;
}

int CmdRunCode(cPlayScene& scene, cChara& chara, cFlowCmd& cmd) {
  (void)ExecCode(scene, cmd.m_strText, chara);
  return 0;
}

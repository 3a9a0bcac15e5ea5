// The flow change of item lists and flow commands: adds, replaces or deletes a character's
// flows by flow ID. Taken by the hero while its own flows step, or while a start before the
// stage runs its commands, it waits for the end of the hero's turn.
#pragma once

class cChara;
class cFlowCmd;
class cPlayScene;

void CmdChangeFlow(cPlayScene& scene, cChara& chara, const cFlowCmd& cmd, int bNow);

// Building the runs of a character's flows: loop expansion, command durations, the movement
// set-up and the animation schedule, all computed once so that a tick does no set-up.
#pragma once

#include <cstdint>

#include "core/safe_container.h"
#include "defs/flow_cmd.h"

class cChara;
class cCmdState;

// A flow grown past this many commands by loop expansion is cut there.
constexpr int MAX_EXPANDED_CMDS = 10000;
// The expansion of one list copies at most this many commands; the loop that would copy more
// is cut there as well.
constexpr int MAX_EXPANSION_COPIES = 10 * MAX_EXPANDED_CMDS;

// Expands every loop command (flow kind 39 or list kind 24), nested ones in every copy: the
// list that expanding the first loop command again and again leaves, made in one walk over the
// list. Once a bound has cut a loop, the loop commands left are removed unexpanded. The walk is a
// stop point of the thread between commands.
void ExpandLoops(cSafeVector<cFlowCmd>& cmds);

// The movement set-up of the command kinds at build time.
void SetupLinearMove(cCmdState& state, cChara& chara);
void SetupCircleMove(cCmdState& state, cChara& chara);
void SetupHomingMove(cCmdState& state, cChara& chara);
void SetupJump(cCmdState& state, cChara& chara);

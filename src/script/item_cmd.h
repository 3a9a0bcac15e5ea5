// Item command lists: run at once, in order, on the hero that takes the item, through a table
// of the list kinds that reaches the flow commands' implementations.
#pragma once

#include "core/safe_container.h"
#include "defs/cmd_kind.h"
#include "engine/work_budget.h"

class cChara;
class cPlayScene;
class cFlowCmd;

using ListCmdHandler = int (*)(cPlayScene& scene, cChara& chara, cFlowCmd& cmd);
extern const ListCmdHandler g_apfnListCmdHandler[LISTCMD_KIND_COUNT];

// Runs a list on the hero: 0, 1 when the stage was cleared, 2 when the hero's hit points are 0.
// A list nested deeper than MAX_ITEM_LIST_DEPTH, or whose work (cWorkBudget::ListWork) is more
// than the scene's work budget has left, is not run (0).
int RunCommandList(cPlayScene& scene, cChara& hero, cSafeVector<cFlowCmd>& cmds);

// Item command lists: run at once, in order, on the hero that takes the item, through a table
// of the list kinds that reaches the flow commands' implementations.
#pragma once

#include "core/safe_container.h"
#include "defs/cmd_kind.h"

class cChara;
class cPlayScene;
class cFlowCmd;

using ListCmdHandler = int (*)(cPlayScene& scene, cChara& chara, cFlowCmd& cmd);
extern const ListCmdHandler g_apfnListCmdHandler[LISTCMD_KIND_COUNT];

// Lists taking items whose lists take items again are cut at this depth.
constexpr int MAX_ITEM_LIST_DEPTH = 16;
// The lists run inside one list (taken by its commands, at any depth) hold this many commands in
// all at most: a list that takes its item more than once would otherwise run its copies in
// numbers that grow as that count to the power of the depth. A list that would go beyond is not
// run. Each kind of cut is written to the report log once for the outermost list.
constexpr int MAX_NESTED_LIST_CMDS = 65536;

// 0, 1 when the stage was cleared, 2 when the hero's hit points are 0.
int RunCommandList(cPlayScene& scene, cChara& hero, cSafeVector<cFlowCmd>& cmds);

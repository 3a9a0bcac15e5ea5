// The play engine's global objects, in the order of their construction, with the engine's
// priority: after the project's data objects, which the engine's objects refer to, and before the
// program's (project/global_data.h tells the order between the layers). Each is destroyed in the
// reverse order after the program's entry has returned: the characters and the items before the
// heroes they point at.
#include "project/global_data.h"

#include "engine/chara_effect.h"
#include "engine/map_grid.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/stage_chara.h"

// The character-effect templates, forward and reversed, one per effect of the database.
TW_ENGINE_GLOBAL cSafeVector<CharaEffectTemplate> g_vCharaEffectTemplate;
TW_ENGINE_GLOBAL cSafeVector<CharaEffectTemplate> g_vCharaEffectTemplateRev;

// The heroes, the map grid, the characters and the items of the running stage, and the running
// play scene.
TW_ENGINE_GLOBAL cSafeVector<cPlayer> g_vPlayer;
TW_ENGINE_GLOBAL cMapGrid g_MapGrid;
TW_ENGINE_GLOBAL cObjectList<cStageChara> g_lChara;
TW_ENGINE_GLOBAL cObjectList<cItem> g_lItem;
cPlayScene* g_lpPlayScene = nullptr;

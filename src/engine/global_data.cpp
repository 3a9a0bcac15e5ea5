// The play engine's global objects, in the order of their construction: after the project's data
// objects, which the engine's objects refer to, and before the program's (project/global_data.h
// tells the order between the layers). Each is destroyed in the reverse order: the characters and
// the items before the heroes they point at.
#include "engine/global_data.h"

#include <new>

#include "engine/chara_effect.h"
#include "engine/map_grid.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/stage_chara.h"
#include "project/global_data.h"

namespace {

struct EngineObjects {
  // The character-effect templates, forward and reversed, one per effect of the database.
  cSafeVector<CharaEffectTemplate> vCharaEffectTemplate;
  cSafeVector<CharaEffectTemplate> vCharaEffectTemplateRev;
  // The heroes, the map grid, the characters and the items of the running stage.
  cSafeVector<cPlayer> vPlayer;
  cMapGrid mapGrid;
  cObjectList<cStageChara> lChara;
  cObjectList<cItem> lItem;
};

constinit cGlobalRoom<EngineObjects> g_room;
constinit bool g_bMade = false;

}  // namespace

constinit cSafeVector<CharaEffectTemplate>& g_vCharaEffectTemplate = g_room.objects.vCharaEffectTemplate;
constinit cSafeVector<CharaEffectTemplate>& g_vCharaEffectTemplateRev = g_room.objects.vCharaEffectTemplateRev;
constinit cSafeVector<cPlayer>& g_vPlayer = g_room.objects.vPlayer;
constinit cMapGrid& g_MapGrid = g_room.objects.mapGrid;
constinit cObjectList<cStageChara>& g_lChara = g_room.objects.lChara;
constinit cObjectList<cItem>& g_lItem = g_room.objects.lItem;
// The running play scene, which a play session publishes.
cPlayScene* g_lpPlayScene = nullptr;

void MakeEngineGlobalData() {
  if (g_bMade) return;
  MakeProjectGlobalData();
  new (&g_room.objects) EngineObjects();
  g_bMade = true;
}

void ReleaseEngineGlobalData() {
  if (!g_bMade) return;
  g_bMade = false;
  g_room.objects.~EngineObjects();
  ReleaseProjectGlobalData();
}

void ResetEngineGlobalData() {
  g_room.objects.~EngineObjects();
  new (&g_room.objects) EngineObjects();
}

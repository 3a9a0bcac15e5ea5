// The play engine's global objects, in the order of their construction: after the project's data
// objects, and before the program's (project/global_data.h tells the order between the layers).
// The objects of play are not among them: a play session owns them (engine/play_session.h).
#include "engine/global_data.h"

#include <new>

#include "engine/chara_effect.h"

namespace {

struct EngineObjects {
  // The character-effect templates, forward and reversed, one per effect of the database.
  cSafeVector<CharaEffectTemplate> vCharaEffectTemplate;
  cSafeVector<CharaEffectTemplate> vCharaEffectTemplateRev;
};

constinit cGlobalRoom<EngineObjects> g_room;
constinit bool g_bMade = false;

}  // namespace

constinit cSafeVector<CharaEffectTemplate>& g_vCharaEffectTemplate = g_room.objects.vCharaEffectTemplate;
constinit cSafeVector<CharaEffectTemplate>& g_vCharaEffectTemplateRev = g_room.objects.vCharaEffectTemplateRev;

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

// The layers' global objects released in the reverse of their order: the program's scene manager
// deletes the play screen, whose session gives up its play objects, while the engine's and the
// project's objects still exist. The program's maker makes every layer's objects, each once. Run
// in a new process of the test program, which ends after the release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/global_data.h"
#include "app/play_screen.h"
#include "app/scene.h"
#include "app/screen_surface.h"
#include "engine/chara_effect.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/play_session.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/stage_chara.h"
#include "fixture/fixture.h"
#include "project/stage.h"
#include "project/system_data.h"

namespace globalrelease {

// What the shot saw as it was freed: its play objects' characters, and an element of an engine
// object and of a project object (read from their heap rooms, which the sanitizer watches).
std::vector<std::string> g_seen;
cPlayObjects* g_objects = nullptr;

class ProbeShot : public cShot {
 public:
  ~ProbeShot() override {
    g_seen.push_back("charas " + std::to_string(g_objects->m_lChara.Stored()) + " effect " +
                     std::to_string(g_vCharaEffectTemplate[0].nEffect) + " block " +
                     std::to_string(g_StageData.m_vBlock[0].m_wGraphic));
  }
};

// A play screen made by the scene manager, with a character and a shot aimed at it; every
// layer's objects released; the shot's view and the release's end told by the exit code. Were
// the engine's or the project's objects released first, the play screen's session would read
// their freed rooms as its shot goes (a use after free that the sanitizer stops).
[[noreturn]] void ReleaseWithPlayScreen() {
  RegisterPlayScreen();
  g_SceneManager.SetScene(SCENE_PLAY);
  if (!g_lpPlayScene) std::exit(2);
  g_vCharaEffectTemplate.resize(1);
  g_vCharaEffectTemplate[0].nEffect = 3;
  g_StageData.m_vBlock[0].m_wGraphic = 4;
  g_objects = &g_lpPlayScene->Objects();
  const cCharaData def = fixture::Chara(2);
  const int32_t none[4] = {0, 0, 0, 0};
  cStageChara& target = g_objects->m_lChara.Add(std::make_unique<cStageChara>());
  target.Reset(&def, none, 0);
  g_lpPlayScene->Objects().m_lShot.Add(std::make_unique<ProbeShot>()).Link(nullptr, &target);
  ReleaseAppGlobalData();
  const bool seen = g_seen == std::vector<std::string>{"charas 1 effect 3 block 4"};
  std::exit(seen && g_lpPlayScene == nullptr ? 0 : 1);
}

TEST(GlobalDataRelease, TheProgramsObjectsGoBeforeTheEnginesAndTheProjects) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReleaseWithPlayScreen(), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// The program's maker makes the objects of every layer once: a second call of any layer's maker
// changes nothing. The program's releaser releases every layer's objects, and a second release,
// of any layer, is nothing (not a second destruction, which the sanitizer stops); made again,
// every layer's objects are fresh.
void ChangeEveryLayer() {
  g_SystemData.m_nChallengeStages = 7;
  g_vCharaEffectTemplate.resize(2);
  g_vScreenSurface.resize(3);
}
bool EveryLayerFresh() {
  return g_SystemData.m_nChallengeStages == 40 && g_vCharaEffectTemplate.empty() && g_vScreenSurface.empty();
}
[[noreturn]] void MakeEveryLayerThroughTheProgramsMaker() {
  ChangeEveryLayer();
  MakeProjectGlobalData();
  MakeEngineGlobalData();
  MakeAppGlobalData();
  const bool once = g_SystemData.m_nChallengeStages == 7 && g_vCharaEffectTemplate.size() == 2 && g_vScreenSurface.size() == 3;
  ReleaseAppGlobalData();
  ReleaseAppGlobalData();
  MakeAppGlobalData();
  const bool fresh = EveryLayerFresh();
  ChangeEveryLayer();
  ReleaseAppGlobalData();
  ReleaseEngineGlobalData();
  ReleaseProjectGlobalData();
  MakeAppGlobalData();
  std::exit(once && fresh && EveryLayerFresh() ? 0 : 1);
}

TEST(GlobalDataRelease, TheProgramsMakerMakesEveryLayerOnceAndAnewAfterARelease) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(MakeEveryLayerThroughTheProgramsMaker(), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace globalrelease

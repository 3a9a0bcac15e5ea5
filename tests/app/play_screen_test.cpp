// The play screen gives back what play loaded when it ends: the system images of its list and
// the stage's own bitmaps, swords and effects; images outside its list stay.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "../draw/draw_fixture.h"
#include "app/play_screen.h"
#include "app/scene.h"
#include "core/log.h"
#include "engine/play_session.h"
#include "project/global_data.h"
#include "project/stage.h"
#include "engine/play_scene.h"
#include "engine/stage_images.h"

namespace {

class PlayScreenImages : public DrawTest {
 protected:
  void SetUp() override {
    // The drawing layer keeps pointing at this test's image table after it ends.
    savedTable_ = g_SystemImageTable;
    savedCount_ = g_nSystemImageCount;
    DrawTest::SetUp();
    savedHooks_ = g_SceneManager.PlayHooks();
    savedLink_ = g_PlayShellLink;
  }
  void TearDown() override {
    for (DDSURFACEDATA& sd : g_SystemImage) DDReleaseSurface(&sd);
    g_SceneManager.SetPlaySceneHooks(savedHooks_);
    g_PlayShellLink = savedLink_;
    DrawTest::TearDown();
    g_SystemImageTable = savedTable_;
    g_nSystemImageCount = savedCount_;
  }
  static bool Made(const DDSURFACEDATA& sd) { return sd.lpDT != nullptr; }

  PlaySceneHooks savedHooks_;
  cPlayShellLink savedLink_;
  const BitmapEntry* savedTable_ = nullptr;
  int savedCount_ = 0;
};

TEST_F(PlayScreenImages, EndingPlayReleasesItsImagesAndKeepsTheTitles) {
  // 55 (a background layer) and 65 (the sight mask) are play's; 47 (the title's) is not.
  for (int n : {47, 55, 65}) table[n] = Entry("E", 1, 0, 0, 0, 0, 0, 0, 0, 64, 32);
  InitOrFail(1, 32, 1);
  const int images[] = {47, 55, 65};
  ASSERT_TRUE(DDLoadSystemBitmaps(g_SystemImage, images, 3));
  RegisterPlayScreen();
  cScene* screen = g_SceneManager.PlayHooks().lpfnCreate();
  ASSERT_NE(screen, nullptr);
  // One image of each of the stage's own lists, as the loaders leave them.
  for (auto* list : {&g_vStageBmpSurface, &g_vSwordSurface, &g_vEffectSurface}) {
    list->emplace_back();
    ASSERT_TRUE(DDCreateSurface(&list->back(), 32, 32, 1, 0, 0, 0, 0));
  }
  for (auto* entries : {&g_vStageBmpEntry, &g_vSwordBmpEntry, &g_vEffectBmpEntry}) entries->emplace_back();
  delete screen;
  EXPECT_FALSE(Made(g_SystemImage[55]));
  EXPECT_FALSE(Made(g_SystemImage[65]));
  EXPECT_TRUE(Made(g_SystemImage[47]));
  EXPECT_TRUE(g_vStageBmpSurface.empty());
  EXPECT_TRUE(g_vSwordSurface.empty());
  EXPECT_TRUE(g_vEffectSurface.empty());
  EXPECT_TRUE(g_vStageBmpEntry.empty());
  EXPECT_TRUE(g_vSwordBmpEntry.empty());
  EXPECT_TRUE(g_vEffectBmpEntry.empty());
}

std::vector<std::string> g_playFatal;
int g_loadImagesKind = 0;
// The play images' loading as the test asks: memory refused, another error, or a failure after
// its own box.
int LoadImagesAsAsked(int) {
  if (g_loadImagesKind == 0) throw std::bad_alloc();
  if (g_loadImagesKind == 1) throw std::runtime_error("no sheet");
  return 0;
}

// A play scene that cannot be set up ends the program as a failure whose line names the stage:
// an error thrown is logged and shown (memory refused: the memory message); a step that failed
// after its own box is told by its line alone. The scene then does nothing more.
TEST_F(PlayScreenImages, ASceneThatCannotBeSetUpEndsTheProgramAsAFailure) {
  InitOrFail(1, 32, 1);
  RegisterPlayScreen();
  g_PlayShellLink.lpfnLoadImages = &LoadImagesAsAsked;
  const std::string savedPath = g_StageData.m_strPath;
  g_StageData.m_strPath = "data\\stg4\\a.stg4_000";
  SetFatalTeller([](const char* line) {
    g_playFatal.push_back(line);
    return true;
  });
  struct Case {
    int kind;
    const char* box;  // null: none of its own
    const char* line;
  } cases[] = {
      {0, "メモリが不足しています！", "the stage data\\stg4\\a.stg4_000 cannot be set up for play: out of memory"},
      {1, "no sheet", "the stage data\\stg4\\a.stg4_000 cannot be set up for play: no sheet"},
      {2, nullptr, "the stage data\\stg4\\a.stg4_000 cannot be set up for play: see Report_Game.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    g_playFatal.clear();
    g_loadImagesKind = c.kind;
    const size_t boxes = CountBoxes(c.box ? c.box : "");
    cScene* screen = g_SceneManager.PlayHooks().lpfnCreate();
    ASSERT_NE(screen, nullptr);
    cPlayScene* play = g_lpPlayScene;
    ASSERT_NE(play, nullptr) << "the screen's scene runs";
    screen->Update();
    screen->Update();
    EXPECT_EQ(play->m_nState, -1) << "the scene stays where it failed";
    EXPECT_EQ(g_playFatal, std::vector<std::string>{c.line});
    if (c.box) {
      EXPECT_EQ(CountBoxes(c.box), boxes + 1);
    }
    EXPECT_NE(Report().find(std::string("Failure : ") + c.line + "\n"), std::string::npos) << Report();
    EXPECT_EQ(env->TakeCloseRequests(), 1);
    delete screen;
  }
  SetFatalTeller(nullptr);
  g_StageData.m_strPath = savedPath;
}

}  // namespace

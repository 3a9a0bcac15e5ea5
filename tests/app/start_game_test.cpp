// A stage file started for play: the progress it leaves behind (stage and area 1, the lives of
// free play or of the configured start value, the stage's name, held whole).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/start_game.h"
#include "app_fixture.h"
#include "platform/wintypes.h"
#include "project/global_data.h"
#include "project/save_data.h"
#include "project/shell_state.h"
#include "project/stage.h"
#include "project/system_data.h"
#include "support/temp_dir.h"

namespace {

// Each test runs with a stage project written under a temporary folder. The start-lives and
// unlimited-lives tables and the free-play flag are saved here and put back in TearDown, so later
// tests see the values they had before.
class StartGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(appfixture::WriteProject(env.dir() / "game"));
    oldStart = g_SystemData.m_vStartLives;
    oldUnlimited = g_SystemData.m_vUnlimitedLives;
    oldFreePlay = g_bFreePlay;
    // Start lives per game mode. The cases below rely on entry 2 being 5.
    g_SystemData.m_vStartLives.assign({3, 4, 5, 6});
    g_SystemData.m_vUnlimitedLives.assign({0, 0, 0, 0});
  }
  void TearDown() override {
    g_SystemData.m_vStartLives = oldStart;
    g_SystemData.m_vUnlimitedLives = oldUnlimited;
    g_bFreePlay = oldFreePlay;
    // Clears the progress each test leaves in g_SaveData, so no later test inherits its stage,
    // lives or score.
    g_SaveData.ResetGameData();
  }

  CoreTestEnv env;
  cSafeVector<int32_t> oldStart, oldUnlimited;
  int oldFreePlay = 0;
};

TEST_F(StartGameTest, ProgressOfAStageStartedAlone) {
  ScopedChdir chdir(env.dir() / "game");
  struct Case {
    const char* name;
    int freePlay, unlimitedFree;
    int startLives, lives;
  };
  // Game mode 2's start lives are 5 in this fixture.
  const Case cases[] = {
      {"configured lives are one less than the start value", 0, 0, 5, 4},
      {"free play never runs out", 1, 0, 999999, 999999},
      {"unlimited lives of game mode 2", 0, 1, 999999, 999999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_bFreePlay = c.freePlay;
    // Only entry 2 changes, so the flag can affect the result only through game mode 2, the
    // fixture's mode.
    g_SystemData.m_vUnlimitedLives.assign({0, 0, c.unlimitedFree, 0});
    // What a game before left: all of it goes.
    g_SaveData.m_nStageIndex = 7;
    g_SaveData.m_nStageNumber = 9;
    g_SaveData.m_nTotalScore = 1234;
    g_SaveData.m_nSlot = 3;
    // The second argument 0 plays the named file exactly as given. NewestVersionWhenAsked passes 1
    // instead.
    ASSERT_EQ(StartGameFromFile("data\\stg4\\free.stg4_002", 0), StageLoad::kLoaded);
    EXPECT_EQ(g_StageData.m_strPath, "data\\stg4\\free.stg4_002");
    EXPECT_EQ(g_SaveData.m_nStageIndex, 1);
    EXPECT_EQ(g_SaveData.m_nStageNumber, 1);
    EXPECT_EQ(g_SaveData.m_nStartLives, c.startLives);
    EXPECT_EQ(g_SaveData.m_nLives, c.lives);
    EXPECT_EQ(g_SaveData.m_nTotalScore, 0);
    EXPECT_EQ(g_SaveData.m_nSlot, -1) << "free play writes into no save slot";
    // The stored stage name keeps the path up to and including the last dot, for example
    // "data\\stg4\\free.stg4_002" becomes "data\\stg4\\free.".
    EXPECT_EQ(g_SaveData.m_strStage, "data\\stg4\\free.");
  }
}

TEST_F(StartGameTest, FullPathIsStoredRelativeToTheProjectFolder) {
  ScopedChdir chdir(env.dir() / "game");
  // A full path with forward slashes inside the project folder is stored relative to it, with a
  // leading ".\\" and backslashes.
  const std::string full = std::string(env.dir() / "game") + "/data/stg4/free.stg4_010";
  ASSERT_EQ(StartGameFromFile(full.c_str(), 0), StageLoad::kLoaded);
  EXPECT_EQ(g_SaveData.m_strStage, ".\\data\\stg4\\free.");
}

TEST_F(StartGameTest, NewestVersionWhenAsked) {
  ScopedChdir chdir(env.dir() / "game");
  ASSERT_EQ(StartGameFromFile("data\\stg4\\free.stg4", 1), StageLoad::kLoaded);
  // With 1, the highest-numbered file of that stem is chosen: _010 rather than the _002 played in
  // the other tests.
  EXPECT_EQ(g_StageData.m_strPath, "data\\stg4\\free.stg4_010");
}

TEST_F(StartGameTest, AMissingFileFailsAfterTheReset) {
  ScopedChdir chdir(env.dir() / "game");
  // The two lengths sit on either side of the 260-byte MAX_PATH buffer, so the failure is checked
  // both below and at the limit.
  for (size_t length : {MAX_PATH - 1, MAX_PATH}) {
    g_SaveData.m_nTotalScore = 1234;
    EXPECT_EQ(StartGameFromFile(std::string(length, 'a').c_str(), 0), StageLoad::kFailed) << length;
    // The score is still 0 after the failed load, so the reset happens before the load is tried.
    EXPECT_EQ(g_SaveData.m_nTotalScore, 0) << length << ": the progress stays reset after a failed load";
  }
}

// A stage whose path passes the 260-byte buffers (a 255-byte name in a folder of the stage
// folder), named relative to the project folder and in full: it is played, and the progress
// names it whole.
TEST_F(StartGameTest, PathsLongerThanTheBuffersArePlayed) {
  ScopedChdir chdir(env.dir() / "game");
  const std::string folder = std::string(40, 'f');
  // 246 stem bytes plus ".stg4_010" make a 255-byte name. With "data\\stg4\\" and the 40-byte
  // folder, the relative path is 306 bytes.
  const std::string stem = std::string(246, 's');
  std::filesystem::create_directories("data/stg4/" + folder);
  std::filesystem::copy_file("data/stg4/free.stg4_010", "data/stg4/" + folder + "/" + stem + ".stg4_010");
  const std::string relative = "data\\stg4\\" + folder + "\\" + stem + ".stg4_010";
  ASSERT_GT(relative.size(), 300u);
  ASSERT_EQ(StartGameFromFile(relative.c_str(), 0), StageLoad::kLoaded);
  EXPECT_EQ(g_StageData.m_strPath, relative);
  EXPECT_EQ(g_SaveData.m_strStage, "data\\stg4\\" + folder + "\\" + stem + ".");

  // Resetting between the calls means each check sees only the progress of its own start.
  g_SaveData.ResetGameData();
  ASSERT_EQ(StartGameFromFile(("data\\stg4\\" + folder + "\\" + stem + ".stg4").c_str(), 1), StageLoad::kLoaded);
  EXPECT_EQ(g_StageData.m_strPath, relative) << "the newest numbered file";

  g_SaveData.ResetGameData();
  std::string full = std::filesystem::current_path().string() + "/data/stg4/" + folder + "/" + stem + ".stg4_010";
  // Backslashes make the full path look like the relative names above. It is still stored
  // relative, with ".\\".
  for (char& c : full)
    if (c == '/') c = '\\';
  ASSERT_EQ(StartGameFromFile(full.c_str(), 0), StageLoad::kLoaded);
  EXPECT_EQ(g_SaveData.m_strStage, ".\\data\\stg4\\" + folder + "\\" + stem + ".");
}

}  // namespace

// The window thread's answers to the replay requests through the file dialogs: the proposed
// name, the written file, the replay read back for playback, and cancelling.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/file.h"
#include "platform/file_chooser.h"
#include "platform/message.h"
#include "player_files_test.h"
#include "project/replay.h"
#include "project/replay_dialog.h"
#include "project/save_data.h"
#include "project/shell_state.h"
#include "project/stage.h"
#include "support/bytes.h"
#include "support/dialog_driver.h"
#include "ui/keyboard_hook.h"

namespace {

// Runs in the working folder of PlayerFilesTest, where the replay folder is created before each
// test.
class ReplayDialogTest : public PlayerFilesTest {
 protected:
  void SetUp() override {
    PlayerFilesTest::SetUp();
    CreateDirectoryA("user_data", nullptr);
    CreateDirectoryA("user_data\\rpl4", nullptr);
    // The live stage is 24 wide, its initial-state record has the header and no object lists, and
    // the current stage "Stage1" is what proposed names are built from.
    g_StageData = PlayableStage(24);
    g_StageInit.CopyHeaderFrom(g_StageData);
    g_StageInit.ClearObjectLists();
    g_SaveData.SetCurrentStage("data\\stg4\\Stage1.stg4_001", 0, 0, 0);
  }
  void TearDown() override {
    // Hooks are removed before the base tear-down, so none outlives the test.
    cHook::UnhookAll();
    PlayerFilesTest::TearDown();
  }
  // The text of the dialog's name field, cut to MAX_PATH bytes.
  static std::string Field(HWND dlg) {
    char buf[MAX_PATH];
    GetDlgItemTextA(dlg, FILE_DIALOG_NAME, buf, sizeof buf);
    return buf;
  }
};

TEST_F(ReplayDialogTest, SavedReplayIsReadBackForPlayback) {
  g_Replay.m_nSeed = 4321;
  std::string proposed;
  {
    DialogDriver driver([&](DialogDriver& d, HWND dlg) {
      // The callback reads the proposed name and accepts it with Return.
      proposed = Field(dlg);
      d.Key(SDL_SCANCODE_RETURN);
    });
    g_bRequestDone = 0;
    AnswerReplaySaveRequest(0, 0);
  }
  // The stage's name "Stage1", the first free number 00 and the replay extension rpl4_790.
  EXPECT_EQ(proposed, "Stage1_00.rpl4_790");
  EXPECT_EQ(g_nRequestResult.load(), 1);
  EXPECT_EQ(g_bRequestDone.load(), 1);
  EXPECT_NE(GetFileAttributesA("user_data\\rpl4\\Stage1_00.rpl4_790"), INVALID_FILE_ATTRIBUTES);

  g_Replay.m_nSeed = 0;
  // A 5-wide stage is made live, so a width of 24 after the load can only come from the file.
  g_StageData = PlayableStage(5);
  {
    DialogDriver driver([](DialogDriver& d, HWND) {
      d.Key(SDL_SCANCODE_DOWN);  // below "[..]"
      d.Key(SDL_SCANCODE_RETURN);
    });
    g_bRequestDone = 0;
    AnswerReplayLoadRequest(nullptr, 1);
  }
  EXPECT_EQ(g_nRequestResult.load(), 1);
  EXPECT_EQ(g_bRequestDone.load(), 1);
  EXPECT_EQ(g_Replay.m_nSeed, 4321);
  EXPECT_EQ(g_StageData.m_nWidth, 24);
  EXPECT_EQ(g_StageData.m_strPath, "user_data\\rpl4\\Stage1_00.rpl4_790");
  EXPECT_EQ(env.TakeCloseRequests(), 0);
}

TEST_F(ReplayDialogTest, TheNextFreeNumberIsProposed) {
  WriteFileBytes("user_data/rpl4/Stage1_00.rpl4_790", "x");
  std::string proposed;
  DialogDriver driver([&](DialogDriver& d, HWND dlg) {
    proposed = Field(dlg);
    d.Key(SDL_SCANCODE_ESCAPE);
  });
  std::string path;
  // With 00 taken, the proposal moves to 01; Escape cancels, so the call gives 0.
  EXPECT_EQ(SelectReplaySaveFile(path, g_SaveData.m_strStage.c_str(), 0), 0);
  EXPECT_EQ(proposed, "Stage1_01.rpl4_790");
}

// A stage of a long name: its replay's proposed name, 252 bytes, makes a path of 267 bytes in
// "user_data\rpl4": it is proposed whole, written under it and read back from the open dialog.
TEST_F(ReplayDialogTest, AProposedNameOfAPathOver260BytesIsWrittenAndReadBackWhole) {
  // 240 bytes of stem plus "_00.rpl4_790", 12 bytes, make the 252-byte name.
  const std::string stem = std::string(240, 's');
  g_SaveData.SetCurrentStage(("data\\stg4\\" + stem + ".stg4_001").c_str(), 0, 0, 0);
  g_Replay.m_nSeed = 5150;
  std::string proposed;
  {
    DialogDriver driver([&](DialogDriver& d, HWND dlg) {
      // The buffer exceeds MAX_PATH so that the check sees the whole proposed name, which Field
      // would cut.
      char buf[1024];
      GetDlgItemTextA(dlg, FILE_DIALOG_NAME, buf, sizeof buf);
      proposed = buf;
      d.Key(SDL_SCANCODE_RETURN);
    });
    g_bRequestDone = 0;
    AnswerReplaySaveRequest(0, 0);
  }
  EXPECT_EQ(proposed, stem + "_00.rpl4_790");
  EXPECT_EQ(g_nRequestResult.load(), 1);
  const std::string file = "user_data/rpl4/" + stem + "_00.rpl4_790";
  // The file exists under its full name and is not empty.
  EXPECT_FALSE(ReadFileBytes(file).empty());

  g_Replay.m_nSeed = 0;
  {
    DialogDriver driver([](DialogDriver& d, HWND) {
      d.Key(SDL_SCANCODE_DOWN);  // below "[..]"
      d.Key(SDL_SCANCODE_RETURN);
    });
    g_bRequestDone = 0;
    AnswerReplayLoadRequest(nullptr, 0);
  }
  EXPECT_EQ(g_nRequestResult.load(), 1);
  EXPECT_EQ(g_Replay.m_nSeed, 5150);
  EXPECT_EQ(g_StageData.m_strPath, "user_data\\rpl4\\" + stem + "_00.rpl4_790");
  EXPECT_EQ(env.TakeCloseRequests(), 0);
}

TEST_F(ReplayDialogTest, CancelledRequestsAnswerZero) {
  DialogDriver driver([](DialogDriver& d, HWND) { d.Key(SDL_SCANCODE_ESCAPE); });
  g_bRequestDone = 0;
  // The result is set to 1 first, so the 0 read after each call shows the cancel wrote it; the
  // done flag is set either way.
  g_nRequestResult = 1;
  AnswerReplaySaveRequest(1, 0);
  EXPECT_EQ(g_nRequestResult.load(), 0);
  EXPECT_EQ(g_bRequestDone.load(), 1);
  g_bRequestDone = 0;
  g_nRequestResult = 1;
  AnswerReplayLoadRequest(nullptr, 0);
  EXPECT_EQ(g_nRequestResult.load(), 0);
  EXPECT_EQ(g_bRequestDone.load(), 1);
  // Both requests opened a dialog before they were cancelled.
  EXPECT_EQ(driver.opened(), 2);
  EXPECT_EQ(env.TakeCloseRequests(), 0);
}

}  // namespace

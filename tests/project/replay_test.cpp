// Replays: the run-length recorder and player, the replay file with its three parts, files that
// are refused before anything live changes, older files, the names proposed for saving, and the
// F1/F2 and load requests that a game-side thread makes of the window thread.
#include "project/replay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/shell_link.h"
#include "core/sound_request.h"
#include "defs/cmd_kind.h"
#include "defs/def_context.h"
#include "defs/ed_shot.h"
#include "defs/flow_cmd.h"
#include "fixture/fixture.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/time.h"
#include "player_files_test.h"
#include "project/save_data.h"
#include "project/shell_state.h"
#include "project/stage.h"
#include "project/stage_load.h"
#include "save_bytes.h"
#include "stage_bytes.h"
#include "support/bytes.h"
#include "support/test_thread.h"

namespace {

// An input whose direction and button words hold the given values.
cInput Words(WORD dir, WORD button) {
  cInput in;
  in.SetWords(dir, button);
  return in;
}

TEST(ReplayRecorder, RunsOfEqualWordsPlayBackFrameByFrame) {
  struct Case {
    std::vector<WORD> dirs, buttons;
    cSafeVector<uint16_t> valueA, valueB;
    cSafeVector<uint32_t> runA, runB;
  } cases[] = {
      {{0, 0, 0, 1, 1}, {2, 2, 2, 2, 2}, {0, 1}, {2}, {3, 2}, {5}},
      {{4, 8, 4}, {0, 0, 1}, {4, 8, 4}, {0, 1}, {1, 1, 1}, {2, 1}},
      {{}, {}, {}, {}, {}, {}},
  };
  // A is recorded from the direction words and B from the button words, each as distinct values
  // with run lengths: directions 0, 0, 0, 1, 1 give values {0, 1} with runs {3, 2}, and five
  // buttons of 2 give {2} with run {5}; the empty case records nothing and is still well formed.
  for (const Case& c : cases) {
    cReplay r;
    for (size_t i = 0; i < c.dirs.size(); ++i) r.Record(Words(c.dirs[i], c.buttons[i]));
    EXPECT_EQ(r.m_vValueA, c.valueA);
    EXPECT_EQ(r.m_vRunA, c.runA);
    EXPECT_EQ(r.m_vValueB, c.valueB);
    EXPECT_EQ(r.m_vRunB, c.runB);
    EXPECT_TRUE(r.IsWellFormed());

    // The input starts with other words, so each frame's values must be written by Play.
    cInput in = Words(0x55, 0x66);
    for (size_t i = 0; i < c.dirs.size(); ++i) {
      ASSERT_EQ(r.Play(in), 0) << i;
      EXPECT_EQ(in.m_wDir, c.dirs[i]) << i;
      EXPECT_EQ(in.m_wButton, c.buttons[i]) << i;
    }
    in.SetWords(0x55, 0x66);
    // Play gives 1 once every recorded frame has been handed out, and then leaves the input as it
    // was.
    EXPECT_EQ(r.Play(in), 1) << "the frame after the last";
    EXPECT_EQ(in.m_wDir, 0x55) << "nothing written at the end";
    EXPECT_EQ(in.m_wButton, 0x66);
  }

  // A copy takes the recording, not the position; a reset empties it.
  cReplay a;
  for (WORD d : {1, 1, 2}) a.Record(Words(d, 0));
  a.m_nSeed = 77;
  a.m_nDataVersion = 700;
  cInput in;
  // One frame is played, so a stands at count 1, while b, copied from a, keeps its own index of 5.
  a.Play(in);
  cReplay b;
  b.m_nIndexA = 5;
  b.CopyFrom(a);
  EXPECT_EQ(b.m_vValueA, a.m_vValueA);
  EXPECT_EQ(b.m_nSeed, 77);
  EXPECT_EQ(b.m_nDataVersion, 700);
  EXPECT_EQ(b.m_nIndexA, 5);
  EXPECT_EQ(a.m_nCountA, 1u);
  b.Reset();
  EXPECT_TRUE(b.m_vValueA.empty() && b.m_vRunB.empty());
  EXPECT_EQ(b.m_nSeed, 0);
  EXPECT_EQ(b.m_nIndexA, 0);
  // Reset sets the data version to 790, not to 0.
  EXPECT_EQ(b.m_nDataVersion, 790);
}

// The behaviour that changed between data versions follows the recording that plays.
TEST(ReplayRecorder, VersionDependentBehaviourFollowsTheRecording) {
  struct Case {
    int version, playing, allow, direction, keepsRect;
  } cases[] = {
      {777, 1, 0, 0, 1},  {778, 1, 1, 3, 1},  {779, 1, 1, 3, 1}, {780, 1, 0, 3, 1},
      {781, 1, 1, 0, 1},  {782, 1, 1, 0, 0},  {790, 1, 0, 3, 0}, {700, 0, 0, 3, 0},
      {700, 0, 1, 0, 0},
  };
  // With a first argument of 1 every case gives 2; with 9 the result follows the recording's
  // version and the allow flag, and when not playing, at 700, only allow counts: 0 gives 3 and 1
  // gives 0; with 0 the target rect is kept for playing recordings up to 781 and not from 782 or
  // when not playing, while with 1 it is kept in every case.
  for (const Case& c : cases) {
    cReplay r;
    r.m_nDataVersion = c.version;
    EXPECT_EQ(r.InputDirection(9, c.allow, 1, c.playing), c.direction) << c.version;
    EXPECT_EQ(r.InputDirection(1, c.allow, 1, c.playing), 2) << c.version;
    EXPECT_EQ(r.KeepsTargetRect(0, c.playing), c.keepsRect) << c.version;
    EXPECT_EQ(r.KeepsTargetRect(1, c.playing), 1) << c.version;
  }
}

class ReplayFileTest : public PlayerFilesTest {
 protected:
  // The seed is 1000 plus the base; directions 0, 0, 1, 2, 2, 2 give A values {0, 1, 2} with runs
  // {2, 1, 3}, and the buttons, 0 for three frames and the base for three, give B values {0, base}
  // with runs {3, 3}.
  static cReplay Recording(uint16_t seedBase) {
    cReplay r;
    r.m_nSeed = 1000 + seedBase;
    for (WORD d : {0, 0, 1, 2, 2, 2}) r.Record(Words(d, static_cast<WORD>(d == 2 ? seedBase : 0)));
    return r;
  }
  // Live records that a refused file must leave alone.
  void FillLiveRecords() {
    g_StageData = PlayableStage(33);
    g_StageData.m_strPath = "data\\stg4\\live.stg4_000";
    g_StageInit.CopyHeaderFrom(g_StageData);
    g_StageInit.ClearObjectLists();
    g_Replay = Recording(9);
    cInput in;
    // One frame is played, so the live position is 1 and a refused load must leave it there.
    g_Replay.Play(in);
    g_SaveData.m_nTotalScore = 77;
  }
  void ExpectLiveRecordsUntouched(const std::string& what) {
    EXPECT_EQ(g_StageData.m_nWidth, 33) << what;
    EXPECT_EQ(g_StageData.m_vPlacedChara.size(), 1u) << what;
    EXPECT_EQ(g_StageData.m_strPath, "data\\stg4\\live.stg4_000") << what;
    EXPECT_EQ(g_StageInit.m_nWidth, 33) << what;
    EXPECT_EQ(g_Replay.m_nSeed, 1009) << what;
    EXPECT_EQ(g_Replay.m_vValueA, (cSafeVector<uint16_t>{0, 1, 2})) << what;
    EXPECT_EQ(g_Replay.m_nCountA, 1u) << what << ": the position stays";
    EXPECT_EQ(g_Replay.m_nDataVersion, 790) << what;
    EXPECT_EQ(g_SaveData.m_nTotalScore, 77) << what;
  }
};

TEST_F(ReplayFileTest, TheThreePartsRoundTripByteForByte) {
  cStage stage = PlayableStage(24);
  stage.m_nTimeLimit = 123;
  cReplay r = Recording(5);
  cSaveData start;
  start.ResetGameData();
  start.m_nTotalScore = 4321;
  start.m_strStage = "data\\stg4\\s.";
  // The fixture writes the stage, the replay and the progress into one file under
  // "user_data\\rpl4".
  ASSERT_TRUE(project.WriteReplay("s_00.rpl4_790", stage, r, start));
  const std::string path = "user_data\\rpl4\\s_00.rpl4_790";
  const std::string bytes = ReadFileBytes("user_data/rpl4/s_00.rpl4_790");

  // The replay part as its layout has it, between the stage image and the progress.
  const std::string replayPart = ByteWriter()
                                     .I32(1).I32(1005).I32(0)
                                     .U32(3).U16(0).U16(1).U16(2)
                                     .U32(2).U16(0).U16(5)
                                     .U32(3).U32(2).U32(1).U32(3)
                                     .U32(2).U32(3).U32(3)
                                     .str();
  // The part holds three integers with the seed 1005 second, then the A values, the B values, the
  // A runs and the B runs, each list after its count.
  const size_t at = bytes.find(replayPart);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.substr(at - 4, 4), ByteWriter().I32(STAGE_TRAILER).str()) << "the stage image ends before it";
  // The file begins with its data version.
  EXPECT_EQ(bytes.substr(0, 4), ByteWriter().I32(790).str());

  // A score of 1 before the load shows that the 4321 after it comes from the file's progress part.
  g_SaveData.m_nTotalScore = 1;
  ASSERT_EQ(LoadReplayForPlayback(path.c_str()), 1);
  EXPECT_EQ(g_StageData.m_nWidth, 24);
  EXPECT_EQ(g_StageData.m_nTimeLimit, 123);
  EXPECT_EQ(g_StageData.m_vPlacedChara.size(), 1u);
  EXPECT_EQ(g_StageData.m_strPath, path);
  EXPECT_EQ(g_StageInit.m_nTimeLimit, 123);
  // The initial-state record gets the header, the time limit 123 among it, and no characters.
  EXPECT_TRUE(g_StageInit.m_vPlacedChara.empty() && g_StageInit.m_vChara.empty());
  EXPECT_EQ(g_Replay.m_nSeed, 1005);
  EXPECT_EQ(g_Replay.m_vRunA, r.m_vRunA);
  EXPECT_EQ(g_Replay.m_nDataVersion, 790);
  EXPECT_EQ(g_SaveData.m_nTotalScore, 4321);
  EXPECT_EQ(g_SaveData.m_strStage, "data\\stg4\\s.");

  ASSERT_EQ(WriteReplayFile(g_Replay, "again.rpl4_790", g_StageData, g_StageInit, g_SaveData), 1);
  // Writing the loaded globals back gives the same bytes, so the load lost nothing of the three
  // parts.
  EXPECT_EQ(Hex(ReadFileBytes("again.rpl4_790")), Hex(bytes));
  EXPECT_EQ(BoxTexts(), "");
}

TEST_F(ReplayFileTest, AFileThatIsNotWholeIsRefusedBeforeAnythingLiveChanges) {
  cStage stage = PlayableStage(24);
  cReplay r = Recording(5);
  cSaveData start;
  start.ResetGameData();
  ASSERT_TRUE(project.WriteReplay("good.rpl4_790", stage, r, start));
  const std::string good = ReadFileBytes("user_data/rpl4/good.rpl4_790");
  const std::string replayPart = ByteWriter().I32(1).I32(1005).I32(0).str();
  const size_t replayAt = good.find(replayPart);
  ASSERT_NE(replayAt, std::string::npos);

  // The file with another replay record: the record of Recording(5) takes 58 bytes (the body,
  // 3 and 2 values, 3 and 2 runs).
  const size_t recordBytes = 12 + (4 + 6) + (4 + 4) + (4 + 12) + (4 + 8);
  auto withRecording = [&](const std::string& record) {
    return good.substr(0, replayAt) + record + good.substr(replayAt + recordBytes);
  };
  // Putting the original record back must give the original file, which shows the splice sits at
  // the right place.
  ASSERT_EQ(withRecording(good.substr(replayAt, recordBytes)), good);
  std::string badTrailer = good;
  // Flipping the low bit of the trailer's last byte damages it without changing the file's size.
  badTrailer[replayAt - 1] ^= 1;
  // The head of each replaced record, with seed 5.
  const std::string head = ByteWriter().I32(1).I32(5).I32(0).str();
  const char* const damaged = "damaged or cut short";
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"the stage trailer is damaged", badTrailer, damaged},
      {"more values than runs", withRecording(head + ByteWriter().U32(2).U16(0).U16(1).U32(1).U16(0).U32(1).U32(3)
                                                    .U32(1).U32(1).str()), damaged},
      {"a run of 0 frames", withRecording(head + ByteWriter().U32(1).U16(0).U32(1).U16(0).U32(1).U32(0).U32(1)
                                                 .U32(1).str()), damaged},
      {"the recording ends early", good.substr(0, replayAt + 20), damaged},
      {"the progress ends early", good.substr(0, good.size() - 9), damaged},
      {"a newer data version", ByteWriter().I32(791).str() + good.substr(4), "made by a newer version of the program"},
      {"an empty file", "", damaged},
  };
  for (const Case& c : cases) {
    // Each case starts from the same live state, so a load that changed anything would show in the
    // checks after it.
    FillLiveRecords();
    WriteFileBytes("user_data/rpl4/bad.rpl4_790", c.bytes);
    std::string problem;
    EXPECT_EQ(LoadReplayForPlayback("user_data\\rpl4\\bad.rpl4_790", &problem), 0) << c.what;
    EXPECT_EQ(problem, c.why) << c.what;
    ExpectLiveRecordsUntouched(c.what);
  }
  FillLiveRecords();
  std::string problem;
  // A missing file is refused with the system's message and also leaves the live records alone.
  EXPECT_EQ(LoadReplayForPlayback("user_data\\rpl4\\missing.rpl4_790", &problem), 0);
  EXPECT_EQ(problem, "No such file or directory");
  ExpectLiveRecordsUntouched("a missing file");

  // Each refusal is shown, and the program goes on.
  ASSERT_EQ(env.Boxes().size(), std::size(cases) + 1);
  // There are seven cases plus the missing file, so eight boxes; box 0 belongs to the damaged
  // trailer.
  EXPECT_EQ(env.Boxes()[0].text, "リプレイファイル user_data\\rpl4\\bad.rpl4_790 の読み込みに失敗しました！");
  // Box 5 belongs to the sixth case, the newer data version, whose box adds a second line.
  EXPECT_EQ(env.Boxes()[5].text,
            "リプレイファイル user_data\\rpl4\\bad.rpl4_790 の読み込みに失敗しました！\n"
            "ソフトより上位のバージョンのファイルは使用できません。");
  EXPECT_EQ(env.TakeCloseRequests(), 0);
}

// A replay file that another program cuts while it is read, by its last byte (inside the page read
// last, where the bytes lost read as zeros without any sign), is refused as one that is not whole,
// and said to be cut while it was read (opened again, it would only look damaged): the cut comes
// as the stage image's character with a sword command is read.
std::string g_replayCutFile;
// Set once the cut has been made, so the file is shortened only once however often the wait list
// is asked for.
bool g_replayCut = false;
// Installed as the definition context's swing-wait function: on its first call with a file named,
// it cuts that file by its last byte, and it always gives an empty wait list.
cSafeVector<int32_t> CuttingSwingWaits(int) {
  if (!g_replayCut && !g_replayCutFile.empty()) {
    // truncate gives 0 on success, so the flag records whether the cut took place.
    g_replayCut = truncate(g_replayCutFile.c_str(), static_cast<off_t>(ReadFileBytes(g_replayCutFile).size() - 1)) == 0;
  }
  return cSafeVector<int32_t>();
}

TEST_F(ReplayFileTest, AFileCutWhileItIsReadIsRefused) {
  cStage stage = PlayableStage(24);
  cFlowCmd sword;
  sword.m_byKind = CMD_SWORD;
  // The sword command carries a shot, and the character holding it is added to the stage's
  // characters.
  sword.m_pShot.reset(new cEdShot);
  cCharaData carrier = fixture::Chara(2);
  carrier.m_vFlow.assign(1, fixture::Flow(TRIGGER_ALWAYS, {sword}));
  stage.m_vChara.push_back(carrier);
  cSaveData start;
  start.ResetGameData();
  cReplay r = Recording(5);
  ASSERT_TRUE(project.WriteReplay("cut.rpl4_790", stage, r, start));
  g_replayCutFile = project.Root() + "/user_data/rpl4/cut.rpl4_790";
  const size_t size = ReadFileBytes(g_replayCutFile).size();
  // The previous function is kept and put back after the load, so later reads use it again.
  cSafeVector<int32_t> (*const saved)(int) = g_DefContext.lpfnSwordSwingWaits;
  g_DefContext.lpfnSwordSwingWaits = &CuttingSwingWaits;
  g_replayCut = false;
  FillLiveRecords();
  std::string problem;
  EXPECT_EQ(LoadReplayForPlayback("user_data\\rpl4\\cut.rpl4_790", &problem), 0);
  EXPECT_EQ(problem, "cut short while it was read");
  g_DefContext.lpfnSwordSwingWaits = saved;
  g_replayCutFile.clear();
  EXPECT_TRUE(g_replayCut) << "the read came to the cut";
  // The file on disk is one byte shorter than written.
  EXPECT_EQ(ReadFileBytes(project.Root() + "/user_data/rpl4/cut.rpl4_790").size(), size - 1);
  ExpectLiveRecordsUntouched("cut while it was read");
  EXPECT_EQ(BoxTexts(), "リプレイファイル user_data\\rpl4\\cut.rpl4_790 の読み込みに失敗しました！\n");
}

// A file of data version 172 or older holds no progress; its recording keeps its version, which
// later files read by anyone do not change.
TEST_F(ReplayFileTest, OlderFilesWithoutProgressAndTheirVersion) {
  StageBytes s;
  s.version = 172;
  CharaBytes hero;
  hero.graphic = 1;
  hero.control = 0;
  // Two characters and one placed hero, all in the layout of version 172.
  s.charas = {CharaBytes().Body(172), CharaBytes().Body(172)};
  s.placedCharas = {hero.Body(172)};
  // Three integers with the seed 42 second, then one A value 8, one B value 0 and a run of 4 for
  // each: a four-frame recording.
  const std::string recording =
      ByteWriter().I32(1).I32(42).I32(0).U32(1).U16(8).U32(1).U16(0).U32(1).U32(4).U32(1).U32(4).str();
  WriteFileBytes("user_data/rpl4/old.rpl4_172", s.File() + recording);
  // The score is set first, so 66 after the load shows that no progress was read.
  g_SaveData.m_nTotalScore = 66;
  ASSERT_EQ(LoadReplayForPlayback("user_data\\rpl4\\old.rpl4_172"), 1) << BoxTexts();
  EXPECT_EQ(g_SaveData.m_nTotalScore, 66) << "the progress stays";
  EXPECT_EQ(g_Replay.m_nSeed, 42);
  EXPECT_EQ(g_Replay.m_nDataVersion, 172);
  EXPECT_EQ(g_StageData.m_vPlacedChara.size(), 1u);

  // A file of 173 has a trailer and the progress.
  SaveBytes progress;
  // From 173 the file ends with the progress, here a total score of 5.
  progress.version = 173;
  progress.values = {{"TotalScore", 5}};
  s.version = 173;
  s.charas = {CharaBytes().Body(173), CharaBytes().Body(173)};
  s.placedCharas = {hero.Body(173)};
  WriteFileBytes("user_data/rpl4/p.rpl4_173", s.File() + recording + progress.Body());
  ASSERT_EQ(LoadReplayForPlayback("user_data\\rpl4\\p.rpl4_173"), 1) << BoxTexts();
  EXPECT_EQ(g_SaveData.m_nTotalScore, 5);
  EXPECT_EQ(g_Replay.m_nDataVersion, 173);

  // Reading another record file leaves the recording's version as it was.
  cStage other = PlayableStage(20);
  ASSERT_TRUE(project.WriteStage(other, "x", 0));
  cStage read;
  // Reading a stage file into another record must not change g_Replay's data version, which stays
  // 173.
  ASSERT_EQ(read.LoadFile("data\\stg4\\x.stg4_000"), 1);
  EXPECT_EQ(g_Replay.m_nDataVersion, 173);
  EXPECT_EQ(g_Replay.InputDirection(9, 0, 0, 1), 0) << "the front, as recordings up to 777 have it";
  EXPECT_EQ(g_Replay.KeepsTargetRect(0, 1), 1);
}

TEST_F(ReplayFileTest, TheProposedNameTakesTheFirstFreeNumber) {
  EXPECT_STREQ(ReplayExtension(), "rpl4_790");
  g_SaveData.m_strStage = "data\\stg4\\Stage.";
  std::string name = ProposeReplayFileName(g_SaveData.m_strStage.c_str(), g_SaveData);
  // The stage's name, the number 00 and the extension.
  EXPECT_EQ(name, "Stage_00.rpl4_790");
  for (const char* taken : {"00", "01"}) WriteFileBytes(std::string("user_data/rpl4/Stage_") + taken + ".rpl4_790", "");
  name = ProposeReplayFileName(g_SaveData.m_strStage.c_str(), g_SaveData);
  EXPECT_EQ(name, "Stage_02.rpl4_790");
  // Both digits run from 0 to 8, so with 00 to 08 taken the next proposal is 10.
  for (int j = 2; j <= 8; ++j) WriteFileBytes("user_data/rpl4/Stage_0" + std::to_string(j) + ".rpl4_790", "");
  name = ProposeReplayFileName(g_SaveData.m_strStage.c_str(), g_SaveData);
  EXPECT_EQ(name, "Stage_10.rpl4_790");
  // These fill 10 to 88, so all 81 names are taken.
  for (int i = 1; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j)
      WriteFileBytes("user_data/rpl4/Stage_" + std::to_string(i) + std::to_string(j) + ".rpl4_790", "");
  name = ProposeReplayFileName(g_SaveData.m_strStage.c_str(), g_SaveData);
  EXPECT_EQ(name, "Stage_88.rpl4_790") << "every name taken: the last tried";

  g_SaveData.m_bStageCond = 1;
  g_SaveData.m_nCondVar = 7;
  g_SaveData.m_nCondValue = 2;
  name = ProposeReplayFileName(g_SaveData.m_strStage.c_str(), g_SaveData);
  // A stage condition adds "_c", the variable in three digits and the value, before the number.
  EXPECT_EQ(name, "Stage_c007_2_00.rpl4_790");
  // An empty stage name gives an empty proposal.
  name = ProposeReplayFileName("", g_SaveData);
  EXPECT_EQ(name, "");
}

// The main window of the request tests: it records the sounds and answers the replay requests
// as the program's window does once its file dialog has given a path (an empty path: the
// dialog was cancelled).
struct WindowLog {
  // Every message the window saw, in order, as text.
  std::vector<std::string> events;
  // The path the window answers with; an empty one stands for a cancelled dialog.
  std::string path;
};
// The log the window procedure writes to, set by each test's SetUp.
WindowLog* g_window = nullptr;

// Save requests carry the attempt in wParam, 0 for F1 and 1 for F2, and are answered with
// SaveAttemptReplay's result; a load with an empty path is answered 0 without reading.
LRESULT ReplayWindowProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_CLOSE) {
    g_window->events.push_back("close");
  } else if (msg == WM_PLAY_SE) {
    g_window->events.push_back("se " + std::to_string(wParam));
  } else if (msg == WM_REQUEST_SAVE_REPLAY) {
    g_window->events.push_back("save " + std::to_string(wParam));
    AnswerWindowRequest(SaveAttemptReplay(static_cast<int>(wParam), g_window->path.c_str()));
  } else if (msg == WM_REQUEST_LOAD_REPLAY) {
    g_window->events.push_back("load");
    AnswerWindowRequest(g_window->path.empty() ? 0 : LoadReplayForPlayback(g_window->path.c_str()));
  }
  return 0;
}

class ReplayRequestTest : public ReplayFileTest {
 protected:
  void SetUp() override {
    ReplayFileTest::SetUp();
    g_window = &log_;
    // The test's window becomes g_hWnd, so the game-side requests go to it; the old handle comes
    // back in TearDown.
    window_ = CreateWindowHandle(&ReplayWindowProc);
    saved_ = g_hWnd;
    g_hWnd = window_;
    // Recording is on and a new game is playing, the state in which F1 and F2 are read.
    g_SystemData.m_bReplay = 1;
    g_nPlayMode = PLAYMODE_NEW_GAME;
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the handle, the window, then the log pointer.
    g_hWnd = saved_;
    DestroyWindowHandle(window_);
    g_window = nullptr;
    ReplayFileTest::TearDown();
  }
  // Runs fn on a game-side thread while this thread pumps as the window thread does.
  template <class F>
  auto OnGameThread(F fn) {
    // The game thread's requests are answered by the window procedure on this thread, so this
    // thread must keep dispatching messages until fn returns, or the requests would go unanswered.
    std::atomic<bool> done{false};
    // fn's result type, value-initialized, and written by the game thread before done is set.
    decltype(fn()) result{};
    TestThread game([&] {
      result = fn();
      done = true;
    });
    MSG msg;
    while (!done) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      // A one-millisecond pause keeps the loop from spinning while the thread works.
      Sleep(1);
    }
    // The thread must have finished cleanly before its result is returned.
    EXPECT_TRUE(game.Join());
    return result;
  }
  // Gives the events seen so far and empties the log for the next step.
  std::vector<std::string> TakeEvents() {
    std::vector<std::string> events;
    events.swap(log_.events);
    return events;
  }

  WindowLog log_;
  HWND window_ = nullptr;
  HWND saved_ = nullptr;
};

TEST_F(ReplayRequestTest, F1AndF2SaveTheRecordingsOfTheAttempts) {
  using Events = std::vector<std::string>;
  g_StageData = PlayableStage(24);
  g_StageInit.CopyHeaderFrom(g_StageData);
  g_StageInit.ClearObjectLists();
  log_.path = "user_data\\rpl4\\saved.rpl4_790";

  // Nothing recorded yet: refused with sound 3, at most once in 60 frames while the key is held.
  input_internal::SetKeyDown(VK_F2, true);
  EXPECT_EQ(OnGameThread([] {
              int saved = 0;
              // Each call stands for one frame; the sum counts the frames that saved.
              for (int frame = 0; frame < 61; ++frame) saved += CheckReplaySaveKeys();
              return saved;
            }),
            0);
  EXPECT_EQ(TakeEvents(), (Events{"se 3", "se 3"})) << "frames 1 and 61";
  input_internal::SetKeyDown(VK_F2, false);
  input_internal::SetKeyDown(VK_F1, true);
  EXPECT_EQ(OnGameThread([] { return CheckReplaySaveKeys(); }), 0);
  EXPECT_EQ(TakeEvents(), Events{}) << "the cool-down goes on";

  // With a recording: the sound, then the request; the file holds that attempt.
  g_Replay = Recording(1);
  // F1 saves the current attempt's recording and progress, and F2 the previous attempt's: seeds
  // 1001 and 1002, scores 11 and 22.
  g_ReplaySaveData.m_nTotalScore = 11;
  g_PrevReplay = Recording(2);
  g_PrevReplaySaveData.m_nTotalScore = 22;
  EXPECT_EQ(OnGameThread([] { return CheckReplaySaveKeys(); }), 1);
  EXPECT_EQ(TakeEvents(), (Events{"se 1", "save 0"}));
  EXPECT_EQ(g_nRequestResult, 1);
  cReplay read;
  cStage stage, header;
  cSaveData progress;
  ASSERT_EQ(ReadReplayFile(read, log_.path.c_str(), stage, header, progress), 1);
  EXPECT_EQ(read.m_nSeed, 1001);
  EXPECT_EQ(progress.m_nTotalScore, 11);
  EXPECT_EQ(stage.m_nWidth, 24);

  input_internal::SetKeyDown(VK_F1, false);
  input_internal::SetKeyDown(VK_F2, true);
  EXPECT_EQ(OnGameThread([] { return CheckReplaySaveKeys(); }), 1);
  EXPECT_EQ(TakeEvents(), (Events{"se 1", "save 1"}));
  ASSERT_EQ(ReadReplayFile(read, log_.path.c_str(), stage, header, progress), 1);
  EXPECT_EQ(read.m_nSeed, 1002);
  EXPECT_EQ(progress.m_nTotalScore, 22);

  // A file that cannot be written: the box, the result 0, and the program goes on.
  log_.path = "no_such_folder\\x.rpl4_790";
  // The key still counts as handled and gives 1, while the request answers 0 and a box names the
  // path.
  EXPECT_EQ(OnGameThread([] { return CheckReplaySaveKeys(); }), 1);
  EXPECT_EQ(TakeEvents(), (Events{"se 1", "save 1"}));
  EXPECT_EQ(g_nRequestResult, 0);
  EXPECT_EQ(BoxTexts(), "リプレイファイル no_such_folder\\x.rpl4_790 の保存に失敗しました！\n");

  // No keys during replay playback, or while plays are not recorded.
  g_nPlayMode = PLAYMODE_REPLAY;
  // Neither playback, nor recording turned off, nor a released key leads to a save or any event.
  EXPECT_EQ(OnGameThread([] { return CheckReplaySaveKeys(); }), 0);
  g_nPlayMode = PLAYMODE_NEW_GAME;
  g_SystemData.m_bReplay = 0;
  EXPECT_EQ(OnGameThread([] { return CheckReplaySaveKeys(); }), 0);
  input_internal::SetKeyDown(VK_F2, false);
  g_SystemData.m_bReplay = 1;
  EXPECT_EQ(OnGameThread([] { return CheckReplaySaveKeys(); }), 0) << "no key";
  EXPECT_EQ(TakeEvents(), Events{});
}

TEST_F(ReplayRequestTest, TheTitleMenuLoadsAReplayThroughTheWindowThread) {
  cStage stage = PlayableStage(28);
  cReplay r = Recording(3);
  cSaveData start;
  start.ResetGameData();
  start.m_nTotalScore = 9;
  ASSERT_TRUE(project.WriteReplay("t_00.rpl4_790", stage, r, start));
  WriteFileBytes("user_data/rpl4/bad.rpl4_790", "bad");

  // Three requests follow: cancelled, a refused file and a good one; each reaches the window as
  // one load.
  log_.path = "";
  EXPECT_EQ(OnGameThread([] { return RequestReplayLoad(); }), 0) << "cancelled";
  log_.path = "user_data\\rpl4\\bad.rpl4_790";
  EXPECT_EQ(OnGameThread([] { return RequestReplayLoad(); }), 0) << "refused";
  // The refused file left the live stage without placed characters.
  EXPECT_EQ(g_StageData.m_vPlacedChara.size(), 0u);
  log_.path = "user_data\\rpl4\\t_00.rpl4_790";
  EXPECT_EQ(OnGameThread([] { return RequestReplayLoad(); }), 1);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"load", "load", "load"}));
  EXPECT_EQ(g_StageData.m_nWidth, 28);
  EXPECT_EQ(g_StageData.m_strPath, log_.path);
  EXPECT_EQ(g_Replay.m_nSeed, 1003);
  EXPECT_EQ(g_SaveData.m_nTotalScore, 9);

  // A main window that is gone answers nothing: the request gives up instead of waiting.
  g_hWnd = nullptr;
  // With no main window the request gives 0 at once.
  EXPECT_EQ(OnGameThread([] { return RequestReplayLoad(); }), 0);
}

}  // namespace

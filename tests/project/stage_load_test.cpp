#include "project/stage_load.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "defs/cmd_kind.h"
#include "defs/def_context.h"
#include "defs/ed_shot.h"
#include "defs/flow_cmd.h"
#include "core/log.h"
#include "defs/record_bytes.h"
#include "fixture/fixture.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "project/global_data.h"
#include "stage_bytes.h"
#include "support/bytes.h"
#include "support/non_file.h"
#include "support/temp_dir.h"
#include "support/test_thread.h"

namespace {

// The loader thread can be held inside the load: a character with a sword command asks the
// definition context for the sword's swing times while it is read, and the answer waits here
// until released (or until the thread is asked to stop).
std::atomic<DWORD> g_freeThread{0};
std::atomic<bool> g_holdLoader{false};
std::atomic<bool> g_loaderHeld{false};
std::atomic<DWORD> g_loaderThread{0};

// With g_throwInLoader the loader's first call throws (1: memory refused, 2: another error).
std::atomic<int> g_throwInLoader{0};
// With g_cutTo at 0 or more the loader's first call cuts the file g_cutFile to that many bytes,
// as another program would while the loader reads it.
std::atomic<long long> g_cutTo{-1};
std::string g_cutFile;

cSafeVector<int32_t> HoldingSwingWaits(int) {
  if (GetCurrentThreadId() == g_freeThread) return cSafeVector<int32_t>();
  if (const long long to = g_cutTo.exchange(-1); to >= 0 && truncate(g_cutFile.c_str(), static_cast<off_t>(to)) != 0)
    throw std::runtime_error("the test could not cut the file");
  if (g_throwInLoader == 1) throw std::bad_alloc();
  if (g_throwInLoader == 2) throw std::length_error("a list too long");
  g_loaderThread = GetCurrentThreadId();
  g_loaderHeld = true;
  for (int ms = 0; g_holdLoader && ms < 10000; ++ms) Sleep(1);
  return cSafeVector<int32_t>();
}

// The lines told as failures that end the program.
std::vector<std::string> g_fatal;

cCharaData SwordCarrier() {
  cFlowCmd cmd;
  cmd.m_byKind = CMD_SWORD;
  cmd.m_pShot.reset(new cEdShot);
  cFlow flow;
  flow.m_vCmd.push_back(cmd);
  cCharaData c = fixture::Chara(2);
  c.m_vFlow.assign(1, flow);
  return c;
}

class StageLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_DefContext = cDefContext();
    for (int i = 0; i < DBLIST_COUNT; ++i)
      g_DefContext.anDbListSize[i] = project.database.ListSize(static_cast<eDbList>(i));
    g_StageData = cStage();
    g_StageInit = cStage();
    g_CommonPalette.SetDefContext();
    g_StageData.SetDefContext();
    g_DefContext.lpfnSwordSwingWaits = &HoldingSwingWaits;
    g_freeThread = GetCurrentThreadId();
    g_holdLoader = false;
    g_loaderHeld = false;
    g_throwInLoader = 0;
    g_cutTo = -1;
    g_fatal.clear();
    SetFatalTeller([](const char* line) {
    g_fatal.push_back(line);
    return true;
  });
    DiscardMessages();
  }
  void TearDown() override {
    SetFatalTeller(nullptr);
    g_throwInLoader = 0;
    g_cutTo = -1;
    g_holdLoader = false;
    DiscardMessages();
    g_StageData = cStage();
    g_StageInit = cStage();
    g_DefContext = cDefContext();
  }

  // A stage with a hero, a block, an item and a character carrying it, of the given width.
  static cStage PlayableStage(int width) {
    cStage s = fixture::Stage(width, 15);
    fixture::Place(s, fixture::Block(3), 0, 14);
    fixture::Place(s, fixture::Item(1), 5, 5);
    fixture::Place(s, fixture::Hero(), 1, 13);
    fixture::Place(s, fixture::Chara(4), 8, 13, 0);
    return s;
  }
  void WriteStage(cStage stage, const std::string& name, int number) {
    ASSERT_TRUE(project.WriteStage(stage, name, number));
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const CoreTestEnv::Box& b : env.Boxes()) texts.push_back(b.text);
    return texts;
  }

  CoreTestEnv env{true};
  fixture::Project project{env.dir() / "game"};
  ScopedChdir chdir{project.Root()};
};

TEST_F(StageLoadTest, TheNewestNumberedFileBecomesTheWorkingStage) {
  WriteStage(PlayableStage(30), "a", 2);
  WriteStage(PlayableStage(40), "a", 10);
  WriteStage(PlayableStage(50), "ab", 11);
  ASSERT_EQ(LoadStageFile("data\\stg4\\a.stg4", 1, &g_StageInit), StageLoad::kLoaded);
  EXPECT_EQ(g_StageData.m_nWidth, 40);
  EXPECT_EQ(g_StageData.m_strPath, "data\\stg4\\a.stg4_010");
  EXPECT_EQ(g_StageData.m_bFindNewest, 1);
  EXPECT_EQ(g_StageData.m_bLoaded, 1);
  EXPECT_EQ(g_StageData.m_vPlacedBlock.size(), 1u);
  EXPECT_EQ(g_StageData.m_vPlacedChara.size(), 2u);
  EXPECT_EQ(g_StageData.m_vPlacedItem.size(), 1u);
  EXPECT_EQ(g_StageData.m_vBlock.size(), 2u);
  // The stage as loaded has the settings and no objects.
  EXPECT_EQ(g_StageInit.m_nWidth, 40);
  EXPECT_EQ(g_StageInit.m_vBg.size(), g_StageData.m_vBg.size());
  for (size_t n : {g_StageInit.m_vBlock.size(), g_StageInit.m_vChara.size(), g_StageInit.m_vItem.size(),
                   g_StageInit.m_vPlacedBlock.size(), g_StageInit.m_vPlacedChara.size(),
                   g_StageInit.m_vPlacedItem.size()})
    EXPECT_EQ(n, 0u);
  // The definitions see the working stage's palette.
  EXPECT_EQ(g_DefContext.block.stage.Entry<cBlockData>(1), &g_StageData.m_vBlock[1]);
  EXPECT_TRUE(env.Boxes().empty());

  // Without the search the name is the file; a path under the working folder becomes relative.
  ASSERT_EQ(LoadStageFile(project.StoredPath("data\\stg4\\a.stg4_002").c_str(), 0, nullptr), StageLoad::kLoaded);
  EXPECT_EQ(g_StageData.m_nWidth, 30);
  EXPECT_EQ(g_StageData.m_strPath, ".\\data\\stg4\\a.stg4_002");
  EXPECT_EQ(g_StageInit.m_nWidth, 40) << "no output record given";
  EXPECT_EQ(env.TakeCloseRequests(), 0);
}

TEST_F(StageLoadTest, RefusedStagesLeaveTheWorkingStageAsItWas) {
  WriteStage(PlayableStage(30), "good", 0);
  cStage noHero = PlayableStage(30);
  noHero.m_vPlacedChara[0].m_wGraphic = 0;  // the player character has no graphic
  WriteStage(noHero, "nohero", 0);
  fixture::MakeFolder("data\\stg4");
  WriteFileBytes("data/stg4/plain.stg4", ByteWriter().I32(790).str());
  WriteFileBytes("data/stg4/new.stg4_000", ByteWriter().I32(800).Zeros(64).str());
  WriteFileBytes("data/stg4/short.stg4_000", ByteWriter().I32(790).I32(98).str());
  {
    std::string damaged = ReadFileBytes("data/stg4/good.stg4_000");
    damaged[damaged.size() - 1] ^= 1;
    WriteFileBytes("data/stg4/damaged.stg4_000", damaged);
  }
  struct Case {
    const char* name;
    int findNewest;
    const char* box;  // null: none
    int closes;
    const char* fatal;  // the line of a failure that ends the program; null: none
    const char* untold;  // the line the load leaves its caller to tell
  } cases[] = {
      {"data\\stg4\\plain.stg4", 1, nullptr, 0, nullptr,
       "the stage file data\\stg4\\plain.stg4 cannot be loaded: there is no numbered file of it"},
      {"data\\stg4\\missing.stg4_000", 0, "ステージファイル data\\stg4\\missing.stg4_000 の読み込みに失敗しました！", 0, nullptr,
       "the stage file data\\stg4\\missing.stg4_000 cannot be loaded: No such file or directory"},
      {"data\\stg4\\new.stg4", 1, "ステージファイル data\\stg4\\new.stg4_000 の読み込みに失敗しました！", 0, nullptr,
       "the stage file data\\stg4\\new.stg4_000 cannot be loaded: made by a newer version of the program"},
      {"data\\stg4\\short.stg4", 1, "ステージファイル data\\stg4\\short.stg4_000 が破損しています！", 1,
       "the stage file data\\stg4\\short.stg4_000 is damaged: its end mark is missing", ""},
      {"data\\stg4\\damaged.stg4", 1, "ステージファイル data\\stg4\\damaged.stg4_000 が破損しています！", 1,
       "the stage file data\\stg4\\damaged.stg4_000 is damaged: its end mark is missing", ""},
      {"data\\stg4\\nohero.stg4", 1, "主人公が配置されていないのでプレイできません！", 1,
       "the stage file data\\stg4\\nohero.stg4_000 cannot be played: it has no hero", ""},
  };
  ASSERT_EQ(LoadStageFile("data\\stg4\\good.stg4", 1, &g_StageInit), StageLoad::kLoaded);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t boxes = env.Boxes().size();
    std::string untold = "left from before";
    EXPECT_EQ(LoadStageFile(c.name, c.findNewest, &g_StageInit, &untold), StageLoad::kFailed);
    EXPECT_EQ(untold, c.untold);
    if (c.box) {
      ASSERT_EQ(env.Boxes().size(), boxes + 1);
      EXPECT_EQ(env.Boxes().back().text, c.box);
    } else {
      EXPECT_EQ(env.Boxes().size(), boxes);
    }
    EXPECT_EQ(env.TakeCloseRequests(), c.closes);
    EXPECT_EQ(g_fatal, c.fatal ? std::vector<std::string>{c.fatal} : std::vector<std::string>{});
    g_fatal.clear();
    EXPECT_EQ(g_StageData.m_strPath, "data\\stg4\\good.stg4_000");
    EXPECT_EQ(g_StageData.m_vPlacedChara.size(), 2u);
    EXPECT_EQ(g_StageData.m_vPlacedChara[0].m_wGraphic, 1);
    EXPECT_EQ(g_StageInit.m_nWidth, 30);
  }
}

TEST_F(StageLoadTest, TheTrailerIsComparedFromVersion174On) {
  fixture::MakeFolder("data\\stg4");
  CharaBytes hero;
  hero.control = 0, hero.graphic = 1;
  for (int v : {172, 173}) {
    SCOPED_TRACE(v);
    StageBytes b;
    b.version = v;
    b.trailer = 42;
    b.placedCharas = {hero.Body(v)};
    WriteFileBytes("data/stg4/old.stg4_000", b.File());
    EXPECT_EQ(LoadStageFile("data\\stg4\\old.stg4", 1, &g_StageInit), StageLoad::kLoaded);
    EXPECT_EQ(g_StageData.FindPlayer(), 0);
  }
  EXPECT_TRUE(env.Boxes().empty());
  EXPECT_EQ(env.TakeCloseRequests(), 0);
}

// The end mark is read again from the loader's own bytes once the stage is read: a file of
// version 174 or later read whole but for its last four bytes (the file that the trailer check
// passed has changed since) is damaged; before 174 the mark is not compared.
TEST_F(StageLoadTest, TheReadComparesTheEndMarkOfItsOwnBytesFromVersion174On) {
  fixture::MakeFolder("data\\stg4");
  CharaBytes hero;
  hero.control = 0, hero.graphic = 1;
  const struct {
    int version;
    int32_t trailer;
    const char* problem;
  } cases[] = {
      {790, STAGE_TRAILER, ""},
      {790, 42, "damaged: its end mark is missing"},
      {174, 123456788, "damaged: its end mark is missing"},
      {173, 42, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + ", end mark " + std::to_string(c.trailer));
    StageBytes b;
    b.version = c.version;
    b.trailer = c.trailer;
    b.placedCharas = {hero.Body(c.version)};
    WriteFileBytes("data/stg4/mark.stg4_000", b.File());
    cStage read;
    read.m_strPath = "data\\stg4\\mark.stg4_000";
    EXPECT_EQ(ReadStageFile(read), c.problem);
    EXPECT_EQ(LoadStageThreadProc(&read), c.problem[0] ? 0u : 1u);
    EXPECT_EQ(read.m_bLoaded, c.problem[0] ? 0 : 1);
  }
}

// A stage file that another program cuts shorter while the loader reads it is never played, at
// any moment of the read and wherever the cut falls: right after the file was opened (its first
// character read) or late (its last placed character read), inside the page read last (its
// lost bytes read as zeros without any sign; losing only the end mark, the rest reads as it
// was), at 100 bytes, or at a page's end (the lost pages' touch is signalled). The load fails
// as a file that cannot be read, with its box, and leaves its caller the line "cut short":
// never a stage without a hero or without what it lost, and the working stage stays as it was.
TEST_F(StageLoadTest, AStageCutWhileItIsReadIsNeverPlayed) {
  WriteStage(PlayableStage(30), "good", 0);
  ASSERT_EQ(LoadStageFile("data\\stg4\\good.stg4", 1, &g_StageInit), StageLoad::kLoaded);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (const bool late : {false, true}) {
    cStage s = PlayableStage(40);
    for (int i = 0; i < 300; ++i) fixture::Place(s, fixture::Block(3), i % 40, 14);
    if (late) {
      fixture::Place(s, SwordCarrier(), 3, 3);
    } else {
      s.m_vChara.push_back(SwordCarrier());
    }
    WriteStage(s, "cut", 0);
    const std::string file = project.Root() + "/data/stg4/cut.stg4_000";
    const std::string bytes = ReadFileBytes(file);
    ASSERT_GT(bytes.size(), 3 * page);
    const size_t lastPage = (bytes.size() - 1) / page * page;
    const struct {
      const char* where;
      size_t to;
    } cuts[] = {
        {"its end mark lost", bytes.size() - 4},
        {"inside the last page", lastPage + 1},
        {"at 100 bytes", 100},
        {"at a page's end", 2 * page},
    };
    for (const auto& cut : cuts) {
      SCOPED_TRACE(std::string(late ? "late, " : "early, ") + cut.where);
      WriteFileBytes(file, bytes);
      g_cutFile = file;
      g_cutTo = static_cast<long long>(cut.to);
      const size_t boxes = env.Boxes().size();
      std::string untold;
      EXPECT_EQ(LoadStageFile("data\\stg4\\cut.stg4", 1, &g_StageInit, &untold), StageLoad::kFailed);
      EXPECT_EQ(g_cutTo, -1) << "the loader did not come to the cut";
      EXPECT_EQ(ReadFileBytes(file).size(), cut.to);
      EXPECT_EQ(untold, "the stage file data\\stg4\\cut.stg4_000 cannot be loaded: cut short while it was read");
      ASSERT_EQ(env.Boxes().size(), boxes + 1);
      EXPECT_EQ(env.Boxes().back().text, "ステージファイル data\\stg4\\cut.stg4_000 の読み込みに失敗しました！");
      EXPECT_TRUE(g_fatal.empty()) << g_fatal.front();
      g_fatal.clear();
      EXPECT_EQ(env.TakeCloseRequests(), 0);
      EXPECT_EQ(g_StageData.m_strPath, "data\\stg4\\good.stg4_000");
      EXPECT_EQ(g_StageInit.m_nWidth, 30);
    }
  }
}

// Counts the messages of its window.
std::atomic<int> g_dispatched{0};
std::atomic<StageLoad> g_nestedResult{StageLoad::kLoaded};
LRESULT CountingProc(HWND, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_USER + 50) {
    ++g_dispatched;
    // A load started while a load runs is refused.
    g_nestedResult = LoadStageFile("data\\stg4\\a.stg4", 1, nullptr);
    g_holdLoader = false;
  }
  return 0;
}

TEST_F(StageLoadTest, TheCallersMessagesAreDispatchedWhileTheLoaderReads) {
  cStage s = PlayableStage(30);
  fixture::Place(s, SwordCarrier(), 3, 3);
  WriteStage(s, "a", 0);
  HWND window = CreateWindowHandle(&CountingProc);
  g_dispatched = 0;
  g_nestedResult = StageLoad::kLoaded;
  g_holdLoader = true;
  ASSERT_TRUE(PostMessageA(window, WM_USER + 50, 0, 0));
  // The loader cannot finish before the message was handled.
  EXPECT_EQ(LoadStageFile("data\\stg4\\a.stg4", 1, &g_StageInit), StageLoad::kLoaded);
  EXPECT_EQ(g_dispatched, 1);
  EXPECT_EQ(g_nestedResult, StageLoad::kFailed);
  EXPECT_TRUE(g_loaderHeld);
  EXPECT_NE(g_loaderThread, GetCurrentThreadId());
  EXPECT_EQ(g_StageData.m_vPlacedChara.size(), 3u);
  EXPECT_TRUE(env.Boxes().empty());
  DestroyWindowHandle(window);
}

TEST_F(StageLoadTest, AQuitDuringTheLoadEndsItAndIsPostedAgain) {
  cStage s = PlayableStage(30);
  fixture::Place(s, SwordCarrier(), 3, 3);
  WriteStage(s, "a", 0);
  g_holdLoader = true;
  PostQuitMessage(7);
  EXPECT_EQ(LoadStageFile("data\\stg4\\a.stg4", 1, &g_StageInit), StageLoad::kClosed);
  EXPECT_TRUE(env.Boxes().empty());
  EXPECT_EQ(g_StageData.m_vPlacedChara.size(), 0u) << "the working stage is untouched";
  EXPECT_EQ(thLoadStage.m_hThread.load(), nullptr);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_NE(env.ErrorText().find("msg.message == WM_QUIT"), std::string::npos);
}

TEST_F(StageLoadTest, ALoadEndedByTheClosingProgramShowsNothing) {
  cStage s = PlayableStage(30);
  fixture::Place(s, SwordCarrier(), 3, 3);
  WriteStage(s, "a", 0);
  g_holdLoader = true;
  std::atomic<StageLoad> result{StageLoad::kLoaded};
  {
    // The game thread loads; the window thread ends the loader as it closes the program.
    TestThread game([&] { result = LoadStageFile("data\\stg4\\a.stg4", 1, &g_StageInit); });
    // The loader may reach its wait before the game thread has stored its handle.
    ASSERT_TRUE(WaitUntil([] { return g_loaderHeld.load() && thLoadStage.m_hThread.load() != nullptr; }));
    thLoadStage.Exit();
    ASSERT_TRUE(game.Join());
  }
  EXPECT_EQ(result, StageLoad::kClosed);
  EXPECT_TRUE(env.Boxes().empty());
  EXPECT_EQ(env.TakeCloseRequests(), 0);
  EXPECT_EQ(g_StageData.m_vPlacedChara.size(), 0u);
}

// The main window's close, dispatched by the load's own message loop (a close during
// start-up), ends the loader thread before it has read the stage.
LRESULT ClosingProc(HWND hWnd, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_CLOSE) return 0;
  // Taken again until the loader is inside the stage.
  if (!g_loaderHeld) {
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
    Sleep(1);
    return 0;
  }
  thLoadStage.Exit();
  return 0;
}

TEST_F(StageLoadTest, ACloseDispatchedDuringTheLoadIsAClosedLoadNotAFailedOne) {
  cStage s = PlayableStage(30);
  fixture::Place(s, SwordCarrier(), 3, 3);
  WriteStage(s, "a", 0);
  HWND window = CreateWindowHandle(&ClosingProc);
  g_holdLoader = true;
  ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(LoadStageFile("data\\stg4\\a.stg4", 1, &g_StageInit), StageLoad::kClosed);
  EXPECT_TRUE(g_loaderHeld) << "the loader was under way";
  EXPECT_TRUE(env.Boxes().empty());
  EXPECT_EQ(env.TakeCloseRequests(), 0);
  EXPECT_EQ(g_StageData.m_vPlacedChara.size(), 0u) << "the working stage is untouched";
  DestroyWindowHandle(window);
}

TEST_F(StageLoadTest, ACallerStoppedDuringTheLoadLeavesTheLoaderItsRecord) {
  cStage s = PlayableStage(30);
  fixture::Place(s, SwordCarrier(), 3, 3);
  WriteStage(s, "a", 0);
  g_holdLoader = true;
  HANDLE loader = nullptr;
  {
    TestThread game([&] { LoadStageFile("data\\stg4\\a.stg4", 1, &g_StageInit); });
    ASSERT_TRUE(WaitUntil([] { return g_loaderHeld.load() && thLoadStage.m_hThread.load() != nullptr; }));
    loader = thLoadStage.m_hThread.load();
    // The closing program stops the game thread while the loader still reads.
    TerminateThread(game.handle(), 0);
    ASSERT_TRUE(game.Join());
  }
  // The loader goes on with the record it reads, which must still be there.
  g_holdLoader = false;
  ASSERT_TRUE(WaitUntil([&] { return WaitForSingleObject(loader, 0) != WAIT_TIMEOUT; }));
  thLoadStage.Exit();
  EXPECT_EQ(g_StageData.m_vPlacedChara.size(), 0u);
}

// An error on the loader thread (memory refused for a huge list, or another error) is no close:
// the load fails with the read failure's box, and the program ends as a failure whose line names
// the file and the reason. The working stage stays as it was.
TEST_F(StageLoadTest, AnErrorOnTheLoaderThreadEndsTheProgramAsAFailure) {
  WriteStage(PlayableStage(30), "good", 0);
  cStage s = PlayableStage(40);
  fixture::Place(s, SwordCarrier(), 3, 3);
  WriteStage(s, "a", 0);
  ASSERT_EQ(LoadStageFile("data\\stg4\\good.stg4", 1, &g_StageInit), StageLoad::kLoaded);
  struct Case {
    int kind;
    const char* line;
  } cases[] = {
      {1, "the stage file data\\stg4\\a.stg4_000 cannot be loaded: out of memory"},
      {2, "the stage file data\\stg4\\a.stg4_000 cannot be loaded: a list too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    g_throwInLoader = c.kind;
    const size_t boxes = env.Boxes().size();
    EXPECT_EQ(LoadStageFile("data\\stg4\\a.stg4", 1, &g_StageInit), StageLoad::kFailed);
    EXPECT_EQ(g_fatal, std::vector<std::string>{c.line});
    g_fatal.clear();
    ASSERT_EQ(env.Boxes().size(), boxes + 1);
    EXPECT_EQ(env.Boxes().back().text, "ステージファイル data\\stg4\\a.stg4_000 の読み込みに失敗しました！");
    EXPECT_NE(env.ReportText().find(std::string("\nFailure : ") + c.line + "\n"), std::string::npos) << env.ReportText();
    EXPECT_EQ(env.TakeCloseRequests(), 1);
    EXPECT_EQ(g_StageData.m_strPath, "data\\stg4\\good.stg4_000");
    EXPECT_EQ(g_StageInit.m_nWidth, 30);
  }
}

// A close while a long list is read: the loader, asked to stop as the read begins (the close
// came while it opened the file), ends the read at the list's next stop point, its first entry,
// instead of reading the 12,289 entries to the end; the load is a close.
TEST_F(StageLoadTest, ACloseDuringALongListEndsTheReadAtTheNextStopPoint) {
  cStage s = fixture::Stage(30, 15);
  for (int i = 0; i < 3 * 4096 + 1; ++i) fixture::Place(s, fixture::Block(3), i % 30, 14);
  fixture::Place(s, fixture::Hero(), 1, 13);
  WriteStage(s, "long", 0);
  cStage read;
  std::atomic<HANDLE> self{nullptr};
  std::atomic<bool> finished{false};
  {
    TestThread loader([&] {
      while (!self.load()) std::this_thread::yield();
      // The window thread's close asks the loader to stop.
      TerminateThread(self.load(), 0);
      read.LoadFile("data\\stg4\\long.stg4_000");
      finished = true;
    });
    self = loader.handle();
    ASSERT_TRUE(loader.Join());
  }
  EXPECT_FALSE(finished) << "the read went on to its end";
  EXPECT_EQ(read.m_vPlacedBlock.size(), 0u);
  EXPECT_EQ(read.m_vPlacedChara.size(), 0u);
}

// Only regular files are versions of a stage: a folder, a FIFO or a link to a device named like
// a newer version hides nothing, and the newest regular file loads (the FIFO never opened).
TEST_F(StageLoadTest, AFolderOrFifoNamedLikeANewerVersionHidesNothing) {
  WriteStage(PlayableStage(30), "c01-1", 0);
  for (NonFile kind : kNonFiles) {
    SCOPED_TRACE(NonFileName(kind));
    const std::string other = project.Root() + "/data/stg4/c01-1.stg4_999";
    std::filesystem::remove_all(other);
    ASSERT_TRUE(MakeNonFile(kind, other));
    OpenWatch watch(other);
    g_StageData = cStage();
    EXPECT_EQ(LoadStageFile("data\\stg4\\c01-1.stg4", 1, &g_StageInit), StageLoad::kLoaded);
    EXPECT_EQ(g_StageData.m_strPath, "data\\stg4\\c01-1.stg4_000");
    if (watch.Watching()) {
      EXPECT_FALSE(watch.Opened());
    }
  }
  EXPECT_TRUE(env.Boxes().empty());
  EXPECT_TRUE(g_fatal.empty());
  EXPECT_EQ(env.TakeCloseRequests(), 0);
}

}  // namespace

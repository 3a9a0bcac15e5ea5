#include "core/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/shell_link.h"
#include "platform/font_match.h"
#include "platform/msgbox.h"
#include "support/bytes.h"
#include "support/temp_dir.h"

namespace {

TEST(ErrorLog, FirstWriteOfARunEmptiesTheFileLaterOnesAppend) {
  CoreTestEnv env(true);
  WriteFileBytes(env.dir() / "EC_Game.txt", "old run\n");
  ErrorLogWrite("one");
  EXPECT_EQ(env.ErrorText(), "one\n");
  ErrorLog("two %d", 2);
  ErrorLogText("three");
  EXPECT_EQ(env.ErrorText(), "one\ntwo 2\nthree\n");
}

TEST(ErrorLog, SwitchedOffWritesNothingAndShowsNoBox) {
  CoreTestEnv env(false);
  EXPECT_EQ(ErrorLogWrite("x"), 0);
  EXPECT_EQ(ErrorLog("y"), 0);
  EXPECT_EQ(ErrorLogText("z"), 0);
  EXPECT_EQ(DebugErrorBoxF("box %d", 1), 0);
  EXPECT_EQ(ReadFileBytes(env.dir() / "EC_Game.txt"), "");
  EXPECT_TRUE(env.Boxes().empty());
  EXPECT_EQ(env.TakeCloseRequests(), 0);
}

TEST(ReportLog, AppendsLinesToTheFileMadeAtStart) {
  CoreTestEnv env(true);
  EXPECT_EQ(env.ReportText(), "");
  EXPECT_EQ(ReportLog("App : ver %s", "790"), 1);
  EXPECT_EQ(ReportErrorLog("bad %d", 7), 1);
  EXPECT_EQ(env.ReportText(), "App : ver 790\nbad 7\n");
  EXPECT_EQ(env.ErrorText(), "bad 7\n");
}

// Threads that write at once, lines and error lines, each keep every line, whole.
TEST(ReportLog, LinesOfThreadsWritingAtOnceAreAllKept) {
  CoreTestEnv env;
  constexpr int kThreads = 4, kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        if (t % 2) {
          ReportErrorLog("Thread %d : line %d", t, i);
        } else {
          ReportLog("Thread %d : line %d", t, i);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> lines;
  std::istringstream in(env.ReportText());
  for (std::string line; std::getline(in, line);) lines.insert(line);
  int missing = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLines; ++i) {
      if (!lines.erase("Thread " + std::to_string(t) + " : line " + std::to_string(i))) ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
  EXPECT_TRUE(lines.empty()) << lines.size() << " lines of no thread, the first: " << *lines.begin();
}

TEST(ReportLog, MissingReportLogWritesNothingAnywhere) {
  CoreTestEnv env(true);
  std::remove((env.dir() / "Report_Game.txt").c_str());
  EXPECT_EQ(ReportLog("a"), 0);
  EXPECT_EQ(ReportErrorLog("b"), 0);
  EXPECT_EQ(ReportErrorBox("c"), 0);
  EXPECT_EQ(ReadFileBytes(env.dir() / "EC_Game.txt"), "");
  EXPECT_TRUE(env.Boxes().empty());
}

TEST(ReportLog, SetReportLogPathFailsForAFolderThatDoesNotExist) {
  CoreTestEnv env;
  std::string bad = env.dir() / "no/such/Report_Game.txt";
  EXPECT_EQ(SetReportLogPath(bad.c_str()), 0);
  // The old path stays in use.
  EXPECT_EQ(ReportLog("still here"), 1);
  EXPECT_EQ(env.ReportText(), "still here\n");
}

TEST(ReportLog, ErrorBoxShowsTheTextAfterLoggingIt) {
  CoreTestEnv env(true);
  ReportErrorBox("%s の読み込みに失敗！", "data\\System.dat");
  EXPECT_EQ(env.ReportText(), "data\\System.dat の読み込みに失敗！\n");
  ASSERT_EQ(env.Boxes().size(), 1u);
  EXPECT_EQ(env.Boxes()[0].text, "data\\System.dat の読み込みに失敗！");
  EXPECT_EQ(env.Boxes()[0].caption, "エラー");
  EXPECT_EQ(env.Boxes()[0].type, MB_OK);
}

// What the fatal teller was told, and what the report log held when it was told.
std::vector<std::string> g_fatalLines;
std::vector<std::string> g_reportAtFatal;
std::string (*g_reportText)() = nullptr;
bool TellFatalLine(const char* line) {
  g_fatalLines.push_back(line);
  g_reportAtFatal.push_back(g_reportText ? g_reportText() : "");
  return true;
}

// A failure that ends the program: its text in both logs, its English line in the report log and
// told (before the box, which waits for the person), then the box, then exactly one close; with
// the report log gone, no line and no box, but the line told and the close all the same. The
// line alone (a box shown already): the "Failure" line, told, one close, no box.
TEST(ReportLog, FatalLogsTellsShowsThenClosesOnce) {
  static CoreTestEnv* s_env = nullptr;
  CoreTestEnv env(true);
  s_env = &env;
  g_reportText = [] { return s_env->ReportText(); };
  g_fatalLines.clear();
  g_reportAtFatal.clear();
  SetFatalTeller(&TellFatalLine);
  std::vector<std::string> reportAtBox;
  std::vector<size_t> toldAtBox;
  SetMessageBoxHook([&](const char*, const char*, UINT) {
    reportAtBox.push_back(env.ReportText());
    toldAtBox.push_back(g_fatalLines.size());
    return IDOK;
  });
  EXPECT_EQ(env.TakeCloseRequests(), 0);
  EXPECT_EQ(ReportFatal("the picture pic.bmp cannot be loaded", "%s 読み込み失敗！", "pic.bmp"), 1);
  const std::string logged = "pic.bmp 読み込み失敗！\nFailure : the picture pic.bmp cannot be loaded\n";
  EXPECT_EQ(env.ReportText(), logged);
  EXPECT_EQ(env.ErrorText(), "pic.bmp 読み込み失敗！\n");
  ASSERT_EQ(g_fatalLines, std::vector<std::string>{"the picture pic.bmp cannot be loaded"});
  EXPECT_EQ(g_reportAtFatal[0], logged) << "the log holds the reason when the failure is told";
  ASSERT_EQ(reportAtBox.size(), 1u);
  EXPECT_EQ(reportAtBox[0], logged);
  EXPECT_EQ(toldAtBox[0], 1u) << "told before the box";
  EXPECT_EQ(env.TakeCloseRequests(), 1);

  EXPECT_EQ(ReportFatalLine("the stage file a.stg4 cannot be loaded: damaged or cut short"), 1);
  EXPECT_EQ(env.ReportText(), logged + "Failure : the stage file a.stg4 cannot be loaded: damaged or cut short\n");
  EXPECT_EQ(g_fatalLines.size(), 2u);
  EXPECT_EQ(g_fatalLines[1], "the stage file a.stg4 cannot be loaded: damaged or cut short");
  EXPECT_EQ(reportAtBox.size(), 1u) << "no box of its own";
  EXPECT_EQ(env.TakeCloseRequests(), 1);

  std::remove((env.dir() / "Report_Game.txt").c_str());
  EXPECT_EQ(ReportFatal("gone for good", "gone"), 0);
  EXPECT_EQ(ReportFatalLine("gone again"), 0);
  EXPECT_EQ(reportAtBox.size(), 1u);
  EXPECT_EQ(env.ErrorText(), "pic.bmp 読み込み失敗！\n");
  EXPECT_EQ(g_fatalLines.size(), 4u) << "told without a report log too";
  EXPECT_EQ(g_fatalLines[2], "gone for good");
  EXPECT_EQ(env.TakeCloseRequests(), 2);
  SetFatalTeller(nullptr);
  g_reportText = nullptr;
}

// One failure can reach several threads (memory running out): the teller says which failure is
// the run's first, and only that one shows its box; a later one is logged, told and closes all
// the same.
TEST(ReportLog, OnlyTheRunsFirstFailureShowsItsBox) {
  CoreTestEnv env(true);
  g_fatalLines.clear();
  SetFatalTeller([](const char* line) {
    g_fatalLines.push_back(line);
    return g_fatalLines.size() == 1;
  });
  EXPECT_EQ(ReportFatal("the program ran out of memory", "first"), 1);
  EXPECT_EQ(ReportFatal("a thread ended on an error: out of memory", "second"), 1);
  SetFatalTeller(nullptr);
  ASSERT_EQ(env.Boxes().size(), 1u);
  EXPECT_EQ(env.Boxes()[0].text, "first");
  EXPECT_EQ(g_fatalLines.size(), 2u);
  EXPECT_NE(env.ReportText().find("second\nFailure : a thread ended on an error: out of memory\n"), std::string::npos)
      << env.ReportText();
  EXPECT_EQ(env.TakeCloseRequests(), 2);
}

// A failure the run survives is told at once, and is not one that ends the program.
TEST(ReportLog, FailureIsToldAndEndsNothing) {
  CoreTestEnv env(true);
  static std::vector<std::string> told;
  told.clear();
  g_fatalLines.clear();
  SetFailureTeller([](const char* text) { told.push_back(text); });
  SetFatalTeller(&TellFatalLine);
  EXPECT_EQ(ReportFailure("the stage file %s named at start cannot be played: %s", "x.stg4", "gone"), 1);
  EXPECT_EQ(told, std::vector<std::string>{"the stage file x.stg4 named at start cannot be played: gone"});
  EXPECT_EQ(env.ReportText(), "the stage file x.stg4 named at start cannot be played: gone\n");
  EXPECT_TRUE(g_fatalLines.empty());
  EXPECT_TRUE(env.Boxes().empty());
  EXPECT_EQ(env.TakeCloseRequests(), 0);
  SetFailureTeller(nullptr);
  SetFatalTeller(nullptr);
}

// The close alone posts one WM_CLOSE to the main window and writes nothing.
TEST(ReportLog, CloseMainWindowPostsOneCloseAndLogsNothing) {
  CoreTestEnv env(true);
  CloseMainWindow();
  EXPECT_EQ(env.TakeCloseRequests(), 1);
  EXPECT_EQ(env.ReportText(), "");
  EXPECT_TRUE(env.Boxes().empty());
}

int g_dialogModeCalls = 0;
int g_dialogModeResult = 1;
int FakeDialogMode(int) {
  ++g_dialogModeCalls;
  return g_dialogModeResult;
}

TEST(MesBox, RoutesByDrawingLayerState) {
  CoreTestEnv env(true);
  struct Case {
    int initDone, windowMode, dialogModeOk;
    int expectedResult, expectedBoxes, expectedModeCalls;
    bool failureLogged;
  } cases[] = {
      {0, 0, 1, IDYES, 1, 0, false},  // before the drawing layer is up: a plain box
      {1, 1, 1, IDYES, 1, 0, false},  // in a window: a plain box
      {1, 0, 1, 1, 1, 2, false},      // full screen: through dialog mode, result 1
      {1, 0, 0, 0, 0, 1, true},       // full screen, dialog mode refused: logged, 0
  };
  for (const Case& c : cases) {
    env.Boxes();
    size_t before = env.Boxes().size();
    DDInitDone = c.initDone;
    DDWindowMode = c.windowMode;
    g_dialogModeResult = c.dialogModeOk;
    g_dialogModeCalls = 0;
    g_lpfnDDSetDialogMode = &FakeDialogMode;
    EXPECT_EQ(MesBox("t", "c", MB_YESNO), c.expectedResult);
    EXPECT_EQ(env.Boxes().size() - before, static_cast<size_t>(c.expectedBoxes));
    EXPECT_EQ(g_dialogModeCalls, c.expectedModeCalls);
    EXPECT_EQ(env.ErrorText().find("DDMesBox 失敗! t, c") != std::string::npos, c.failureLogged);
  }
  DDInitDone = 0;
  DDWindowMode = 0;
  g_lpfnDDSetDialogMode = nullptr;
}

// Memory that runs out ends the program as a failure: the message in the log and its box, the
// line told, one close.
TEST(MesBox, OutOfMemoryShowsTheMessageAndEndsAsAFailure) {
  CoreTestEnv env(true);
  g_fatalLines.clear();
  SetFatalTeller(&TellFatalLine);
  OutOfMemoryExit();
  ASSERT_EQ(env.Boxes().size(), 1u);
  EXPECT_EQ(env.Boxes()[0].text, "メモリが不足しています！");
  EXPECT_EQ(env.Boxes()[0].caption, "エラー");
  EXPECT_EQ(g_fatalLines, std::vector<std::string>{"the program ran out of memory"});
  EXPECT_EQ(env.ReportText().rfind("メモリが不足しています！\nFailure : the program ran out of memory\n", 0), 0u)
      << env.ReportText();
  EXPECT_EQ(env.TakeCloseRequests(), 1);
  SetFatalTeller(nullptr);
}

// The fonts that cannot be set up (memory refused while fontconfig reads its configuration) end
// the program as a failure: the message in the log and its box, the line told, one close. In a
// process of its own: the configuration is the process's.
void LookUpAFontWithoutItsConfiguration() {
  const auto mismatch = [](const std::string& what) {
    const std::string line = what + "\n";
    (void)!write(2, line.data(), line.size());
  };
  CoreTestEnv env(true);
  g_fatalLines.clear();
  SetFatalTeller(&TellFatalLine);
  gfx::SetFontConfigLoaderForTests([]() -> _FcConfig* { return nullptr; });
  gfx::FontFileRef ref;
  if (gfx::MatchFontFace("MS Gothic", &ref)) mismatch("a face was found");
  const std::string line = "the fonts cannot be set up: fontconfig's configuration cannot be made: out of memory";
  if (env.Boxes().size() != 1 || env.Boxes()[0].text != "メモリが不足しています！") mismatch("no box, or another");
  if (g_fatalLines != std::vector<std::string>{line}) mismatch("told " + std::to_string(g_fatalLines.size()) + " lines");
  if (env.ReportText().rfind("メモリが不足しています！\nFailure : " + line + "\n", 0) != 0) mismatch("report: " + env.ReportText());
  if (env.TakeCloseRequests() != 1) mismatch("not one close");
  std::_Exit(0);
}

TEST(FontSetUpFailureDeathTest, IsAFailureThatEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LookUpAFontWithoutItsConfiguration(), testing::ExitedWithCode(0), "^$");
}

TEST(MesBox, FormattedBoxesAreCutAt1023Bytes) {
  CoreTestEnv env(true);
  std::string longText(2000, 'x');
  ErrorBoxF("%s", longText.c_str());
  DebugErrorBoxF("%s", "debug");
  ASSERT_EQ(env.Boxes().size(), 2u);
  EXPECT_EQ(env.Boxes()[0].text.size(), 1023u);
  EXPECT_EQ(env.Boxes()[1].text, "debug");
}

}  // namespace

// A close reaches long script work where it runs. The game thread, asked to stop while a flow
// steps through a chain of commands that take no time, while a start before the stage or an item
// list runs its commands, or while the code language reads a statement, unwinds at its next stop
// point (at most 64 commands on, or at the statement's next token) instead of running the work to
// its end; nothing in the work waits. The nesting counts and the context are left as they were.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/flow_scope.h"
#include "engine/play_scene.h"
#include "platform/thread.h"
#include "script/code_lang.h"
#include "script/flow_run.h"
#include "script/item_cmd.h"
#include "script_kit.h"
#include "support/test_thread.h"

using namespace scriptkit;

namespace {

constexpr int kCommands = 1000;

std::atomic<HANDLE> g_self{nullptr};
std::atomic<int> g_ran{0};
// The command at which the work asks its own thread to stop (0: before the work).
std::atomic<int> g_stopAt{0};

void CountAndStop() {
  if (++g_ran == g_stopAt.load()) TerminateThread(g_self.load(), 0);
}
void CountingTick(cPlayScene&, cChara&, cCmdState&) { CountAndStop(); }
int CountingImpl(cPlayScene&, cChara&, cFlowCmd&) {
  CountAndStop();
  return 0;
}

// Runs the work on a thread of its own, asked to stop before it (stopAt 0) or at its command
// stopAt; whether the work returned.
bool RunStopped(int stopAt, const std::function<void()>& work) {
  g_ran = 0;
  g_stopAt = stopAt;
  g_self = nullptr;
  std::atomic<bool> returned{false};
  {
    TestThread t([&] {
      while (!g_self.load()) std::this_thread::yield();
      if (g_stopAt.load() == 0) TerminateThread(g_self.load(), 0);
      work();
      returned = true;
    });
    g_self = t.handle();
    EXPECT_TRUE(t.Join());
  }
  return returned;
}

struct StopCase {
  const char* what;
  int stopAt;
};
const StopCase kStops[] = {{"asked before the work", 0}, {"asked at its tenth command", 10}};

TEST(WorkStop, AFlowStepUnwindsInsideAChainOfCommandsThatTakeNoTime) {
  HandlerSwap wait(CMD_WAIT, CountingTick);
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.what);
    ScriptWorld w(1, {Flow(TRIGGER_NONE, std::vector<cFlowCmd>(kCommands, Cmd(CMD_WAIT, 0, 1)))});
    cFlowRun& run = w.chara.m_vFlowRun[0];
    run.Start(w.world.scene, w.chara);
    EXPECT_FALSE(RunStopped(c.stopAt, [&] {
      const cFlowScope scope = cFlowScope::Chara(w.world.scene, w.chara);
      run.Step(w.world.scene);
    }));
    EXPECT_GE(g_ran.load(), c.stopAt);
    EXPECT_LE(g_ran.load(), 64);
    EXPECT_EQ(w.world.scene.m_pCurChara, nullptr);
    EXPECT_EQ(w.world.scene.m_pCurRun, nullptr);
  }
}

TEST(WorkStop, AStartBeforeTheStageUnwindsBetweenItsCommands) {
  HandlerSwap status(CMD_STATUS, CountingTick);
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.what);
    ScriptWorld w(1, {Flow(TRIGGER_BEFORE_STAGE, std::vector<cFlowCmd>(kCommands, Cmd(CMD_STATUS, 0, 1)))});
    cFlowRun& run = w.chara.m_vFlowRun[0];
    EXPECT_FALSE(RunStopped(c.stopAt, [&] { run.Start(w.world.scene, w.chara); }));
    EXPECT_GE(g_ran.load(), c.stopAt);
    EXPECT_LE(g_ran.load(), 64);
    EXPECT_EQ(w.world.scene.m_Budget.m_nStartDepth, 0);
    EXPECT_EQ(run.m_bStarting, 0);
  }
}

TEST(WorkStop, AnItemListUnwindsBetweenItsCommands) {
  ImplSwap sound(CMD_SOUND, CountingImpl);
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.what);
    ScriptWorld w(1, {});
    cSafeVector<cFlowCmd> list(kCommands, ListCmd(CMD_SOUND - LISTCMD_KIND_OFFSET));
    EXPECT_FALSE(RunStopped(c.stopAt, [&] { RunCommandList(w.world.scene, w.chara, list); }));
    EXPECT_GE(g_ran.load(), c.stopAt);
    EXPECT_LE(g_ran.load(), 64);
    EXPECT_EQ(w.world.scene.m_Budget.m_nListDepth, 0);
  }
}

TEST(WorkStop, TheCodeLanguageUnwindsInsideALongStatement) {
  // "S1 = 5 + 0 + 0 ...": stopped before it, the statement is not evaluated and S1 stays 0.
  std::string text = "S1 = 5";
  for (int i = 0; i < kCommands; ++i) text += " + 0";
  ScriptWorld w(1, {});
  EXPECT_FALSE(RunStopped(0, [&] { ExecCode(w.world.scene, text, w.chara); }));
  EXPECT_EQ(w.world.scene.m_vStageVar[1], 0);
  // Not stopped, it sets S1.
  EXPECT_EQ(ExecCode(w.world.scene, text, w.chara), 1);
  EXPECT_EQ(w.world.scene.m_vStageVar[1], 5);
}

}  // namespace

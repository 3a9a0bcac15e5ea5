// Flow runs: command durations in sub-steps, chains of zero-time commands, the before-the-stage
// flows with the bounds on their starts inside starts and the work they take from the budget, pause and resume, the permanent stop,
// flows that restart themselves, the group flags of the owner, and a character's flows stepped
// for some hundred sub-steps against a trace worked out by hand.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/flow_scope.h"
#include "engine/play_scene.h"
#include "script/flow_run.h"
#include "script_kit.h"
#include "support/temp_dir.h"

using namespace scriptkit;

namespace {

class FlowRunTest : public ::testing::TestWithParam<int> {
 protected:
  int k() const { return GetParam(); }
};

// Steps the character's flows once; the result of the run's Step as the turn sees it.
int StepRun(cPlayScene& scene, cStageChara& c, int index) {
  scene.m_pCurChara = &c;
  int r = c.m_vFlowRun[static_cast<size_t>(index)].Step(scene);
  if (r == 1) c.m_vFlowRun[static_cast<size_t>(index)].Stop(c);
  return r;
}

TEST_P(FlowRunTest, DurationsCountSubSteps) {
  HandlerSwap wait(CMD_WAIT, RecordTick);
  {
    // Time 0 and no per-clone time: one tick all the same.
    ScriptWorld w(k(), {Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 0, 0, "A")})});
    cFlowRun& run = w.chara.m_vFlowRun[0];
    EXPECT_EQ(run.m_vCmdState[0].m_nDuration, 0);
    run.Start(w.world.scene, w.chara);
    EXPECT_EQ(StepRun(w.world.scene, w.chara, 0), 1);
    EXPECT_EQ(Log().size(), 1u);
  }
  {
    // Two commands of one tenth: the run ends on sub-step 12k, having counted 12k - 1.
    ScriptWorld w(k(), {Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 1, 0, "A"), Cmd(CMD_WAIT, 1, 0, "B")})});
    cFlowRun& run = w.chara.m_vFlowRun[0];
    run.Start(w.world.scene, w.chara);
    int endedAt = 0;
    for (int s = 1; s <= 20 * k() && !endedAt; ++s)
      if (StepRun(w.world.scene, w.chara, 0) == 1) endedAt = s;
    EXPECT_EQ(endedAt, 12 * k());
    EXPECT_EQ(run.m_nTicks, 12 * k() - 1);
    EXPECT_EQ(run.m_bRunning, 0);
    ASSERT_EQ(Log().size(), static_cast<size_t>(12 * k()));
    EXPECT_EQ(Log()[static_cast<size_t>(6 * k() - 1)], "A");
    EXPECT_EQ(Log()[static_cast<size_t>(6 * k())], "B");
  }
}

TEST_P(FlowRunTest, ZeroTimeCommandsChainInOneSubStep) {
  HandlerSwap wait(CMD_WAIT, RecordTick);
  {
    ScriptWorld w(k(), {Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 0, 1, "A"), Cmd(CMD_WAIT, 0, 1, "B"), Cmd(CMD_WAIT, 0, 1, "C")})});
    w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
    EXPECT_EQ(StepRun(w.world.scene, w.chara, 0), 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"A", "B", "C"}));
  }
  {
    // The last zero-time command finishes first: the run ends, the earlier one is cut off.
    ScriptWorld w(k(), {Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 1, 1, "A"), Cmd(CMD_WAIT, 0, 1, "B")})});
    cFlowRun& run = w.chara.m_vFlowRun[0];
    run.Start(w.world.scene, w.chara);
    EXPECT_EQ(StepRun(w.world.scene, w.chara, 0), 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(run.m_vCmdState[0].m_bDone, 0);
    EXPECT_EQ(run.m_vCmdState[0].m_nRemaining, 0);
  }
  {
    // An unfinished zero-time command keeps ticking beside the command after it.
    ScriptWorld w(k(), {Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 1, 1, "A"), Cmd(CMD_WAIT, 1, 0, "B")})});
    w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
    int endedAt = 0;
    for (int s = 1; s <= 10 * k() && !endedAt; ++s)
      if (StepRun(w.world.scene, w.chara, 0) == 1) endedAt = s;
    EXPECT_EQ(endedAt, 6 * k());
    ASSERT_EQ(Log().size(), static_cast<size_t>(12 * k()));
    for (size_t i = 0; i < Log().size(); ++i) EXPECT_EQ(Log()[i], i % 2 ? "B" : "A") << i;
  }
}

TEST_P(FlowRunTest, BeforeTheStageFlowRunsOnlyItsZeroTimeCommandsFromKind16) {
  HandlerSwap h1(CMD_WAIT, RecordTick);
  HandlerSwap h2(CMD_STATUS, RecordTick);
  HandlerSwap h3(CMD_GAME_WAIT, RecordTick);
  HandlerSwap h4(CMD_CODE, RecordTick);
  HandlerSwap h5(CMD_FLOW_OPERATION, RecordTick);
  ScriptWorld w(k(), {Flow(TRIGGER_BEFORE_STAGE,
                           {Cmd(CMD_WAIT, 0, 1, "wait"), Cmd(CMD_STATUS, 0, 1, "status"), Cmd(CMD_GAME_WAIT, 1, 0, "game wait"),
                            Cmd(CMD_FLOW_OPERATION, 0, 1, "flow op"), Cmd(CMD_STATUS, 1, 1, "long"), Cmd(CMD_CODE, 0, 1, "code")})});
  cFlowRun& run = w.chara.m_vFlowRun[0];
  run.Start(w.world.scene, w.chara);
  // A zero-time command that would need more ticks gets one all the same, and the run goes on.
  EXPECT_EQ(Log(), (std::vector<std::string>{"status", "flow op", "long", "code"}));
  EXPECT_EQ(run.m_bRunning, 0);
  EXPECT_EQ(run.m_vCmdState[1].m_bDone, 1);
  EXPECT_EQ(run.m_vCmdState[4].m_bDone, 1);
  EXPECT_EQ(run.m_vCmdState[0].m_bDone, 0);
  EXPECT_EQ(run.m_vCmdState[4].m_nRemaining, 0);
}

TEST_P(FlowRunTest, PauseKeepsTheCommandAndResumeGoesOn) {
  HandlerSwap wait(CMD_WAIT, RecordTick);
  ScriptWorld w(k(), {Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 1, 0, "A"), Cmd(CMD_WAIT, 1, 0, "B")})});
  cFlowRun& run = w.chara.m_vFlowRun[0];
  run.Start(w.world.scene, w.chara);
  for (int s = 0; s < 3; ++s) w.chara.StepFlowRuns(w.world.scene, 0);
  run.Pause();
  const int remaining = run.m_vCmdState[0].m_nRemaining;
  EXPECT_EQ(remaining, 6 * k() - 3);
  for (int s = 0; s < 5; ++s) w.chara.StepFlowRuns(w.world.scene, 0);
  EXPECT_EQ(run.m_vCmdState[0].m_nRemaining, remaining);
  EXPECT_EQ(run.m_nCurrent, 0);
  EXPECT_EQ(run.m_nTicks, 3);
  EXPECT_EQ(Log().size(), 3u);
  run.Resume();
  w.chara.StepFlowRuns(w.world.scene, 0);
  EXPECT_EQ(run.m_vCmdState[0].m_nRemaining, remaining - 1);
  EXPECT_EQ(Log().size(), 4u);
}

TEST_P(FlowRunTest, StopForeverLeavesTheRunFlaggedButNeverStepped) {
  HandlerSwap wait(CMD_WAIT, RecordTick);
  ScriptWorld w(k(), {Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 1, 0, "A")}, 0, 4)});
  cFlowRun& run = w.chara.m_vFlowRun[0];
  run.Start(w.world.scene, w.chara);
  w.chara.StepFlowRuns(w.world.scene, 0);
  run.StopForever(w.chara);
  EXPECT_EQ(run.m_bRunning, 1);
  EXPECT_EQ(run.m_bStopForever, 1);
  EXPECT_EQ(run.m_vCmdState[0].m_nRemaining, 0);
  EXPECT_EQ(w.chara.m_vGroupStopped[4], 1);
  for (int s = 0; s < 10 * k(); ++s) w.chara.StepFlowRuns(w.world.scene, 0);
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_EQ(run.m_bRunning, 1);
  // The group's flags were released at the end of the turn.
  EXPECT_EQ(w.chara.m_vGroupStopped[4], 0);
  EXPECT_EQ(w.chara.m_bAnyGroupStopped, 0);
}

// The flow operation "start this flow": stops and starts the current run, ends the step.
void RestartOwnFlow(cPlayScene& scene, cChara& chara, cCmdState& state) {
  RecordTick(scene, chara, state);
  cFlowRun* run = scene.m_pCurRun;
  run->Stop(chara);
  run->Start(scene, chara);
  run->m_bAbort = 1;
}

TEST_P(FlowRunTest, FlowRestartingItselfRunsAgainFromItsFirstCommand) {
  HandlerSwap wait(CMD_WAIT, RecordTick);
  HandlerSwap op(CMD_FLOW_OPERATION, RestartOwnFlow);
  {
    // Last command: the flow loops for good, A for 6k sub-steps and then the restart.
    ScriptWorld w(k(), {Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 1, 0, "A"), Cmd(CMD_FLOW_OPERATION, 0, 0, "op")})});
    cFlowRun& run = w.chara.m_vFlowRun[0];
    run.Start(w.world.scene, w.chara);
    const int period = 6 * k() + 1;
    for (int s = 0; s < 3 * period; ++s) w.chara.StepFlowRuns(w.world.scene, 0);
    ASSERT_EQ(Log().size(), static_cast<size_t>(3 * period));
    for (int s = 0; s < 3 * period; ++s) EXPECT_EQ(Log()[static_cast<size_t>(s)], s % period == period - 1 ? "op" : "A") << s;
    EXPECT_EQ(run.m_bRunning, 1);
  }
  {
    // Middle command: the command after it never runs.
    ScriptWorld w(k(), {Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 0, 0, "A"), Cmd(CMD_FLOW_OPERATION, 0, 0, "op"), Cmd(CMD_WAIT, 0, 0, "C")})});
    w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
    for (int s = 0; s < 8; ++s) w.chara.StepFlowRuns(w.world.scene, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"A", "op", "A", "op", "A", "op", "A", "op"}));
  }
}

// "Start this flow" as a zero-time command of a before-the-stage flow, and "start the other
// flow" between two such flows.
void StartCurrentRun(cPlayScene& scene, cChara& chara, cCmdState& state) {
  RecordTick(scene, chara, state);
  scene.m_pCurRun->Start(scene, chara);
}
void StartOtherRun(cPlayScene& scene, cChara& chara, cCmdState& state) {
  RecordTick(scene, chara, state);
  cFlowRun* run = scene.m_pCurRun;
  chara.m_vFlowRun[run->m_nIndex == 0 ? 1 : 0].Start(scene, chara);
}

TEST_P(FlowRunTest, BeforeTheStageFlowsStartingThemselvesEndAfterOnePass) {
  {
    HandlerSwap op(CMD_FLOW_OPERATION, StartCurrentRun);
    ScriptWorld w(k(), {Flow(TRIGGER_BEFORE_STAGE, {Cmd(CMD_FLOW_OPERATION, 0, 1, "self")})});
    w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
    EXPECT_EQ(Log(), (std::vector<std::string>{"self"}));
    EXPECT_EQ(w.chara.m_vFlowRun[0].m_bRunning, 0);
  }
  {
    HandlerSwap op(CMD_FLOW_OPERATION, StartOtherRun);
    ScriptWorld w(k(), {Flow(TRIGGER_BEFORE_STAGE, {Cmd(CMD_FLOW_OPERATION, 0, 1, "A")}),
                        Flow(TRIGGER_BEFORE_STAGE, {Cmd(CMD_FLOW_OPERATION, 0, 1, "B")})});
    w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
    EXPECT_EQ(Log(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(w.chara.m_vFlowRun[0].m_bRunning, 0);
    EXPECT_EQ(w.chara.m_vFlowRun[1].m_bRunning, 0);
  }
}

// A before-the-stage flow of ID id: it logs its tag, then starts the flows of ID next (the
// real flow operation, "開始" of the own flows of an ID).
cFlow CountingStarter(int id, int next) {
  cFlowCmd log = Cmd(CMD_STATUS, 0, 1, std::to_string(id));
  cFlowCmd start = CmdWith(CMD_FLOW_OPERATION, {0, 2, next, 0});
  start.m_bZeroTime = 1;
  return Flow(TRIGGER_BEFORE_STAGE, {log, start}, id);
}

// How many times a line's text occurs in the report log.
size_t ReportCount(const CoreTestEnv& env, const std::string& text) {
  const std::string report = env.ReportText();
  size_t n = 0;
  for (size_t at = report.find(text); at != std::string::npos; at = report.find(text, at + 1)) ++n;
  return n;
}

TEST(BeforeTheStageStarts, NestUpToTheDepthBoundAndNoDeeper) {
  HandlerSwap status(CMD_STATUS, RecordTick);
  for (const int chain : {MAX_START_DEPTH, MAX_START_DEPTH + 1}) {
    SCOPED_TRACE(chain);
    // Flow i starts flow i + 1: the first start and the ones inside it, one deeper each. Past
    // the bound there are two flows of the last ID, both refused, in one line.
    std::vector<cFlow> flows;
    for (int i = 1; i <= chain; ++i) flows.push_back(CountingStarter(i, i + 1));
    if (chain > MAX_START_DEPTH) flows.push_back(CountingStarter(chain, chain + 1));
    CoreTestEnv env;
    ScriptWorld w(1, flows);
    w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
    ASSERT_EQ(Log().size(), static_cast<size_t>(MAX_START_DEPTH));
    EXPECT_EQ(Log().back(), std::to_string(MAX_START_DEPTH));
    const std::string line = "started inside their starts 16 deep: not started";
    EXPECT_EQ(ReportCount(env, line), chain > MAX_START_DEPTH ? 1u : 0u) << env.ReportText();
    // Every run has ended its start, and the next start is an outermost one again: from flow 2
    // the chain reaches its end (past the bound, both flows of the last ID), within the bound.
    for (const cFlowRun& run : w.chara.m_vFlowRun) EXPECT_EQ(run.m_bRunning, 0);
    Log().clear();
    w.chara.m_vFlowRun[1].Start(w.world.scene, w.chara);
    EXPECT_EQ(Log().size(), static_cast<size_t>(chain > MAX_START_DEPTH ? chain : chain - 1));
  }
}

// Flow 1 starts the four flows of ID 2, each of which only logs its tag and starts the flows of
// ID 3 (there are none); last, a flow of ID 2 that runs no commands at its start.
std::vector<cFlow> StarterOfFour() {
  std::vector<cFlow> list(1, CountingStarter(1, 2));
  for (int i = 0; i < 4; ++i) list.push_back(CountingStarter(2, 3));
  list.push_back(Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 1)}, 2));
  return list;
}

// Leaves `left` units of the budget's work.
void Leave(cWorkBudget& budget, int64_t left) { ASSERT_TRUE(budget.Take(budget.Left() - left, CUT_LIST)); }

const char kFrameCut[] = "Script work of a frame of play reached its budget of 1048576: a flow before the stage is not started";
const char kStartCut[] =
    "Script work of the stage's start reached its budget of 4194304: a flow before the stage is not started";

TEST(BeforeTheStageStarts, AStartTakesTheWorkOfItsCommandsWhileTheBudgetHasIt) {
  HandlerSwap status(CMD_STATUS, RecordTick);
  // Flow 1 and each flow of ID 2 look at two commands, both run at once: 2 units a start, 10 for
  // all five. A start that would take more than is left is not made; the flow that runs nothing
  // at its start takes nothing and starts whenever flow 1 runs.
  struct Case {
    int64_t left;
    size_t tags;
  };
  for (const Case c : {Case{10, 5}, Case{9, 4}, Case{2, 1}, Case{1, 0}}) {
    SCOPED_TRACE(c.left);
    CoreTestEnv env;
    ScriptWorld w(1, StarterOfFour());
    cWorkBudget& budget = w.world.scene.m_Budget;
    Leave(budget, c.left);
    Log().clear();
    w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
    EXPECT_EQ(Log().size(), c.tags);
    EXPECT_EQ(budget.Left(), c.left - 2 * static_cast<int64_t>(c.tags));
    EXPECT_EQ(w.chara.m_vFlowRun.back().m_bRunning, c.tags > 0 ? 1 : 0);
    EXPECT_EQ(ReportCount(env, kFrameCut), c.tags < 5 ? 1u : 0u) << env.ReportText();
  }
}

TEST(BeforeTheStageStarts, AStartCountsEveryCommandItLooksAtAndACodeCommandByItsText) {
  // A tag that runs at once (1), a wait that does not (1, looked at), and a code command that
  // runs at once with a text of 7 bytes (1 + 7); the same code command taking time is looked at
  // only (1).
  HandlerSwap status(CMD_STATUS, RecordTick);
  cFlowCmd code = Cmd(CMD_CODE, 0, 1, "S1 = 42");
  cFlowCmd later = code;
  later.m_bZeroTime = 0;
  later.m_sTime = 1;
  ScriptWorld w(1, {Flow(TRIGGER_BEFORE_STAGE, {Cmd(CMD_STATUS, 0, 1, "t"), Cmd(CMD_WAIT, 1), code, later})});
  cWorkBudget& budget = w.world.scene.m_Budget;
  const int64_t before = budget.Left();
  Log().clear();
  w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
  EXPECT_EQ(Log(), (std::vector<std::string>{"t"}));
  EXPECT_EQ(w.world.scene.m_vStageVar[1], 42);
  EXPECT_EQ(before - budget.Left(), 1 + 1 + 8 + 1);
}

TEST(BeforeTheStageStarts, TheStartsOfAFrameShareItsBudgetAndACutIsToldOnceAnAttempt) {
  HandlerSwap status(CMD_STATUS, RecordTick);
  CoreTestEnv env;
  ScriptWorld w(1, StarterOfFour());
  cWorkBudget& budget = w.world.scene.m_Budget;
  auto start = [&] {
    Log().clear();
    w.chara.m_vFlowRun.back().Stop(w.chara);
    w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
    return Log().size();
  };
  // Two starts of flow 1 in one frame: the second finds 2 units of 12 left.
  Leave(budget, 12);
  EXPECT_EQ(start(), 5u);
  EXPECT_EQ(start(), 1u);
  EXPECT_EQ(ReportCount(env, kFrameCut), 1u);
  // The next frame has the whole budget again; a cut in it is not told again.
  budget.BeginFrame();
  EXPECT_EQ(budget.Left(), FRAME_WORK);
  EXPECT_EQ(start(), 5u);
  Leave(budget, 9);
  EXPECT_EQ(start(), 4u);
  EXPECT_EQ(ReportCount(env, kFrameCut), 1u);
  // A new attempt at the stage starts with the start's budget, and tells a cut again.
  budget.BeginStageStart();
  EXPECT_EQ(budget.Left(), STAGE_START_WORK);
  Leave(budget, 9);
  EXPECT_EQ(start(), 4u);
  EXPECT_EQ(ReportCount(env, kStartCut), 1u);
  EXPECT_EQ(ReportCount(env, kFrameCut), 1u);
}

TEST(BeforeTheStageStarts, AStartOfAFlowWhileItStartsIsRefusedInOneLine) {
  HandlerSwap status(CMD_STATUS, RecordTick);
  // Flow 1 starts flow 2, which starts flow 1 twice: both refused, told once an attempt.
  cFlowCmd again = CmdWith(CMD_FLOW_OPERATION, {0, 2, 1, 0});
  again.m_bZeroTime = 1;
  CoreTestEnv env;
  ScriptWorld w(1, {CountingStarter(1, 2), Flow(TRIGGER_BEFORE_STAGE, {again, again}, 2)});
  const std::string line = "started again while its start runs: not started";
  for (int start = 1; start <= 2; ++start) {
    Log().clear();
    w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
    EXPECT_EQ(Log(), (std::vector<std::string>{"1"}));
    EXPECT_EQ(ReportCount(env, line), 1u);
  }
  w.world.scene.m_Budget.BeginStageStart();
  w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
  EXPECT_EQ(ReportCount(env, line), 2u);
}

// A start before the stage whose command throws leaves the depth of starts as it found it.
void ThrowOnTag1(cPlayScene& scene, cChara& chara, cCmdState& state) {
  RecordTick(scene, chara, state);
  if (state.m_pCmd->m_strText == "1") throw std::runtime_error("thrown");
}

TEST(BeforeTheStageStarts, AStartLeftByAnExceptionLeavesTheDepthAsItWas) {
  HandlerSwap status(CMD_STATUS, ThrowOnTag1);
  std::vector<cFlow> flows;
  for (int i = 1; i <= MAX_START_DEPTH + 1; ++i) flows.push_back(CountingStarter(i, i + 1));
  ScriptWorld w(1, flows);
  // Flow 2 starts flow 3 ... and, 16 deep, flow 17; flow 1 throws from inside each start.
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_THROW(w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara), std::runtime_error);
    Log().clear();
    w.chara.m_vFlowRun[1].Start(w.world.scene, w.chara);
    EXPECT_EQ(Log().size(), static_cast<size_t>(MAX_START_DEPTH)) << attempt;
  }
}

TEST_P(FlowRunTest, StartMarksTheOwnersGroupAndKeepsTheCurrentContext) {
  ScriptWorld w(k(), {Flow(TRIGGER_ALWAYS, {Cmd(CMD_WAIT, 1)}, 0, 3), Flow(TRIGGER_BEFORE_STAGE, {Cmd(CMD_STATUS, 0, 1)})});
  cStageChara& other = w.world.AddChara(w.chara.m_Data, 5, 2);
  cFlowRun outer;
  cCmdState outerCmd;
  const cFlowScope context = cFlowScope::Any(w.world.scene, &other, &outer, &outerCmd);
  w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
  EXPECT_EQ(w.chara.m_vGroupRunning[3], 1);
  EXPECT_EQ(w.chara.m_vGroupStarted[3], 1);
  EXPECT_EQ(other.m_vGroupRunning[3], 0);
  w.chara.m_vFlowRun[1].Start(w.world.scene, w.chara);
  EXPECT_EQ(w.world.scene.m_pCurChara, &other);
  EXPECT_EQ(w.world.scene.m_pCurRun, &outer);
  EXPECT_EQ(w.world.scene.m_pCurCmd, &outerCmd);
}

// The flow context is put back as its scopes leave it on every way out of them: a step that
// ends early, and a command that throws out of a start before the stage, out of a step and out
// of the act's flows. A start that was left by an exception can start again.
struct Thrown {};
void ThrowingTick(cPlayScene& scene, cChara& chara, cCmdState& state) {
  RecordTick(scene, chara, state);
  throw Thrown{};
}
void AbortingTick(cPlayScene& scene, cChara& chara, cCmdState& state) {
  RecordTick(scene, chara, state);
  scene.m_pCurRun->m_bAbort = 1;
}

TEST_P(FlowRunTest, TheFlowContextIsPutBackOnEveryWayOut) {
  HandlerSwap op(CMD_FLOW_OPERATION, ThrowingTick);
  HandlerSwap wait(CMD_WAIT, AbortingTick);
  ScriptWorld w(k(), {Flow(TRIGGER_BEFORE_STAGE, {Cmd(CMD_FLOW_OPERATION, 0, 1, "start")}),
                      Flow(TRIGGER_NONE, {Cmd(CMD_FLOW_OPERATION, 2, 0, "step")}),
                      Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 2, 0, "abort"), Cmd(CMD_WAIT, 2, 0, "never")})});
  cStageChara& other = w.world.AddChara(w.chara.m_Data, 5, 2);
  cFlowRun outer;
  cCmdState outerCmd;
  cPlayScene& scene = w.world.scene;
  auto expectOuter = [&](const char* after) {
    EXPECT_EQ(scene.m_pCurChara, &other) << after;
    EXPECT_EQ(scene.m_pCurRun, &outer) << after;
    EXPECT_EQ(scene.m_pCurCmd, &outerCmd) << after;
  };
  {
    const cFlowScope context = cFlowScope::Any(w.world.scene, &other, &outer, &outerCmd);
    cFlowRun& starting = w.chara.m_vFlowRun[0];
    EXPECT_THROW(starting.Start(w.world.scene, w.chara), Thrown);
    expectOuter("a start that threw");
    EXPECT_THROW(starting.Start(w.world.scene, w.chara), Thrown);
    EXPECT_EQ(Log(), (std::vector<std::string>{"start", "start"}));
    expectOuter("a second start that threw");

    // Steps under the other character (the subject the context names).
    cFlowRun& aborting = w.chara.m_vFlowRun[2];
    aborting.Start(w.world.scene, w.chara);
    EXPECT_EQ(aborting.Step(w.world.scene), 0);
    expectOuter("a step that ended early");
    cFlowRun& stepping = w.chara.m_vFlowRun[1];
    stepping.Start(w.world.scene, w.chara);
    EXPECT_THROW(stepping.Step(w.world.scene), Thrown);
    expectOuter("a step that threw");
    EXPECT_EQ(Log(), (std::vector<std::string>{"start", "start", "abort", "step"}));

    // The act's flows leave no context, however they end.
    EXPECT_THROW(w.chara.StepFlowRuns(w.world.scene, 0), Thrown);
    EXPECT_EQ(scene.m_pCurChara, nullptr);
    EXPECT_EQ(scene.m_pCurRun, nullptr);
    EXPECT_EQ(scene.m_pCurCmd, nullptr);
  }
  // The outermost scope found none.
  EXPECT_EQ(scene.m_pCurChara, nullptr);
  EXPECT_EQ(scene.m_pCurRun, nullptr);
  EXPECT_EQ(scene.m_pCurCmd, nullptr);
}

TEST_P(FlowRunTest, ChainingMessageSetsTheChainFlag) {
  cFlowCmd chained = Cmd(CMD_MESSAGE, 0);
  cFlowCmd keyless = chained;
  keyless.m_vParam[6] = 1;
  cFlowCmd unchained = chained;
  unchained.m_vParam[15] = 1;
  EXPECT_TRUE(IsChainingMessage(chained));
  EXPECT_FALSE(IsChainingMessage(keyless));
  EXPECT_FALSE(IsChainingMessage(unchained));
  ScriptWorld w(k(), {Flow(TRIGGER_NONE, {chained, Cmd(CMD_WAIT, 0, 1), Cmd(CMD_WAIT, 1), Cmd(CMD_WAIT, 1)})});
  cFlowRun& run = w.chara.m_vFlowRun[0];
  run.Start(w.world.scene, w.chara);
  w.chara.StepFlowRuns(w.world.scene, 0);
  EXPECT_EQ(run.m_bMessageChain, 1);
  // The zero-time command keeps the flag; the wait that starts next clears it.
  w.chara.StepFlowRuns(w.world.scene, 0);
  EXPECT_EQ(run.m_nCurrent, 2);
  EXPECT_EQ(run.m_bMessageChain, 0);
}

// Flows with waits and a loop: F = loop {2, 2} [A (1 tenth), Z (status, zero-time)], B (2
// tenths), restarted whenever idle (as the always-trigger would), and G, an always flow of
// group 2 of one tenth, started once. By hand, with p the position 1..24k in F's period after
// the sub-step: F's current command is 0 up to 6k - 1, 1 at 6k, 2 up to 12k - 1, 3 at 12k and 4
// from there; its tick count equals p, except at 24k where the run ends (count 24k - 1, not
// running). Z runs at p = 6k + 1 and 12k + 1. G ends at sub-step 6k and its group is free from
// the end of that turn.
TEST_P(FlowRunTest, CharacterFlowsFollowTheTraceWorkedOutByHand) {
  HandlerSwap status(CMD_STATUS, RecordTick);
  ScriptWorld w(k(), {Flow(TRIGGER_NONE, {Loop(2, 2), Cmd(CMD_WAIT, 1, 0, "A"), Cmd(CMD_STATUS, 0, 1, "Z"), Cmd(CMD_WAIT, 2, 0, "B")}),
                      Flow(TRIGGER_ALWAYS, {Cmd(CMD_WAIT, 1)}, 0, 2)});
  cFlowRun& f = w.chara.m_vFlowRun[0];
  cFlowRun& g = w.chara.m_vFlowRun[1];
  ASSERT_EQ(f.m_vCmdState.size(), 5u);
  g.Start(w.world.scene, w.chara);
  const int period = 24 * k();
  const int steps = 300;
  std::vector<int> zAt;
  for (int s = 1; s <= steps; ++s) {
    if (!f.m_bRunning) f.Start(w.world.scene, w.chara);
    const size_t before = Log().size();
    w.chara.StepFlowRuns(w.world.scene, 0);
    const int p = (s - 1) % period + 1;
    if (Log().size() > before) zAt.push_back(p);
    int current = 4;
    if (p < 6 * k())
      current = 0;
    else if (p == 6 * k())
      current = 1;
    else if (p < 12 * k())
      current = 2;
    else if (p == 12 * k())
      current = 3;
    EXPECT_EQ(f.m_nCurrent, current) << "sub-step " << s;
    EXPECT_EQ(f.m_nTicks, p == period ? period - 1 : p) << "sub-step " << s;
    EXPECT_EQ(f.m_bRunning, p == period ? 0 : 1) << "sub-step " << s;
    EXPECT_EQ(g.m_bRunning, s < 6 * k() ? 1 : 0) << "sub-step " << s;
    EXPECT_EQ(w.chara.m_vGroupRunning[2], s < 6 * k() ? 1 : 0) << "sub-step " << s;
  }
  ASSERT_GE(zAt.size(), 2u);
  for (size_t i = 0; i < zAt.size(); ++i) EXPECT_EQ(zAt[i], i % 2 ? 12 * k() + 1 : 6 * k() + 1) << i;
  EXPECT_EQ(zAt.size(), static_cast<size_t>(2 * (steps / period) + (steps % period > 12 * k() ? 2 : steps % period > 6 * k() ? 1 : 0)));
}

INSTANTIATE_TEST_SUITE_P(SubSteps, FlowRunTest, ::testing::Values(1, 3));

}  // namespace

namespace {

// The trace's flows stepped n sub-steps; the state of play afterwards.
std::string PlayedFlows(int k, int n) {
  ScriptWorld w(k, {Flow(TRIGGER_NONE, {Loop(2, 2), Cmd(CMD_WAIT, 1), Cmd(CMD_STATUS, 0, 1), Cmd(CMD_WAIT, 2)}),
                    Flow(TRIGGER_ALWAYS, {Cmd(CMD_WAIT, 1)}, 0, 2)});
  w.chara.m_vFlowRun[1].Start(w.world.scene, w.chara);
  for (int s = 0; s < n; ++s) {
    if (!w.chara.m_vFlowRun[0].m_bRunning) w.chara.m_vFlowRun[0].Start(w.world.scene, w.chara);
    w.chara.StepFlowRuns(w.world.scene, 0);
  }
  return playkit::DescribePlay(w.world.scene);
}

TEST(FlowRunDigest, SameFlowsSameStates) {
  const std::string a = PlayedFlows(3, 200);
  EXPECT_EQ(a, PlayedFlows(3, 200));
  EXPECT_NE(a, PlayedFlows(3, 199));
  // At 200 = 2 × 72 + 56: the first flow is on its last command (B, 2 tenths = 36 sub-steps,
  // started at 37: 20 ticked, 16 left), the second ended long ago.
  EXPECT_NE(a.find("run 0/0 running=1 paused=0 forever=0 delete=0 current=4 ticks=56 left=0d 0d 0d 0d 16 "), std::string::npos)
      << a;
  EXPECT_NE(a.find("run 1/1 running=0"), std::string::npos) << a;
}

}  // namespace

namespace {

void KillActor(cPlayScene& scene, cChara& chara, cCmdState& state) {
  RecordTick(scene, chara, state);
  chara.m_nHp = 0;
}

TEST(FlowTurn, HitPointsAtZeroEndTheTurnAndTheDyingPassStepsOnlyDeathFlows) {
  HandlerSwap wait(CMD_WAIT, RecordTick);
  HandlerSwap status(CMD_STATUS, KillActor);
  ScriptWorld w(1, {Flow(TRIGGER_NONE, {Cmd(CMD_STATUS, 1, 0, "kill")}), Flow(TRIGGER_DEATH, {Cmd(CMD_WAIT, 1, 0, "death")}),
                    Flow(TRIGGER_NONE, {Cmd(CMD_WAIT, 1, 0, "after")})});
  w.chara.m_nHp = 5;
  for (cFlowRun& r : w.chara.m_vFlowRun) r.Start(w.world.scene, w.chara);
  // The first run kills: the turn ends after it.
  w.chara.StepFlowRuns(w.world.scene, 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"kill"}));
  Log().clear();
  w.chara.StepFlowRuns(w.world.scene, 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"death"}));
  // A running flow without commands is stopped and not stepped.
  w.chara.m_Data.m_vFlow[2].m_vCmd.clear();
  w.chara.m_vFlowRun[2].m_vCmdState.clear();
  w.chara.m_vFlowRun[0].Stop(w.chara);
  w.chara.m_nHp = 5;
  w.chara.StepFlowRuns(w.world.scene, 0);
  EXPECT_EQ(w.chara.m_vFlowRun[2].m_bRunning, 0);
}

}  // namespace

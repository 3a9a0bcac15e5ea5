// What play adds to a stage is limited, played through the real frame: the message windows that
// stay without holding the game, the flows item lists give the hero, and the characters a summon
// makes, whose copies take work from the frame's budget and whose flows hold a bounded number of
// commands in all. Each limit lets the last thing that fits in and refuses the next, telling the
// refusal once an attempt at the stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "defs/cmd_kind.h"
#include "engine/flow_scope.h"
#include "engine/play_objects.h"
#include "engine/player.h"
#include "fixture/fixture.h"
#include "fixture/hostile_stages.h"
#include "frame_play.h"
#include "script/flow_edit.h"
#include "support/temp_dir.h"

namespace {

using frameplay::Play;

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(PlayLimits, MessagesThatStayWithoutHoldingTheGameStopAtTheWindowLimit) {
  // The hero's flow takes stage item 1 every frame, whose list takes it three times over, counts
  // in S1 and shows a message that stays until the stage ends: thousands of lists a frame.
  CoreTestEnv env;
  const cFlowCmd take = fixture::ListTakeItem1();
  cStage s = fixture::HeroTakingStage({take, take, take, fixture::ListCountInS1(), fixture::ListMessage("A")});
  Play p(s);
  ASSERT_TRUE(p.ok);
  p.To(1);
  ASSERT_GT(p.S(1), 1024);
  EXPECT_EQ(p.Scene().m_lMessage.size(), MAX_MESSAGE_WINDOWS);
  p.To(3);
  EXPECT_EQ(p.Scene().m_lMessage.size(), MAX_MESSAGE_WINDOWS);
  EXPECT_EQ(CountOf(env.ReportText(), "1024 message windows shown, the most a stage shows at once"), 1u)
      << env.ReportText();
}

// "フローの変更" (add) of `flows` flows of `cmds` waits each.
cFlowCmd GiveFlows(int flows, int cmds) {
  cFlowCmd c = fixture::ListAddFlows(std::vector<cFlow>(
      static_cast<size_t>(flows), frameplay::Flow(TRIGGER_NONE, std::vector<cFlowCmd>(static_cast<size_t>(cmds), frameplay::Wait(1)))));
  return c;
}

// A flow of `count` waits, made by a loop as the stage file would hold it.
cFlow Waits(int count) {
  cFlowCmd loop = fixture::Command(CMD_LOOP);
  loop.m_vParam[0] = count;
  loop.m_vParam[1] = 1;
  return frameplay::Flow(TRIGGER_NONE, {loop, frameplay::Wait(1)});
}

TEST(PlayLimits, AnItemListGivesACharacterFlowsUpToItsLimits) {
  // The hero holds 4,095 flows of one command, or 262,143 commands in 30 flows; a flow of one
  // command more fits, the next does not.
  struct Case {
    const char* what;
    std::vector<cFlow> held;
  };
  std::vector<cFlow> commands(29, Waits(9000));
  commands.push_back(Waits(1143));
  const Case cases[] = {{"flows", std::vector<cFlow>(MAX_CHARA_FLOWS - 1, Waits(1))}, {"commands", commands}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoreTestEnv env;
    Play p(frameplay::FloorStage(40));
    ASSERT_TRUE(p.ok);
    cPlayer& hero = p.t.world.Hero();
    cSafeVector<cFlow> held(c.held.begin(), c.held.end());
    hero.BuildFlows(held, 1, -1);
    const size_t runs = hero.m_vFlowRun.size();
    const size_t cmds = hero.FlowCommands();
    ASSERT_TRUE(runs == MAX_CHARA_FLOWS - 1 || cmds == MAX_CHARA_FLOW_CMDS - 1);
    p.Scene().m_Budget.BeginFrame();
    CmdChangeFlow(p.Scene(), hero, GiveFlows(1, 1), 1);
    EXPECT_EQ(hero.m_vFlowRun.size(), runs + 1);
    EXPECT_EQ(hero.FlowCommands(), cmds + 1);
    p.Scene().m_Budget.BeginFrame();
    CmdChangeFlow(p.Scene(), hero, GiveFlows(1, 1), 1);
    EXPECT_EQ(hero.m_vFlowRun.size(), runs + 1);
    EXPECT_EQ(CountOf(env.ReportText(), "A character given flows beyond 4096 flows or 262144 commands"), 1u)
        << env.ReportText();
  }
}

TEST(PlayLimits, FlowsGivenTakeTheirCopiesFromTheFramesBudget) {
  // Giving a flow of 1,000 commands to a hero without flows copies 1,001 records twice and links
  // 1,000 runs: 2 × 64 × 1,001 + 1,000 = 129,128 units. With one unit less left it is not given.
  CoreTestEnv env;
  for (const int64_t short_by : {0, 1}) {
    Play p(frameplay::FloorStage(40));
    ASSERT_TRUE(p.ok);
    cPlayer& hero = p.t.world.Hero();
    cWorkBudget& budget = p.Scene().m_Budget;
    budget.BeginFrame();
    ASSERT_TRUE(budget.Take(budget.Left() - (129128 - short_by), CUT_LIST));
    CmdChangeFlow(p.Scene(), hero, GiveFlows(1, 1000), 1);
    EXPECT_EQ(hero.m_vFlowRun.size(), short_by ? 0u : 1u);
    EXPECT_EQ(budget.Left(), short_by ? 129127 : 0);
  }
  EXPECT_EQ(CountOf(env.ReportText(), "an item command list is not run"), 0u);
  EXPECT_EQ(CountOf(env.ReportText(), "the flows of an item list are not given"), 1u) << env.ReportText();
}

TEST(PlayLimits, AFlowChangeKeptForTheEndOfTheHerosTurnTakesItsCopyFromTheBudget) {
  // Taken while the hero's flows step, the command is kept with its flow of one command: 3
  // records, 3 × 64 = 192 units. With one unit less left it is not kept.
  for (const int64_t short_by : {0, 1}) {
    Play p(frameplay::FloorStage(40));
    ASSERT_TRUE(p.ok);
    cPlayer& hero = p.t.world.Hero();
    cWorkBudget& budget = p.Scene().m_Budget;
    budget.BeginFrame();
    ASSERT_TRUE(budget.Take(budget.Left() - (192 - short_by), CUT_LIST));
    const cFlowScope turn = cFlowScope::Chara(p.Scene(), hero);
    CmdChangeFlow(p.Scene(), hero, GiveFlows(1, 1), 0);
    EXPECT_EQ(hero.m_vDeferredFlowCmd.size(), short_by ? 0u : 1u);
    EXPECT_EQ(hero.m_vFlowRun.size(), 0u);
  }
}

// The characters made in play (by summons).
size_t Made(Play& p) {
  size_t n = 0;
  p.t.world.Objects().m_lChara.ForEach([&](cStageChara& c) { n += c.m_nId >= p.Scene().m_nFirstMadeId ? 1 : 0; });
  return n;
}

TEST(PlayLimits, ASummonCopiesWhatTheFramesBudgetLeaves) {
  // The maker summons 3 copies of itself at a time; each holds the summon's flow and a loop of
  // 8,000 waits: 8,001 commands, whose copy takes 64 × (1 + 8,001) = 512,128 units. A frame makes
  // 1,048,576 / 512,128 = 2 of them, whoever summons.
  CoreTestEnv env;
  Play p(fixture::SummoningStage(1, 8000, 3));
  ASSERT_TRUE(p.ok);
  int frame = 0;
  while (Made(p) == 0 && frame < 10) p.To(++frame);
  EXPECT_EQ(Made(p), 2u);
  p.To(frame + 1);
  EXPECT_EQ(Made(p), 4u);
  EXPECT_EQ(CountOf(env.ReportText(), "reached its budget of 1048576: a summoned character is not made"), 1u)
      << env.ReportText();
}

TEST(PlayLimits, TheCharactersMadeInPlayHoldABoundedNumberOfFlowCommands) {
  // Characters made, 1,001 commands each. A summon that would bring what they hold to 1,048,576
  // fits; one command more does not, counted again or not.
  CoreTestEnv env;
  Play p(fixture::SummoningStage(1, 1000, 1));
  ASSERT_TRUE(p.ok);
  for (int frame = 1; Made(p) < 2 && frame < 10; ++frame) p.To(frame);
  ASSERT_GE(Made(p), 2u);
  const int64_t held = 1001 * static_cast<int64_t>(Made(p));
  cPlayScene& scene = p.Scene();
  const int64_t most = static_cast<int64_t>(MAX_MADE_FLOW_CMDS);
  scene.m_Budget.BeginFrame();
  EXPECT_TRUE(scene.RoomForMadeFlows(most - held));
  EXPECT_FALSE(scene.RoomForMadeFlows(most - held + 1));
  EXPECT_EQ(scene.m_nMadeFlowCmds, held);
  // A count gone stale (characters made in play have gone) is made again, once a frame, before
  // a refusal.
  scene.m_nMadeFlowCmds = most;
  EXPECT_FALSE(scene.RoomForMadeFlows(1));
  scene.m_Budget.BeginFrame();
  EXPECT_TRUE(scene.RoomForMadeFlows(1001));
  EXPECT_EQ(scene.m_nMadeFlowCmds, held);
  EXPECT_EQ(CountOf(env.ReportText(), "would hold more than 1048576 commands in their flows"), 1u) << env.ReportText();
}

}  // namespace

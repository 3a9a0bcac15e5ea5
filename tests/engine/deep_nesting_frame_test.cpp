// What a stage nests without end, played through the real frame: a character that runs, every
// frame, a code command of 30,000 nested groups; flows before the stage that start each other;
// an item whose list takes the item again, three times over, taken once or many times a frame.
// Each stops at its bound, and play goes on: the part of the code past the bound reads 0 (its
// box answered) and the flow goes on to its next command, the starts and the lists past their
// depth or beyond the work left to the frame, or to the stage's start, are not made. A start inside
// a start that takes flows away from a character, or gives the hero more, leaves that to the
// character's turn: the runs further up stay where they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs/cmd_kind.h"
#include "engine/player.h"
#include "fixture/fixture.h"
#include "fixture/hostile_stages.h"
#include "frame_play.h"
#include "platform/msgbox.h"
#include "script/code_lang.h"
#include "script/flow_run.h"
#include "script/item_cmd.h"

namespace {

using namespace frameplay;

// The message boxes shown while it lives, answered with OK.
class BoxLog {
 public:
  BoxLog() {
    SetMessageBoxHook([this](const char* text, const char*, UINT) {
      texts.push_back(text);
      return IDOK;
    });
  }
  ~BoxLog() { SetMessageBoxHook(nullptr); }
  BoxLog(const BoxLog&) = delete;
  BoxLog& operator=(const BoxLog&) = delete;

  std::vector<std::string> texts;
};

TEST(DeepNesting, ACodeCommandNestedPastTheBoundEveryFramePlaysOn) {
  BoxLog boxes;
  // "S2 = 7 + (((...(1)...)))", then a count in S1: both in every frame (the code takes no
  // time), S2 = 7 + 0.
  cFlowCmd code = Code("S2 = 7 + " + std::string(30000, '(') + "1" + std::string(30000, ')'));
  code.m_bZeroTime = 1;
  cStage s = FloorStage(40);
  fixture::Place(s, Flyer(1, 2, {Flow(TRIGGER_ALWAYS, {code, CountInS(1)})}), 8, 10);
  Play p(s);
  ASSERT_TRUE(p.ok);
  p.To(30);
  EXPECT_EQ(p.S(1), 30);
  EXPECT_EQ(p.S(2), 7);
  ASSERT_EQ(boxes.texts.size(), 30u);
  EXPECT_EQ(boxes.texts[29], "括弧の入れ子が深すぎます！(" + std::to_string(MAX_CODE_DEPTH) + "段まで)");
  ASSERT_NE(InPlay(p, 1), nullptr);
}

// A command that takes no time.
cFlowCmd Now(cFlowCmd c) {
  c.m_bZeroTime = 1;
  return c;
}

// "フローの操作" 開始: of all the other flows of the character (which = 1), or of its flows
// of an ID (which = 2).
cFlowCmd StartFlows(int which, int id = 0) { return Now(Cmd(CMD_FLOW_OPERATION, {0, which, id, 0})); }

TEST(DeepNesting, FlowsBeforeTheStageThatStartEachOtherStopAtTheirBounds) {
  // Eight flows, each counting in S1 and then starting the seven others: a start of a flow whose
  // own start runs is refused, so the first start makes every ordered choice of the seven others
  // that runs at most 16 deep: 1 + 7 + 7·6 + ... + 7! = 13,700 starts, at 2 units of work each.
  std::vector<cFlow> flows(8, Flow(TRIGGER_BEFORE_STAGE, {Now(CountInS(1)), StartFlows(1)}));
  cStage s = FloorStage(40);
  fixture::Place(s, Flyer(1, 2, flows), 8, 10);
  Play p(s);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.S(1), 13700);
  EXPECT_EQ(p.Scene().m_Budget.Left(), STAGE_START_WORK - 2 * 13700);
  p.To(5);
  EXPECT_EQ(p.S(1), 13700);
  ASSERT_NE(InPlay(p, 1), nullptr);
}

// "コードの実行" adding 1 to S2, padded with " + 0" to `bytes` bytes.
std::string CountingCode(size_t bytes) {
  std::string text = "S2 = S2 + 1";
  while (text.size() + 4 <= bytes) text += " + 0";
  return text;
}

TEST(DeepNesting, TheWholeStartOfAStageSharesOneBudgetCountingCodeByItsLength) {
  // The same eight flows with a code command of 999 bytes more, adding 1 to S2: each start takes
  // a unit for each of its three commands and one for each byte of the code, 1,002; the stage's
  // start makes 4,194,304 / 1,002 = 4,185 of the 13,700 starts, then none, and plays.
  const std::string code = CountingCode(1000);
  ASSERT_EQ(code.size(), 999u);
  std::vector<cFlow> flows(8, Flow(TRIGGER_BEFORE_STAGE, {Now(CountInS(1)), Now(Code(code)), StartFlows(1)}));
  cStage s = FloorStage(40);
  fixture::Place(s, Flyer(1, 2, flows), 8, 10);
  Play p(s);
  ASSERT_TRUE(p.ok);
  static_assert(STAGE_START_WORK == 4194304);
  EXPECT_EQ(p.S(1), 4185);
  EXPECT_EQ(p.S(2), 4185);
  p.To(3);
  EXPECT_EQ(p.S(1), 4185);
  ASSERT_NE(InPlay(p, 1), nullptr);
}

// An item-list "ステータスの操作" that counts in S1, and "アイテムの取得" of stage item 1.
cFlowCmd ListCount() {
  cFlowCmd c = Cmd(CMD_STATUS, {1, 1, 1, 0, 0, 1, 0, 1});
  c.m_bySelector = 1;
  c.m_byKind = static_cast<int8_t>(CMD_STATUS - LISTCMD_KIND_OFFSET);
  return c;
}
cFlowCmd ListTakeItem1() {
  cFlowCmd c = Cmd(CMD_TAKE_ITEM, {1, 1});
  c.m_bySelector = 1;
  c.m_byKind = static_cast<int8_t>(CMD_TAKE_ITEM - LISTCMD_KIND_OFFSET);
  return c;
}

TEST(DeepNesting, AnItemThatTakesItselfThreeTimesStopsAtTheFramesBudget) {
  // Stage item 1's list takes item 1 three times and counts: some 21 million lists to depth 16.
  // The hero's flow takes it once; each list takes its 4 commands from the frame's budget, which
  // runs 1,048,576 / 4 of them, and the stage plays on.
  cStage s = FloorStage(40, {Flow(TRIGGER_ALWAYS, {Cmd(CMD_TAKE_ITEM, {1, 1}), Wait(1000)})});
  cItemData item = fixture::Item(1);
  item.m_vCmd.assign({ListTakeItem1(), ListTakeItem1(), ListTakeItem1(), ListCount()});
  s.m_vItem.resize(1);
  s.m_vItem.push_back(item);
  Play p(s);
  ASSERT_TRUE(p.ok);
  p.To(3);
  static_assert(FRAME_WORK == 1048576);
  EXPECT_EQ(p.S(1), 262144);
  EXPECT_GT(p.t.world.Hero().m_nHp, 0);
}

TEST(DeepNesting, EveryTakeOfAFrameSharesItsBudgetAndTheNextFrameHasItAgain) {
  // A flying character's every-frame flow takes the self-taking item 256 times: the first take
  // spends the frame's budget, the other 255 run nothing, and each frame adds 262,144 to S1.
  cStage s = fixture::SelfTakingStage(256, fixture::ListCountInS1());
  Play p(s);
  ASSERT_TRUE(p.ok);
  int frame = 0;
  while (p.S(1) == 0 && frame < 10) p.To(++frame);
  ASSERT_EQ(p.S(1), 262144) << "the first frame the character acts in";
  for (int more = 1; more <= 2; ++more) {
    p.To(frame + more);
    EXPECT_EQ(p.S(1), (1 + more) * 262144);
  }
}

TEST(DeepNesting, ACodeCommandOfAListTakesOneUnitForEachByteOfItsText) {
  // The self-taking item's fourth command adds 1 to S2 in a code text of 3,999 bytes: a list
  // takes 4 units and 3,999 more, so a frame runs 1,048,576 / 4,003 = 261 of them.
  const std::string code = CountingCode(4000);
  ASSERT_EQ(code.size(), 3999u);
  cStage s = fixture::SelfTakingStage(1, fixture::ListCode(code));
  Play p(s);
  ASSERT_TRUE(p.ok);
  int frame = 0;
  while (p.S(2) == 0 && frame < 10) p.To(++frame);
  EXPECT_EQ(p.S(2), 261);
  p.To(frame + 1);
  EXPECT_EQ(p.S(2), 2 * 261);
}

// Character 1's flow before the stage (ID 5) starts character 2's (ID 9), which deletes
// character 1's flows of ID 5, among them the one whose start is running: it goes at character
// 1's turn, its start ended by the deletion (S1 stays 0).
TEST(DeepNesting, AStartInsideAStartDeletesTheStartingFlowAtItsOwnersTurn) {
  cFlowCmd startTwo = Now(Cmd(CMD_FLOW_OPERATION, {0, 2, 9, 1}));
  cFlowCmd deleteOne = Now(Cmd(CMD_FLOW_OPERATION, {4, 2, 5, 1}));
  cStage s = FloorStage(40);
  fixture::Place(s, Flyer(1, 2, {Flow(TRIGGER_BEFORE_STAGE, {Now(TargetById(2)), startTwo, Now(CountInS(1))}, 5)}),
                 8, 10);
  fixture::Place(s, Flyer(2, 2, {Flow(TRIGGER_BEFORE_STAGE, {Now(TargetById(1)), deleteOne, Now(CountInS(2))}, 9)}),
                 12, 10);
  Play p(s);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.S(1), 0);
  EXPECT_EQ(p.S(2), 1);
  ASSERT_NE(InPlay(p, 1), nullptr);
  EXPECT_EQ(InPlay(p, 1)->m_vFlowRun.size(), 1u);
  p.To(1);
  EXPECT_TRUE(InPlay(p, 1)->m_vFlowRun.empty());
  EXPECT_EQ(InPlay(p, 2)->m_vFlowRun.size(), 1u);
}

// The hero's flow before the stage starts character 2's, which takes stage item 1: its list
// adds to the hero a flow counting in S3 every frame. The hero's flows grow at its turn, not
// under its running start.
TEST(DeepNesting, AStartInsideAStartAddsTheHerosFlowAtItsTurn) {
  cFlowCmd add = Cmd(CMD_FLOW_OPERATION);
  add.m_bySelector = 1;
  add.m_byKind = 1;
  add.m_vParam = {0, 0};
  add.m_vFlow.assign(1, Flow(TRIGGER_ALWAYS, {CountInS(3)}));
  cStage s = FloorStage(40, {Flow(TRIGGER_BEFORE_STAGE, {Now(TargetById(2)), Now(Cmd(CMD_FLOW_OPERATION, {0, 2, 9, 1})),
                                                         Now(CountInS(1))})});
  fixture::Place(s, Flyer(2, 2, {Flow(TRIGGER_BEFORE_STAGE, {Now(Cmd(CMD_TAKE_ITEM, {1, 1})), Now(CountInS(2))}, 9)}),
                 12, 10);
  cItemData item = fixture::Item(1);
  item.m_vCmd.assign(1, add);
  s.m_vItem.resize(1);
  s.m_vItem.push_back(item);
  Play p(s);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.S(1), 1);
  EXPECT_EQ(p.S(2), 1);
  EXPECT_EQ(p.t.world.Hero().m_vFlowRun.size(), 1u);
  p.To(1);
  EXPECT_EQ(p.t.world.Hero().m_vFlowRun.size(), 2u);
  p.To(3);
  EXPECT_EQ(p.S(3), 2);
}

}  // namespace

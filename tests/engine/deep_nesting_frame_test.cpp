// What a stage nests without end, played through the real frame: a character that runs, every
// frame, a code command of 30,000 nested groups; flows before the stage that start each other;
// an item whose list takes the item again, three times over. Each stops at its bound, and play
// goes on: the part of the code past the bound reads 0 (its box answered) and the flow goes on
// to its next command, the starts and the lists past their bounds are not made. A start inside
// a start that takes flows away from a character, or gives the hero more, leaves that to the
// character's turn: the runs further up stay where they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs/cmd_kind.h"
#include "engine/player.h"
#include "fixture/fixture.h"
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

TEST(DeepNesting, FlowsBeforeTheStageThatStartEachOtherStopAtTheirBound) {
  // Eight flows, each counting in S1 and then starting the seven others: every order of them
  // would be tried (13,699 starts inside the first). The first start is the stage's; inside it,
  // the starts made by the flows' commands end at the bound, and the stage plays.
  std::vector<cFlow> flows(8, Flow(TRIGGER_BEFORE_STAGE, {Now(CountInS(1)), StartFlows(1)}));
  cStage s = FloorStage(40);
  fixture::Place(s, Flyer(1, 2, flows), 8, 10);
  Play p(s);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.S(1), 1 + MAX_NESTED_STARTS);
  p.To(5);
  EXPECT_EQ(p.S(1), 1 + MAX_NESTED_STARTS);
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

TEST(DeepNesting, AnItemThatTakesItselfThreeTimesStopsAtTheListsBound) {
  // Stage item 1's list takes item 1 three times and counts: some 21 million lists to depth
  // 16. The hero's flow takes it once; the lists it takes run 4 commands each, as many as the
  // bound on their commands allows, and the stage plays on.
  cStage s = FloorStage(40, {Flow(TRIGGER_ALWAYS, {Cmd(CMD_TAKE_ITEM, {1, 1}), Wait(1000)})});
  cItemData item = fixture::Item(1);
  item.m_vCmd.assign({ListTakeItem1(), ListTakeItem1(), ListTakeItem1(), ListCount()});
  s.m_vItem.resize(1);
  s.m_vItem.push_back(item);
  Play p(s);
  ASSERT_TRUE(p.ok);
  p.To(3);
  EXPECT_EQ(p.S(1), 1 + MAX_NESTED_LIST_CMDS / 4);
  EXPECT_GT(p.t.world.Hero().m_nHp, 0);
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

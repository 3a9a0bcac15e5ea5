// What a stage nests without end, played through the real frame: a character that runs, every
// frame, a code command of 30,000 nested groups. Play goes on: the part past the bound reads 0,
// its box is answered, and the flow goes on to its next command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs/cmd_kind.h"
#include "fixture/fixture.h"
#include "frame_play.h"
#include "platform/msgbox.h"
#include "script/code_lang.h"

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
  ASSERT_NE(InPlay(1), nullptr);
}

}  // namespace

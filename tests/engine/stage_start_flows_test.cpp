// What the flows run before the stage starts put up (a message, a screen effect, a change of the
// screen's colour) is there when the stage is set up, at the first start and at every restart,
// once each time: the set-up clears what the previous attempt left before those flows run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs/cmd_kind.h"
#include "defs/flow.h"
#include "engine/chara.h"
#include "engine/message_window.h"
#include "engine/play_scene.h"
#include "engine/scr_effect.h"
#include "fixture/fixture.h"
#include "play_scene_kit.h"
#include "defs/cond.h"
#include "project/database.h"
#include "project/system_data.h"

namespace {

using playscene::PlaySceneTest;

// Screen effect 1 of the database and the tables start-up makes of it, whatever an earlier test
// left there; put back afterwards.
class SsfDatabase {
 public:
  SsfDatabase() : saved_(g_Database), forward_(g_vScrEffectTemplate), backward_(g_vScrEffectTemplateRev) {
    if (g_Database.m_vScrEffect.size() < 2) g_Database.m_vScrEffect.resize(2);
    g_Database.m_vScrEffect[1].m_nKind = 1;
    const int v[3] = {10, 0, 100};
    for (int i = 0; i < 3; ++i) g_Database.m_vScrEffect[1].m_nParam[i] = v[i];
    BuildScrEffectTables(g_vScrEffectTemplate, g_vScrEffectTemplateRev);
  }
  ~SsfDatabase() {
    g_Database = saved_;
    g_vScrEffectTemplate = forward_;
    g_vScrEffectTemplateRev = backward_;
  }
  SsfDatabase(const SsfDatabase&) = delete;
  SsfDatabase& operator=(const SsfDatabase&) = delete;

 private:
  cDatabase saved_;
  cSafeVector<cScrEffectState> forward_, backward_;
};

cFlowCmd SsfMessage(const std::string& text) {
  cFlowCmd c = fixture::Command(CMD_MESSAGE);
  c.m_strText = text;
  c.m_vParam[6] = MESSAGE_UNTIL_STAGE_END;
  return c;
}

// The hero's flow before the stage: a message, screen effect 1 and a change of the screen's
// colour to red at 50 % over a tenth; a stage character's: a message of its own.
cStage SsfStage() {
  cStage s = fixture::Stage(20, 15);
  fixture::Fill(s, fixture::Block(1), 0, 14, 19, 14);
  cCharaData hero = fixture::Hero(2);
  cFlowCmd effect = fixture::Command(CMD_SCREEN_EFFECT);
  effect.m_vParam[0] = 1;
  cFlowCmd colour = fixture::Command(CMD_SCREEN_COLOR);
  const int32_t red[] = {255, 0, 0, 50, 0, 1, 0, 0};
  for (size_t i = 0; i < 8; ++i) colour.m_vParam[i] = red[i];
  hero.m_vFlow.assign(1, fixture::Flow(TRIGGER_BEFORE_STAGE, {SsfMessage("Ready"), effect, colour}));
  fixture::Place(s, hero, 2, 13);
  cCharaData guard = fixture::Chara(3);
  guard.m_vFlow.assign(1, fixture::Flow(TRIGGER_BEFORE_STAGE, {SsfMessage("Halt")}));
  fixture::Place(s, guard, 10, 13);
  // One that appears only once stage variable 1 is 1 (never here).
  cCharaData hidden = fixture::Chara(4);
  cCond c;
  c.m_byKind = 2;
  c.m_wIndex = 1;
  c.m_nValue = 1;
  hidden.m_vCond.push_back(c);
  hidden.m_vFlow.assign(1, fixture::Flow(TRIGGER_BEFORE_STAGE, {SsfMessage("Unseen")}));
  fixture::Place(s, hidden, 14, 13);
  fixture::EncloseGrid(s);
  return s;
}

TEST(StageStartFlows, WhatTheyPutUpIsThereOnceTheStageIsSetUpAtEveryStart) {
  SsfDatabase database;
  PlaySceneTest t(SsfStage());
  // The events start the flows for real.
  g_lpfnFireEventEx = nullptr;
  cPlayScene& scene = t.Scene();
  for (const int first : {1, 0, 0}) {
    SCOPED_TRACE(first ? "the first start" : "a restart");
    ASSERT_EQ(scene.SetStage(first ? 0 : 1, first), 1);
    std::vector<std::string> texts;
    for (const cMessageWindow& w : scene.m_lMessage) texts.push_back(w.m_strText);
    EXPECT_EQ(texts, (std::vector<std::string>{"Ready", "Halt"})) << "not the character that does not appear";
    EXPECT_EQ(scene.m_ScrEffect.m_sEffect, 1);
    EXPECT_EQ(scene.m_ScreenColor.m_byRed, 255);
    EXPECT_EQ(scene.m_ScreenColor.m_byGreen, 0);
    EXPECT_EQ(scene.m_ScreenColor.m_nIntensity, 50);
    EXPECT_EQ(scene.m_ScreenColor.m_nDuration, 6) << "a tenth of a second";
  }
}

// With the switch of the old versions, the event reaches every character, appearing or not.
TEST(StageStartFlows, UnderTheOldSwitchEveryCharacterHearsTheStageStart) {
  SsfDatabase database;
  PlaySceneTest t(SsfStage());
  g_lpfnFireEventEx = nullptr;
  const int saved = g_SystemData.m_bLegacy697;
  g_SystemData.m_bLegacy697 = 1;
  const int ok = t.Scene().SetStage(0, 1);
  g_SystemData.m_bLegacy697 = saved;
  ASSERT_EQ(ok, 1);
  std::vector<std::string> texts;
  for (const cMessageWindow& w : t.Scene().m_lMessage) texts.push_back(w.m_strText);
  EXPECT_EQ(texts, (std::vector<std::string>{"Ready", "Halt", "Unseen"}));
}

}  // namespace

// Events fired on a character none of whose runs has the trigger are passed by at once (each
// character keeps the set of its runs' triggers). The set must follow every change of the runs:
// flows added and taken away by the hero's items (フローの変更, also from an item that a shot
// gives in the middle of the damage pass), flows deleted by the flow operation, on the
// character itself at the end of its turn and on another character at once, and characters
// summoned by deaths. A melee where all of that happens is played twice, once with the events
// going through the player's firing and once through the firing as it was before the sets (a
// walk of every run for every event), kept here as the reference: the same flows must start,
// in the same order, and every frame's state must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "defs/cmd_kind.h"
#include "defs/ed_shot.h"
#include "engine/flow_scope.h"
#include "engine/play_digest.h"
#include "engine/play_objects.h"
#include "engine/shot.h"
#include "fixture/fixture.h"
#include "fixture/random_crowd.h"
#include "platform/time.h"
#include "play_scene_kit.h"
#include "project/global_data.h"
#include "project/system_data.h"
#include "script/flow_trigger.h"
#include "script/key_cond.h"
#include "ui/input.h"

namespace {

using playscene::PlaySceneTest;

constexpr int A = 1, B = 2, C = 3;

// The firing as it was: every run of the character walked for every event, the partner cast
// to a character first.
void ReferenceFire(cPlayScene& scene, cChara& chara, int trigger, cObject* lpPartner, int idFilter) {
  cChara* partner = dynamic_cast<cChara*>(lpPartner);
  const int noLimit = g_SystemData.m_bLegacy525;
  const int earlyTest = g_SystemData.m_bLegacy744;
  const cFlowScope scope = cFlowScope::Chara(scene, chara);
  for (size_t i = 0; i < chara.m_vFlowRun.size(); ++i) {
    cFlowRun& run = chara.m_vFlowRun[i];
    if (!run.m_pFlow) continue;
    const cFlow& flow = *run.m_pFlow;
    if (flow.m_byTrigger != trigger) continue;
    if (earlyTest && !noLimit) {
      if (run.m_bTestedThisFrame) continue;
      run.m_bTestedThisFrame = 1;
    }
    if (run.m_bRunning || run.m_bPaused || run.m_bStopForever || run.m_bStartedThisFrame || run.m_bDelete) continue;
    if (trigger == TRIGGER_ALWAYS && flow.m_byGroup != 0 &&
        (chara.m_vGroupRunning.CheckedAt(flow.m_byGroup) || chara.m_vGroupStarted.CheckedAt(flow.m_byGroup))) {
      continue;
    }
    if (idFilter >= 1 && idFilter != flow.m_byId) continue;
    if (!earlyTest && !noLimit) {
      if (run.m_bTestedThisFrame) continue;
      run.m_bTestedThisFrame = 1;
    }
    bool pass;
    if (flow.m_bPartner && partner) {
      const int slot = flow.m_byPartnerSlot;
      cChara* saved = chara.Target(slot);
      chara.SetTarget(slot, partner);
      pass = scene.CheckFlowConds(run, chara) && CheckKeyConds(chara, run);
      if (!pass) chara.SetTarget(slot, saved);
    } else {
      pass = scene.CheckFlowConds(run, chara) && CheckKeyConds(chara, run);
    }
    if (!pass) continue;
    run.m_nStartDir = GetHeldDirection(g_vInput.CheckedAt(0));
    run.Start(scene, chara);
  }
}

cFlowCmd WaitCmd(int tenths) {
  cFlowCmd cmd = fixture::Command(CMD_WAIT);
  cmd.m_sTime = static_cast<int16_t>(tenths);
  return cmd;
}

cFlow IdFlow(int trigger, std::vector<cFlowCmd> cmds, int id, bool partner = false) {
  cFlow f = fixture::Flow(trigger, cmds);
  f.m_byId = static_cast<uint8_t>(id);
  f.m_bPartner = partner ? 1 : 0;
  f.m_byPartnerSlot = 1;
  return f;
}

// "フローの変更" of an item: operation (0 add, 1 change, 2 delete), flow ID, the flows it adds.
cFlowCmd ChangeFlow(int op, int id, std::vector<cFlow> flows) {
  cFlowCmd c;
  c.m_bySelector = 1;
  c.m_byKind = LISTCMD_CHANGE_FLOW;
  c.m_vParam = {op, id};
  c.m_vFlow.assign(flows.begin(), flows.end());
  return c;
}

// "フローの操作": delete the flows of an ID of the character itself (slot 0) or of the one in a
// target slot (1..4).
cFlowCmd DeleteFlows(int id, int slot) {
  cFlowCmd c = fixture::Command(CMD_FLOW_OPERATION);
  c.m_vParam.CheckedAt(0) = 4;  // delete
  c.m_vParam.CheckedAt(1) = 2;  // the flows of an ID
  c.m_vParam.CheckedAt(2) = id;
  c.m_vParam.CheckedAt(3) = slot;
  return c;
}

// The melee: the hero (layer 1) firing on its button with no flow for touches or hits at
// first; 60 characters on layers 2 to 5 whose shots give the hero items that add flows of
// touches, hits, damage and block contacts (ID A, B, C), delete them, or put back the hero's
// first flows; the characters touch and hurt each other, delete their own flows of ID B when
// touched, and those of ID B or C of the hero now and then; their deaths summon others.
cStage MeleeStage(uint32_t seed) {
  fixture::cRandomCrowd crowd(seed);
  cStage& s = crowd.Stage();

  auto shot = [&](int layer) {
    cFlowCmd c = crowd.SprayShot(layer);
    cEdShot& d = *c.m_pShot;
    if (layer != 0 && crowd.Pick(0, 2) == 0) {
      // The stage's palette: item 1 (adding flows) three times in five, 2 and 3 once each.
      const int item = crowd.Pick(1, 5);
      d.m_byItemPalette = 2;
      d.m_sItem = static_cast<int16_t>(item <= 3 ? 1 : item - 2);
    }
    crowd.SetLifetime(c, 2, 8);
    return c;
  };

  cCharaData hero = fixture::Hero(1);
  hero.m_nMaxHp = 1000000;
  hero.m_byLayer = 1;
  const cFlow fire = fixture::cRandomCrowd::WhileButtonHeld({shot(0), WaitCmd(1)});
  hero.m_vFlow.push_back(fire);
  fixture::Place(s, hero, 20, 13);

  // The hero's items.
  // (Short flows: each may start again in the next frame.)
  const cFlow touched = IdFlow(TRIGGER_CHARA, {WaitCmd(0)}, A, true);
  const cFlow hit = IdFlow(TRIGGER_SHOT, {WaitCmd(0)}, A, true);
  const cFlow hurt = IdFlow(TRIGGER_DAMAGE, {WaitCmd(0)}, B);
  const cFlow impact = IdFlow(TRIGGER_IMPACT, {WaitCmd(0)}, C);
  const cFlow floor = IdFlow(TRIGGER_BLOCK_BOTTOM, {WaitCmd(0)}, B);
  const cFlow block = IdFlow(TRIGGER_BLOCK, {WaitCmd(0)}, A);
  cItemData add = fixture::Item(3);
  add.m_vCmd.push_back(ChangeFlow(0, 0, {touched, hit, hurt, impact, floor, block}));
  cItemData remove = fixture::Item(3);
  remove.m_vCmd.push_back(ChangeFlow(2, A, {}));
  cItemData reset = fixture::Item(3);
  reset.m_vCmd.push_back(ChangeFlow(1, 0, {fire}));
  s.m_vItem.push_back(add);
  s.m_vItem.push_back(remove);
  s.m_vItem.push_back(reset);

  // Entry 1: what a death summons.
  cCharaData spawn = fixture::cRandomCrowd::Spawn();
  spawn.m_vFlow.push_back(IdFlow(TRIGGER_CHARA, {WaitCmd(1)}, B, true));
  s.m_vChara.push_back(spawn);

  for (int i = 0; i < 60; ++i) {
    cCharaData c = fixture::Chara(2);
    c.m_byFlying = static_cast<uint8_t>(crowd.Pick(0, 2) != 0);
    c.m_byActRange = 3;
    c.m_byLayer = static_cast<uint8_t>(2 + i % 4);
    c.m_nMaxHp = crowd.Pick(2, 6);
    c.m_nPower = crowd.Pick(0, 2);
    c.m_cImpact = static_cast<int8_t>(crowd.Pick(0, 4));
    c.m_vFlow.push_back(fixture::Flow(TRIGGER_ALWAYS, {WaitCmd(crowd.Pick(2, 8)), shot(c.m_byLayer)}));
    // Touched: its own flows of ID B go at the end of its turn (this one among them).
    c.m_vFlow.push_back(IdFlow(TRIGGER_CHARA, {DeleteFlows(B, 0), WaitCmd(1)}, B, true));
    c.m_vFlow.push_back(IdFlow(TRIGGER_DAMAGE, {WaitCmd(1)}, B));
    c.m_vFlow.push_back(IdFlow(TRIGGER_IMPACT, {WaitCmd(1)}, C));
    // Hit by a shot: the hero (target slot 1 holds it) loses its flows of ID B or C at once.
    c.m_vFlow.push_back(IdFlow(TRIGGER_SHOT, {DeleteFlows(crowd.Pick(0, 1) ? B : C, 1), WaitCmd(3)}, 0));
    crowd.PlaceMember(c, 5);
  }
  return crowd.Finish();
}

// One firing and the runs it started: character, trigger, partner, value, then the run ids.
struct Firing {
  int chara = 0;
  int key = 0;
  int partner = -1;
  int value = 0;
  std::vector<int> started;
  bool operator==(const Firing&) const = default;
};

struct MeleeRun {
  std::vector<uint64_t> digests;
  std::vector<Firing> firings;
  // Flows started whose trigger the hero gained from an item, and changes of the hero's set of
  // triggers seen between frames.
  int heroGainedStarts = 0;
  int heroTriggerChanges = 0;
  int starts = 0;
};

MeleeRun PlayMelee(const cStage& stage, bool reference, int frames) {
  MeleeRun run;
  PlaySceneTest t(stage);
  t.Scene().m_nSeed = 3;
  g_StageData.SetDefContext();
  auto fire = reference ? &ReferenceFire : &FireFlowEvent;
  t.world.onEvent = [&](cChara& c, int key, cObject* partner, int value) {
    std::vector<int32_t> before;
    for (const cFlowRun& r : c.m_vFlowRun) before.push_back(r.m_bStartedThisFrame);
    fire(t.Scene(), c, key, partner, value);
    Firing f{c.m_nId, key, partner ? partner->m_nId : -1, value, {}};
    for (size_t i = 0; i < c.m_vFlowRun.size(); ++i) {
      const cFlowRun& r = c.m_vFlowRun[i];
      if (r.m_bStartedThisFrame && (i >= before.size() || !before[i])) {
        f.started.push_back(r.m_nRunId);
        if (c.m_nKind == 0 && r.m_pFlow && r.m_pFlow->m_byTrigger != TRIGGER_ALWAYS) ++run.heroGainedStarts;
      }
    }
    run.starts += static_cast<int>(f.started.size());
    run.firings.push_back(f);
  };
  std::mt19937 keys(17);
  uint64_t heroTriggers = 0;
  for (int f = 1; f <= frames; ++f) {
    g_vInput[0].SetWords(static_cast<WORD>(keys() % 16), static_cast<WORD>(keys() % 3 == 0 ? 1 : 0));
    g_vInput[0].m_nDirCode = cInput::GetDirCode(&g_vInput[0].m_wDir);
    t.Frames(1);
    AdvanceTestClock(16);
    run.digests.push_back(PlayStateDigest(t.Scene()));
    if (!t.world.Objects().m_vPlayer.empty()) {
      if (t.world.Objects().m_vPlayer[0].m_nRunTriggers != heroTriggers) ++run.heroTriggerChanges;
      heroTriggers = t.world.Objects().m_vPlayer[0].m_nRunTriggers;
    }
  }
  t.world.events.clear();
  return run;
}

TEST(FlowEvents, RunsWhoseTriggersChangeInPlayStartAsAWalkOfEveryRunStartsThem) {
  const cStage stage = MeleeStage(2);
  const MeleeRun now = PlayMelee(stage, false, 150);
  const MeleeRun before = PlayMelee(stage, true, 150);
  ASSERT_EQ(now.digests.size(), before.digests.size());
  for (size_t f = 0; f < now.digests.size(); ++f) ASSERT_EQ(now.digests[f], before.digests[f]) << "frame " << f + 1;
  ASSERT_EQ(now.firings.size(), before.firings.size());
  for (size_t i = 0; i < now.firings.size(); ++i) ASSERT_EQ(now.firings[i], before.firings[i]) << "firing " << i;
  // The melee is one: many flows started, the hero's flows came and went, and the flows it
  // gained started.
  EXPECT_GT(now.starts, 500);
  EXPECT_GT(now.heroTriggerChanges, 5);
  EXPECT_GT(now.heroGainedStarts, 50);
}

// The set of triggers as the runs have them, after each kind of edit of the run list.
TEST(FlowEvents, TheSetOfTriggersFollowsEveryEditOfTheRuns) {
  PlaySceneTest t(fixture::Stage(20, 15));
  cCharaData def = fixture::Chara(2);
  def.m_vFlow = {IdFlow(TRIGGER_ALWAYS, {WaitCmd(1)}, A), IdFlow(TRIGGER_CHARA, {WaitCmd(1)}, B),
                 IdFlow(70, {WaitCmd(1)}, C)};
  cStageChara& c = t.world.PlaceChara(def, 4, 4);
  auto expected = [&c] {
    uint64_t bits = 0;
    for (const cFlowRun& r : c.m_vFlowRun)
      bits |= uint64_t{1} << std::min<int>(r.m_pFlow->m_byTrigger, 63);
    return bits;
  };
  EXPECT_EQ(c.m_nRunTriggers, (uint64_t{1} << TRIGGER_ALWAYS) | (uint64_t{1} << TRIGGER_CHARA) | (uint64_t{1} << 63));
  c.RemoveFlowsById(B);
  EXPECT_EQ(c.m_nRunTriggers, expected());
  EXPECT_EQ(c.m_nRunTriggers & TriggerBit(TRIGGER_CHARA), 0u);
  cSafeVector<cFlow> added = {IdFlow(TRIGGER_SHOT, {WaitCmd(1)}, B)};
  c.BuildFlows(added, 1, 0);
  EXPECT_EQ(c.m_nRunTriggers, expected());
  EXPECT_NE(c.m_nRunTriggers & TriggerBit(TRIGGER_SHOT), 0u);
  c.RemoveFlowAt(0);
  EXPECT_EQ(c.m_nRunTriggers, expected());
  cStageChara copy(c);
  EXPECT_EQ(copy.m_nRunTriggers, c.m_nRunTriggers);
  c.RemoveFlowsById(0);
  EXPECT_EQ(c.m_nRunTriggers, 0u);
  // Triggers 63 and up share one bit; a negative trigger has none.
  EXPECT_EQ(TriggerBit(62), uint64_t{1} << 62);
  EXPECT_EQ(TriggerBit(63), uint64_t{1} << 63);
  EXPECT_EQ(TriggerBit(255), uint64_t{1} << 63);
  EXPECT_EQ(TriggerBit(-1), 0u);
}

// A firing that no run takes leaves the scene's context cleared, as one that walks the runs does.
TEST(FlowEvents, AFiringPassedByClearsTheContext) {
  PlaySceneTest t(fixture::Stage(20, 15));
  cCharaData def = fixture::Chara(2);
  def.m_vFlow = {IdFlow(TRIGGER_CHARA, {WaitCmd(1)}, A)};
  cStageChara& c = t.world.PlaceChara(def, 4, 4);
  g_lpfnFireEventEx = nullptr;
  cFlowRun* anyRun = &c.m_vFlowRun.CheckedAt(0);
  const cFlowScope outer = cFlowScope::Any(t.Scene(), &c, anyRun, &anyRun->m_vCmdState.CheckedAt(0));
  c.FireEvent(t.Scene(), TRIGGER_DAMAGE);
  EXPECT_EQ(t.Scene().m_pCurChara, nullptr);
  EXPECT_EQ(t.Scene().m_pCurRun, nullptr);
  EXPECT_EQ(t.Scene().m_pCurCmd, nullptr);
  EXPECT_EQ(c.m_vFlowRun.CheckedAt(0).m_bTestedThisFrame, 0);
}

}  // namespace

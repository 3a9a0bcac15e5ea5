// Rules of one sub-step of play, seen through real frames: a character that vanishes by its own
// command leaves the characters after it to act in the same sub-step; shots beyond their removal
// range are removed on the first sub-step while the hero lives, and fly on while it is dead; an
// enemy killed by a deadly block or crushed plays the defeat sound; the characters' activation
// comes before the items' appearance conditions.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "defs/cmd_kind.h"
#include "defs/ed_move.h"
#include "defs/ed_shot.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "fixture/fixture.h"
#include "frame_play.h"
#include "play_kit.h"
#include "engine/item.h"
#include "engine/stage_chara.h"
#include "project/save_data.h"
#include "project/system_data.h"
#include "test_thread.h"

namespace {

using frameplay::CountInS;
using frameplay::Flow;
using frameplay::FloorStage;
using frameplay::Flyer;
using frameplay::InPlay;
using frameplay::Play;

constexpr int kSubDefeatSound = 9;

// Three flyers (100 points each) in list order: characters 1 and 3 count their turns in S1 and S3, character 2,
// alone on its side, makes every character of its side vanish (itself) at its first turn.
TEST(SubStepRules, ACharacterVanishingByItsCommandLeavesTheNextOnesTheirTurn) {
  cStage s = FloorStage(40);
  fixture::Place(s, Flyer(1, 1, {Flow(TRIGGER_ALWAYS, {CountInS(1)})}), 8, 8);
  fixture::Place(s, Flyer(2, 3, {Flow(TRIGGER_ALWAYS, {frameplay::Cmd(CMD_VANISH, {0, 3, 1})})}), 10, 8);
  fixture::Place(s, Flyer(3, 1, {Flow(TRIGGER_ALWAYS, {CountInS(3)})}), 12, 8);
  Play p(s);
  ASSERT_TRUE(p.ok);
  p.To(1);
  EXPECT_EQ(InPlay(p, 2), nullptr) << "vanished";
  EXPECT_EQ(g_SaveData.m_nStageScore, 0) << "a character that vanishes is not defeated: its 100 points are not won";
  EXPECT_EQ(p.S(1), 1);
  EXPECT_EQ(p.S(3), 1) << "the character after the vanished one acted in the same sub-step";
  p.To(3);
  EXPECT_EQ(p.S(1), 3);
  EXPECT_EQ(p.S(3), 3);
}

// An item whose appearance condition measures from the hero to its first target (within one half
// block, horizontally) by the target's rectangle as the activation last set it (the old data's
// switch): the sub-step activates the characters before it asks the items, so the condition sees
// the target where it stands now. The target is moved away (or back) after its rectangle was
// taken; its rectangle as the condition reads it says where it stood before.
TEST(SubStepRules, AnItemsConditionSeesTheCharactersAsTheirActivationLeftThem) {
  cStage s = FloorStage(40);
  fixture::Place(s, Flyer(1, 3), 8, 10);
  cItemData item = fixture::Item(1);
  cCond near;
  near.m_byKind = 7;
  near.m_byLeftOwner = 1;
  near.m_nValue = 1;
  near.m_byDistMode = 0;
  near.m_byOp = 0;
  item.m_vCond.push_back(near);
  fixture::Place(s, item, 12, 10);
  Play p(s);
  ASSERT_TRUE(p.ok);
  p.To(1);
  cPlayer& hero = p.Scene().Objects().m_vPlayer[0];
  cStageChara* target = InPlay(p, 1);
  ASSERT_NE(target, nullptr);
  hero.SetTarget(0, target);
  const int legacy = g_SystemData.m_bLegacy782;
  g_SystemData.m_bLegacy782 = 1;
  const struct {
    const char* what;
    double from, to;
    int active;
  } cases[] = {
      {"moved out of reach", 0, 200, 0},
      {"moved into reach", 200, 0, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    target->m_dX = hero.m_dX + k.from;
    target->UpdateFarX();
    target->CalcScreenRect();
    target->m_dX = hero.m_dX + k.to;
    target->UpdateFarX();
    RunAsGameThread([&] { p.Scene().SubStep(1); });
    const cItem* shown = p.Scene().Objects().m_lItem.Find([](cItem&) { return true; });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_bActive, k.active);
  }
  g_SystemData.m_bLegacy782 = legacy;
}

// One sub-step with or without an item in play, the hero alive or dead: the lifetimes of the
// characters and items run down by one while the hero lives and stand still while it is dead; the
// characters are activated either way, one on the screen (its rectangle taken where it now stands,
// 10 dots right of where it was taken last) and not one far beyond the screen's right edge.
TEST(SubStepRules, LifetimesRunWhileTheHeroLivesAndTheCharactersAreActivatedWithOrWithoutItems) {
  const struct {
    const char* what;
    bool item, heroDead;
  } cases[] = {
      {"no item, hero alive", false, false},
      {"no item, hero dead", false, true},
      {"an item, hero alive", true, false},
      {"an item, hero dead", true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    cStage s = FloorStage(40);
    fixture::Place(s, Flyer(1, 3), 8, 10);
    fixture::Place(s, Flyer(2, 3), 38, 10);
    if (k.item) fixture::Place(s, fixture::Item(1), 12, 10);
    Play p(s);
    ASSERT_TRUE(p.ok);
    p.To(1);
    cStageChara* shown = InPlay(p, 1);
    cStageChara* beyond = InPlay(p, 2);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(beyond, nullptr);
    cItem* item = p.Scene().Objects().m_lItem.Find([](cItem&) { return true; });
    ASSERT_EQ(item != nullptr, k.item);
    shown->m_nLife = 5;
    if (item) item->m_nLife = 5;
    const int left = shown->m_rcScreen.left;
    shown->m_dX += 10;
    shown->UpdateFarX();
    shown->m_bActivated = 0;
    beyond->m_bActivated = 0;
    cPlayer& hero = p.Scene().Objects().m_vPlayer[0];
    hero.m_bDead = k.heroDead ? 1 : 0;
    RunAsGameThread([&] { p.Scene().SubStep(1); });
    hero.m_bDead = 0;
    const int life = k.heroDead ? 5 : 4;
    EXPECT_EQ(shown->m_nLife, life);
    if (item) {
      EXPECT_EQ(item->m_nLife, life);
    }
    EXPECT_EQ(shown->m_bActivated, 1);
    EXPECT_EQ(shown->m_bInRange, 1);
    EXPECT_EQ(shown->m_rcScreen.left, left + 10);
    EXPECT_EQ(beyond->m_bActivated, 0);
    EXPECT_EQ(beyond->m_bInRange, 0);
  }
}

// A flyer facing left shoots once at its first turn; the shot is then put beyond the right edge
// of the character shots' removal range (the view's right edge, 0 cells beyond it) and one
// sub-step runs: sub-step 1 removes it while the hero lives; sub-step 2 never does; while the
// hero is dead it flies on, a dot a sub-step.
TEST(SubStepRules, ShotsBeyondTheirRangeGoOnTheFirstSubStepUnlessTheHeroIsDead) {
  const struct {
    const char* what;
    int subStep;
    bool heroDead;
    bool removed;
  } cases[] = {
      {"sub-step 1, hero alive", 1, false, true},
      {"sub-step 2, hero alive", 2, false, false},
      {"sub-step 1, hero dead", 1, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    cStage s = FloorStage(40);
    s.m_RuleCharaShot.m_bRight = 1;
    s.m_RuleCharaShot.m_nRight = 0;
    cFlowCmd shot = frameplay::Cmd(CMD_SHOT);
    CreateEdShot(shot.m_pShot);
    shot.m_pShot->m_byCount = 1;
    shot.m_pShot->m_sSpeed = 10;  // tenths of a dot a frame
    fixture::Place(s, Flyer(1, 2, {Flow(TRIGGER_ALWAYS, {shot, frameplay::Wait(1000)})}), 8, 8);
    Play p(s);
    ASSERT_TRUE(p.ok);
    p.To(1);
    cShot* found = nullptr;
    p.Scene().Objects().m_lShot.ForEach([&](cShot& sh) { found = &sh; });
    ASSERT_NE(found, nullptr);
    // The view spans 320..959 (the camera at its left limit); the stage's cells end at 1599.
    const double right = p.Scene().m_ScrollX.m_dPos + 640;
    ASSERT_EQ(right, 960);
    found->m_dX = 1000;
    found->UpdateFarX();
    ASSERT_EQ(found->IsOutOfShotRange(), 1);
    cPlayer& hero = p.Scene().Objects().m_vPlayer[0];
    hero.m_bDead = k.heroDead ? 1 : 0;
    RunAsGameThread([&] { p.Scene().SubStep(k.subStep); });
    size_t shots = 0;
    double x = 0;
    p.Scene().Objects().m_lShot.ForEach([&](cShot& sh) {
      ++shots;
      x = sh.m_dX;
    });
    EXPECT_EQ(shots, k.removed ? 0u : 1u);
    if (!k.removed) {
      EXPECT_DOUBLE_EQ(x, 999) << "flew on to the left";
    }
    hero.m_bDead = 0;
  }
}

// An enemy (HP 10) that flies into a block while its flight makes it die on touching blocks, or
// that is pressed onto the floor by a falling block character: the defeat sound, once, and it is
// gone. A walker that walks into a deadly chip is only stopped (deadly chips kill the hero
// alone): no sound, and it stays.
TEST(SubStepRules, AnEnemyKilledByABlockOrCrushedPlaysTheDefeatSound) {
  auto forward = [] {
    cFlowCmd c = frameplay::Cmd(CMD_MOVE_LINE, {}, 100);
    CreateEdMove(c.m_pMove);
    c.m_pMove->m_byDirection = 0;  // forward: it faces left
    c.m_pMove->m_sSpeed = 20;
    return c;
  };
  auto enemy = [](int flying, const std::vector<cFlow>& flows) {
    cCharaData c = Flyer(5, 2, flows);
    c.m_byFlying = static_cast<uint8_t>(flying);
    return c;
  };
  const struct {
    const char* what;
    std::function<void(cStage&)> build;
    bool dies;
  } cases[] = {
      {"flies into a block that kills it",
       [&](cStage& s) {
         fixture::Place(s, fixture::Block(4), 10, 8);
         fixture::Place(s, enemy(3, {Flow(TRIGGER_ALWAYS, {forward()})}), 12, 8);
       },
       true},
      {"crushed by a falling block character",
       [&](cStage& s) {
         cCharaData block = fixture::Chara(3);
         block.m_bBlockChara = 1;
         block.m_byFlying = 0;
         fixture::Place(s, enemy(0, {}), 12, 13);
         fixture::Place(s, block, 12, 9);
       },
       true},
      {"walks into a deadly chip",
       [&](cStage& s) {
         fixture::Place(s, fixture::DeadlyBlock(4), 10, 13);
         fixture::Place(s, enemy(0, {Flow(TRIGGER_ALWAYS, {forward()})}), 12, 13);
       },
       false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    cStage s = FloorStage(40);
    k.build(s);
    playkit::WindowRequestRecorder sounds;
    Play p(s);
    ASSERT_TRUE(p.ok);
    ASSERT_NE(InPlay(p, 5), nullptr);
    p.To(120);
    if (k.dies) {
      EXPECT_EQ(InPlay(p, 5), nullptr) << "defeated";
      EXPECT_EQ(sounds.Sounds(), std::vector<int>{kSubDefeatSound});
    } else {
      ASSERT_NE(InPlay(p, 5), nullptr);
      EXPECT_EQ(InPlay(p, 5)->m_nHp, 10);
      // Stopped at the chip's right edge (dot 672), the part of x below a dot kept.
      EXPECT_GE(InPlay(p, 5)->m_dX, (10 + 1 + 10) * 32.0);
      EXPECT_LT(InPlay(p, 5)->m_dX, (10 + 1 + 10) * 32.0 + 1);
      EXPECT_TRUE(sounds.Sounds().empty());
    }
  }
}

}  // namespace

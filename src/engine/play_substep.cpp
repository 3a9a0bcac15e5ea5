// One sub-step of the play frame, in its fixed order: appearance, activation, lifetimes, pauses and
// saved positions, scrolls, the block characters, the hero with its deadly tests, the other
// characters, the shots, off-screen removal, the block item and the damage pass, the pick-up.
// A result that ends the frame stops the remaining walks at once; objects taken out of play are
// only marked, and freed by the sweep after the sub-step.
#include <algorithm>
#include <climits>

#include "core/log.h"
#include "core/sound_request.h"
#include "engine/contacts.h"
#include "engine/map_collision.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/stage_chara.h"
#include "project/stage.h"
#include "project/system_data.h"

namespace {

constexpr int SE_DEFEAT = 9;
constexpr int EDGE_REMOVE_X = 4;
constexpr int EDGE_DIES_Y = 7;
constexpr int EDGE_REMOVE_Y = 8;
constexpr int DEADLY = 2;
// The flow runs of a character that the act-and-move walk asks ahead for.
constexpr size_t kHintedRuns = 4;

bool IsCrushed(const cChara& c) {
  return ((c.m_bPressLeft && c.m_bPressRight) || (c.m_bPressTop && c.m_bPressBottom)) && c.m_nModeCountdown == 0;
}

}  // namespace

void cPlayScene::MoveChara(cStageChara& c, int& remove, int& death) {
  if (c.StepX() == EDGE_REMOVE_X) remove = 1;
  if (m_MapCollision.MoveMapX(c) == DEADLY) death = 1;
  c.ApplyGravity();
  const int y = c.StepY();
  if (y == EDGE_DIES_Y) death = 1;
  if (y == EDGE_REMOVE_Y) remove = 1;
}

int cPlayScene::SubStep(int i) {
  cPlayer& hero = m_Objects.m_vPlayer.CheckedAt(0);
  m_nSubStep = i;
  ++m_nSubStepCount;
  // With no item in play, the characters' activation joins the walk of their lifetimes and saved
  // positions (StartCharas): no item condition can then see the walks between them.
  const bool joined = m_Objects.m_lItem.Stored() == 0;
  UpdateAppearance(!joined);
  StartCharas(hero, joined);
  m_ScrollX.Advance();
  m_ScrollY.Advance();
  // The block characters' walk, when the list holds one (a walk that skips every character
  // changes nothing).
  if (!hero.m_bDead && m_Objects.m_BlockCharas.Any(m_nSubStepCount) && StepCharas(1)) return 1;
  if (!hero.m_bDead && StepHero(hero)) return 1;
  if (!hero.m_bDead && StepCharas(0)) return 1;
  // Shots and swords move even while the hero is dead.
  StepShots(i == 1 && !hero.m_bDead);
  if (i == 1 && !hero.m_bDead) RemoveOutOfRange();
  if (!hero.m_bDead) {
    if (EndsFrame(TakeBlockItem(hero))) return 1;
    if (EndsFrame(StepHits())) return 1;
  }
  if (!hero.m_bDead) {
    if (EndsFrame(PickUpItems(hero))) return 1;
  }
  return 0;
}

void cPlayScene::StartCharas(cPlayer& hero, bool bActivate) {
  // One walk does for each character what three walks over all of them would, in the same order:
  // what each step writes is the character's own (a lifetime that runs out releases the links
  // of others to it, which no step reads), and what it reads is its own and the range flags that
  // the appearance walk set before.
  const bool age = !hero.m_bDead;
  m_Objects.m_lChara.ForEach(
      [&](cStageChara& c) {
        if (bActivate) c.m_bInRange = c.m_bActive ? c.TestActivation(m_vRangeFlag) : 0;
        if (age && !c.m_bDead && c.m_nLife != LIFETIME_UNLIMITED && --c.m_nLife < 0) {
          EraseCharaNode(c);
          return;
        }
        // Pauses, pressed flags and the position before the move.
        c.AgePauses();
        c.ClearPressed();
        c.SavePosition();
      },
      [](const cStageChara& c) { c.PrefetchForSubStepStart(); });
  if (age) {
    m_Objects.m_lItem.ForEach([](cItem& item) {
      if (item.m_nLife == LIFETIME_UNLIMITED) return;
      if (--item.m_nLife < 0) cObjectList<cItem>::Remove(item);
    });
  }
  hero.AgePauses();
  hero.ClearPressed();
  hero.SavePosition();
  hero.SaveFacing();
  hero.SaveLastChip();
}

int cPlayScene::StepCharas(int bBlockCharas) {
  // Set when a result ends the frame: the rest of the walk passes its characters by.
  bool end = false;
  // The lines that a character's act and move read, and no other; then the flow runs' own.
  const auto object = [](const cStageChara& c) { c.PrefetchForActAndMove(); };
  const auto runs = [](const cStageChara& c) { c.PrefetchFlowRuns(kHintedRuns); };
  m_Objects.m_lChara.ForEach([&](cStageChara& c) {
    if (end || (c.m_Data.m_bBlockChara != 0) != (bBlockCharas != 0) || c.m_bDead || !c.m_bActive || !c.m_bInRange)
      return;
    c.FireEvent(*this, TRIGGER_ALWAYS);
    if (c.Act(*this, 0)) {
      if (EndAct(c)) end = true;
      return;
    }
    if (m_bCheckHp && CheckHp()) {
      end = true;
      return;
    }
    int remove = 0, death = 0;
    if (bBlockCharas)
      MoveBlockChara(c, remove, death);
    else
      MoveWalkingChara(c, remove, death);
    if (death) {
      if (Defeat(c)) end = true;
      return;
    }
    if (remove) {
      EraseCharaNode(c);
    } else {
      c.DecayKnockX();
      c.DecayKnockY();
    }
  }, object, runs);
  return end ? 1 : 0;
}

void cPlayScene::MoveBlockChara(cStageChara& c, int& remove, int& death) {
  MoveChara(c, remove, death);
  if (m_MapCollision.MoveMapY(c) == DEADLY) death = 1;
}

void cPlayScene::MoveWalkingChara(cStageChara& c, int& remove, int& death) {
  // The contacts are made at each use, over the sub-step count as it stands then.
  if (c.m_bRiding) cContacts(*this).CarryRider(c);
  MoveChara(c, remove, death);
  if (m_MapCollision.MoveMapY(c) == DEADLY) death = 1;
  if (cContacts(*this).Resolve(c) == DEADLY) death = 1;
  m_MapCollision.RetestX(c);
  m_MapCollision.RetestY(c);
  // Crushed from above and below, or pushed off what it rides.
  if ((c.m_bPressTop && c.m_bPressBottom) || (c.m_bShifted && c.m_bRiding)) death = 1;
}

int cPlayScene::Defeat(cStageChara& c) {
  PlaySysSe(SE_DEFEAT);
  const int r = DefeatChara(c);
  if (r == 1) EraseCharaNode(c);
  return r;
}

int cPlayScene::EndAct(cStageChara& c) {
  if (c.m_bRemoveNow) {
    EraseCharaNode(c);
    return 0;
  }
  const int r = DefeatChara(c);
  if (g_SystemData.m_bOption272) {
    if (r == 1)
      EraseCharaNode(c);
    else
      PlaySysSe(SE_DEFEAT);
  } else {
    EraseCharaNode(c);
  }
  return r;
}

int cPlayScene::StepHero(cPlayer& hero) {
  // Set when the hero's death ends the frame: the tests still to come pass by.
  bool end = false;
  auto dies = [&](const char* line) {
    ErrorLog("%s", line);
    if (KillHero()) end = true;
  };
  auto crushTest = [&](const char* line) {
    if (end || !IsCrushed(hero)) return;
    ErrorLog("Player[P1].LRUD = %d,%d,%d,%d", hero.m_bPressLeft, hero.m_bPressRight, hero.m_bPressTop,
             hero.m_bPressBottom);
    hero.RestorePosition();
    dies(line);
  };
  auto mayDie = [&]() { return !end && !hero.m_bDead && hero.m_nModeCountdown == 0; };

  hero.FireEvent(*this, TRIGGER_ALWAYS);
  if (hero.Act(*this, 0) && KillHero()) return 1;
  if (m_nStageResult == 1) {
    EndPlay();
    m_nState = 4;
    return 1;
  }
  if (m_nStageResult == 2 && KillHero()) return 1;
  if (m_bCheckHp && CheckHp()) return 1;
  ApplyBlockEffect(hero);
  cMapCollision& map = m_MapCollision;
  if (hero.m_bRiding) cContacts(*this).CarryRider(hero);
  hero.StepX();
  map.ScreenEdgeX(hero);
  if (map.MoveMapX(hero) == DEADLY) dies("Dead 1");
  map.ScreenEdgeX(hero);
  hero.ApplyGravity();
  if (!end && hero.StepY() == EDGE_DIES_Y) dies("Dead 2");
  if (!end && map.ScreenEdgeY(hero) == DEADLY) dies("Dead 3");
  if (!end && map.MoveMapY(hero) == DEADLY) dies("Dead 4");
  if (!end && map.ScreenEdgeY(hero) == DEADLY) dies("Dead 5");
  crushTest("Dead SP");
  if (!end && cContacts(*this).Resolve(hero) == DEADLY && mayDie()) dies("Dead 6");
  if (!end && (hero.m_bPressLeft || hero.m_bPressRight) && map.RetestX(hero) == DEADLY && mayDie()) dies("Dead 7");
  if (!end && (hero.m_bPressTop || hero.m_bPressBottom) && map.RetestY(hero) == DEADLY && mayDie()) dies("Dead 8");
  crushTest("Dead 9");
  if (end) return 1;
  hero.DecayKnockX();
  hero.DecayKnockY();
  return 0;
}

void cPlayScene::StepShots(bool bRangeStep) {
  // On the first sub-step a shot beyond its side's removal range goes (not while the hero is
  // dead); a side without any removal side set keeps its shots.
  const cStage& st = g_StageData;
  auto anySide = [](const cRemovalRule& r) { return r.m_bLeft || r.m_bRight || r.m_bTop || r.m_bBottom; };
  const bool removeHeroShots = bRangeStep && anySide(st.m_RuleHeroShot);
  const bool removeCharaShots = bRangeStep && anySide(st.m_RuleCharaShot);
  m_Objects.m_lShot.ForEach([&](cShot& s) {
    // A sword is placed beside its owner by its own step.
    if (s.m_bShot ? s.Move(*this) : s.MoveSword(*this)) {
      cObjectList<cShot>::Remove(s);
      return;
    }
    s.ApplyGravity();
    s.StepY();
    s.StepX(*this);
    if ((s.m_nKind == 0 ? removeHeroShots : removeCharaShots) && s.IsOutOfShotRange()) {
      cObjectList<cShot>::Remove(s);
      return;
    }
    if (s.HitMap(*this)) cObjectList<cShot>::Remove(s);
  });
}

void cPlayScene::RemoveOutOfRange() {
  // Off-screen removal, on the first sub-step of a frame only.
  const cStage& st = g_StageData;
  m_Objects.m_lChara.ForEach([&](cStageChara& c) {
    if (c.m_bDead || !c.m_bActive) return;
    const bool block = c.m_Data.m_bBlockChara != 0;
    if (block ? !m_bRemoveBlockChara : !m_bRemoveChara) return;
    if (c.IsOutOfRange(block ? st.m_RuleBlockChara : st.m_RuleChara)) EraseCharaNode(c);
  });
  if (m_bRemoveItem) {
    m_Objects.m_lItem.ForEach([&](cItem& item) {
      if (item.IsOutOfRange(st.m_RuleItem)) cObjectList<cItem>::Remove(item);
    });
  }
}

int cPlayScene::EndsFrame(int result) {
  if (result == 1) {
    EndPlay();
    m_nState = 4;
    return 1;
  }
  if (result == 2) return KillHero();
  return 0;
}

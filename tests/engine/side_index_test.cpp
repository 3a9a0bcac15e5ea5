// The searches for the nearest character of a side go through an index of the side's list and
// find what a walk of the whole list finds (FindTargetChara, kept as the reference):
//   - cases worked out by hand, through the index of a list long enough to have one: ties to
//     list order wherever the cells lie, one dot nearer winning over list order, the groups of
//     the three modes, the filters, a centre beyond the grids' reach, a character that moves;
//   - more moves between two searches than the index's log of moves keeps;
//   - random crowds on a lattice (equal distances everywhere) that move, change groups, grow,
//     lose characters and carry far-off centres between searches, and a dense crowd asked at
//     every point around it, every search compared with the walk;
//   - a crowd played through the real frame in which every character searches (every filter and
//     range, every side at once, shots that aim at the nearest) while characters move, warp,
//     change zoom and invincibility, die, are summoned, removed and scrolled on and off the
//     screen: played through the index and through the walk, every search's answer and every
//     frame's digest and event are the same.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "defs/cmd_kind.h"
#include "defs/cond.h"
#include "defs/ed_move.h"
#include "defs/ed_shot.h"
#include "engine/chara_search.h"
#include "engine/play_digest.h"
#include "engine/play_objects.h"
#include "engine/shot.h"
#include "engine/side_index.h"
#include "engine/side_list.h"
#include "fixture/fixture.h"
#include "fixture/random_crowd.h"
#include "platform/time.h"
#include "play_scene_kit.h"
#include "project/global_data.h"
#include "script/flow_trigger.h"
#include "ui/input.h"

namespace {

// ---- The index on its own ----

// A side list of characters owned by the test. A character's centre and group are set as the
// engine sets them (screen rectangle, flags) and told to the searches as the engine tells them.
class Side {
 public:
  cStageChara& Add(int cx, int cy, int group) {
    charas_.push_back(std::make_unique<cStageChara>());
    cStageChara& c = *charas_.back();
    c.m_nId = static_cast<int32_t>(charas_.size());
    c.m_bLinksReleased = 1;
    Put(c, cx, cy, group);
    list.push_back(&c);
    return c;
  }
  // Centre (cx, cy) of a 32 × 32 graphic; group 0 active on screen, 1 active off it, 2 inactive.
  static void Put(cChara& c, int cx, int cy, int group) {
    c.m_nGraphicW = c.m_nGraphicH = 32;
    c.m_rcScreen.left = cx - 16;
    c.m_rcScreen.top = cy - 16;
    c.m_bActive = group != 2 ? 1 : 0;
    c.m_bOnScreen = group == 0 ? 1 : 0;
    c.NoteSearchKey();
  }
  cStageChara& At(size_t i) { return *charas_[i]; }
  size_t Made() const { return charas_.size(); }

  cSideList list;

 private:
  std::vector<std::unique_ptr<cStageChara>> charas_;
};

// Forty characters far off (at least 10,000 dots from the points asked about), with character
// ID 9 and off the screen: the list is long enough for the index, and they never win.
void AddFiller(Side& side) {
  for (int i = 0; i < 40; ++i) side.Add(5000 + 64 * i, 5000, 1).m_Data.m_byCharaId = 9;
}

struct Special {
  int x, y, group;
  int id = 0;
  int dead = 0;
};

struct HandCase {
  const char* name;
  std::vector<Special> specials;
  int qx, qy, mode;
  // Filters: alive, character ID (−1: any), the special excluded as the searcher (−1: none).
  int alive = 0;
  int id = -1;
  int self = -1;
  // The special found; −1 none.
  int expect;
};

TEST(SideIndex, HandWorkedCasesThroughTheIndex) {
  const std::vector<HandCase> cases = {
      {"equal distances: the first in list order", {{400, 0, 0}, {-1, -399, 0}}, 0, 0, 1, 0, -1, -1, 0},
      {"equal distances, listed the other way", {{-1, -399, 0}, {400, 0, 0}}, 0, 0, 1, 0, -1, -1, 0},
      {"equal distances, the first far along one axis", {{0, 700, 1}, {350, -350, 1}, {-700, 0, 1}}, 0, 0, 1, 0, -1,
       -1, 0},
      {"one dot nearer beats list order", {{31, 0, 0}, {0, 30, 0}}, 0, 0, 1, 0, -1, -1, 1},
      {"one dot nearer, far out", {{-900, 0, 0}, {0, 899, 0}}, 0, 0, 1, 0, -1, -1, 1},
      {"mode 0: the screen before a nearer one off it", {{5, 0, 1}, {500, 0, 0}}, 0, 0, 0, 0, -1, -1, 1},
      {"mode 1: all as one", {{5, 0, 1}, {500, 0, 0}}, 0, 0, 1, 0, -1, -1, 0},
      {"mode 2: the screen only", {{5, 0, 1}, {500, 0, 0}}, 0, 0, 2, 0, -1, -1, 1},
      {"mode 0: off the screen when none on it passes", {{5, 0, 1, 1}, {6, 0, 0, 2}}, 0, 0, 0, 0, 1, -1, 0},
      {"mode 2: none on the screen passes", {{5, 0, 1, 1}, {6, 0, 0, 2}}, 0, 0, 2, 0, 1, -1, -1},
      {"mode 3 finds none", {{5, 0, 0}}, 0, 0, 3, 0, -1, -1, -1},
      {"mode -1 finds none", {{5, 0, 0}}, 0, 0, -1, 0, -1, -1, -1},
      {"an inactive one is never found", {{1, 0, 2}, {50, 0, 0}}, 0, 0, 1, 0, -1, -1, 1},
      {"the nearest is dead", {{1, 0, 0, 0, 1}, {2, 0, 0}}, 0, 0, 1, 1, -1, -1, 1},
      {"a dead one with no alive filter", {{1, 0, 0, 0, 1}, {2, 0, 0}}, 0, 0, 1, 0, -1, -1, 0},
      {"the searcher itself excluded", {{0, 0, 0}, {3, 0, 0}}, 0, 0, 1, 0, -1, 0, 1},
      {"a centre beyond the grids' reach", {{2000000000, 0, 0}, {0, 0, 0}}, 2000000000, 5, 1, 0, -1, -1, 0},
      {"far below, beyond the reach", {{0, -2000000000, 1}, {0, 0, 1}}, 0, -1999999990, 0, 0, -1, -1, 0},
      {"a point far outside every grid", {{300, 300, 0}, {290, 290, 0}}, -100000, -100000, 1, 0, -1, -1, 1},
  };
  for (const HandCase& hc : cases) {
    SCOPED_TRACE(hc.name);
    Side side;
    AddFiller(side);
    for (const Special& s : hc.specials) {
      cStageChara& c = side.Add(s.x, s.y, s.group);
      c.m_Data.m_byCharaId = static_cast<uint8_t>(s.id);
      c.m_bDead = s.dead;
    }
    cCharaFilter filter;
    filter.bAlive = hc.alive;
    filter.bCharaId = hc.id >= 0 ? 1 : 0;
    filter.nCharaId = hc.id;
    filter.lpSelf = hc.self >= 0 ? &side.At(40 + static_cast<size_t>(hc.self)) : nullptr;
    cSideIndex index;
    cChara* found = index.FindNearest(3, side.list, hc.qx, hc.qy, hc.mode, filter);
    EXPECT_EQ(found, hc.expect >= 0 ? &side.At(40 + static_cast<size_t>(hc.expect)) : nullptr);
    if (hc.mode >= 0 && hc.mode <= 2) {
      EXPECT_EQ(index.IndexedSearches(), 1u);
    }
  }
}

TEST(SideIndex, FollowsACharacterThatMovesAndChangesGroup) {
  Side side;
  AddFiller(side);
  cStageChara& a = side.Add(100, 0, 0);
  cStageChara& b = side.Add(50, 0, 0);
  cSideIndex index;
  const cCharaFilter any;
  EXPECT_EQ(index.FindNearest(2, side.list, 0, 0, 0, any), &b);
  Side::Put(a, 10, 0, 0);
  EXPECT_EQ(index.FindNearest(2, side.list, 0, 0, 0, any), &a);
  // Drawn 160 × 160 (its zoom): the centre moves 64 dots on each axis, to (74, 64).
  a.m_nGraphicW = a.m_nGraphicH = 160;
  a.NoteSearchKey();
  EXPECT_EQ(index.FindNearest(2, side.list, 0, 0, 0, any), &b);
  EXPECT_EQ(index.FindNearest(2, side.list, 74, 64, 0, any), &a);
  a.m_bOnScreen = 0;
  a.NoteSearchKey();
  EXPECT_EQ(index.FindNearest(2, side.list, 74, 64, 0, any), &b);
  EXPECT_EQ(index.FindNearest(2, side.list, 74, 64, 1, any), &a);
  // Appended: taken in at the next search. Swept away: the list is indexed again.
  cStageChara& c = side.Add(75, 64, 0);
  EXPECT_EQ(index.FindNearest(2, side.list, 74, 64, 0, any), &c);
  c.MarkRemoved();
  EXPECT_EQ(index.FindNearest(2, side.list, 74, 64, 0, any), &b);
  side.list.remove_if([](const cChara* p) { return p->m_bRemoved != 0; });
  EXPECT_EQ(index.FindNearest(2, side.list, 74, 64, 1, any), &a);
  EXPECT_EQ(index.IndexedSearches(), index.Searches());
}

// More moves between two searches than the log of moves keeps: it is dropped (and stops while
// nobody reads it), and the index reads every key again.
TEST(SideIndex, MovesBeyondWhatTheLogKeepsAreReadAgain) {
  Side side;
  AddFiller(side);
  cStageChara& a = side.Add(100, 0, 0);
  cStageChara& b = side.Add(50, 0, 0);
  cSideIndex index;
  const cCharaFilter any;
  ASSERT_EQ(index.FindNearest(2, side.list, 0, 0, 1, any), &b);
  for (const int moves : {100000, 300000}) {
    // b ends at (1059, 0).
    for (int i = 0; i < moves; ++i) Side::Put(b, 60 + i % 1000, 0, 0);
    Side::Put(a, 10, 0, 0);
    EXPECT_EQ(index.FindNearest(2, side.list, 0, 0, 1, any), &a) << moves;
    Side::Put(a, 1060, 0, 0);
    EXPECT_EQ(index.FindNearest(2, side.list, 0, 0, 1, any), &b) << moves;
  }
}

TEST(SideIndex, ShortListsAreWalked) {
  for (const size_t n : {cSideIndex::kMinIndexed - 1, cSideIndex::kMinIndexed}) {
    Side side;
    for (size_t i = 0; i < n; ++i) side.Add(static_cast<int>(i) * 10, 0, 0);
    cSideIndex index;
    EXPECT_EQ(index.FindNearest(1, side.list, 11, 0, 1, cCharaFilter()), &side.At(1));
    EXPECT_EQ(index.IndexedSearches(), n < cSideIndex::kMinIndexed ? 0u : 1u) << n << " characters";
  }
}

// Random crowds on a lattice of 16 dots: equal distances everywhere. Between searches characters
// move (on and off the lattice, on and off the screen, far beyond any stage), become inactive,
// are appended (one of them a second time), removed and swept; every search of every mode with
// a random filter is compared with the walk.
TEST(SideIndex, AgreesWithTheWalkOverChangingCrowds) {
  for (const int size : {33, 120, 500, 1500}) {
    SCOPED_TRACE(size);
    std::mt19937 rng(static_cast<uint32_t>(size));
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto lattice = [&](int spread) { return 16 * pick(-spread, spread); };
    Side side;
    auto randomise = [&](cStageChara& c) {
      const int kind = pick(0, 19);
      const int x = kind == 0 ? pick(-2147480000, 2147480000) : kind == 1 ? pick(-5000, 5000) : lattice(40);
      const int y = kind == 0 ? pick(-2147480000, 2147480000) : kind == 1 ? pick(-5000, 5000) : lattice(30);
      Side::Put(c, x, y, pick(0, 9) == 0 ? 2 : pick(0, 1));
      c.m_Data.m_byCharaId = static_cast<uint8_t>(pick(0, 3));
      c.m_bDead = pick(0, 4) == 0;
      c.m_Data.m_byInvincible = static_cast<uint8_t>(pick(0, 5) < 4 ? 0 : pick(1, 2));
      c.m_Data.m_bBlockChara = pick(0, 6) == 0;
      c.m_vVar[0] = pick(-3, 3);
    };
    for (int i = 0; i < size; ++i) randomise(side.Add(0, 0, 0));
    cSideIndex index;
    size_t found = 0;
    size_t searches = 0;
    for (int round = 0; round < 60; ++round) {
      for (int q = 0; q < 20; ++q) {
        cCharaFilter f;
        f.bAlive = pick(0, 1);
        f.bCharaId = pick(0, 3) == 0;
        f.nCharaId = pick(0, 3);
        f.bNotInvincible1 = pick(0, 1);
        f.bNotInvincible2 = pick(0, 1);
        f.bNotBlockChara = pick(0, 1);
        f.bVar = pick(0, 3) == 0;
        f.nOp = pick(0, 7);
        f.nValue = pick(-2, 2);
        auto it = side.list.begin();
        std::advance(it, pick(0, static_cast<int>(side.list.size()) - 1));
        const cChara& from = **it;
        f.lpSelf = pick(0, 1) ? &from : nullptr;
        const int kind = pick(0, 9);
        const int x = kind == 0 ? pick(INT_MIN, INT_MAX) : kind < 4 ? lattice(45) : from.CenterX();
        const int y = kind == 0 ? pick(INT_MIN, INT_MAX) : kind < 4 ? lattice(35) : from.CenterY();
        for (int mode = 0; mode <= 2; ++mode) {
          cChara* viaIndex = index.FindNearest(4, side.list, x, y, mode, f);
          ASSERT_EQ(viaIndex, FindTargetChara(x, y, side.list, mode, f))
              << "round " << round << " query " << q << " mode " << mode << " at " << x << "," << y;
          found += viaIndex ? 1 : 0;
          ++searches;
        }
      }
      // Changes before the next round.
      const int moves = pick(1, size / 4 + 1);
      for (int m = 0; m < moves; ++m) {
        cStageChara& c = side.At(static_cast<size_t>(pick(0, static_cast<int>(side.Made()) - 1)));
        if (c.m_bRemoved) continue;
        if (pick(0, 3) == 0) {
          Side::Put(c, c.CenterX() + 16 * pick(-1, 1), c.CenterY() + 16 * pick(-1, 1), pick(0, 1));
        } else {
          randomise(c);
        }
      }
      for (int a = pick(0, 3); a > 0; --a) randomise(side.Add(0, 0, 0));
      if (round % 7 == 3) side.list.push_back(&side.At(static_cast<size_t>(pick(0, static_cast<int>(side.Made()) - 1))));
      if (round % 5 == 4) {
        for (int r = pick(1, 6); r > 0; --r) side.At(static_cast<size_t>(pick(0, static_cast<int>(side.Made()) - 1))).MarkRemoved();
        side.list.remove_if([](const cChara* p) { return p->m_bRemoved != 0; });
      }
    }
    EXPECT_EQ(index.IndexedSearches(), searches);
    EXPECT_GT(found, searches / 2);
  }
}

// A dense crowd on every dot of a small square, half of it dead: the nearest that passes the
// filter lies a few cells out, and equal distances at the edges of the rings are everywhere.
// Every point around the square asked in every mode, before and after moves of one dot.
TEST(SideIndex, AgreesWithTheWalkInADenseCrowd) {
  std::mt19937 rng(5);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Side side;
  for (int i = 0; i < 150; ++i) side.Add(pick(-10, 10), pick(-10, 10), pick(0, 7) == 0 ? 2 : pick(0, 1)).m_bDead = pick(0, 1);
  cSideIndex index;
  cCharaFilter alive;
  alive.bAlive = 1;
  for (int round = 0; round < 12; ++round) {
    for (int y = -12; y <= 12; ++y)
      for (int x = -12; x <= 12; ++x)
        for (int mode = 0; mode <= 2; ++mode)
          ASSERT_EQ(index.FindNearest(5, side.list, x, y, mode, alive), FindTargetChara(x, y, side.list, mode, alive))
              << "round " << round << " at " << x << "," << y << " mode " << mode;
    for (int m = 0; m < 20; ++m) {
      cStageChara& c = side.At(static_cast<size_t>(pick(0, 149)));
      Side::Put(c, c.CenterX() + pick(-1, 1), c.CenterY() + pick(-1, 1), pick(0, 7) == 0 ? 2 : pick(0, 1));
      c.m_bDead = pick(0, 1);
    }
  }
  EXPECT_EQ(index.IndexedSearches(), index.Searches());
}

// ---- A crowd that searches, through the real frame ----

cFlowCmd Cmd(int kind, std::initializer_list<int32_t> params = {}, int tenths = 0) {
  cFlowCmd c = fixture::Command(kind);
  size_t i = 0;
  for (int32_t p : params) c.m_vParam.CheckedAt(static_cast<int>(i++)) = p;
  if (tenths > 0) {
    c.m_bZeroTime = 0;
    c.m_sTime = static_cast<int16_t>(tenths);
  }
  return c;
}

cFlowCmd Wait(int tenths) { return Cmd(CMD_WAIT, {}, tenths); }

// 40 × 15 cells with a floor, the hero (layer 1) walking and firing shots that aim at or home on
// the nearest of a side; 220 characters on layers 2 to 5 placed on cells (many equal distances),
// one in ten a block character, flying or walking, some acting only near the screen, some in
// play only while a stage variable that the hero counts up is even or odd. Each one moves
// (circles, straight lines, warps, also to a place on the screen), sets its target slots to the
// nearest by random rules (a side or every side, the three ranges and an invalid one, every
// filter and comparison operator), changes its variable, its zoom and its invincibility, fires
// aiming shots, makes its target 2 vanish now and then, and summons two when it dies. The stage
// scrolls with the hero, or also by itself. The hero lasts, or dies and the stage starts again.
cStage SearchCrowdStage(uint32_t seed, bool hitOnScreenOnly, bool autoScroll, bool heroDies) {
  fixture::cRandomCrowd crowd(seed);
  auto pick = [&](int lo, int hi) { return crowd.Pick(lo, hi); };
  cStage& s = crowd.Stage();
  s.m_bHitOnScreenOnly = hitOnScreenOnly ? 1 : 0;
  if (autoScroll) {
    s.m_nScrollModeX = 1;
    s.m_nAutoSpeedX = 15;
  }
  s.m_RuleChara.m_bLeft = s.m_RuleChara.m_bRight = 1;
  s.m_RuleChara.m_nLeft = s.m_RuleChara.m_nRight = 12;

  auto aimingShot = [&](int layer) {
    cFlowCmd c = fixture::ShotCommand(CMD_SHOT, 1);
    cEdShot& d = *c.m_pShot;
    d.m_sSpeed = static_cast<int16_t>(pick(20, 60));
    d.m_sAngle = static_cast<int16_t>(pick(0, 359));
    d.m_bOwnerLayer = 0;
    d.m_byLayer = static_cast<uint8_t>(layer);
    d.m_nPower = pick(0, 1);
    const int kinds[3] = {2, 5, 7};
    d.m_byTrajectory = static_cast<uint8_t>(kinds[pick(0, 2)]);
    d.m_sTrajParam[0] = static_cast<int16_t>(pick(0, 2));
    if (d.m_byTrajectory == 2) {
      d.m_sTrajParam[1] = static_cast<int16_t>(pick(1, 5));
    } else {
      d.m_sTrajParam[1] = static_cast<int16_t>(pick(6, 20));
      d.m_sTrajParam[2] = static_cast<int16_t>(pick(1, 5));
    }
    d.m_bPassBlocks = 1;
    d.m_bLifetime = 1;
    d.m_sLifetime = static_cast<int16_t>(pick(3, 10));
    return c;
  };
  auto search = [&](int layer) {
    const int side = pick(0, 3) == 0 ? pick(1, 5) : (layer % 2 == 0 ? layer + 1 : layer - 1);
    const int range = pick(0, 12) == 0 ? 3 : pick(0, 2);
    const int byVar = pick(0, 2) == 0;
    return Cmd(CMD_SET_TARGET,
               {pick(0, 3), 2, side, pick(0, 5) == 0, range, pick(0, 1), pick(0, 1), pick(0, 1), pick(0, 1),
                pick(0, 4) == 0, pick(0, 3), byVar, pick(0, 1), pick(-2, 2), byVar ? pick(0, 8) : 0, pick(0, 1)});
  };
  auto warp = [&]() {
    cFlowCmd c = Cmd(CMD_WARP);
    CreateEdMove(c.m_pMove);
    if (pick(0, 2) == 0) {
      // To a place on the screen: the character is drawn pinned there.
      c.m_pMove->m_byGoalMode = 5;
      c.m_pMove->m_byCoordMode = 2;
      c.m_pMove->m_sGoalXBlocks = static_cast<int16_t>(pick(1, 18));
      c.m_pMove->m_sGoalYBlocks = static_cast<int16_t>(pick(1, 12));
    } else {
      c.m_pMove->m_byDirection = static_cast<uint8_t>(pick(2, 11));
      c.m_pMove->m_sDistance = static_cast<int16_t>(pick(1, 6));
    }
    return c;
  };
  auto move = [&]() {
    if (pick(0, 1) == 0) {
      cFlowCmd c = Cmd(CMD_MOVE_CIRCLE, {}, pick(3, 8));
      CreateEdMove(c.m_pMove);
      c.m_pMove->m_sRadius = static_cast<int16_t>(pick(1, 3));
      c.m_pMove->m_sDistance = 360;
      return c;
    }
    cFlowCmd c = Cmd(CMD_MOVE_LINE, {}, pick(2, 6));
    CreateEdMove(c.m_pMove);
    c.m_pMove->m_byDirection = static_cast<uint8_t>(pick(2, 11));
    c.m_pMove->m_sSpeed = static_cast<int16_t>(pick(10, 40));
    return c;
  };

  cCharaData hero = fixture::Hero(1);
  hero.m_nMaxHp = 100000;
  hero.m_byInvincible = 1;
  hero.m_byLayer = 1;
  hero.m_vFlow.push_back(fixture::cRandomCrowd::WhileButtonHeld({aimingShot(1), aimingShot(1), Wait(1)}));
  // Stage variable 1 counted up every tenth: characters appear and go as it is even or odd.
  hero.m_vFlow.push_back(fixture::Flow(TRIGGER_ALWAYS, {Cmd(CMD_STATUS, {1, 1, 1, 0, 0, 1, 0, 1}), Wait(1)}));
  // Gone after 4 tenths (the stage starts again), or lasting.
  if (heroDies) hero.m_vFlow.push_back(fixture::Flow(TRIGGER_ALWAYS, {Wait(4), Cmd(CMD_STATUS2, {0, 0, 0})}));
  fixture::Place(s, hero, 3, 13);

  // Entry 1: what a death summons, on the dying character's side: it searches too.
  cCharaData spawn = fixture::cRandomCrowd::Spawn();
  spawn.m_vFlow.push_back(fixture::Flow(TRIGGER_ALWAYS, {search(2), move()}));
  s.m_vChara.push_back(spawn);

  for (int i = 0; i < 220; ++i) {
    cCharaData c = fixture::Chara(2);
    c.m_byLayer = static_cast<uint8_t>(i < 160 ? 2 + i % 2 : 4 + i % 2);
    c.m_byFlying = static_cast<uint8_t>(pick(0, 3) != 0);
    c.m_byActRange = static_cast<uint8_t>(pick(0, 3));
    c.m_byCharaId = static_cast<uint8_t>(pick(0, 3));
    c.m_byInvincible = static_cast<uint8_t>(pick(0, 5) < 4 ? 0 : pick(1, 2));
    c.m_bBlockChara = static_cast<uint8_t>(pick(0, 9) == 0);
    c.m_nMaxHp = pick(1, 4);
    c.m_nPower = pick(0, 1);
    c.m_byZoom = static_cast<uint8_t>(pick(0, 4) == 0 ? 2 : 1);
    if (pick(0, 3) == 0) {
      // In play only while stage variable 1 is even (or while it is odd).
      cCond appear;
      appear.m_byKind = 2;
      appear.m_wIndex = 1;
      appear.m_nValue = 2;
      appear.m_byOp = static_cast<uint8_t>(pick(6, 7));
      c.m_vCond.push_back(appear);
    }
    // Searches: every frame, or one to three of them with waits between.
    std::vector<cFlowCmd> searches;
    for (int n = pick(1, 3); n > 0; --n) searches.push_back(search(c.m_byLayer));
    if (pick(0, 1)) searches.push_back(Wait(pick(1, 3)));
    c.m_vFlow.push_back(fixture::Flow(TRIGGER_ALWAYS, searches));
    // Moves.
    std::vector<cFlowCmd> moves = {move(), move()};
    if (pick(0, 2) == 0) moves.push_back(warp());
    c.m_vFlow.push_back(fixture::Flow(TRIGGER_ALWAYS, moves));
    // Its variable, zoom and invincibility now and then; a shot aiming at the nearest; its
    // target 2 made to vanish, rarely.
    std::vector<cFlowCmd> changes = {Cmd(CMD_STATUS, {0, 0, pick(0, 1), 0, 0, 0, 1, 0, -3, 3}), Wait(pick(1, 4))};
    if (pick(0, 3) == 0) changes.push_back(Cmd(CMD_STATUS2, {0, 5, pick(1, 2)}));
    if (pick(0, 3) == 0) changes.push_back(Cmd(CMD_STATUS2, {0, 4, pick(0, 2)}));
    if (pick(0, 2) == 0) changes.push_back(aimingShot(c.m_byLayer));
    if (pick(0, 15) == 0) changes.push_back(Cmd(CMD_STATUS2, {2, 0, 0}));
    changes.push_back(Wait(pick(2, 6)));
    c.m_vFlow.push_back(fixture::Flow(TRIGGER_ALWAYS, changes));
    crowd.PlaceMember(c, 4);
  }
  return crowd.Finish();
}

struct CrowdRun {
  std::vector<uint64_t> digests;
  uint64_t events = kDigestBasis;
  size_t eventCount = 0;
  size_t searches = 0;
  size_t indexed = 0;
  size_t mismatches = 0;
  size_t stale = 0;
  // Target slots filled at the end of each frame, summed; characters summoned; aiming shots
  // seen; frames with characters of both groups in play.
  size_t targets = 0;
  int summoned = 0;
  size_t aimingShots = 0;
  int offScreenFrames = 0;
  // The hero's deaths followed by a new start of the stage.
  int restarts = 0;
};

CrowdRun PlayCrowd(const cStage& stage, bool walk, int frames) {
  CrowdRun run;
  playscene::PlaySceneTest t(stage);
  t.Scene().m_nSeed = 3;
  cSideIndex& index = t.Scene().Objects().m_SideIndex;
  index.SetWalk(walk);
  index.SetVerifying(!walk);
  // Every list through the index, however short.
  index.SetMinIndexed(0);
  g_StageData.SetDefContext();
  t.world.onEvent = [&t](cChara& c, int key, cObject* partner, int value) {
    FireFlowEvent(t.Scene(), c, key, partner, value);
  };
  std::mt19937 keys(17);
  bool wasDead = false;
  for (int f = 1; f <= frames; ++f) {
    // Right for 60 frames, then left, jumping now and then; button 1 held one frame in three.
    const WORD dir = static_cast<WORD>(((f / 60) % 2 ? 1 : 2) | (keys() % 5 == 0 ? 4 : 0));
    g_vInput[0].SetWords(dir, static_cast<WORD>(keys() % 3 == 0 ? 1 : 0));
    g_vInput[0].m_nDirCode = cInput::GetDirCode(&g_vInput[0].m_wDir);
    t.Frames(1);
    AdvanceTestClock(16);
    run.digests.push_back(PlayStateDigest(t.Scene()));
    for (const playkit::FiredEvent& e : t.world.events) run.events = Fnv1a64(run.events, &e, sizeof e);
    run.eventCount += t.world.events.size();
    t.world.events.clear();
    if (f == 1) run.summoned = -t.Scene().m_nNextId;
    if (f == frames) run.summoned += t.Scene().m_nNextId;
    bool on = false, off = false;
    t.world.Objects().m_lChara.ForEach([&](cStageChara& c) {
      for (int slot = 0; slot < TARGET_SLOTS; ++slot) run.targets += c.Target(slot) ? 1 : 0;
      on = on || (c.m_bActive && c.m_bOnScreen);
      off = off || (c.m_bActive && !c.m_bOnScreen);
    });
    run.offScreenFrames += on && off ? 1 : 0;
    const bool dead = t.world.Objects().m_vPlayer[0].m_bDead != 0;
    run.restarts += wasDead && !dead ? 1 : 0;
    wasDead = dead;
    t.Scene().Objects().m_lShot.ForEach([&](cShot& s) {
      const int traj = s.m_Shot.m_byTrajectory;
      run.aimingShots += traj == 2 || traj == 5 || traj == 7 ? 1 : 0;
    });
  }
  run.searches = index.Searches();
  run.indexed = index.IndexedSearches();
  run.mismatches = index.Mismatches();
  run.stale = index.StaleKeys();
  return run;
}

TEST(SearchingCrowd, PlaysTheSameThroughTheIndexAsThroughAWalkOfTheSides) {
  struct Variant {
    const char* name;
    bool onScreenOnly;
    bool autoScroll;
    bool heroDies;
    // At least this many searches and characters summoned (fewer while the hero is dead).
    size_t searches;
    int summoned;
  };
  for (const Variant v : {Variant{"hits everywhere", false, false, false, 20000, 50},
                          Variant{"hits on the screen only", true, false, false, 20000, 50},
                          Variant{"scrolling by itself", false, true, false, 20000, 50},
                          Variant{"the hero dies, the stage starts again", false, false, true, 8000, 20}}) {
    SCOPED_TRACE(v.name);
    const cStage stage = SearchCrowdStage(11, v.onScreenOnly, v.autoScroll, v.heroDies);
    const CrowdRun indexed = PlayCrowd(stage, false, 150);
    const CrowdRun walked = PlayCrowd(stage, true, 150);
    ASSERT_EQ(indexed.digests.size(), walked.digests.size());
    for (size_t f = 0; f < indexed.digests.size(); ++f)
      ASSERT_EQ(indexed.digests[f], walked.digests[f]) << "frame " << f + 1;
    EXPECT_EQ(indexed.eventCount, walked.eventCount);
    EXPECT_EQ(indexed.events, walked.events);
    // Each search through the index found what the walk finds, from keys that were the
    // characters' own.
    EXPECT_EQ(indexed.mismatches, 0u);
    EXPECT_EQ(indexed.stale, 0u);
    EXPECT_EQ(indexed.searches, walked.searches);
    // (Those of no valid range search nothing.)
    EXPECT_GT(indexed.indexed, indexed.searches * 9 / 10);
    EXPECT_EQ(walked.indexed, 0u);
    // The crowd is one: it searched and found, died and summoned, fired aiming shots, and had
    // characters on and off the screen.
    EXPECT_GT(indexed.searches, v.searches);
    EXPECT_GT(indexed.targets, 20000u);
    EXPECT_GT(indexed.summoned, v.summoned);
    EXPECT_GT(indexed.aimingShots, 50u);
    EXPECT_GT(indexed.offScreenFrames, 100);
    EXPECT_EQ(indexed.restarts > 0, v.heroDies);
  }
}

}  // namespace

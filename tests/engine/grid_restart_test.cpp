// What the player sees of the stage's blocks over several restarts of the same stage: a block
// that shows only once its condition held is hidden again at every new start until the
// condition holds again, whichever chip it is read through, and every block play never touched
// is as the stage file has it, however often the stage is restarted.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "defs/cond.h"
#include "engine/map_collision.h"
#include "engine/map_grid.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "fixture/fixture.h"
#include "play_scene_kit.h"

namespace {

using playscene::PlaySceneTest;

// Grid cell of stage cell (x, y) on a stage 21..44 cells wide (pitch 64).
size_t GrCell(int x, int y) { return static_cast<size_t>((y + 10) * 64 + x + 10); }
double GrAt(int c) { return (c + 10) * 32.0; }

// Whether the block on a cell takes part in play (drawn, solid): its appearance test as the
// drawing and the collision make it.
bool GrSolid(cPlayScene& scene, int x, int y) {
  return scene.CheckBlockConds(scene.Objects().m_MapGrid.Chip(GrCell(x, y))) != 0;
}

// A block of graphic g that shows only while stage variable 1 is 1, or for good once it was,
// when once is set.
cBlockData GrShownBy(int graphic, bool once) {
  cBlockData b = fixture::Block(graphic);
  cCond c;
  c.m_byKind = 2;
  c.m_wIndex = 1;
  c.m_nValue = 1;
  c.m_byOp = 0;
  b.m_vCond.push_back(c);
  b.m_bCondOnce = once ? 1 : 0;
  return b;
}

constexpr int kGrW = 24, kGrH = 12;

// A 24 × 12 stage: a floor, a wall of plain blocks on rows 3 and 4 (graphic 10 + column), a
// once-conditional block at (20, 6) and at (21, 6), and the hero.
cStage GrStage() {
  cStage s = fixture::Stage(kGrW, kGrH);
  fixture::Fill(s, fixture::Block(1), 0, 11, kGrW - 1, 11);
  for (int x = 2; x < 18; ++x) {
    fixture::Place(s, fixture::Block(10 + x), x, 3);
    fixture::Place(s, fixture::Block(40 + x), x, 4);
  }
  fixture::Place(s, GrShownBy(3, true), 20, 6);
  fixture::Place(s, GrShownBy(4, true), 21, 6);
  fixture::Place(s, fixture::Hero(2), 1, 10);
  fixture::EncloseGrid(s);
  return s;
}

// The graphic the stage file puts on each cell (the later placement on a cell wins).
std::map<std::pair<int, int>, int> GrExpected(const cStage& s) {
  std::map<std::pair<int, int>, int> m;
  for (const cBlockData& b : s.m_vPlacedBlock)
    if (b.m_wHeadA < kGrW && b.m_wHeadB < kGrH) m[{b.m_wHeadA, b.m_wHeadB}] = b.m_wGraphic;
  return m;
}

void ExpectAsStageFile(cMapGrid& grid, const std::map<std::pair<int, int>, int>& expected) {
  for (int y = -10; y < kGrH + 10; ++y)
    for (int x = -10; x < kGrW + 10; ++x) {
      auto it = expected.find({x, y});
      const int want = it == expected.end() ? 0 : it->second;
      ASSERT_EQ(grid.Chip(GrCell(x, y)).m_wGraphic, want) << "cell " << x << "," << y;
    }
}

TEST(GridRestart, AOnceBlockLatchedInPlayIsHiddenAtEachNewStartUntilItsConditionHolds) {
  PlaySceneTest t(GrStage());
  cPlayScene& scene = t.Scene();
  ASSERT_EQ(scene.SetStage(0, 1), 1);
  for (int start = 0; start < 4; ++start) {
    SCOPED_TRACE(start);
    if (start > 0) {
      ASSERT_EQ(scene.SetStage(1, 0), 1);
    }
    EXPECT_FALSE(GrSolid(scene, 20, 6)) << "hidden before its condition holds";
    scene.m_vStageVar[1] = 1;
    EXPECT_TRUE(GrSolid(scene, 20, 6));
    scene.m_vStageVar[1] = 0;
    EXPECT_TRUE(GrSolid(scene, 20, 6)) << "once latched it stays";
  }
}

// A restart makes the play objects anew in their place with the map grid carried over: the
// scene's map collision reads the grid the objects hold, with the stage's blocks on it.
TEST(GridRestart, TheMapCollisionReadsTheObjectsGridAfterARestart) {
  PlaySceneTest t(GrStage());
  cPlayScene& scene = t.Scene();
  ASSERT_EQ(scene.SetStage(0, 1), 1);
  const cMapGrid* grid = &scene.Objects().m_MapGrid;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    if (start > 0) {
      ASSERT_EQ(scene.SetStage(1, 0), 1);
    }
    EXPECT_EQ(&scene.Objects().m_MapGrid, grid);
    const int wall = static_cast<int>(GrCell(5, 3));
    EXPECT_EQ(&scene.MapCollision().Chip(wall), &scene.Objects().m_MapGrid.Chip(GrCell(5, 3)));
    EXPECT_EQ(scene.MapCollision().Chip(wall).m_wGraphic, 15);
    EXPECT_EQ(scene.MapCollision().Chip(static_cast<int>(GrCell(5, 5))).m_wGraphic, 0);
  }
}

// The restart gives the chips of changed cells back and hands them to the cells read next. A
// chip that showed a latched conditional block summoned in play must not carry its latch into
// the block of the stage that reads it after the restart.
TEST(GridRestart, AChipGivenBackAndReusedCarriesNoLatchIntoTheNextStart) {
  PlaySceneTest t(GrStage());
  cPlayScene& scene = t.Scene();
  ASSERT_EQ(scene.SetStage(0, 1), 1);
  cSummonBlockParams put;
  // Summoned conditional blocks on empty cells and on plain blocks, all latched; the stage's own
  // conditional blocks not read in this play.
  const int cells[][2] = {{5, 7}, {6, 7}, {7, 3}, {8, 4}, {9, 8}};
  for (const auto& c : cells) scene.SummonBlock(GrAt(c[0]), GrAt(c[1]), put, GrShownBy(7, true));
  scene.m_vStageVar[1] = 1;
  for (const auto& c : cells) ASSERT_TRUE(GrSolid(scene, c[0], c[1]));
  scene.m_vStageVar[1] = 0;
  for (const auto& c : cells) ASSERT_TRUE(GrSolid(scene, c[0], c[1])) << "latched";

  ASSERT_EQ(scene.SetStage(1, 0), 1);
  EXPECT_FALSE(GrSolid(scene, 20, 6)) << "the first block read after the restart";
  EXPECT_FALSE(GrSolid(scene, 21, 6));
  for (const auto& c : cells) {
    EXPECT_FALSE(GrSolid(scene, c[0], c[1]) && scene.Objects().m_MapGrid.Chip(GrCell(c[0], c[1])).m_wGraphic == 7)
        << "the summoned block is gone at " << c[0] << "," << c[1];
  }
  scene.m_vStageVar[1] = 1;
  EXPECT_TRUE(GrSolid(scene, 20, 6));
  EXPECT_TRUE(GrSolid(scene, 21, 6));
}

// Rounds of play each change some cells, some twice (take away, put over, put into an empty
// cell, hold an empty cell as a floor), read the whole grid and latch the conditional blocks: after every
// restart the whole grid, margin included, is the stage file's.
TEST(GridRestart, EveryRestartGivesBackTheStageFilesBlocksUnchangedOrNot) {
  const cStage stage = GrStage();
  const auto expected = GrExpected(stage);
  PlaySceneTest t(stage);
  cPlayScene& scene = t.Scene();
  ASSERT_EQ(scene.SetStage(0, 1), 1);
  ASSERT_NO_FATAL_FAILURE(ExpectAsStageFile(scene.Objects().m_MapGrid, expected));
  cSummonBlockParams put;
  cSummonBlockParams take;
  take.nMode = 1;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // Each round touches other cells, so that the cells put back in one round and the cells
    // read for the first time in the next share the chips given back.
    const int a = 2 + (round * 3) % 15;
    // Some cells changed twice in the same play.
    scene.SummonBlock(GrAt(a), GrAt(3), take, cBlockData());
    scene.SummonBlock(GrAt(a), GrAt(3), take, cBlockData());
    scene.SummonBlock(GrAt(a + 1), GrAt(4), put, fixture::Block(97));
    scene.SummonBlock(GrAt(a + 1), GrAt(4), put, fixture::Block(99));
    scene.SummonBlock(GrAt(a), GrAt(8), put, fixture::Block(98));
    scene.SummonBlock(GrAt(a), GrAt(8), put, fixture::Block(98));
    scene.Objects().m_MapGrid.Hold(GrCell(a + 2, 9));
    if (round % 2 == 1)
      for (size_t i = 0; i < scene.Objects().m_MapGrid.size(); ++i) scene.Objects().m_MapGrid.Chip(i);
    scene.m_vStageVar[1] = 1;
    ASSERT_TRUE(GrSolid(scene, 20, 6));
    ASSERT_TRUE(GrSolid(scene, 21, 6));
    scene.m_vStageVar[1] = 0;
    ASSERT_EQ(scene.Objects().m_MapGrid.Chip(GrCell(a, 3)).m_wGraphic, 0);
    ASSERT_EQ(scene.Objects().m_MapGrid.Chip(GrCell(a + 1, 4)).m_wGraphic, 99);

    ASSERT_EQ(scene.SetStage(1, 0), 1);
    // After a play that read every cell, the whole grid; else only the changed cells, so that
    // the next play starts with cells still unread.
    if (round % 2 == 1) {
      ASSERT_NO_FATAL_FAILURE(ExpectAsStageFile(scene.Objects().m_MapGrid, expected));
    } else {
      EXPECT_EQ(scene.Objects().m_MapGrid.Chip(GrCell(a, 3)).m_wGraphic, 10 + a);
      EXPECT_EQ(scene.Objects().m_MapGrid.Chip(GrCell(a + 1, 4)).m_wGraphic, 40 + a + 1);
      EXPECT_TRUE(scene.Objects().m_MapGrid.IsEmpty(GrCell(a, 8)));
      EXPECT_TRUE(scene.Objects().m_MapGrid.IsEmpty(GrCell(a + 2, 9)));
    }
    EXPECT_FALSE(GrSolid(scene, 20, 6));
    EXPECT_FALSE(GrSolid(scene, 21, 6));
  }
}

}  // namespace

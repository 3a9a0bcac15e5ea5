// The play grid of compact cells: what each cell reads after a build, the chips it makes only for
// the cells play reads, the addresses held for floors, the reads out of range, and the restart
// of the same stage, which puts back exactly the cells play changed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/safe_container.h"
#include "defs/cond.h"
#include "engine/map_grid.h"
#include "engine/play_objects.h"
#include "fixture/fixture.h"
#include "play_scene_kit.h"
#include "temp_dir.h"

namespace {

using playscene::PlaySceneTest;

// Grid cell of stage cell (x, y) on a stage up to 44 cells wide (pitch 64).
size_t Cell(int x, int y) { return static_cast<size_t>((y + 10) * 64 + x + 10); }

cBlockData Graphic(int graphic, int hit = 1) {
  cBlockData b = fixture::Block(graphic);
  b.m_byHit = static_cast<uint8_t>(hit);
  return b;
}

// A stage of 30 × 15: a floor of graphic 1 on the bottom row, blocks of graphics 5 and 6, a
// second placement of graphic 7 on the cell of graphic 5 and one outside the stage.
cStage GridStage() {
  cStage s = fixture::Stage(30, 15);
  fixture::Fill(s, Graphic(1), 0, 14, 29, 14);
  fixture::Place(s, Graphic(5), 4, 4);
  fixture::Place(s, Graphic(6, 2), 8, 4);
  fixture::Place(s, Graphic(7), 4, 4);
  fixture::Place(s, Graphic(9), 30, 4);
  fixture::Place(s, fixture::Hero(2), 1, 13);
  fixture::EncloseGrid(s);
  return s;
}

int GraphicAt(PlaySceneTest& t, int x, int y) { return t.world.Objects().m_MapGrid.Chip(Cell(x, y)).m_wGraphic; }

TEST(MapGrid, CellsReadTheirLastPlacementAndTheEmptyCellsOneSharedEmptyChip) {
  PlaySceneTest t(GridStage());
  ASSERT_EQ(t.Scene().SetStage(0, 1), 1);
  ASSERT_EQ(t.world.Objects().m_MapGrid.size(), static_cast<size_t>(35 * 64));
  EXPECT_EQ(GraphicAt(t, 4, 4), 7) << "the later placement on a cell";
  EXPECT_EQ(GraphicAt(t, 8, 4), 6);
  EXPECT_EQ(t.world.Objects().m_MapGrid.Chip(Cell(8, 4)).GetHitType(1), 2);
  EXPECT_EQ(GraphicAt(t, 0, 14), 1);
  EXPECT_EQ(GraphicAt(t, 29, 14), 1);
  // The placement at column 30 is outside the stage: the margin cell there is empty.
  EXPECT_TRUE(t.world.Objects().m_MapGrid.IsEmpty(Cell(30, 4)));
  EXPECT_FALSE(t.world.Objects().m_MapGrid.IsEmpty(Cell(4, 4)));
  std::set<const MapChip*> empties;
  int passing = 0;
  for (size_t i = 0; i < t.world.Objects().m_MapGrid.size(); ++i) {
    MapChip& chip = t.world.Objects().m_MapGrid.Chip(i);
    passing += chip.GetHitType(1) == 0;
    if (t.world.Objects().m_MapGrid.IsEmpty(i)) empties.insert(&chip);
  }
  EXPECT_EQ(passing, 35 * 64 - 32) << "30 floor cells and two blocks";
  EXPECT_EQ(empties.size(), 1u) << "every empty cell reads the same chip";
  EXPECT_EQ((*empties.begin())->m_wGraphic, 0);
  EXPECT_EQ((*empties.begin())->m_byHit, 0);
}

TEST(MapGrid, ChipsAreMadeOnlyForTheBlockCellsPlayReads) {
  PlaySceneTest t(GridStage());
  cStage& st = g_StageData;
  t.world.Objects().m_MapGrid.Rebuild(st, t.Scene().m_ScrollX, t.Scene().m_ScrollY);
  EXPECT_EQ(t.world.Objects().m_MapGrid.ChipCount(), 1u) << "the empty chip alone";
  MapChip& first = t.world.Objects().m_MapGrid.Chip(Cell(8, 4));
  EXPECT_EQ(t.world.Objects().m_MapGrid.ChipCount(), 2u);
  EXPECT_EQ(&t.world.Objects().m_MapGrid.Chip(Cell(8, 4)), &first) << "made once, read at the same address after";
  t.world.Objects().m_MapGrid.Chip(Cell(3, 3));
  EXPECT_EQ(t.world.Objects().m_MapGrid.ChipCount(), 2u) << "an empty cell makes no chip";
  for (size_t i = 0; i < t.world.Objects().m_MapGrid.size(); ++i) t.world.Objects().m_MapGrid.Chip(i);
  EXPECT_EQ(t.world.Objects().m_MapGrid.ChipCount(), 1u + 30 + 2) << "one chip per cell holding a block";
  EXPECT_EQ(t.world.Objects().m_MapGrid.ChangedCount(), 0u) << "reading changes nothing";
}

TEST(MapGrid, AHeldCellKeepsItsOwnAddressAndSeesWhatIsWrittenThere) {
  PlaySceneTest t(GridStage());
  ASSERT_EQ(t.Scene().SetStage(0, 1), 1);
  MapChip* a = &t.world.Objects().m_MapGrid.Hold(Cell(2, 2));
  MapChip* b = &t.world.Objects().m_MapGrid.Hold(Cell(3, 2));
  EXPECT_NE(a, b) << "two empty cells held are two chips";
  EXPECT_EQ(a->GetHitType(1), 0);
  EXPECT_EQ(&t.world.Objects().m_MapGrid.Hold(Cell(2, 2)), a);
  EXPECT_EQ(&t.world.Objects().m_MapGrid.Chip(Cell(2, 2)), a);
  cSummonBlockParams put;
  t.Scene().SummonBlock((2 + 10) * 32.0, (2 + 10) * 32.0, put, Graphic(8));
  EXPECT_EQ(a->m_wGraphic, 8) << "the held address is the cell's";
  EXPECT_EQ(&t.world.Objects().m_MapGrid.Hold(Cell(8, 4)), &t.world.Objects().m_MapGrid.Chip(Cell(8, 4)));
}

TEST(MapGrid, ReadsOutOfRangeGiveCellZerosChipOrOnAnEmptyGridTheSpareChip) {
  {
    PlaySceneTest t(GridStage());
    ASSERT_EQ(t.Scene().SetStage(0, 1), 1);
    const int size = static_cast<int>(t.world.Objects().m_MapGrid.size());
    EXPECT_EQ(&t.world.Objects().m_MapGrid.CheckedAt(size - 1),
              &t.world.Objects().m_MapGrid.Chip(static_cast<size_t>(size - 1)));
    // Cell 0 given a block of its own: the reads beyond either end read it.
    cSummonBlockParams put;
    t.Scene().SummonBlock(0, 0, put, Graphic(4));
    for (int index : {-1, size}) {
      SCOPED_TRACE(index);
      EXPECT_EQ(&t.world.Objects().m_MapGrid.CheckedAt(index), &t.world.Objects().m_MapGrid.Chip(0));
      EXPECT_EQ(&t.world.Objects().m_MapGrid.CheckedHold(index), &t.world.Objects().m_MapGrid.Chip(0));
      EXPECT_EQ(t.world.Objects().m_MapGrid.CheckedAt(index).m_wGraphic, 4);
    }
  }
  cMapGrid empty;
  EXPECT_EQ(&empty.CheckedAt(0), &SpareElement<MapChip>());
  EXPECT_EQ(&empty.CheckedHold(-1), &SpareElement<MapChip>());
}

// Play puts a block in an empty cell, takes one away, puts one over another, latches a block's
// appearance conditions and holds an empty cell as a floor: the restart of the same stage
// puts back exactly the stage's cells.
TEST(MapGrid, TheRestartPutsBackTheCellsPlayChangedFromTheStage) {
  cStage s = GridStage();
  cBlockData shown = Graphic(3);
  shown.m_vCond.push_back(cCond());
  fixture::Place(s, shown, 12, 4);
  PlaySceneTest t(s);
  ASSERT_EQ(t.Scene().SetStage(0, 1), 1);
  cSummonBlockParams put;
  cSummonBlockParams take;
  take.nMode = 1;
  auto at = [](int c) { return (c + 10) * 32.0; };
  t.Scene().SummonBlock(at(2), at(2), put, Graphic(8));
  t.Scene().SummonBlock(at(4), at(4), take, Graphic(8));
  t.Scene().SummonBlock(at(8), at(4), put, Graphic(9));
  t.world.Objects().m_MapGrid.Chip(Cell(12, 4)).m_bConditionLatch = 1;
  t.world.Objects().m_MapGrid.Hold(Cell(20, 2));
  ASSERT_EQ(GraphicAt(t, 2, 2), 8);
  ASSERT_NE(GraphicAt(t, 4, 4), 7);
  ASSERT_EQ(GraphicAt(t, 8, 4), 9);
  EXPECT_EQ(t.world.Objects().m_MapGrid.ChangedCount(), 4u);
  const size_t chips = t.world.Objects().m_MapGrid.ChipCount();

  ASSERT_EQ(t.Scene().SetStage(1, 0), 1);
  EXPECT_TRUE(t.world.Objects().m_MapGrid.IsEmpty(Cell(2, 2)));
  EXPECT_EQ(GraphicAt(t, 2, 2), 0);
  EXPECT_EQ(GraphicAt(t, 4, 4), 7);
  EXPECT_EQ(GraphicAt(t, 8, 4), 6);
  EXPECT_EQ(t.world.Objects().m_MapGrid.Chip(Cell(8, 4)).GetHitType(1), 2);
  EXPECT_TRUE(t.world.Objects().m_MapGrid.IsEmpty(Cell(20, 2)));
  EXPECT_EQ(t.world.Objects().m_MapGrid.Chip(Cell(12, 4)).m_bConditionLatch, 0);
  EXPECT_EQ(GraphicAt(t, 0, 14), 1) << "cells play did not change stay";
  EXPECT_EQ(t.world.Objects().m_MapGrid.ChangedCount(), 0u);
  EXPECT_LE(t.world.Objects().m_MapGrid.ChipCount(), chips) << "the chips of the put-back cells are given back";
  // Changed again after the restart, and put back again.
  t.Scene().SummonBlock(at(4), at(4), take, Graphic(8));
  ASSERT_EQ(t.Scene().SetStage(1, 0), 1);
  EXPECT_EQ(GraphicAt(t, 4, 4), 7);
}

TEST(MapGrid, TheRestartAfterADeathPutsBackABlockPlayTookAway) {
  PlaySceneTest t(GridStage());
  ASSERT_EQ(t.Scene().SetStage(0, 1), 1);
  cSummonBlockParams take;
  take.nMode = 1;
  t.Scene().SummonBlock((4 + 10) * 32.0, (4 + 10) * 32.0, take, cBlockData());
  ASSERT_NE(GraphicAt(t, 4, 4), 7);
  g_SaveData.MarkStageStart();
  t.Scene().RestartAfterDeath();
  EXPECT_EQ(t.Scene().m_nState, 1);
  EXPECT_EQ(GraphicAt(t, 4, 4), 7);
}

// A stage whose blocks were read anew is built anew, even when its list has the same length.
TEST(MapGrid, AStageReadAnewIsBuiltAnew) {
  PlaySceneTest t(GridStage());
  ASSERT_EQ(t.Scene().SetStage(0, 1), 1);
  EXPECT_FALSE(t.world.Objects().m_MapGrid.Build(g_StageData, t.Scene().m_ScrollX, t.Scene().m_ScrollY))
      << "the same blocks";
  // A stage read anew: its stamp is new, though its list has the same length (and here the
  // same place in memory).
  cStage moved = GridStage();
  moved.m_vPlacedBlock[30].m_wHeadA = 5;  // graphic 5 moves one cell to the right
  const void* place = g_StageData.m_vPlacedBlock.data();
  g_StageData = moved;
  ASSERT_EQ(g_StageData.m_vPlacedBlock.data(), place);
  ASSERT_EQ(t.Scene().SetStage(1, 0), 1);
  EXPECT_EQ(GraphicAt(t, 5, 4), 5);
  EXPECT_EQ(GraphicAt(t, 4, 4), 7);
  // Read from a stage file.
  cStage read = GridStage();
  read.m_vPlacedBlock[31].m_wHeadA = 9;  // graphic 6 moves one cell to the right
  TempDir dir;
  const std::string path = dir / "moved.stg4_000";
  ASSERT_EQ(read.SaveFile(path.c_str()), 1);
  ASSERT_EQ(g_StageData.LoadFile(path.c_str()), 1);
  ASSERT_EQ(t.Scene().SetStage(1, 0), 1);
  EXPECT_EQ(GraphicAt(t, 9, 4), 6);
  EXPECT_TRUE(t.world.Objects().m_MapGrid.IsEmpty(Cell(8, 4)));
}

}  // namespace

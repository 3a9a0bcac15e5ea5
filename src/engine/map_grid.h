// The map grid of the running stage: a cell for every cell of the stage and its margin of 10
// cells, row by row with a row pitch that is a power of two. A cell holds a number: 0 for a
// cell without a block, else the block placed on it (its index in the stage's placements) or
// its own chip. A chip is the full record a cell reads (MapChip); a cell's chip is made from its
// placement the first time play reads the cell, and every cell without a block reads the one
// shared empty chip. A map's memory and its set-up time so grow with what play reaches, not with
// its area or its blocks.
//
// A chip stays at its address while the grid is not built again, so a character may hold its
// floor by address. A cell that play changes, or whose address is held, gets a chip of its own
// and is listed; the restart of the same stage puts back only the listed cells, to read their
// placements again, and clears the latches of appearance conditions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "defs/block_data.h"

class cStage;
class cScroll;

class cMapGrid {
 public:
  cMapGrid();
  ~cMapGrid();
  cMapGrid(const cMapGrid&) = delete;
  cMapGrid& operator=(const cMapGrid&) = delete;

  // The number of cells; none before the first build and after clear.
  size_t size() const { return m_vCell.size(); }
  bool empty() const { return m_vCell.empty(); }
  // Drops every cell and chip.
  void clear();

  // The chip a cell reads: its own (made from its placement on the first read), or the shared
  // empty chip. The shared chip is read only (it has no appearance conditions, so no latch is
  // ever set in it).
  MapChip& Chip(size_t cell) {
    const uint32_t v = m_vCell[cell];
    if (v & kPlaced) return MakeChip(cell);
    return ChipAt(v & kChipMask);
  }
  // Chip(index) with the bounds tested as cSafeVector::CheckedAt tests them, with the same
  // report (the element size a chip's): out of range, cell 0's chip, or on an empty grid the
  // spare chip.
  MapChip& CheckedAt(int index);
  // The cell's own chip, to hold its address: a cell without a block first gets a copy of the
  // empty chip (and is listed).
  MapChip& Hold(size_t cell);
  // CheckedAt for Hold.
  MapChip& CheckedHold(int index);
  // The cell's own chip, to be written: the cell is listed as changed by play.
  MapChip& Write(size_t cell);
  MapChip& operator[](size_t cell) { return Write(cell); }
  // Whether the cell has neither a block nor a chip of its own.
  bool IsEmpty(size_t cell) const { return (m_vCell[cell] & ~kListed) == 0; }
  // Whether count cells from first on, stride apart, are all empty (IsEmpty): a line of the
  // grid read straight from the cell numbers, without making a chip. The cells must lie in the
  // grid.
  bool AllEmpty(size_t first, size_t count, size_t stride) const {
    const uint32_t* cell = m_vCell.data() + first;
    for (size_t i = 0; i < count; ++i, cell += stride)
      if ((*cell & ~kListed) != 0) return false;
    return true;
  }

  // The chips held, the shared one included, and the cells listed as changed.
  size_t ChipCount() const { return m_nChips - m_vFree.size(); }
  size_t ChangedCount() const { return m_vChanged.size(); }

  // Sets the grid up for a stage: when it was last built from the same blocks of the same
  // stage (the same record, placement list and size, no clearing or reading since), the listed
  // cells are put back and every latch of appearance conditions is cleared (returns false); else
  // it is built anew (returns true). The stage record must stay while the grid is read.
  bool Build(const cStage& stage, const cScroll& scrollX, const cScroll& scrollY);
  // Builds anew, whatever it was built from.
  void Rebuild(const cStage& stage, const cScroll& scrollX, const cScroll& scrollY);

 private:
  // A cell's number: a chip number, or with kPlaced a placement index; kListed marks a listed
  // cell.
  static constexpr uint32_t kListed = 0x80000000u;
  static constexpr uint32_t kPlaced = 0x40000000u;
  static constexpr uint32_t kChipMask = 0x3FFFFFFFu;
  static constexpr uint32_t kNoSource = 0xFFFFFFFFu;
  static constexpr size_t kChunkShift = 10;
  static constexpr size_t kChunkSize = size_t{1} << kChunkShift;

  // A run of chips made one by one in place, so that a chip never moves.
  struct Chunk {
    alignas(MapChip) unsigned char bytes[kChunkSize * sizeof(MapChip)];
    size_t made = 0;

    MapChip& Get(size_t i) { return *std::launder(reinterpret_cast<MapChip*>(bytes) + i); }
    MapChip& Make(const cBlockData& block) { return *new (reinterpret_cast<MapChip*>(bytes) + made++) MapChip(block); }
    Chunk() {}
    ~Chunk() {
      for (size_t i = 0; i < made; ++i) Get(i).~MapChip();
    }
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
  };

  MapChip& ChipAt(uint32_t n) { return m_vChunk[n >> kChunkShift]->Get(n & (kChunkSize - 1)); }
  // The number of a new chip made from block, its latch 0; from the free numbers first.
  uint32_t NewChip(const cBlockData& block, uint32_t source);
  // Makes the chip of a cell that still reads its placement.
  MapChip& MakeChip(size_t cell);
  bool SameBlocks(const cStage& stage) const;
  void List(size_t cell);
  MapChip& OwnChip(size_t cell, bool write);
  void Restore();

  std::vector<uint32_t> m_vCell;
  std::vector<std::unique_ptr<Chunk>> m_vChunk;
  uint32_t m_nChips = 0;
  // For each chip, the placement it was copied from (kNoSource: none, the chip of a cell play
  // changed that had no block).
  std::vector<uint32_t> m_vSource;
  // Chip numbers given back by a restore, for the next new chips.
  std::vector<uint32_t> m_vFree;
  // The cells listed, each once.
  std::vector<uint32_t> m_vChanged;
  // The chips with appearance conditions made from placements: their latches are cleared at a
  // restore.
  std::vector<uint32_t> m_vLatching;

  // What the grid was built from.
  const cStage* m_pStage = nullptr;
  uint64_t m_nStamp = 0;
  const void* m_pPlacements = nullptr;
  size_t m_nPlacements = 0;
  int m_nWidth = 0, m_nHeight = 0, m_nPitch = 0, m_nShift = 0, m_nRows = 0;
};

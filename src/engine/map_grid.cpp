#include "engine/map_grid.h"

#include "core/safe_container.h"
#include "engine/object.h"
#include "engine/scroll.h"
#include "project/stage.h"

cMapGrid::cMapGrid() = default;
cMapGrid::~cMapGrid() = default;

void cMapGrid::clear() {
  std::vector<uint32_t>().swap(m_vCell);
  m_vChunk.clear();
  m_nChips = 0;
  std::vector<uint32_t>().swap(m_vSource);
  m_vFree.clear();
  m_vChanged.clear();
  m_vLatching.clear();
  m_pStage = nullptr;
  m_pPlacements = nullptr;
  m_nPlacements = 0;
}

MapChip& cMapGrid::CheckedAt(int index) {
  if (index >= 0 && static_cast<size_t>(index) < m_vCell.size()) return Chip(static_cast<size_t>(index));
  ReportVectorIndexError(index, m_vCell.size(), sizeof(MapChip));
  if (m_vCell.empty()) return SpareElement<MapChip>();
  return Chip(0);
}

MapChip& cMapGrid::CheckedHold(int index) {
  if (index >= 0 && static_cast<size_t>(index) < m_vCell.size()) return Hold(static_cast<size_t>(index));
  ReportVectorIndexError(index, m_vCell.size(), sizeof(MapChip));
  if (m_vCell.empty()) return SpareElement<MapChip>();
  return Hold(0);
}

uint32_t cMapGrid::NewChip(const cBlockData& block, uint32_t source) {
  if (!m_vFree.empty()) {
    const uint32_t n = m_vFree.back();
    m_vFree.pop_back();
    MapChip& chip = ChipAt(n);
    static_cast<cBlockData&>(chip) = block;
    chip.m_bConditionLatch = 0;
    m_vSource[n] = source;
    return n;
  }
  const uint32_t n = m_nChips++;
  if ((n >> kChunkShift) >= m_vChunk.size()) m_vChunk.push_back(std::unique_ptr<Chunk>(new Chunk));
  m_vChunk.back()->Make(block);
  m_vSource.push_back(source);
  return n;
}

void cMapGrid::List(size_t cell) {
  if (m_vCell[cell] & kListed) return;
  m_vCell[cell] |= kListed;
  m_vChanged.push_back(static_cast<uint32_t>(cell));
}

MapChip& cMapGrid::MakeChip(size_t cell) {
  const uint32_t placement = m_vCell[cell] & kChipMask;
  // The blocks the grid was built from are the stage's until it is built again; should the
  // stage's blocks have been read anew without that, the cell reads as empty.
  const bool valid = m_pStage && SameBlocks(*m_pStage) && placement < m_nPlacements;
  const uint32_t n = valid ? NewChip(m_pStage->m_vPlacedBlock[placement], placement) : NewChip(ChipAt(0), kNoSource);
  m_vCell[cell] = (m_vCell[cell] & kListed) | n;
  MapChip& chip = ChipAt(n);
  if (!chip.m_vCond.empty()) m_vLatching.push_back(n);
  return chip;
}

MapChip& cMapGrid::OwnChip(size_t cell, bool write) {
  MapChip& chip = Chip(cell);
  if ((m_vCell[cell] & kChipMask) == 0) {
    const uint32_t n = NewChip(chip, kNoSource);
    m_vCell[cell] = (m_vCell[cell] & kListed) | n;
    List(cell);
  } else if (write) {
    List(cell);
  }
  return ChipAt(m_vCell[cell] & kChipMask);
}

MapChip& cMapGrid::Hold(size_t cell) { return OwnChip(cell, false); }
MapChip& cMapGrid::Write(size_t cell) { return OwnChip(cell, true); }

bool cMapGrid::SameBlocks(const cStage& stage) const {
  return m_nStamp == stage.m_nPlacementStamp && m_pPlacements == stage.m_vPlacedBlock.data() &&
         m_nPlacements == stage.m_vPlacedBlock.size();
}

bool cMapGrid::Build(const cStage& stage, const cScroll& scrollX, const cScroll& scrollY) {
  const bool same = m_pStage == &stage && SameBlocks(stage) && m_nWidth == stage.m_nWidth &&
                    m_nHeight == stage.m_nHeight && m_nPitch == scrollX.m_nPitch && m_nShift == scrollX.m_nShift &&
                    m_nRows == scrollY.m_nCells && !m_vCell.empty();
  if (!same) {
    Rebuild(stage, scrollX, scrollY);
    return true;
  }
  Restore();
  return false;
}

void cMapGrid::Rebuild(const cStage& stage, const cScroll& scrollX, const cScroll& scrollY) {
  clear();
  // The empty chip: no graphic, so it has no collision.
  cBlockData empty;
  empty.m_wGraphic = 0;
  empty.m_byHit = 0;
  NewChip(empty, kNoSource);
  m_pStage = &stage;
  m_nStamp = stage.m_nPlacementStamp;
  m_pPlacements = stage.m_vPlacedBlock.data();
  m_nPlacements = stage.m_vPlacedBlock.size();
  m_nWidth = stage.m_nWidth;
  m_nHeight = stage.m_nHeight;
  m_nPitch = scrollX.m_nPitch;
  m_nShift = scrollX.m_nShift;
  m_nRows = scrollY.m_nCells;
  const size_t rows = scrollY.m_nCells > 0 ? static_cast<size_t>(scrollY.m_nCells) : 0;
  const size_t pitch = scrollX.m_nPitch > 0 ? static_cast<size_t>(scrollX.m_nPitch) : 0;
  m_vCell.assign(rows * pitch, 0);
  for (size_t i = 0; i < m_nPlacements; ++i) {
    const cBlockData& block = stage.m_vPlacedBlock[i];
    const int x = block.m_wHeadA;
    const int y = block.m_wHeadB;
    // Placements outside the stage are left out.
    if (x >= stage.m_nWidth || y >= stage.m_nHeight) continue;
    const size_t cell = (static_cast<size_t>(y + MAP_MARGIN) << scrollX.m_nShift) + static_cast<size_t>(x + MAP_MARGIN);
    // A later placement on the same cell takes the place of the earlier one. (A cell's number
    // holds placement indexes up to 2^30 - 1: a longer list would not fit in memory.)
    m_vCell[cell] = kPlaced | (static_cast<uint32_t>(i) & kChipMask);
  }
}

void cMapGrid::Restore() {
  for (uint32_t cell : m_vChanged) {
    const uint32_t n = m_vCell[cell] & kChipMask;
    const uint32_t source = m_vSource[n];
    // The cell reads its placement again, or is empty; its chip is given back.
    m_vCell[cell] = source == kNoSource ? 0 : kPlaced | source;
    m_vFree.push_back(n);
    m_vSource[n] = kNoSource;
  }
  m_vChanged.clear();
  for (uint32_t n : m_vLatching) ChipAt(n).m_bConditionLatch = 0;
  // The chips given back hold nothing to clear any more.
  size_t kept = 0;
  for (uint32_t n : m_vLatching)
    if (m_vSource[n] != kNoSource) m_vLatching[kept++] = n;
  m_vLatching.resize(kept);
}

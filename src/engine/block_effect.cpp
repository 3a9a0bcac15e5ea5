/*
 * Applies the effects of the map chip under the hero's feet (jumps, slowdowns, pushes, items) and
 * places or removes blocks on the map grid. A chip's effect or item is read only while its timer
 * is zero, so standing on the chip does not retrigger it during the timer. A placed block is
 * tested against the hero and active characters, and the test can undo the placement.
 */
#include <algorithm>

#include "core/sound_request.h"
#include "defs/def_context.h"
#include "defs/item_data.h"
#include "engine/item.h"
#include "engine/map_grid.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/stage_chara.h"
#include "project/common_palette.h"
#include "project/system_data.h"

namespace {

// The sound of a jump chip.
constexpr int JUMP_CHIP_SOUND = 10;
constexpr int BLOCK_ITEM_WAIT_FRAMES = 60;

// The chip under the feet when it is solid or deadly for the layer; null otherwise.
MapChip* StandingChip(cChara& chara) {
  MapChip* chip = chara.m_lpFloor;
  if (!chip) return nullptr;
  int hit = chip->GetHitType(chara.m_nLayer);
  return hit == 1 || hit == 2 ? chip : nullptr;
}

// A chip with no conditions, or with no condition checker set, counts as holding.
bool BlockCondsHold(MapChip& chip) {
  if (chip.m_vCond.empty()) return true;
  return !g_DefContext.lpfnCheckBlockConds || g_DefContext.lpfnCheckBlockConds(chip) != 0;
}

// The empty block: entry 0 of the common palette.
MapChip EmptyChip() {
  if (!g_CommonPalette.m_vBlock.empty()) return MapChip(g_CommonPalette.m_vBlock[0]);
  cBlockData empty;
  empty.m_wGraphic = 0;
  empty.m_byHit = 0;
  return MapChip(empty);
}

bool SolidFor(MapChip& chip, int layer) {
  int hit = chip.GetHitType(layer);
  return hit == 1 || hit == 2;
}

}  // namespace

int cPlayScene::ApplyBlockEffect(cPlayer& hero) {
  if (hero.m_bFree) return 0;
  int k = SubSteps();
  MapChip* chip = hero.m_nBlockEffectTimer == 0 ? StandingChip(hero) : nullptr;
  if (chip) {
    int value = chip->m_nEffectX;
    switch (chip->m_byEffect) {
      case 1:
        PlaySysSe(JUMP_CHIP_SOUND);
        hero.m_dVY = hero.JumpSpeedForHbl(value);
        hero.m_bJumping = 1;
        break;
      case 2:
        hero.m_bNoJump = 1;
        break;
      case 3:
        hero.m_nBlockEffect = 3;
        // Case 3 scales the horizontal velocity by value/100 on each of the next k sub-steps:
        // value 50 halves it each time.
        hero.m_dBlockEffect = value * 0.01;
        hero.m_nBlockEffectTimer = k;
        break;
      case 4:
      case 5:
        hero.m_nBlockEffect = chip->m_byEffect;
        // Cases 4 and 5 spread value/10 over k sub-steps: value 30 with k = 4 gives 0.75 per
        // sub-step, 3.0 in all.
        hero.m_dBlockEffect = value * 0.1 / k;
        hero.m_nBlockEffectTimer = k;
        break;
      default:
        break;
    }
    // Any chip other than 2, even one with no effect, clears the no-jump flag.
    if (chip->m_byEffect != 2) hero.m_bNoJump = 0;
  }
  if (hero.m_nBlockEffectTimer != 0) {
    switch (hero.m_nBlockEffect) {
      case 3:
        hero.m_dVX *= hero.m_dBlockEffect;
        break;
      case 4:
        hero.m_dVX -= hero.m_dBlockEffect;
        if (hero.m_dAX > 0) hero.m_dAX = 0;
        break;
      case 5:
        hero.m_dVX += hero.m_dBlockEffect;
        if (hero.m_dAX < 0) hero.m_dAX = 0;
        break;
      default:
        break;
    }
    // The timer counts down in the same call that set it; when it runs out, a falling or resting
    // hero gains 1 of downward speed.
    if (--hero.m_nBlockEffectTimer == 0 && hero.m_dVY >= 0) hero.m_dVY += 1;
  }
  return 0;
}

int cPlayScene::TakeBlockItem(cPlayer& hero) {
  if (hero.m_bFree) return 0;
  bool given = false;
  MapChip* chip = hero.m_nBlockItemWait == 0 ? StandingChip(hero) : nullptr;
  if (chip && chip->m_byItemKind != 0) {
    if (const cItemData* def = GetPaletteItem(chip->m_byItemKind, chip->m_wItemIndex)) {
      cItem item;
      item.SetData(0, *def, 0);
      item.m_bActive = 1;
      int r = TakeItem(*this, &item, hero);
      if (r != 0) return r;
      given = true;
      hero.m_nBlockItemWait = SubSteps() * BLOCK_ITEM_WAIT_FRAMES;
    }
  }
  if (hero.m_nBlockItemWait != 0) {
    if (hero.m_bAirborne) {
      hero.m_nBlockItemWait = 0;
    } else {
      if (hero.m_nBlockItemWait > 0) --hero.m_nBlockItemWait;
      // On the ground, the wait ends early when the hero stands on a new solid floor, but not in
      // the call that gave the item.
      if (!given && StandingChip(hero) && hero.m_lpLastFloor != hero.m_lpPrevLastFloor) {
        hero.m_nBlockItemWait = 0;
        if (hero.m_dVY >= 0) hero.m_dVY += 1;
      }
    }
  }
  return 0;
}

void cPlayScene::SummonBlock(double x, double y, const cSummonBlockParams& params, const cBlockData& block) {
  // The shift makes cells 32 pixels wide: x = 40 gives 56.5, which truncates to 56 and lands in
  // column 1.
  int column = TruncPos(x + 16.5) >> 5;
  int row = TruncPos(y + 16.5) >> 5;
  // A column beyond the row would wrap into the next row.
  if (column < 0 || row < 0 || column >= m_ScrollX.m_nPitch || row >= m_ScrollY.m_nCells) return;
  long long index = column + (static_cast<long long>(row) << m_ScrollX.m_nShift);
  if (index >= static_cast<long long>(m_Objects.m_MapGrid.size())) return;
  int cell = static_cast<int>(index);
  MapChip& chip = m_Objects.m_MapGrid.Chip(static_cast<size_t>(cell));
  // The protection byte of a chip is its extra byte.
  if (g_SystemData.m_bLegacy637) {
    if (chip.m_byExtra) return;
  } else if (chip.m_wGraphic != 0 && chip.m_byExtra && BlockCondsHold(chip)) {
    return;
  }
  int mode = params.nMode;
  // Mode 2 toggles each cell once: a filled chip is removed, an empty one is filled, and the cell
  // is remembered so a repeat summon there does nothing.
  if (mode == 2) {
    if (std::find(m_vToggledCells.begin(), m_vToggledCells.end(), cell) != m_vToggledCells.end()) return;
    mode = chip.m_wGraphic != 0 && BlockCondsHold(chip) ? 1 : 0;
    m_vToggledCells.push_back(cell);
  }
  if (mode == 1) {
    MapChip& own = m_Objects.m_MapGrid.Write(static_cast<size_t>(cell));
    own = EmptyChip();
    own.m_bConditionLatch = 0;
  } else if (mode == 0) {
    // The old chip is copied first so the placement can be undone when the block covers someone
    // and the matching check is set.
    MapChip old = chip;
    MapChip& own = m_Objects.m_MapGrid.Write(static_cast<size_t>(cell));
    own = MapChip(block);
    own.m_bConditionLatch = 0;
    int covered = FlagBlockOverlaps(cell, column, row, params);
    if (covered && (params.bCheckHero || params.bCheckCharas)) own = old;
  }
}

int cPlayScene::FlagBlockOverlaps(int cell, int column, int row, const cSummonBlockParams& params) {
  MapChip& chip = m_Objects.m_MapGrid.Chip(static_cast<size_t>(cell));
  const double x0 = column * 32.0;
  const double y0 = row * 32.0;
  // The box stops 0.1 short of the next cell: column 2, row 1 spans 64 to 95.9 and 32 to 63.9.
  const cBox cellBox = {x0, y0, x0 + 32 - 0.1, y0 + 32 - 0.1};
  int result = 0;
  if (!m_Objects.m_vPlayer.empty()) {
    cPlayer& hero = m_Objects.m_vPlayer[0];
    if (!hero.m_bDead && SolidFor(chip, hero.m_nLayer) && Overlaps(hero.Body(), cellBox)) {
      // An overlapped body gets its countdown set to 2 whatever the check flags say; only the
      // first player is tested.
      hero.m_nModeCountdown = 2;
      if (params.bCheckHero) result = 1;
    }
  }
  m_Objects.m_lChara.ForEach([&](cStageChara& c) {
    if (c.m_bDead || !c.m_bActive) return;
    if (SolidFor(chip, c.m_nLayer) && Overlaps(c.Body(), cellBox)) {
      c.m_nModeCountdown = 2;
      if (params.bCheckCharas) result = 1;
    }
  });
  return result;
}

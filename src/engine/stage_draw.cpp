// One frame of the stage: background layers, map chips, the objects by drawing layer, the
// effects, the screen effect, the head-up display, the timer and the screen colour.
#include "engine/stage_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/frame_timing.h"
#include "core/prefetch.h"
#include "core/sound_request.h"
#include "core/text.h"
#include "draw/bmp_font.h"
#include "draw/draw.h"
#include "draw/font.h"
#include "engine/chara_anim.h"
#include "engine/effect.h"
#include "engine/item.h"
#include "engine/map_grid.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/stage_chara.h"
#include "project/save_data.h"
#include "project/shell_state.h"
#include "project/stage.h"
#include "project/system_data.h"

// Called once per frame, after the HUD, the timer and the notice text and before DrawBrightness;
// while it is null the frame skips the palette step.
void (*g_lpfnAnimatePalette)() = nullptr;

namespace {

// The colour the rear pass clears to when no back layer is shown or none of them could be drawn.
constexpr int kBackColour = 16;
// Bounds the rows and the columns a single layer tiles, whatever the image size.
constexpr int kMaxTiles = 1000;
// A lives value equal to this shows as "-" in the HUD instead of a number.
constexpr int kUnlimitedLives = 999999;
// The rows and columns of chips a frame shows (one more of each for the scroll offset).
constexpr int kChipRows = 16;
// A scroll offset of up to 31 dots leaves a chip partly visible at each edge, so one extra row and
// column cover it.
constexpr int kChipColumns = 21;

// The first drawn column (row) of a layer tiled from a start offset, made non-negative modulo
// the image size.
int TileStart(long long start, int size) {
  // C++ keeps the sign of the dividend, so a negative start is folded back into range; e.g. start
  // -10, size 64 gives -10, then 54, and the first tile is drawn at -54.
  long long m = start % size;
  if (m < 0) m += size;
  return static_cast<int>(m);
}

// A layer image that was made and has a size to tile and wrap in.
bool LayerImageMade(const DDSURFACEDATA& image) { return SurfaceMade(&image) && image.nWidth > 0 && image.nHeight > 0; }

bool IsIconItem(const DisplayItem& d) { return d.m_bIcon != 0; }

// The index is the DISPITEM number, so the default case serves the lives item. Without a hero, HP
// and SP read as 0.
int ItemValue(const cSafeVector<cPlayer>& heroes, int item) {
  switch (item) {
    case DISPITEM_TOTAL_SCORE:
      return g_SaveData.m_nTotalScore;
    case DISPITEM_STAGE_SCORE:
      return g_SaveData.m_nStageScore;
    case DISPITEM_HP:
      return heroes.empty() ? 0 : heroes[0].m_nHp;
    case DISPITEM_SP:
      return heroes.empty() ? 0 : heroes[0].m_nSp;
    default:
      return g_SaveData.m_nLives;
  }
}

// An item's x for the drawing calls. The text a call draws is at most 5119 bytes (16 dots a
// character), so an x beyond this reach shows nothing either way.
int HudDrawX(long long x) {
  constexpr long long kReach = 1 << 24;
  return static_cast<int>(std::clamp(x, -kReach, kReach));
}

// Returns 0 without a hero, which makes DrawHud's gauge fill 0.
int GaugeMaximum(const cSafeVector<cPlayer>& heroes, int item) {
  if (heroes.empty()) return 0;
  const cCharaData& d = heroes[0].m_Data;
  return item == DISPITEM_HP ? d.m_nMaxHp : d.m_nMaxSp;
}

}  // namespace

DWORD ColourKeyFill() { return lpDTCon ? lpDTCon->dwTransmitClear : DDColorKey; }

// Only the first five items are laid out, and item i is taken as DISPITEM i. Each shown item is
// its icon (16 dots) or its label (16 dots a character), plus a 50-dot gauge for HP and SP or 16
// dots a digit otherwise. The space left over from 638 dots is split into shown+1 equal gaps.
// Example: widths 100 and 200 give gap (638-300)/3 = 112, so the items sit at x 112 and 324. A sum
// over 638 makes the gap negative and the items overlap.
HudLayout LayOutHud(const cSafeVector<DisplayItem>& items) {
  HudLayout layout;
  long long sum = 0;
  const int n = std::min(static_cast<int>(items.size()), 5);
  for (int i = 0; i < n; ++i) {
    const DisplayItem& d = items[static_cast<size_t>(i)];
    if (!d.m_bShow) continue;
    long long w = IsIconItem(d) ? 16 : CountChars(d.m_strLabel.c_str()) * 16LL;
    w += (i == DISPITEM_HP || i == DISPITEM_SP) ? 50 : d.m_nDigits * 16LL;
    layout.show[i] = true;
    layout.width[i] = w;
    sum += w;
    ++layout.shown;
  }
  // With nothing shown every x stays -1, and DrawHud returns on the zero count.
  if (layout.shown == 0) return layout;
  const long long gap = (638 - sum) / (layout.shown + 1);
  long long x = gap;
  for (int i = 0; i < n; ++i) {
    if (!layout.show[i]) continue;
    layout.x[i] = x;
    x += layout.width[i] + gap;
  }
  return layout;
}

// The frame is built back to front into BackBuffer: rear layers, rear pictures, layer-0 chips,
// objects, layer-1 chips, front layers, ranges, sight, front pictures, effects, messages, screen
// effect, HUD, timer, notice, palette, brightness.
void cPlayScene::Draw(int bPlay, int bFrozen, int bTimerSound, int bNotice) {
  DDSURFACEDATA* work = &g_SystemImage[IMAGE_SHOT_WORK];
  DDSURFACEDATA* workMirror = &g_SystemImage[IMAGE_SHOT_WORK_MIRROR];
  // BuildChipSurfaces clears and refills both work surfaces, so losing either one rebuilds the
  // pair.
  if (work->bLost || workMirror->bLost) {
    BuildChipSurfaces();
    work->bLost = workMirror->bLost = 0;
  }
  // The virtual back buffer is selected only while a screen effect is set, and before anything is
  // drawn.
  if (m_ScrEffect.m_sEffect != 0) DDSetVirtualBackBuffer(1);
  ScrollBackLayers();
  DrawBackLayers(&BackBuffer, 0);
  // In state 3 with menu drawing on, only the two layer passes and the brightness are drawn.
  // ScrollBackLayers also returns early in state 3, so the layers stand still.
  if (!bPlay && m_nState == 3 && g_SystemData.m_bMenuDraw) {
    DrawBackLayers(&BackBuffer, 1);
    DrawBrightness(bFrozen);
    return;
  }
  DrawPictures(&BackBuffer, 0, bFrozen);
  DrawBlocks(&BackBuffer, 0);
  // With drawing by priority on, eight passes draw the objects of priorities 0 to 7 in turn;
  // otherwise a single pass draws them all.
  const int bLayered = g_StageData.m_bDrawByPriority != 0;
  const int layers = bLayered ? 8 : 1;
  for (int i = 0; i < layers; ++i) DrawObjectLayer(i, bLayered, bFrozen);
  DrawBlocks(&BackBuffer, 1);
  DrawBackLayers(&BackBuffer, 1);
  DrawDistanceRanges(m_Objects, &BackBuffer);
  if (!m_Objects.m_vPlayer.empty()) m_Objects.m_vPlayer[0].DrawSight(&BackBuffer);
  DrawPictures(&BackBuffer, 1, bFrozen);

  DDBeginSpriteBatch(1);
  // An effect whose Draw returns nonzero is erased; erase hands back the next node, so the loop
  // advances only when nothing was erased.
  for (auto it = m_lEffect.begin(); it != m_lEffect.end();) {
    if (it->Draw(*this, &BackBuffer, bFrozen))
      it = m_lEffect.erase(it);
    else
      ++it;
  }
  DDFlushSpriteBatch();

  // Message windows and pop-ups: a window that reports its end is destroyed.
  for (auto it = m_lMessage.begin(); it != m_lMessage.end();) {
    if (it->Update(*this, &BackBuffer, bFrozen))
      it = m_lMessage.erase(it);
    else
      ++it;
  }

  DrawScrEffect(bFrozen);
  DrawHud(&BackBuffer);
  DrawTimer(&BackBuffer, bTimerSound);
  if (bNotice) {
    const cSafeVector<std::string>& texts = g_SystemData.m_vTexts;
    // Free play takes text 27 even during test play, test play alone takes 26, and an index beyond
    // the text table draws nothing.
    const int text = g_bFreePlay ? 27 : (g_bTestPlay ? 26 : -1);
    if (text >= 0 && static_cast<size_t>(text) < texts.size()) {
      const std::string& s = texts[static_cast<size_t>(text)];
      // The text is centred on x 320 at 16 dots a character; e.g. 10 characters start at x 240.
      g_Font[1].Print(&BackBuffer, 320 - CountChars(s.c_str()) * 16 / 2, 456, s.c_str());
    }
  }
  if (g_lpfnAnimatePalette) g_lpfnAnimatePalette();
  DrawBrightness(bFrozen);
}

// The objects of a pass are drawn in the order hero, items, characters, shots, so later kinds
// cover earlier ones. With layers off, inLayer accepts every priority.
void cPlayScene::DrawObjectLayer(int nLayer, int bLayered, int bFrozen) {
  // With layers on, each pass draws only the objects of its drawing priority.
  const auto inLayer = [&](int z) { return !bLayered || z == nLayer; };
  if (!m_Objects.m_vPlayer.empty() && inLayer(m_Objects.m_vPlayer[0].m_Data.m_byZ)) DrawHero(bFrozen);

  DDBeginSpriteBatch(1);
  DDAddBatchTexture(&g_SystemImage[IMAGE_MARK]);
  m_Objects.m_lItem.ForEach([&](cItem& item) {
    if (!item.m_bActive || item.m_bHidden || !inLayer(item.m_Data.m_byZ)) return;
    item.CalcScreenRect();
    item.Draw(&BackBuffer, bFrozen);
  });
  DDFlushSpriteBatch();

  // The characters drawn by blits alone are queued and drawn a run at a time, each pixel as the
  // blits drawn at once would leave it; the batch is closed around a character whose effect
  // draws otherwise.
  DDBeginSpriteBatch(DD_BATCH_AS_AT_ONCE);
  m_Objects.m_lChara.ForEach(
      [&](cStageChara& chara) {
        if (!inLayer(chara.m_Data.m_byZ)) return;
        const bool blits = chara.DrawsByBlitsAlone();
        // The open batch is flushed before a character that does not draw by blits alone and
        // reopened after it, so the queued characters drawn earlier still land beneath it.
        if (!blits) DDFlushSpriteBatch();
        // A nonzero result from DrawChara means the character's death display has ended and its
        // node goes.
        if (DrawChara(chara, bFrozen)) EraseCharaNode(chara);
        if (!blits) DDBeginSpriteBatch(DD_BATCH_AS_AT_ONCE);
      },
      // The drawing priority, and the body a character in this pass is drawn from.
      [](const cStageChara& c) {
        PrefetchSpan(static_cast<const cObject*>(&c), sizeof(cObject));
        PrefetchFields(&c.m_Data.m_byZ, &c.m_bDead);
      });
  DDFlushSpriteBatch();

  DDBeginSpriteBatch(1);
  const auto drawShot = [&](cShot& shot) {
    if (shot.m_bRemoved || !shot.IsOnScreen()) return;
    shot.CalcScreenRect();
    shot.Draw(&BackBuffer, bFrozen);
  };
  // In a layered pass the shots come from the per-priority list m_vShotDrawList; otherwise every
  // shot in m_lShot is drawn in list order.
  if (bLayered) {
    for (cShot* shot : m_Objects.m_vShotDrawList.CheckedAt(nLayer)) drawShot(*shot);
  } else {
    m_Objects.m_lShot.ForEach(drawShot);
  }
  DDFlushSpriteBatch();
}

void cPlayScene::ScrollBackLayers() {
  if (m_nState == 3) return;
  cSafeVector<cBgData>& layers = g_StageData.m_vBg;
  const size_t n = std::min(layers.size(), static_cast<size_t>(BACK_LAYER_IMAGES));
  for (size_t i = 0; i < n; ++i) {
    cBgData& bg = layers[i];
    const DDSURFACEDATA& image = g_SystemImage[IMAGE_BACK_LAYER + static_cast<int>(i)];
    // An image that did not load has no size to wrap in; its layer is not drawn either.
    if (!LayerImageMade(image)) continue;
    // An auto-scrolling axis moves its offset against its speed and wraps it by one image size;
    // e.g. width 320, offset 5, speed 10 gives -5, then 315.
    if (bg.m_bAutoX) {
      bg.m_dOffsetX -= bg.m_dScrollX;
      if (bg.m_dOffsetX < 0) bg.m_dOffsetX += image.nWidth;
      if (bg.m_dOffsetX >= image.nWidth) bg.m_dOffsetX -= image.nWidth;
    }
    if (bg.m_bAutoY) {
      bg.m_dOffsetY -= bg.m_dScrollY;
      if (bg.m_dOffsetY < 0) bg.m_dOffsetY += image.nHeight;
      if (bg.m_dOffsetY >= image.nHeight) bg.m_dOffsetY -= image.nHeight;
    }
  }
}

void cPlayScene::DrawBackLayers(DDSURFACEDATA* lpTarget, int bFront) {
  const cSafeVector<cBgData>& layers = g_StageData.m_vBg;
  const size_t n = std::min(layers.size(), static_cast<size_t>(BACK_LAYER_IMAGES));
  // In the rear pass, when none of the first eight layers is shown, the target is only cleared.
  if (!bFront && std::none_of(layers.begin(), layers.begin() + static_cast<std::ptrdiff_t>(n),
                              [](const cBgData& bg) { return bg.m_bShow != 0; })) {
    DDClearSurface(lpTarget, kBackColour);
    return;
  }
  int drawn = 0;
  for (size_t i = 0; i < n; ++i) {
    const cBgData& bg = layers[i];
    // The rear pass (bFront 0) takes the layers of depth 0, and the front pass takes every other
    // depth.
    if (!bg.m_bShow || (bg.m_nDepth != 0) != (bFront != 0)) continue;
    if (bg.m_bFill) {
      // A fill layer counts as drawn, so a later rear layer is blitted with flags 1 over it.
      DDFillRect(lpTarget, 0, 0, VIEW_WIDTH, VIEW_HEIGHT, static_cast<DWORD>(bg.m_nFillColor));
      ++drawn;
      continue;
    }
    DDSURFACEDATA* image = &g_SystemImage[IMAGE_BACK_LAYER + static_cast<int>(i)];
    if (!LayerImageMade(*image)) continue;  // the image failed to load: the layer is left out
    const int w = image->nWidth, h = image->nHeight;
    const double sx = m_ScrollX.m_dPos, sy = m_ScrollY.m_dPos;
    // An auto layer starts at the camera plus its own offset; any other layer moves with the
    // camera times its scroll factor. Example: camera x 1000, factor 0.5 gives (1000-320)*0.5 =
    // 340; with width 256 the tiles start at x -84. X rounds the camera position while Y truncates
    // it.
    const long long startX = bg.m_bAutoX
                                 ? static_cast<long long>(sx + bg.m_dOffsetX - 320)
                                 : static_cast<long long>((std::trunc(sx + 0.5) - 320) * bg.m_dScrollX);
    const long long startY = bg.m_bAutoY ? static_cast<long long>(sy + bg.m_dOffsetY - 320)
                                         : static_cast<long long>((std::trunc(sy) - 320) * bg.m_dScrollY);
    const int x0 = -TileStart(startX, w), y0 = -TileStart(startY, h);
    // The first back layer covers the frame; every later layer shows what lies behind it.
    const int flags = (!bFront && drawn == 0) ? 0 : 1;
    int rows = 0;
    for (int y = y0; y < VIEW_HEIGHT && rows < kMaxTiles; y += h, ++rows) {
      int columns = 0;
      for (int x = x0; x <= VIEW_WIDTH - 1 && columns < kMaxTiles; x += w, ++columns)
        DDBltFast(lpTarget, x, y, w, h, image, 0, 0, flags);
    }
    ++drawn;
  }
  // The rear pass clears the target when every shown layer was skipped because its image was not
  // made.
  if (!bFront && drawn == 0) DDClearSurface(lpTarget, kBackColour);
}

void cPlayScene::DrawBlocks(DDSURFACEDATA* lpTarget, int nLayer) {
  DDBeginSpriteBatch(1);
  DDAddBatchTexture(&g_SystemImage[IMAGE_MARK]);
  const int sx = static_cast<int>(m_ScrollX.m_dPos), sy = static_cast<int>(m_ScrollY.m_dPos);
  // Chips are 32 dots square; e.g. scroll x 100 gives first column 3 and offset 4, so that column
  // is drawn at x -4.
  const int column0 = sx >> 5, row0 = sy >> 5, offX = sx & 31, offY = sy & 31;
  const int pitch = m_ScrollX.m_nPitch;
  // The grid holds pitch cells a row, so its row count is its size divided by the pitch; a pitch
  // of 0 draws no chips.
  const int gridRows = pitch > 0 ? static_cast<int>(m_Objects.m_MapGrid.size()) / pitch : 0;
  for (int r = 0; r < kChipRows; ++r) {
    const int row = row0 + r;
    if (row < 0 || row >= gridRows) continue;
    for (int c = 0; c < kChipColumns; ++c) {
      const int column = column0 + c;
      if (column < 0 || column >= pitch) continue;
      const size_t cell = static_cast<size_t>(row * pitch + column);
      if (m_Objects.m_MapGrid.IsEmpty(cell)) continue;
      MapChip& chip = m_Objects.m_MapGrid.Chip(cell);
      // A chip is skipped when it has no graphic, belongs to the other layer (0 is drawn before
      // the objects, 1 after), is transparent, or fails its block conditions.
      if (chip.m_wGraphic == 0 || chip.m_byZ != nLayer || chip.m_bTransparent) continue;
      if (!CheckBlockConds(chip)) continue;
      chip.DrawIcon(lpTarget, c * 32 - offX, r * 32 - offY);
    }
  }
  DDFlushSpriteBatch();
}

void cPlayScene::DrawHero(int bFrozen) {
  cPlayer& hero = m_Objects.m_vPlayer[0];
  hero.CalcScreenRect();
  // A living hero draws its boxes and both gauges. A dead one shows its death display, and once
  // that reports its end RestartAfterDeath spends a life, asks for the choice, replays or ends the
  // play.
  if (!hero.m_bDead) {
    hero.DrawBoxes(&BackBuffer, bFrozen);
    hero.DrawHpGauge(&BackBuffer);
    hero.DrawSpGauge(&BackBuffer);
    return;
  }
  if (hero.DrawDead(&BackBuffer, bFrozen)) RestartAfterDeath();
}

// Returns nonzero only from a dead character's DrawDead. An on-screen transparent character still
// animates and advances its effect but shows only its gauges. An active character off screen keeps
// animating and advancing its effect.
int cPlayScene::DrawChara(cChara& chara, int bFrozen) {
  if (chara.m_bDead) {
    chara.CalcScreenRect();
    return chara.DrawDead(&BackBuffer, bFrozen);
  }
  if (chara.IsOnScreen()) {
    chara.CalcScreenRect();
    if (chara.m_Data.m_bTransparent) {
      chara.UpdateAnims(bFrozen);
      chara.AdvanceEffect(0);
      chara.DrawHpGauge(&BackBuffer);
      chara.DrawSpGauge(&BackBuffer);
      return 0;
    }
    chara.Draw(&BackBuffer, bFrozen);
    chara.DrawHpGauge(&BackBuffer);
    chara.DrawSpGauge(&BackBuffer);
    if (auto* stageChara = dynamic_cast<cStageChara*>(&chara)) stageChara->DrawDropIcon(&BackBuffer);
    return 0;
  }
  if (chara.m_bActive) {
    chara.CalcScreenRect();
    chara.UpdateAnims(bFrozen);
    chara.AdvanceEffect(0);
  }
  return 0;
}

void cPlayScene::DrawHud(DDSURFACEDATA* lpTarget) {
  // m_nHudValue is set from the stage's HUD switch in BuildStage; 0 hides the whole HUD.
  if (m_nHudValue == 0) return;
  const cSafeVector<DisplayItem>& items = g_SystemData.m_vDisplayItems;
  const HudLayout layout = LayOutHud(items);
  if (layout.shown == 0) return;
  DDBltFast(lpTarget, 0, 0, VIEW_WIDTH, 20, &g_SystemImage[IMAGE_HUD_BAR], 0, 0, 1);
  DDSURFACEDATA* accessory = &g_SystemImage[IMAGE_ACCESSORY];
  constexpr int y = 3;
  for (int i = 0; i < 5; ++i) {
    // An item left of the bar's start still shows what reaches into it.
    if (!layout.show[i]) continue;
    const DisplayItem& d = items[static_cast<size_t>(i)];
    const int x = HudDrawX(layout.x[i]);
    const int value = ItemValue(m_Objects.m_vPlayer, i);
    const char* label = d.m_strLabel.c_str();
    if (i == DISPITEM_HP || i == DISPITEM_SP) {
      int gx = x;
      if (d.m_bIcon) {
        DDBltFast(lpTarget, x, y, 16, 16, accessory, i == DISPITEM_HP ? 32 : 48, 32, 1);
        gx += 16;
      } else {
        g_Font[1].Printf(lpTarget, x, y, "%s", label);
        // The gauge x is taken from the unclamped 64-bit layout x, so a label far off the bar
        // leaves no clamping error.
        gx = HudDrawX(layout.x[i] + CountChars(label) * 16LL);
      }
      const int maximum = GaugeMaximum(m_Objects.m_vPlayer, i);
      const int frameX = i == DISPITEM_HP ? 0 : 64;
      DDBltFast(lpTarget, gx, y, 50, 16, accessory, frameX, 128, 1);
      // The fill is the value's share of 50 dots, e.g. 30 of 120 gives 12. The product is taken in
      // 64 bits, and the clamp keeps negative or over-maximum values within 0..50.
      const int fill = maximum != 0 ? static_cast<int>(static_cast<long long>(value) * 50 / maximum) : 0;
      const int fillW = std::clamp(fill, 0, 50);
      if (fillW > 0)
        DDBltFast(lpTarget, gx, y, fillW, 16, accessory, frameX, IsGaugeLow(i, value, maximum) ? 160 : 144, 1);
      // The value is printed in font 0 over the gauge, at y 6 rather than the bar's 3.
      if (d.m_bShowValue) g_Font[0].Printf(lpTarget, gx, 6, "%d", value);
      continue;
    }
    if (i == DISPITEM_LIVES) {
      const bool unlimited = value == kUnlimitedLives;
      if (d.m_bIcon) {
        DDBltFast(lpTarget, x, y, 16, 16, accessory, 64, 32, 1);
        if (unlimited)
          g_Font[1].Print(lpTarget, x + 16, y, "-");
        else
          g_Font[1].Printf(lpTarget, x + 16, y, "%d", value);
      } else if (unlimited) {
        g_Font[1].Printf(lpTarget, x, y, "%s-", label);
      } else {
        g_Font[1].Printf(lpTarget, x, y, "%s%d", label, value);
      }
      continue;
    }
    if (d.m_bIcon) {
      // The score icons sit side by side in the accessory sheet: total score at x 0, stage score
      // at x 16.
      DDBltFast(lpTarget, x, y, 16, 16, accessory, i == DISPITEM_TOTAL_SCORE ? 0 : 16, 32, 1);
      g_Font[1].Printf(lpTarget, x + 16, y, "%d", value);
    } else {
      g_Font[1].Printf(lpTarget, x, y, "%s%d", label, value);
    }
  }
}

void cPlayScene::DrawTimer(DDSURFACEDATA* lpTarget, int bTimerSound) {
  if (m_bTimeStop) return;
  DDDrawNumber(lpTarget, 272, 24, 32, 32, &g_SystemImage[IMAGE_WORD], 0, 160, 1, m_nTime, 3, 0);
  // The warning sound needs time in (0, warning], the calls that EveryNCalls(2, 0) passes, and a
  // caller that asks for sound; ResetStageState restarts that count with EveryNCalls(0, 0).
  if (m_nTime > 0 && m_nTime <= g_StageData.m_nTimeWarning && EveryNCalls(2, 0) && bTimerSound) PlaySysSe(13);
}

// Each work surface is cleared to the colour key and filled with 30 rows of four pairs of 16-dot
// squares from its source sheet. Row r of the source lands at y 8+32r; pair d takes source x 32d
// to x 8+64d and source x 16+32d to x 40+64d. Example: row 0, pair 1 copies (32,0) to (72,8) and
// (48,0) to (104,8).
void cPlayScene::BuildChipSurfaces() {
  const int sources[2] = {IMAGE_SHOT, IMAGE_SHOT_MIRROR};
  const int targets[2] = {IMAGE_SHOT_WORK, IMAGE_SHOT_WORK_MIRROR};
  for (int s = 0; s < 2; ++s) {
    DDSURFACEDATA* dst = &g_SystemImage[targets[s]];
    DDSURFACEDATA* src = &g_SystemImage[sources[s]];
    DDClearSurfaceColor(dst, ColourKeyFill());
    for (int r = 0; r < 30; ++r) {
      const int y = 8 + 32 * r;
      for (int d = 0; d < 4; ++d) {
        const int x = 40 + 64 * d;
        DDBltFast(dst, x - 32, y, 16, 16, src, 32 * d, 16 * r, 0);
        DDBltFast(dst, x, y, 16, 16, src, 16 + 32 * d, 16 * r, 0);
      }
    }
  }
}

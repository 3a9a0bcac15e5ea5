/*
 * Draws the play objects' pictures each frame: characters, items, the icon of an item a stage
 * character drops, the HP and SP gauges and the player's contact-box display. A character's Draw
 * first steps its animations (unless held) to get the cell pattern and fixes its screen rectangle.
 * It then builds a cGraphicRef through SetGraphicRef, whose base cell and invincibility colour
 * come from GetCellBase, passes it to RunCharaEffect and overlays the mark. DrawPlain, BlitToWork
 * and the item drawing use a plain blit at the picture's size or a stretched one from the chosen
 * surface, as IsScaledPicture or the same rule decides. A nonzero hold freezes the frame, so
 * nothing is stepped or counted.
 */
#include <climits>

#include "draw/draw.h"
#include "engine/chara.h"
#include "engine/chara_anim.h"
#include "engine/effect_draw.h"
#include "engine/item.h"
#include "engine/player.h"
#include "engine/stage_chara.h"
#include "engine/stage_images.h"
#include "project/database.h"
#include "project/system_data.h"

namespace {

// The invincibility colour of the Direct3D drawing, when the settings ask for it.
void SetInvincibleColour(const cCharaData& data, cGraphicRef& ref) {
  // Cleared first, so a reference never keeps the colour of an earlier call when one of the checks
  // below fails.
  ref.bColoured = 0;
  if (!data.m_byInvincible || !lpDTCon || !g_SystemData.m_bOption287) return;
  const int entry = data.m_byInvincibleOption;
  // The pulse table has entries 1..9; any other option is left uncoloured.
  if (entry < 1 || entry > 9 || !g_lpfnFlashColor) return;
  uint32_t colour = 0;
  int32_t op = 0;
  // A pulse the callback does not know (result 0) leaves the cell uncoloured.
  if (!g_lpfnFlashColor(entry, &colour, &op)) return;
  ref.bColoured = 1;
  ref.dwDiffuse = colour;
  ref.nColorOp = op;
}

DDBLTEX ColourOf(const cGraphicRef& ref) {
  DDBLTEX ex;
  ex.dwDiffuse = ref.dwDiffuse;
  ex.nColorOp = ref.nColorOp;
  return ex;
}

// The mark cell m of the mark sheet, 15 to a column.
void MarkSource(int m, int& x, int& y) {
  // Cells run down a column first: m = 17 gives column 1, row 2, source (32, 64).
  x = m / 15 * 32;
  y = m % 15 * 32;
}

}  // namespace

// Steps the basic animation and each running one unless held, dropping those that reach ANIM_END
// and counting down the others' nCount, which stops at INT_MIN so it cannot wrap. Entries marked
// bEnd are neither stepped nor chosen. Returns the chosen running animation's pattern, else the
// basic set's.
int cChara::UpdateAnims(int hold) {
  if (!hold) {
    m_Anime.Step();
    for (auto it = m_lAnime.begin(); it != m_lAnime.end();) {
      if (it->bEnd) {
        ++it;
      } else if (it->seq.Step() == ANIM_END) {
        it = m_lAnime.erase(it);
      } else {
        if (it->nCount > INT_MIN) --it->nCount;
        ++it;
      }
    }
  }
  if (m_lAnime.empty()) return m_Anime.Pattern();
  // A running animation no flow started is taken only while nothing is chosen, and it leaves best
  // at INT_MAX so a flow-started one replaces it. Flow-started ones take the smaller count until
  // one of 0 or less follows another such; from then on the largest count of 0 or less wins.
  // Counts 5, -2, -1, 0 choose 5, then -2, then -1 (settling), then 0.
  int best = INT_MAX;
  const cRunningAnime* chosen = nullptr;
  bool settled = false;
  for (const cRunningAnime& a : m_lAnime) {
    if (a.bEnd) continue;
    const int c = a.nCount;
    if (settled) {
      if (c <= 0 && best <= 0 && c > best) {
        best = c;
        chosen = &a;
      }
    } else if (a.bFlowStarted) {
      if (c <= 0 && best <= 0) {
        best = c;
        chosen = &a;
        settled = true;
      } else if (c < best) {
        best = c;
        chosen = &a;
      }
    } else if (!chosen) {
      best = INT_MAX;
      chosen = &a;
    }
  }
  return chosen ? chosen->seq.Pattern() : m_Anime.Pattern();
}

int cChara::GetCellBase(cGraphicRef& ref) {
  // Summed in long long and clamped to the int range at the end, so the added pattern offsets
  // cannot overflow.
  long long base = m_Data.m_wGraphicSub;
  if (m_Data.m_byFlying || m_Data.m_bBlockChara || m_Data.m_byInvincible) {
    // The anime set is read only when one of the three states adds its offset; the offsets add up,
    // so a flying invincible block character gets all three.
    const cAnimeSet& set = g_Database.m_vAnimeSet.CheckedAt(m_Data.m_wAnimeSet);
    if (m_Data.m_byFlying) base += set.m_nFlyPattern;
    if (m_Data.m_bBlockChara) base += set.m_nBlockPattern;
    if (m_Data.m_byInvincible) base += set.m_nInvinciblePattern;
  }
  SetInvincibleColour(m_Data, ref);
  return base > INT_MAX ? INT_MAX : base < INT_MIN ? INT_MIN : static_cast<int>(base);
}

void cChara::SetGraphicRef(cGraphicRef& ref, int pattern) {
  const int base = GetCellBase(ref);
  ref.Set(1, m_Data.m_byGraphicKind, m_nGraphic, base, this, pattern);
}

bool cChara::IsScaledPicture(const cGraphicRef& ref) const {
  // Multi-cell graphics are drawn plain when their cells per side equal the zoom (2 cells at zoom
  // 2); single-cell ones only at zoom 1 or below.
  const int z = m_Data.m_byZoom;
  return ref.bMultiCell ? ref.byCells != z : z > 1;
}

void cChara::DrawPlain(DDSURFACEDATA* surface, const cGraphicRef& ref) {
  const int x = m_rcScreen.left;
  const int y = m_rcScreen.top;
  const DDBLTEX ex = ColourOf(ref);
  if (!IsScaledPicture(ref)) {
    if (ref.bColoured)
      DDBltFastEx(surface, x, y, m_nGraphicW, m_nGraphicH, ref.lpOwn, ref.nSrcX, ref.nSrcY, 1, &ex);
    else
      DDBltFast(surface, x, y, m_nGraphicW, m_nGraphicH, ref.lpOwn, ref.nSrcX, ref.nSrcY, 1);
    return;
  }
  // The stretched source is the base size times the cell count: a 32-dot base with 2 cells reads a
  // 64-dot square.
  const int sw = m_nBaseGraphicW * ref.byCells;
  const int sh = m_nBaseGraphicH * ref.byCells;
  if (ref.bColoured)
    DDBltEx(surface, x, y, m_nGraphicW, m_nGraphicH, ref.lpChosenOwn, ref.nSrcX, ref.nSrcY, sw, sh, 1, &ex);
  else
    DDBlt(surface, x, y, m_nGraphicW, m_nGraphicH, ref.lpChosenOwn, ref.nSrcX, ref.nSrcY, sw, sh, 1);
}

void cChara::BlitToWork(DDSURFACEDATA* work, const cGraphicRef& ref) {
  if (!IsScaledPicture(ref)) {
    // The unscaled copy reads the second variant lpOwn2, the stretched one the chosen surface;
    // both land at the work surface's top-left.
    DDBltFast(work, 0, 0, m_nGraphicW, m_nGraphicH, ref.lpOwn2, ref.nSrcX, ref.nSrcY, 0);
    return;
  }
  DDBlt(work, 0, 0, m_nGraphicW, m_nGraphicH, ref.lpChosenOwn, ref.nSrcX, ref.nSrcY, m_nBaseGraphicW * ref.byCells,
        m_nBaseGraphicH * ref.byCells, 0);
}

void cChara::BlitToWorkColoured(DDSURFACEDATA* work, const cGraphicRef& ref) {
  const DDBLTEX ex = ColourOf(ref);
  // Always an unstretched copy from lpOwn, carrying the invincibility colour.
  DDBltFastEx(work, 0, 0, m_nGraphicW, m_nGraphicH, ref.lpOwn, ref.nSrcX, ref.nSrcY, 0, &ex);
}

void cChara::Draw(DDSURFACEDATA* surface, int hold) {
  // The pattern is taken before the transparency test, so a transparent character's animations
  // still advance.
  const int pattern = UpdateAnims(hold);
  if (m_Data.m_bTransparent) {
    // A transparent character draws nothing, but its effect keeps running.
    AdvanceEffect(hold);
    return;
  }
  CalcScreenRect();
  // A pinned axis uses the stored pin position in place of the calculated one, with the far edge
  // recomputed inclusively from the picture size.
  if (m_nPinX) {
    m_rcScreen.left = m_nPinLeft;
    m_rcScreen.right = m_nPinLeft + m_nGraphicW - 1;
  }
  if (m_nPinY) {
    m_rcScreen.top = m_nPinTop;
    m_rcScreen.bottom = m_nPinTop + m_nGraphicH - 1;
  }
  NoteSearchKey();
  cGraphicRef ref;
  SetGraphicRef(ref, pattern);
  // A nonzero result means the effect ended; its number is cleared so the next frame draws without
  // it.
  if (RunCharaEffect(*this, surface, &ref, hold, 1)) m_Effect.m_sEffect = 0;
  // The mark goes over the picture, and only when m_bShowMark is exactly 1.
  if (m_Data.m_bShowMark != 1) return;
  int sx = 0;
  int sy = 0;
  MarkSource(m_Data.m_wMark, sx, sy);
  // At zoom 1 the 32 × 32 mark comes from the mark sheet; zoomed, the stretched mark surface is
  // scaled from the base size to the picture size.
  if (m_Data.m_byZoom <= 1)
    DDBltFast(surface, m_rcScreen.left, m_rcScreen.top, 32, 32, SystemImageAt(IMG_MARK), sx, sy, 1);
  else
    DDBlt(surface, m_rcScreen.left, m_rcScreen.top, m_nGraphicW, m_nGraphicH, g_lpZoomMarkSurface, sx, sy,
          m_nBaseGraphicW, m_nBaseGraphicH, 1);
}

// Returns 1 when the dead character may be removed, 0 while it is still shown.
int cChara::DrawDead(DDSURFACEDATA* surface, int hold) {
  cGraphicRef ref;
  SetGraphicRef(ref, 0);
  if (m_nKind == 1) {
    // A held (frozen) draw never reports the end: the character is erased by the next play
    // frame's draw, not from the pause loop.
    if (m_Effect.m_sEffect == 0) return hold ? 0 : 1;
    // Kind 1 is finished in the frame its effect ends.
    if (!RunCharaEffect(*this, surface, &ref, hold, 1)) return 0;
    m_Effect.m_sEffect = 0;
    return 1;
  }
  // Other kinds play their effect out first, returning 0 even in the frame it ends; the frame
  // count starts only after it.
  if (m_Effect.m_sEffect != 0) {
    if (RunCharaEffect(*this, surface, &ref, hold, 1)) m_Effect.m_sEffect = 0;
    return 0;
  }
  if (hold) return 0;
  // Counted on unheld frames only and capped at INT_MAX; the end is reported once the count passes
  // 60.
  if (m_nDeathCount < INT_MAX) ++m_nDeathCount;
  return m_nDeathCount > 60 ? 1 : 0;
}

int cChara::AdvanceEffect(int hold) {
  // Runs the effect with no surface or graphic reference, clearing its number when it reports the
  // end.
  const int ended = RunCharaEffect(*this, nullptr, nullptr, hold, 0);
  if (ended) m_Effect.m_sEffect = 0;
  return ended;
}

void cChara::DrawGauge(DDSURFACEDATA* surface, cGauge& gauge, int sp) {
  // Nothing is drawn while no frames remain or the character is dead.
  if (gauge.nFrames <= 0 || m_bDead) return;
  DDSURFACEDATA* sheet = SystemImageAt(IMG_ACCESSORY);
  // A sheet taller than 208 dots has the gauge rows from row 208, 2 apart; a smaller one from row
  // 128, 16 apart. The SP gauge reads column 64 and sits 7 dots above the picture, the HP gauge
  // column 0 and 3 dots above.
  const int f = sheet->nHeight > 208 ? 208 : 128;
  const int g = sheet->nHeight > 208 ? 2 : 16;
  const int s = sp ? 64 : 0;
  // The 50-dot bar is centred on the picture: a 32-dot picture at left 100 starts it at 91.
  const int x0 = m_rcScreen.left + (m_nGraphicW >> 1) - 25;
  const int y0 = m_rcScreen.top - (sp ? 7 : 3);
  DDBltFast(surface, x0, y0, 50, 2, sheet, s, f, 1);
  const bool low = sp ? IsGaugeLow(3, m_nSp, m_Data.m_nMaxSp) : IsGaugeLow(2, m_nHp, m_Data.m_nMaxHp);
  // The bar never reaches past its 50-dot frame.
  const int length = gauge.nTarget < 0 ? 0 : gauge.nTarget > 50 ? 50 : gauge.nTarget;
  // The low row (two steps down) replaces the normal one (one step) when IsGaugeLow reports it.
  DDBltFast(surface, x0, y0, length, 2, sheet, s, f + (low ? 2 * g : g), 1);
  const double c = gauge.dChange;
  // A negative change is drawn past the end of the bar from the third row; a positive one as the
  // bar's last dots from the fourth.
  if (c < 0) {
    DDBltFast(surface, x0 + length, y0, TruncPos(-c), 2, sheet, s, f + 3 * g, 1);
  } else {
    const int t = TruncPos(c);
    DDBltFast(surface, x0 + length - t, y0, t, 2, sheet, s, f + 4 * g, 1);
  }
  // The change shrinks by dPerFrame while at least 60 frames remain after the count down, then
  // vanishes: nFrames 70 shrinks it on 10 draws and shows the bar without it on the remaining 60.
  --gauge.nFrames;
  if (gauge.nFrames >= 60)
    gauge.dChange -= gauge.dPerFrame;
  else
    gauge.dChange = 0;
}

void cItem::Draw(DDSURFACEDATA* surface, int hold) {
  if (m_Data.m_bTransparent) return;
  // A held item shows its current pattern; otherwise Step advances and returns the new one.
  const int pattern = hold ? m_Anime.Pattern() : m_Anime.Step();
  cGraphicRef ref;
  ref.Set(2, m_Data.m_byGraphicKind, m_nGraphic, m_Data.m_wGraphicSub, this, pattern);
  // m is the cell count per side of a multi-cell graphic, 1 otherwise; the test below follows the
  // rule of IsScaledPicture.
  const int m = ref.bMultiCell ? ref.byCells : 1;
  const int x = m_rcScreen.left;
  const int y = m_rcScreen.top;
  const bool plain = m > 1 || ref.bMultiCell ? m_nZoom == m : m_nZoom <= 1;
  if (plain)
    DDBltFast(surface, x, y, m_nGraphicW, m_nGraphicH, ref.lpOwn, ref.nSrcX, ref.nSrcY, 1);
  else
    DDBlt(surface, x, y, m_nGraphicW, m_nGraphicH, ref.lpChosenOwn, ref.nSrcX, ref.nSrcY, m_nBaseGraphicW * m,
          m_nBaseGraphicH * m, 1);
  if (m_Data.m_byShowMark != 1) return;
  int sx = 0;
  int sy = 0;
  // A negative mark number is read as mark 0.
  MarkSource(m_Data.m_wMark < 0 ? 0 : m_Data.m_wMark, sx, sy);
  if (m_nZoom <= 1)
    DDBltFast(surface, x, y, 32, 32, SystemImageAt(IMG_MARK), sx, sy, 1);
  else
    DDBlt(surface, x, y, m_nGraphicW, m_nGraphicH, g_lpZoomMarkSurface, sx, sy, m_nBaseGraphicW, m_nBaseGraphicH, 1);
}

void cStageChara::DrawDropIcon(DDSURFACEDATA* surface) {
  // Nothing is drawn while StepDropIcon reports no icon.
  if (!StepDropIcon()) return;
  const cItem& item = m_DropItem;
  // Quarter item width and half item height: a 32 × 32 item's 16-dot icon is centred over the
  // character and 16 dots above its top; a 32-dot character at left 100 gives x 108.
  DrawGraphicIcon(surface, m_rcScreen.left + (m_nGraphicW >> 1) - (item.m_nGraphicW >> 2),
                  m_rcScreen.top - (item.m_nGraphicH >> 1), item.m_Data.m_byGraphicKind, item.m_nGraphic,
                  item.m_Data.m_wGraphicSub);
}

void cPlayer::DrawBoxes(DDSURFACEDATA* surface, int hold) {
  // The boxes are drawn over the player's picture.
  Draw(surface, hold);
  // With 8-bit colour and palette animation the colour index stays fixed; otherwise it rises by
  // one every 8 frames through four values as nCycle runs 0..31.
  const bool fixedColours = DDBpp == 8 && g_SystemData.m_bPaletteAnim;
  for (cBoxDisplay& e : m_vBoxDisplay) {
    if (e.nMode == 0) continue;
    // Type 1 shows box A, 2 box C, 3 box B; any other type sits at the graphic's origin with no
    // offset.
    const cContactBox* box = e.nType == 1 ? &m_BoxA : e.nType == 2 ? &m_BoxC : e.nType == 3 ? &m_BoxB : nullptr;
    e.nX = m_rcScreen.left + m_nGraphicX + (box ? box->nOffsetX : 0);
    e.nY = m_rcScreen.top + m_nGraphicY + (box ? box->nOffsetY : 0);
    const DWORD colour = static_cast<DWORD>(fixedColours ? e.nColor : e.nColor + (e.nCycle >> 3));
    // Mode 1 fills and mode 2 frames the box; other nonzero modes draw nothing but still advance
    // the cycle.
    if (e.nMode == 1)
      DDFillRect(surface, e.nX, e.nY, e.nWidth, e.nHeight, colour);
    else if (e.nMode == 2)
      DDFrameRect(surface, e.nX, e.nY, e.nWidth, e.nHeight, 1, colour);
    if (++e.nCycle >= 32) e.nCycle = 0;
  }
}

/*
 * Sets up stage characters from their placements and keeps them running during play. Place sizes
 * the body and boxes from the stage's settings and must precede the positioning calls, which move
 * the character and clamp it to the field through OnMoveX and OnMoveY. The per-axis steps turn
 * velocity into motion and recode MoveStep's results. UpdateInRange fills the scene's
 * activation-group flags, which TestActivation then reads, so an out-of-range character can wake
 * with its group.
 */
#include "engine/stage_chara.h"

#include "core/sound_request.h"
#include "defs/flow_cmd.h"
#include "engine/contact_box.h"
#include "engine/play_scene.h"
#include "project/stage.h"
#include "project/system_data.h"
#include "script/cmd_state.h"

namespace {

double AutoSpeed(const cScroll& s) { return s.MovesByItself() ? s.m_dAutoSpeed : 0.0; }

}  // namespace

void cStageChara::Place(int id, const cCharaData& def, const cItem* lpDrop, const int32_t placeValue[4], int16_t tag,
                        cChara* lpCreator) {
  (void)lpCreator;
  Reset(&def, placeValue, tag);
  // A zoom of 0 is read as 1.
  if (m_Data.m_byZoom == 0) m_Data.m_byZoom = 1;
  const cStage& st = g_StageData;
  int w = 32, h = 32, gx = 0, gy = 0;
  bool block = m_Data.m_bBlockChara != 0;
  bool free = m_Data.m_byFlying != 0;
  if (!block) {
    w = free ? st.m_nCharaFlyW : st.m_nCharaW;
    h = free ? st.m_nCharaFlyH : st.m_nCharaH;
    int bottom = free ? st.m_bCharaFlyBottom : st.m_bCharaBottom;
    // Non-block bodies are centred in the 32-dot cell; e.g. w = h = 24 gives gx = 4, and gy = 8
    // when standing on the bottom, else 4.
    gx = (32 - w) >> 1;
    gy = bottom ? 32 - h : (32 - h) >> 1;
  }
  Init(id, m_Data.m_byControl, m_Data.m_byPlayerNo, m_Data.m_byLayer, m_Data.m_wGraphic, nullptr, 0, gx, gy, w, h, 32,
       32, m_Data.m_byDirection, m_Data.m_byFlying, tag);
  // Init runs at zoom 1, and the data's zoom is applied only after the boxes are set, so SetZoom
  // scales them from their base size.
  m_nZoom = 1;
  if (block) {
    m_BoxA = cContactBox();
    SetBox(m_BoxB, 0, 0, 32, 32);
  } else {
    if (m_bFree)
      ChooseBoxA(*this, m_Data.m_byContactBox,
                 {st.m_bCharaFlyContactBottom, st.m_nCharaFlyContactW, st.m_nCharaFlyContactH, st.m_nCharaShotHitW,
                  st.m_nCharaShotHitH, st.m_nCharaShotW, st.m_nCharaShotH});
    else
      ChooseBoxA(*this, m_Data.m_byContactBox,
                 {st.m_bCharaContactBottom, st.m_nCharaContactW, st.m_nCharaContactH, st.m_nCharaShotHitW,
                  st.m_nCharaShotHitH, st.m_nCharaShotW, st.m_nCharaShotH});
    CentreBox(m_BoxB, st.m_nCharaShotHitW, st.m_nCharaShotHitH, gx, gy);
  }
  SetZoom(m_Data.m_byZoom, 1);
  m_nZoom = m_Data.m_byZoom;
  m_bAppeared = 0;
  m_nIconCount = 0;
  if (lpDrop) {
    m_DropItem = *lpDrop;
  } else {
    m_DropItem.m_bCarried = 0;
  }
  static const int32_t kFreeX[4] = {0, 0, 1, 1};
  static const int32_t kFreeY[4] = {0, 1, 0, 1};
  // The action range selects which axes the activity range ignores: 1 frees y, 2 frees x, 3 both;
  // 0 or any value of 4 and above frees neither.
  int range = m_Data.m_byActRange < 4 ? m_Data.m_byActRange : 0;
  m_bFreeX = kFreeX[range];
  m_bFreeY = kFreeY[range];
  m_bActivated = 0;
  m_Anime.Set(m_bFree ? 0 : 1, 1);
  BuildFlows(m_Data.m_vFlow, 0, -1);
}

void cStageChara::SetBlockXY(int column, int row) {
  SetCellDotXY((column + MAP_MARGIN) * CELL_DOTS, (row + MAP_MARGIN) * CELL_DOTS);
}

void cStageChara::SetCellDotXY(int x, int y) {
  // The base graphic offset moves the cell corner to the body; x gets half a dot more than y.
  m_dX = static_cast<double>(x) + m_nBaseGraphicX + 0.5;
  m_dY = static_cast<double>(y) + m_nBaseGraphicY;
  ChangeZoom(m_nZoom, 1);
  OnMoveX();
  OnMoveY();
}

void cStageChara::OnZoom(int nZoom) {
  // Block characters' boxes always cover the whole scaled body instead of being scaled from their
  // settings.
  if (m_Data.m_bBlockChara) {
    m_BoxA.nOffsetX = m_BoxA.nOffsetY = 0;
    m_BoxA.nWidth = m_nWidth;
    m_BoxA.nHeight = m_nHeight;
    m_BoxB.nOffsetX = m_BoxB.nOffsetY = 0;
    m_BoxB.nWidth = m_nWidth;
    m_BoxB.nHeight = m_nHeight;
    return;
  }
  ScaleBox(m_BoxA, nZoom);
  ScaleBox(m_BoxB, nZoom);
}

void cStageChara::UpdateHitX() {
  // The block index is told before the boxes move.
  if (m_Data.m_bBlockChara) m_BlockIndex.NoteMoved();
  int p = TruncPos(m_dX);
  PlaceBoxX(m_BoxA, p);
  PlaceBoxX(m_BoxB, p);
}

void cStageChara::UpdateHitY() {
  if (m_Data.m_bBlockChara) m_BlockIndex.NoteMoved();
  int p = TruncPos(m_dY);
  PlaceBoxY(m_BoxA, p);
  PlaceBoxY(m_BoxB, p);
}

int cStageChara::StepX() {
  // A knock sets the velocity outright and overrides acceleration and friction.
  if (m_dKnockX != 0) {
    m_dVX = m_dKnockX;
  } else if (m_dAX != 0) {
    Friction(m_dAX, m_bFrictionX);
    m_dVX += m_dAX;
  }
  int r = MoveStepX(2);
  OnMoveX();
  // MoveStepX's result 3 is reported as 4.
  return r == 3 ? 4 : r;
}

int cStageChara::StepY() {
  ApplyKnockY();
  if (m_dKnockY == 0 && m_bFree && m_dAY != 0) {
    Friction(m_dAY, m_bFrictionY);
    m_dVY += m_dAY;
  }
  int r = MoveStepY(2);
  OnMoveY();
  // Free movers report 3 or 6 as 8; others report 5 or 6 as 7.
  if (m_bFree) return r == 3 || r == 6 ? 8 : r;
  return r == 5 || r == 6 ? 7 : r;
}

int cStageChara::Act(cPlayScene& scene, int bDying) {
  scene.m_bCheckHp = 0;
  // Velocity is rebuilt every act: it follows the scroll's own speed when synced (unless the
  // legacy flag is set) and is zero otherwise.
  if (!g_SystemData.m_bLegacy214 && m_bScrollSync) {
    m_dVX = AutoSpeed(scene.m_ScrollX);
    if (m_bFree) m_dVY = AutoSpeed(scene.m_ScrollY);
  } else {
    m_dVX = 0;
    if (m_bFree) m_dVY = 0;
  }
  m_bGravityHold = 0;
  m_bFrictionX = m_bFrictionY = 1;
  m_bMovedByCmd = 0;
  if (m_nModeCountdown > 0) --m_nModeCountdown;
  StartCommandAnims();
  // The act ends at once when the flows report it; otherwise HP at or below zero reports death.
  if (RunActFlows(scene, bDying)) return 1;
  EndAct(scene);
  return m_nHp <= 0 ? 1 : 0;
}

void cStageChara::StepJump(cPlayScene&, cCmdState& state) {
  bool grounded = !m_bAirborne && !m_bJumping && !m_bKnocked && m_nAirCount == 0;
  auto start = [&]() {
    state.m_bStarted = 1;
    if (state.m_pCmd) PlayUserSe(state.m_pCmd->m_sSound);
    m_dVY = state.m_dSpeed;
    m_bJumpStartA = m_bJumpStartB = 1;
    m_bRiding = 0;
  };
  // Under the legacy rule a jump only starts when grounded; landing is not checked here.
  if (g_SystemData.m_bLegacy749) {
    if (grounded) start();
    return;
  }
  if (!state.m_bStarted) {
    if (grounded) {
      start();
    } else if (state.m_nCounter >= 4 * SubSteps()) {
      state.m_bStarted = 1;
      m_bJumping = 0;
      m_bKnocked = 0;
      state.m_nRemaining = 0;
    }
  } else if (IsOnGround()) {
    m_bJumping = 0;
    m_bKnocked = 0;
    state.m_nRemaining = 0;
  }
}

int cStageChara::UpdateInRange(cSafeVector<uint8_t>& flags) {
  m_bInRange = IsOnScreenAxes(m_bFreeX, m_bFreeY) ? 1 : 0;
  int group = m_Data.m_wActGroup;
  // Only a character in range raises its group's flag, and only when the group number fits the
  // flags.
  if (m_bInRange && m_Data.m_bActGroup && group < static_cast<int>(flags.size())) flags[group] = 1;
  return m_bInRange;
}

int cStageChara::TestActivation(cSafeVector<uint8_t>& flags) {
  int group = m_Data.m_wActGroup;
  bool groupSet = m_Data.m_bActGroup && group < static_cast<int>(flags.size()) && flags[group];
  bool active = m_bInRange || groupSet;
  // Non-free characters also stay active while a jump starts, or while airborne once activated.
  if (!active && !m_bFree) active = m_bJumpStartB || (m_bActivated && m_bAirborne);
  if (!active) return 0;
  m_bActivated = 1;
  if (m_Data.m_byActRule == 1) m_bFreeX = m_bFreeY = 1;
  CalcScreenRect();
  return 1;
}

int cStageChara::StepDropIcon() {
  if (!m_DropItem.m_bCarried || !IsOnScreen() || m_Data.m_bTransparent || m_DropItem.m_bHidden) return 0;
  // The counter cycles 0 to 95 only while the icon can show; it returns 1 from 64 on.
  if (++m_nIconCount >= DROP_ICON_PERIOD) m_nIconCount = 0;
  return m_nIconCount >= DROP_ICON_FROM ? 1 : 0;
}

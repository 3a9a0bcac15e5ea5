/*
 * Steps and sets up the hero. Act sets its base speed from the scrolls and runs its flows, and
 * StepJump runs at most once per act, guarded by m_bJumpStepped. The play sub-step then calls
 * StepX and StepY, whose moves end in OnMoveX and OnMoveY. Those pull the running scene's camera
 * along and clamp the hero. The box overrides keep boxes A, B and C on the position and zoom, and
 * ApplyPlacement rebuilds the body and boxes when the movement mode changes. PlaceAtStageStart
 * resets the hero at stage start and builds its boxes, box display and flows.
 */
#include "engine/player.h"

#include <algorithm>

#include "core/sound_request.h"
#include "engine/contact_box.h"
#include "engine/flow_seam.h"
#include "engine/play_scene.h"
#include "engine/play_session.h"
#include "engine/scroll.h"
#include "project/global_data.h"
#include "project/stage.h"
#include "project/system_data.h"
#include "script/cmd_state.h"
#include "script/key_cond.h"

namespace {

// The camera follows the hero on an axis that does not scroll by itself.
void Follow(cScroll& s, double pos, int size, int half) {
  // An automatic scroll keeps its own position; the hero does not move it.
  if (s.m_bAuto) return;
  // Puts the hero's middle at the view's middle: with half 100 and size 32, a hero at 500 puts the
  // camera at 416, which is then kept within the scroll's bounds.
  s.m_dPos = pos - (half - (size >> 1));
  if (s.m_nMin > s.m_dPos) {
    s.m_dPos = s.m_nMin;
  } else if (s.m_nMax <= s.m_dPos + s.m_nView) {
    s.m_dPos = s.m_nMax - s.m_nView;
  }
}

// Each colour choice picks a palette entry four apart: choice 2 gives 216.
int BoxColor(int choice) { return 208 + 4 * choice; }

// The scene whose camera follows the hero and whose view its screen rectangle is taken in: the
// running one (null outside play). The moves and rectangles of the objects are asked for from
// everywhere in play, as the geometry of the other objects is (engine/object.cpp).
cPlayScene* CameraScene() { return g_lpPlayScene; }

}  // namespace

void cPlayer::OnZoom(int nZoom) {
  ScaleBox(m_BoxA, nZoom);
  ScaleBox(m_BoxB, nZoom);
  ScaleBox(m_BoxC, nZoom);
}

void cPlayer::UpdateHitX() {
  int p = TruncPos(m_dX);
  PlaceBoxX(m_BoxA, p);
  PlaceBoxX(m_BoxB, p);
  PlaceBoxX(m_BoxC, p);
}

void cPlayer::UpdateHitY() {
  int p = TruncPos(m_dY);
  PlaceBoxY(m_BoxA, p);
  PlaceBoxY(m_BoxB, p);
  PlaceBoxY(m_BoxC, p);
}

int cPlayer::OnMoveX() {
  // The camera follows before ClampX, so it sees the position before the clamp, while the far edge
  // below is taken after it.
  if (cPlayScene* scene = CameraScene()) Follow(scene->m_ScrollX, m_dX, m_nWidth, VIEW_WIDTH / 2);
  int r = ClampX(m_bFree ? 0 : 1);
  // Inclusive far edge: x 10 and width 16 give 25.
  m_dFarX = m_dX + m_nWidth - 1;
  return r;
}

int cPlayer::OnMoveY() {
  if (cPlayScene* scene = CameraScene()) Follow(scene->m_ScrollY, m_dY, m_nHeight, VIEW_HEIGHT / 2);
  int r = ClampY(m_bFree ? 0 : 1);
  m_dFarY = m_dY + m_nHeight - 1;
  return r;
}

void cPlayer::CalcScreenRect() {
  const cPlayScene* scene = CameraScene();
  // Outside play there is no scroll, so the base class rectangle stands.
  if (!scene) {
    cObject::CalcScreenRect();
    return;
  }
  const cScroll& sx = scene->m_ScrollX;
  const cScroll& sy = scene->m_ScrollY;
  // With an automatic scroll the hero's and the scroll's positions are truncated separately; with
  // a following scroll their difference is truncated once.
  int left = sx.m_bAuto ? TruncPos(m_dX) - TruncPos(sx.m_dPos) - m_nGraphicX : TruncPos(m_dX - sx.m_dPos - m_nGraphicX);
  int top = sy.m_bAuto ? TruncPos(m_dY) - TruncPos(sy.m_dPos) - m_nGraphicY : TruncPos(m_dY - sy.m_dPos - m_nGraphicY);
  m_rcScreen.left = left;
  m_rcScreen.right = left + m_nGraphicW - 1;
  m_rcScreen.top = top;
  m_rcScreen.bottom = top + m_nGraphicH - 1;
  NoteSearchKey();
}

int cPlayer::StepX() {
  if (m_dKnockX != 0) {
    // A knock-back sets the speed outright and the acceleration is ignored; with neither, the
    // speed Act set stands.
    m_dVX = m_dKnockX;
  } else if (m_dAX != 0) {
    Friction(m_dAX, 1);
    // While its timer runs, a speed block (kind 3) adds t times the factor minus one along the
    // acceleration. If t is 0.5, factor 1.5 grows an acceleration of 2 to 2.25 and factor 0.5
    // shrinks it to 1.75, never past zero.
    if (m_nBlockEffectTimer != 0 && m_nBlockEffect == 3) {
      double t = SpeedPerFrame(m_dBlockEffectRate);
      if (m_dAX > 0) {
        m_dAX += t * (m_dBlockEffect - 1);
        if (m_dAX < 0) m_dAX = 0;
      } else {
        m_dAX -= t * (m_dBlockEffect - 1);
        if (m_dAX > 0) m_dAX = 0;
      }
    }
    m_dVX += m_dAX;
  }
  // The limit binds both ways, whatever the knock-back or acceleration gave.
  double limit = g_StageData.m_dSpeedLimitStep;
  if (m_dVX > limit) m_dVX = limit;
  if (m_dVX < -limit) m_dVX = -limit;
  m_dX += m_dVX;
  OnMoveX();
  return 0;
}

int cPlayer::StepY() {
  // Gravity itself is the play scene's step before this one.
  ApplyKnockY();
  // Only in free movement does the vertical acceleration act here, and a knock-back replaces it.
  if (m_dKnockY == 0 && m_bFree && m_dAY != 0) {
    Friction(m_dAY, m_bFrictionY);
    m_dVY += m_dAY;
  }
  int r = MoveStepY(m_bFree ? 0 : 2);
  OnMoveY();
  // A walking hero turns results 5 and 6 into 7, which the play sub-step treats as death at the
  // screen edge.
  if (!m_bFree && (r == 5 || r == 6)) return 7;
  return r;
}

int cPlayer::Act(cPlayScene& scene, int bDying) {
  // Cleared at each act; the sub-step's CheckHp runs only if something sets this again.
  scene.m_bCheckHp = 0;
  const cScroll& sx = scene.m_ScrollX;
  const cScroll& sy = scene.m_ScrollY;
  auto autoSpeed = [](const cScroll& s) { return s.MovesByItself() ? s.m_dAutoSpeed : 0.0; };
  // The base speed for this act. Under the legacy option, a flying hero moves with both automatic
  // scrolls and a walking one only loses its horizontal speed. With scroll sync, the horizontal
  // speed follows the scroll and the vertical one does only in flight. Otherwise both are zeroed,
  // the vertical one only in flight, so a walking hero keeps its fall.
  if (g_SystemData.m_bLegacy214) {
    if (m_bFree) {
      m_dVX = autoSpeed(sx);
      m_dVY = autoSpeed(sy);
    } else {
      m_dVX = 0;
    }
  } else if (m_bScrollSync) {
    m_dVX = autoSpeed(sx);
    if (m_bFree) m_dVY = autoSpeed(sy);
  } else {
    m_dVX = 0;
    if (m_bFree) m_dVY = 0;
  }
  m_bMovedByCmd = 0;
  m_bJumpStepped = 0;
  m_bIgnoreDirections = m_bIgnoreButtons = 0;
  m_bFrictionX = m_bFrictionY = 1;
  // The countdown that ApplyPlacement starts on a mode change; the sub-step's crush and deadly
  // tests wait until it is zero.
  if (m_nModeCountdown > 0) --m_nModeCountdown;
  StartCommandAnims();
  // Returns 1 at once when the flows ask, skipping EndAct and the jump reset.
  if (RunActFlows(scene, bDying)) return 1;
  EndAct(scene);
  // No jump step ran in this act, so the jump counts as released.
  if (!m_bJumpStepped) {
    m_nJumpHold = 0;
    m_bJumpReady = 1;
    m_bJumpStartA = 0;
  }
  return m_nHp <= 0 ? 1 : 0;
}

void cPlayer::StepJump(cPlayScene& scene, cCmdState& state) {
  // At most one jump step per act, and none in free movement.
  if (m_bFree || m_bJumpStepped) return;
  const cFlowCmd* cmd = state.m_pCmd;
  int p0 = cmd ? cmd->Param(0) : 0;
  // -1: the run that started the jump has no key entries.
  int keyState = g_lpfnJumpKeyHeld ? g_lpfnJumpKeyHeld(*this, state) : RunKeysHeld(*this, state);
  // Parameter 0 of 0 makes the jump count as held whatever the keys.
  bool held = p0 == 0 || keyState == 1;
  int k = SubSteps();
  double v = state.m_dSpeed;
  // Mode 2 takes the height from the acceleration's size s, between thresholds b and a. With p2 4,
  // p4 2, a 1 and s 0.5, 2*0.5+2 truncates to 3, and 48 goes to JumpSpeedForHeight.
  if (p0 == 2) {
    double s = m_dAX < 0 ? -m_dAX : m_dAX;
    double a = cmd->Param(1) / (10.0 * k);
    double b = cmd->Param(3) / (10.0 * k);
    int p2 = cmd->Param(2);
    int p4 = cmd->Param(4);
    double height;
    if (s >= a) {
      height = p2;
    } else if (s <= b) {
      height = p4;
    } else {
      height = TruncPos((p2 - p4) * s / a + p4);
    }
    v = JumpSpeedForHeight(height * 16);
  }
  int d = state.m_nDuration;
  if (held) {
    ++m_nJumpHold;
    // The hold has lasted the duration, so the rise ends and no new jump starts until the press
    // ends.
    if (m_nJumpHold >= d && (!m_bRiseEnded || m_bRiding) && m_bJumpReady && !m_bJumpStartA &&
        (m_dVY < 0 || m_bRiding)) {
      m_bRiseEnded = 1;
      m_bJumpReady = 0;
    } else if (!m_bNoJump && m_nJumpHold <= k && (!m_bRiseEnded || m_bRiding) && m_bJumpReady && !m_bJumpStartA &&
               !m_bJumpStartB && !state.m_bStarted) {
      bool start = true;
      m_bJumping = 1;
      if (!m_bRiding) {
        m_dVY = v;
      } else if (scene.m_nSubStep == k) {
        m_bRiding = 0;
        m_dVY = v * static_cast<double>(1.02f);
      } else {
        start = false;
      }
      if (start) {
        state.m_bStarted = 1;
        if (cmd) PlayUserSe(cmd->m_sSound);
      }
    }
  } else {
    // Released before the duration, the rise is cut to 30% of its speed: -10 becomes -3.
    if (0 < m_nJumpHold && m_nJumpHold < d && !m_bRiseEnded && !m_bJumpStartA && !m_bJumpStartB) {
      m_bRiding = 0;
      if (m_dVY < 0) m_dVY *= 0.3;
      m_bRiseEnded = 1;
    }
    m_nJumpHold = 0;
    m_bJumpReady = 1;
    m_bJumpStartA = 0;
  }
  // Back on the ground the jump is over: its rise has ended too, so that the next press can
  // jump again (nothing else clears that flag once a rise was ended).
  if (IsOnGround() && m_dVY >= 0) {
    // With no key entries the jump state is reset whole, including the command's start flag.
    if (keyState == -1) {
      m_nJumpHold = 0;
      m_bJumpReady = 1;
      m_bJumpStartA = m_bJumpStartB = 0;
      m_bRiseEnded = 0;
      state.m_bStarted = 0;
      m_bJumpStepped = 1;
      return;
    }
    // Released on the ground: the start flag stays set, but the command's remaining count is
    // cleared.
    if (!held) {
      m_nJumpHold = 0;
      m_bJumpReady = 1;
      m_bJumpStartA = m_bJumpStartB = 0;
      m_bRiseEnded = 0;
      state.m_nRemaining = 0;
    }
  }
  m_bJumpStepped = 1;
}

void cPlayer::CalcBodyBox(int& w, int& h, int& gx, int& gy) const {
  const cStage& st = g_StageData;
  w = m_bFree ? st.m_nHeroFlyW : st.m_nHeroW;
  h = m_bFree ? st.m_nHeroFlyH : st.m_nHeroH;
  int bottom = m_bFree ? st.m_bHeroFlyBottom : st.m_bHeroBottom;
  // Centred in the 32-dot cell: width 20 gives 6; height 28 gives 4 when bottom-aligned, 2 when
  // centred.
  gx = (32 - w) >> 1;
  gy = bottom ? 32 - h : (32 - h) >> 1;
}

void cPlayer::ApplyPlacement(int mode, int bZoom) {
  const cStage& st = g_StageData;
  int wasFree = m_bFree;
  m_nMoveMode = mode;
  SetMoveMode(mode);
  // A switch between free and walking movement starts a two-act countdown, and leaving free
  // movement stops all motion.
  if (m_bFree != wasFree) {
    m_nModeCountdown = 2;
    if (wasFree) m_dVX = m_dVY = m_dAX = m_dAY = 0;
  }
  int w, h, gx, gy;
  CalcBodyBox(w, h, gx, gy);
  m_nWidth = m_nBaseWidth = w;
  m_nHeight = m_nBaseHeight = h;
  m_nGraphicX = m_nBaseGraphicX = gx;
  m_nGraphicY = m_nBaseGraphicY = gy;
  m_nGraphicW = m_nBaseGraphicW = 32;
  m_nGraphicH = m_nBaseGraphicH = 32;
  // Box A takes the flying or walking contact settings; boxes B and C are centred the same in
  // either mode.
  if (m_bFree)
    ChooseBoxA(*this, m_Data.m_byContactBox,
               {st.m_bHeroFlyContactBottom, st.m_nHeroFlyContactW, st.m_nHeroFlyContactH, st.m_nHeroShotHitW,
                st.m_nHeroShotHitH, st.m_nHeroShotW, st.m_nHeroShotH});
  else
    ChooseBoxA(*this, m_Data.m_byContactBox,
               {st.m_bHeroContactBottom, st.m_nHeroContactW, st.m_nHeroContactH, st.m_nHeroShotHitW,
                st.m_nHeroShotHitH, st.m_nHeroShotW, st.m_nHeroShotH});
  CentreBox(m_BoxB, st.m_nHeroShotHitW, st.m_nHeroShotHitH, gx, gy);
  CentreBox(m_BoxC, st.m_nHeroItemW, st.m_nHeroItemH, gx, gy);
  // The base values stay unzoomed, and the zoomed values are their multiples.
  if (bZoom) {
    int z = m_nZoom;
    m_nWidth = z * m_nBaseWidth;
    m_nHeight = z * m_nBaseHeight;
    m_nGraphicX = z * m_nBaseGraphicX;
    m_nGraphicY = z * m_nBaseGraphicY;
    m_nGraphicW = z * m_nBaseGraphicW;
    m_nGraphicH = z * m_nBaseGraphicH;
    OnZoom(z);
  }
  // The search key and box display come after the zoom, so they get the final sizes.
  NoteSearchKey();
  BuildBoxDisplay();
}

void cPlayer::PlaceAtStageStart(int id, const cCharaData& def, double x, double y, int flag) {
  (void)flag;
  static const int32_t none[4] = {0, 0, 0, 0};
  Reset(&def, none, 0);
  // A zoom of 0 in the data is taken as 1.
  if (m_Data.m_byZoom == 0) m_Data.m_byZoom = 1;
  int zoom = m_Data.m_byZoom;
  // Walking first: Init and the position use the walking body, even if ApplyPlacement then
  // switches to flight.
  m_bFree = 0;
  int w, h, gx, gy;
  CalcBodyBox(w, h, gx, gy);
  Init(id, m_Data.m_byControl, m_Data.m_byPlayerNo, m_Data.m_byLayer, m_Data.m_wGraphic, nullptr, 0, gx, gy, w, h, 32,
       32, 1, 0, 0);
  m_nZoom = 1;
  m_lpInput = &g_vInput.CheckedAt(m_Data.m_byPlayerNo);
  // The body stands in the placement cell whose centre is (x, y).
  m_dX = x - 16 + gx;
  m_dY = y - 16 + gy;
  // The placement is built unzoomed, and SetZoom then applies the data's zoom.
  ApplyPlacement(m_Data.m_byFlying, 0);
  m_nZoom = zoom;
  SetZoom(zoom, 1);
  UpdateFarX();
  UpdateFarY();
  m_nDir = m_nPrevDir = m_Data.m_byDirection ? 1 : 0;
  m_nJumpHold = 0;
  m_bJumpReady = 1;
  m_bJumpStartA = 0;
  m_bNoJump = m_bRiseEnded = 0;
  m_bJumpStepped = 0;
  m_bIgnoreDirections = m_bIgnoreButtons = 0;
  // With 4 sub-steps this is 1.
  m_dBlockEffectRate = 4.0 / SubStepsReal();
  m_nBlockEffect = 0;
  m_dBlockEffect = 0;
  m_nBlockEffectTimer = 0;
  m_nBlockItemWait = 0;
  m_lpPrevLastFloor = nullptr;
  m_vDeferredFlowCmd.clear();
  BuildBoxDisplay();
  m_lItemContact.clear();
  // The flows are built last, once the body, boxes and input are in place.
  BuildFlows(m_Data.m_vFlow, 0, -1);
}

void cPlayer::BuildBoxDisplay() {
  const cStage& st = g_StageData;
  m_vBoxDisplay.clear();
  m_vBoxDisplay.push_back({0, st.m_nShowBody, BoxColor(st.m_nBodyColor), 0, 0, m_nWidth, m_nHeight, 0});
  m_vBoxDisplay.push_back({2, st.m_nShowItem, BoxColor(st.m_nItemColor), 0, 0, m_BoxC.nWidth, m_BoxC.nHeight, 0});
  m_vBoxDisplay.push_back({1, st.m_nShowContact, BoxColor(st.m_nContactColor), 0, 0, m_BoxA.nWidth, m_BoxA.nHeight, 0});
  m_vBoxDisplay.push_back({3, st.m_nShowShotHit, BoxColor(st.m_nShotHitColor), 0, 0, m_BoxB.nWidth, m_BoxB.nHeight, 0});
  // Largest area first, computed as long long so large boxes cannot overflow; equal areas keep the
  // order body, C, A, B.
  std::stable_sort(m_vBoxDisplay.begin(), m_vBoxDisplay.end(), [](const cBoxDisplay& a, const cBoxDisplay& b) {
    return static_cast<long long>(a.nWidth) * a.nHeight > static_cast<long long>(b.nWidth) * b.nHeight;
  });
}

void cPlayer::ShowItemPopup(cPlayScene& scene, int kind, int graphic, int sub) {
  // A graphic window placed above its anchor (placement 4), fixed, counted down for 30 frames.
  scene.m_lMessage.emplace_back(scene, 2, "", kind, graphic, sub, 4, 0, 0, 0, 0, 0, 1, 2, 30, 0, m_nId, 0, 0, 0, 0, 0,
                                0, 0, 0);
}

bool cPlayer::HasNoItemContact(int id) const {
  return std::find(m_lItemContact.begin(), m_lItemContact.end(), id) == m_lItemContact.end();
}

// std::list::remove drops every copy of the id.
void cPlayer::ForgetItemContact(int id) { m_lItemContact.remove(id); }

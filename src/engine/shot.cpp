/*
 * Moves shots and swords. SetData configures a shot from its shot data and spawn values, with
 * speeds per sub-step. Each sub-step, Move adds the scroll carry, lets the trajectory steer,
 * applies acceleration, and counts down lifetime and range, returning 1 when the shot ends. StepX
 * and StepY then move it by the velocity. MoveSword instead places each swing frame beside its
 * owner, and Link and Unlink keep the owner's and target's m_vShotLink entries in step with the
 * shot's pointers.
 */
#include "engine/shot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/log.h"
#include "engine/aimed_move.h"
#include "engine/chara_search.h"
#include "engine/play_objects.h"
#include "engine/map_collision.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "project/database.h"
#include "project/stage.h"
#include "project/system_data.h"

namespace {

constexpr double PI = 3.14159265358979323846;
// Range, trajectory distances and wave amplitude are given in half-blocks of this many dots.
constexpr int HALF_BLOCK = 16;
// The graphic cell of an ordinary shot; its contact box is centred on it.
constexpr int SHOT_CELL = 16;

// A scroll contributes its speed only while it moves by itself.
double OwnSpeed(const cScroll& s) { return s.MovesByItself() ? s.m_dAutoSpeed : 0.0; }

bool Alive(const cChara* c) { return c && !c->m_bRemoved && !c->m_bDead; }

// The nearest character of a side to a screen point, by the sum of the axis distances; the
// characters on screen first (only they when the stage hits on screen only), none invincible of
// kind 2. Through the scene's index of the sides.
cChara* NearestOfSide(cPlayObjects& objects, int side, int x, int y) {
  // A side with no draw list has no characters to search.
  if (side < 0 || static_cast<size_t>(side) >= objects.m_vDrawList.size()) return nullptr;
  cCharaFilter filter;
  filter.bNotInvincible2 = 1;
  return objects.m_SideIndex.FindNearest(
      static_cast<size_t>(side), objects.m_vDrawList[static_cast<size_t>(side)], x, y,
      g_StageData.m_bHitOnScreenOnly ? TARGET_ON_SCREEN_ONLY : TARGET_ON_SCREEN_FIRST, filter);
}

cChara* Hero(cPlayObjects& objects) {
  cSafeVector<cPlayer>& heroes = objects.m_vPlayer;
  // A removed hero counts as none, but a dead one is still returned.
  return heroes.empty() || heroes[0].m_bRemoved ? nullptr : &heroes[0];
}

// A strict change of sign only; a value at 0 on either side does not count.
bool CrossesZero(double before, double after) { return (before > 0 && after < 0) || (before < 0 && after > 0); }

}  // namespace

// The frames of a sword type; null (reported once) for a type outside the table or without
// frames.
const cSafeVector<cSwordTypeSub>* SwingOf(int type) {
  // One report for the whole run, whichever type fails first.
  static bool reported = false;
  if (type >= 0 && static_cast<size_t>(type) < g_Database.m_vSwordType.size()) {
    const auto& swing = g_Database.m_vSwordType[static_cast<size_t>(type)].m_vSwing;
    if (!swing.empty()) return &swing;
  }
  if (!reported) {
    reported = true;
    ReportLog("Sword type %d has no frames: no sword is made", type);
  }
  return nullptr;
}

// Copies the shot's own state field by field. No m_vShotLink entry is made here, since only
// LinkOnce adds them.
cShot::cShot(const cShot& other) : cObject(other) {
  m_nOwnerId = other.m_nOwnerId;
  m_bShot = other.m_bShot;
  m_nRangeCount = other.m_nRangeCount;
  m_nLifeCount = other.m_nLifeCount;
  m_nClock = other.m_nClock;
  m_nFrame = other.m_nFrame;
  m_dAccel = other.m_dAccel;
  m_dTrajSpeed = other.m_dTrajSpeed;
  m_dSpeedX = other.m_dSpeedX;
  m_dSpeedY = other.m_dSpeedY;
  m_bAccel = other.m_bAccel;
  m_nChangeTime = other.m_nChangeTime;
  m_nHomingEnd = other.m_nHomingEnd;
  m_bTrajDone = other.m_bTrajDone;
  m_dWavePhase = other.m_dWavePhase;
  m_dWaveSin = other.m_dWaveSin;
  m_dWaveCos = other.m_dWaveCos;
  m_nWaveAmplitude = other.m_nWaveAmplitude;
  m_nVolley = other.m_nVolley;
  m_Box = other.m_Box;
  m_Shot = other.m_Shot;
  m_bReport = other.m_bReport;
  m_byReportValue = other.m_byReportValue;
  m_lHitList = other.m_lHitList;
}

void cShot::Link(cChara* lpOwner, cChara* lpTarget) {
  // Old links go first, so relinking leaves no stale entry in a former owner or target.
  Unlink();
  if (lpOwner) LinkOnce(*lpOwner, SUMMONER_SLOT);
  if (lpTarget) LinkOnce(*lpTarget, 0);
}

void cShot::LinkOnce(cChara& chara, int kind) {
  (kind == 0 ? m_lpTarget : m_lpOwner) = &chara;
  chara.m_vShotLink.AddOnce({this, kind});
}

void cShot::Unlink() {
  auto drop = [this](cChara* c) {
    if (!c) return;
    // Both of its links with the character, as its target and as its owner.
    c->m_vShotLink.Drop({this, 0});
    c->m_vShotLink.Drop({this, SUMMONER_SLOT});
  };
  drop(m_lpOwner);
  // A character that is both owner and target already lost both links in the first drop.
  if (m_lpTarget != m_lpOwner) drop(m_lpTarget);
  m_lpOwner = nullptr;
  m_lpTarget = nullptr;
}

// Box and zoom.

void cShot::OnZoom(int nZoom) {
  // Recomputed from the base values, so repeated zooms do not compound; for example, zoom 2 on a
  // base width of 8 gives 16.
  m_Box.nOffsetX = nZoom * m_Box.nBaseOffsetX;
  m_Box.nOffsetY = nZoom * m_Box.nBaseOffsetY;
  m_Box.nWidth = nZoom * m_Box.nBaseWidth;
  m_Box.nHeight = nZoom * m_Box.nBaseHeight;
}

void cShot::ReanchorY(int nNew, int nOld) {
  if (nNew == nOld) return;
  // Moves up by half of each added base height so the centre stays put; for example, base height
  // 16 going from zoom 1 to 2 moves up 8.
  m_dY -= (nNew - nOld) * (m_nBaseHeight >> 1);
  ClampY(2);
}

void cShot::UpdateHitX() {
  m_Box.dLeft = TruncPos(m_dX) + m_Box.nOffsetX;
  // The right edge is inclusive, hence the minus 1.
  m_Box.dRight = m_Box.dLeft + m_Box.nWidth - 1;
}

void cShot::UpdateHitY() {
  m_Box.dTop = TruncPos(m_dY) + m_Box.nOffsetY;
  m_Box.dBottom = m_Box.dTop + m_Box.nHeight - 1;
}

// Set-up.

int cShot::SetData(const cPlayScene& scene, int id, cChara& owner, int kind, const cEdShot& shot,
                   const cShotSpawn& spawn) {
  const bool sword = kind == SHOT_KIND_SWORD;
  const cSafeVector<cSwordTypeSub>* swing = nullptr;
  if (sword) {
    swing = SwingOf(shot.m_byTrajectory);
    // A sword type without frames leaves the shot unset and reports failure.
    if (!swing) return 0;
  }
  m_Shot = shot;
  if (m_Shot.m_byZoom == 0) m_Shot.m_byZoom = 1;
  // Positive x speed faces right (1) and negative faces left (0); with no x speed the shot takes
  // the owner's facing.
  int facing = spawn.dVx > 0 ? 1 : spawn.dVx == 0 ? owner.m_nDir : 0;
  int w = SHOT_CELL;
  int h = SHOT_CELL;
  if (sword) {
    w = (*swing)[0].m_nWidth;
    h = (*swing)[0].m_nHeight;
  }
  m_bShot = sword ? 0 : 1;
  m_nOwnerId = owner.m_nId;
  m_nVolley = spawn.nVolley;
  Init(id, owner.m_nKind, owner.m_nPlayerNo, m_Shot.m_byLayer, m_Shot.m_sGraphic, nullptr, sword ? 0 : 1, 0, 0, w, h,
       SHOT_CELL, SHOT_CELL, facing, 1, static_cast<int16_t>(spawn.nVolley));
  if (m_Shot.m_bOwnerLayer) {
    m_nLayer = owner.m_nLayer;
    m_Shot.m_byLayer = static_cast<uint8_t>(owner.m_nLayer);
  }
  m_Box = cContactBox();
  if (sword) {
    m_Box.nBaseWidth = m_Box.nWidth = w;
    m_Box.nBaseHeight = m_Box.nHeight = h;
  } else {
    bool hero = owner.m_nKind == 0;
    int bw = hero ? g_StageData.m_nHeroShotW : g_StageData.m_nCharaShotW;
    int bh = hero ? g_StageData.m_nHeroShotH : g_StageData.m_nCharaShotH;
    m_Box.nBaseWidth = m_Box.nWidth = bw;
    m_Box.nBaseHeight = m_Box.nHeight = bh;
    // Centres the box on the 16-dot cell; for example, a width of 8 gives an offset of 4.
    m_Box.nBaseOffsetX = m_Box.nOffsetX = 8 - (bw >> 1);
    m_Box.nBaseOffsetY = m_Box.nOffsetY = 8 - (bh >> 1);
  }
  m_nZoom = m_Shot.m_byZoom;
  SetZoom(m_Shot.m_byZoom, 1);
  m_dX = spawn.nX;
  ClampX(scene.m_ScrollX);
  m_dY = spawn.nY;
  ClampY(2);

  const double k = SubStepsReal();
  // Spawn speeds are per frame, and shots move once per sub-step; for example, 6 with 2 sub-steps
  // gives 3 per move.
  m_dSpeedX = spawn.dVx / k;
  m_dSpeedY = spawn.dVy / k;
  if (m_Shot.m_bAccel) {
    m_bAccel = 1;
    // Each shot of a volley adds the step; for example, accel 5, step 2 and volley 3 give 1.1 per
    // frame before dividing by sub-steps.
    m_dAccel = (m_Shot.m_sAccel + m_Shot.m_sAccelStep * static_cast<double>(spawn.nVolley)) * 0.1 / k;
    SetAccelDir(m_dSpeedX, m_dSpeedY);
  } else {
    m_bAccel = 0;
    m_dAccel = 0;
    m_dAX = m_dAY = 0;
  }
  m_dVX = m_dVY = 0;
  m_bScrollSync = m_Shot.m_bScrollBound;
  if (m_Shot.m_bLifetime) {
    // The count is in moves: lifetime 10 with 2 sub-steps gives 120. The clamp keeps a large
    // product inside 32 bits.
    long long life = static_cast<long long>(spawn.nLifetime) * SubSteps() * 6;
    m_nLifeCount = static_cast<int32_t>(std::clamp<long long>(life, -2147483647LL - 1, 2147483647LL));
  }
  if (m_Shot.m_bRange) {
    // The distance left after the shot's width, never negative; for example, range 10 gives 160
    // dots minus a width of 16, or 144.
    double d = std::max(0, spawn.nRange * HALF_BLOCK - m_nWidth);
    double s = std::fabs(spawn.dSpeed / k);
    if (d > 0 && s > 0) {
      // The number of moves at this speed: 144 dots at 4 per move gives 36.
      m_nRangeCount = TruncPos(d / s);
    } else {
      m_nRangeCount = TruncPos(k);
      // With no distance or no speed, the shot lasts one frame's sub-steps, or fewer moves if a
      // frame's travel would pass its own width.
      if (s > 0 && TruncPos(k * s) > m_nWidth) m_nRangeCount = TruncPos(m_nWidth / s);
    }
    // Less than one frame of moves: the speed is rescaled so one frame's sub-steps cover the
    // distance, split between the axes by their share of the speed; for example, 20 dots in 4
    // sub-steps gives 5 per move.
    if (m_nRangeCount < k) {
      double sum = std::fabs(spawn.dVx) + std::fabs(spawn.dVy);
      // A spawn without velocity crosses nothing: the shot stands until its counter ends.
      m_dSpeedX = sum > 0 ? (d / k) * spawn.dVx / sum : 0;
      m_dSpeedY = sum > 0 ? (d / k) * spawn.dVy / sum : 0;
      m_nRangeCount = TruncPos(k);
    }
  }
  m_nClock = m_nFrame = m_nChangeTime = m_nHomingEnd = m_bTrajDone = 0;
  // A hit is reported to the owner when the shot data asks for it, to its flows of that id.
  m_bReport = m_Shot.m_bHitEvent;
  m_byReportValue = m_Shot.m_byHitEventId;
  // The target comes from the owner's slot named by the shot data, and may be null.
  m_lpTarget = owner.Target(m_Shot.m_byTargetSlot);
  m_lpOwner = &owner;
  return 1;
}

void cShot::SetAccelDir(double vx, double vy) {
  double m = m_dAccel;
  // A diagonal velocity gets a normalised direction; for example, 3 and 4 with magnitude 1 give
  // 0.6 and 0.8 before SpeedPerFrame. With no velocity there is no acceleration.
  if (vx != 0 && vy != 0) {
    double v = std::sqrt(vx * vx + vy * vy);
    m_dAX = SpeedPerFrame(vx / v * m);
    m_dAY = SpeedPerFrame(vy / v * m);
  } else if (vx != 0) {
    m_dAX = vx > 0 ? SpeedPerFrame(m) : -SpeedPerFrame(m);
    m_dAY = 0;
  } else if (vy != 0) {
    m_dAX = 0;
    m_dAY = vy > 0 ? SpeedPerFrame(m) : -SpeedPerFrame(m);
  } else {
    m_dAX = m_dAY = 0;
  }
}

// Movement.

void cShot::SetCarry(const cPlayScene& scene) {
  // The velocity is reset to the scroll carry each sub-step, and Move adds the shot's own speed to
  // it; the vertical part is touched only for free shots.
  if (!g_SystemData.m_bLegacy214 && m_bScrollSync) {
    m_dVX = OwnSpeed(scene.m_ScrollX);
    if (m_bFree) m_dVY = OwnSpeed(scene.m_ScrollY);
  } else {
    m_dVX = 0;
    if (m_bFree) m_dVY = 0;
  }
}

int cShot::Move(cPlayScene& scene) {
  SetCarry(scene);
  RunTrajectory(scene);
  // A shot that is not free (after Fall) takes its acceleration straight into its vertical
  // velocity, like gravity.
  if (m_bAccel) {
    m_dSpeedX += m_dAX;
    if (m_bFree)
      m_dSpeedY += m_dAY;
    else
      m_dVY += m_dAY;
  }
  m_dVX += m_dSpeedX;
  if (m_bFree) m_dVY += m_dSpeedY;
  if (m_Shot.m_bLifetime) {
    // The lifetime check comes after the velocity is summed; a shot that returns 1 ends and is not
    // moved.
    if (m_nLifeCount <= 0) return 1;
    --m_nLifeCount;
  }
  if (m_dVX != 0) m_nDir = m_dVX >= 0 ? 1 : 0;
  // The range counter holds the moves left, as the lifetime counter does: a shot whose range is
  // shorter than one frame's travel moves in each sub-step of its first frame at the speed that
  // covers the range, and ends (or stops) in the sub-step after its last move.
  if (m_Shot.m_bRange) {
    if (m_nRangeCount > 0) {
      --m_nRangeCount;
    } else {
      // The stopped shot loses its speed and steering, and the carry is set again so this sub-step
      // keeps only the scroll's motion.
      if (!m_Shot.m_bStopAtRangeEnd) return 1;
      m_dSpeedX = m_dSpeedY = 0;
      m_Shot.m_byTrajectory = 0;
      SetCarry(scene);
    }
  }
  return 0;
}

void cShot::RunTrajectory(cPlayScene& scene) {
  int t = m_Shot.m_byTrajectory;
  // Values past the table are logged once and steer nothing.
  if (t >= TRAJECTORY_COUNT) {
    static bool reported = false;
    if (!reported) {
      reported = true;
      ReportLog("Shot trajectory %d outside 0..9: the shot flies straight", t);
    }
    return;
  }
  switch (t) {
    case 1:
    case 2:
    case 3: return AimOnce(scene);
    case 4:
    case 5:
    case 6:
    case 7: return Home(scene);
    case 8: return Wave();
    case 9: return Fall();
    default: return;
  }
}

void cShot::StartTrajectory(int homing) {
  // Runs only on the first tick, so the speed and tick counts are fixed for the shot's life.
  if (m_nClock != 0) return;
  m_dTrajSpeed = (m_Shot.m_sSpeed + m_Shot.m_sSpeedStep * static_cast<double>(m_nVolley)) * 0.1 / SubStepsReal();
  double s = m_dTrajSpeed;
  // Converts half-blocks to moves at this speed; for example, 4 half-blocks are 64 dots, which at
  // 2 per move is 32 ticks. A speed of 0 gives 0.
  auto ticks = [s](int hbl) { return s == 0 ? 0 : TruncPos(hbl * HALF_BLOCK / s); };
  if (m_Shot.m_sTrajParam[0] != 0) m_nChangeTime = ticks(m_Shot.m_sTrajParam[0]);
  if (homing && m_Shot.m_sTrajParam[1] != 0) m_nHomingEnd = ticks(m_Shot.m_sTrajParam[1]);
}

namespace {

// The object a trajectory aims or homes at, found anew at each use.
cChara* AimObject(cPlayObjects& objects, const cShot& shot) {
  const int16_t* p = shot.m_Shot.m_sTrajParam;
  // Trajectories 1 and 4 aim at the hero, 2 at the nearest character of side p1, 5 and 7 at that
  // of side p2, and 3 and 6 at the linked target while it lives. The object is found anew each
  // time, so a removed one is never followed.
  switch (shot.m_Shot.m_byTrajectory) {
    case 1:
    case 4: return Hero(objects);
    case 2: return NearestOfSide(objects, p[1], shot.CenterX(), shot.CenterY());
    case 5:
    case 7: return NearestOfSide(objects, p[2], shot.CenterX(), shot.CenterY());
    case 3:
    case 6: return Alive(shot.m_lpTarget) ? shot.m_lpTarget : nullptr;
    default: return nullptr;
  }
}

}  // namespace

void cShot::AimOnce(cPlayScene& scene) {
  if (m_bTrajDone) return;
  StartTrajectory(0);
  // Aims once, at the change tick, and is done afterwards even if nothing was found to aim at.
  if (m_nClock == m_nChangeTime) {
    // The screen rectangle is brought up to date so CenterX and CenterY match this sub-step.
    CalcScreenRect();
    cChara* aim = AimObject(scene.Objects(), *this);
    if (aim) {
      int dir = 0;
      AimVelocity(scene.m_ScrollX, scene.m_ScrollY, m_dSpeedX, m_dSpeedY, dir, aim, CenterX(), CenterY(),
                  aim->CenterX(), aim->CenterY(), m_dTrajSpeed, m_bScrollSync, 1, 0);
      if (m_bAccel) SetAccelDir(m_dSpeedX, m_dSpeedY);
    }
    m_bTrajDone = 1;
  }
  ++m_nClock;
}

void cShot::Home(cPlayScene& scene) {
  if (m_bTrajDone) return;
  StartTrajectory(1);
  if (m_nClock >= m_nHomingEnd) {
    m_bTrajDone = 1;
    return;
  }
  if (m_nClock >= m_nChangeTime) {
    CalcScreenRect();
    cChara* aim = AimObject(scene.Objects(), *this);
    if (aim) {
      double vx = 0;
      double vy = 0;
      int dir = 0;
      AimVelocity(scene.m_ScrollX, scene.m_ScrollY, vx, vy, dir, aim, CenterX(), CenterY(), aim->CenterX(),
                  aim->CenterY(), m_dTrajSpeed, m_bScrollSync, 1, 0);
      // With acceleration, only the first aim sets the speed, and after that only the acceleration
      // turns toward the aim, so the shot curves gradually.
      if (!m_bAccel || m_nClock == m_nChangeTime) {
        m_dSpeedX = vx;
        m_dSpeedY = vy;
      }
      if (m_bAccel) SetAccelDir(vx, vy);
    }
  }
  ++m_nClock;
}

void cShot::Wave() {
  if (m_bTrajDone) return;
  int period = m_Shot.m_sTrajParam[1];
  // A period of 0 would divide the phase.
  if (period == 0) {
    // A wave of speed 0 has no phase: the shot flies straight.
    static bool reported = false;
    if (!reported) {
      reported = true;
      ReportLog("Wave shot with speed 0: the shot flies straight");
    }
    m_bTrajDone = 1;
    return;
  }
  const double k = SubStepsReal();
  if (m_nClock == 0) {
    StartTrajectory(0);
    m_nWaveAmplitude = m_Shot.m_sTrajParam[0] * HALF_BLOCK;
    // Facing left shifts the start phase by 180 degrees so the wave mirrors.
    double start = m_Shot.m_sTrajParam[2] + (m_nDir == 0 ? 180 : 0);
    m_dWavePhase = k * start / period;
    double w = WaveVelocity(m_nWaveAmplitude, period, m_dWavePhase, 1, 0);
    double a = std::atan2(m_dSpeedY, m_dSpeedX);
    if (a < 0) a += 2 * PI;
    // The wave pushes across the flight path, a quarter turn from the velocity's angle.
    double b = a - PI / 2;
    m_dWaveCos = std::cos(b);
    m_dWaveSin = std::sin(b);
    m_dSpeedX += w * m_dWaveCos;
    m_dSpeedY += w * m_dWaveSin;
  } else {
    double w = WaveVelocity(m_nWaveAmplitude, period, m_dWavePhase, 1, 0);
    double nx = m_dSpeedX + w * m_dWaveCos;
    double ny = m_dSpeedY + w * m_dWaveSin;
    // A component that would flip sign stops at 0 for this step instead.
    m_dSpeedX = CrossesZero(m_dSpeedX, nx) ? 0 : nx;
    m_dSpeedY = CrossesZero(m_dSpeedY, ny) ? 0 : ny;
  }
  if (m_bAccel) SetAccelDir(m_dSpeedX, m_dSpeedY);
  ++m_nClock;
}

void cShot::Fall() {
  if (m_bTrajDone) return;
  StartTrajectory(0);
  if (m_nClock >= m_nChangeTime) {
    // The vertical speed moves into the velocity, and clearing m_bFree makes Move add acceleration
    // to it and stop adding m_dSpeedY.
    m_dVY = m_dSpeedY;
    m_bFree = 0;
    m_bTrajDone = 1;
  }
  ++m_nClock;
}

int cShot::MoveSword(cPlayScene& scene) {
  cChara* owner = scene.Objects().FindObject(m_nOwnerId);
  // A sword whose owner is gone, or whose frame list no longer covers m_nFrame, ends.
  if (!owner) return 1;
  const cSafeVector<cSwordTypeSub>* swing = SwingOf(m_Shot.m_byTrajectory);
  if (!swing || m_nFrame < 0 || static_cast<size_t>(m_nFrame) >= swing->size()) return 1;
  const cSwordTypeSub& f = (*swing)[static_cast<size_t>(m_nFrame)];
  owner->CalcScreenRect();
  m_nDir = owner->m_nDir;
  const int zoom = m_Shot.m_byZoom;
  // On the first tick of each frame the sizes are taken from that frame, scaled by zoom.
  if (m_nClock == 0) {
    m_nBaseGraphicW = m_nBaseWidth = m_Box.nBaseWidth = f.m_nWidth;
    m_nBaseGraphicH = m_nBaseHeight = m_Box.nBaseHeight = f.m_nHeight;
    m_nGraphicW = m_nWidth = m_Box.nWidth = zoom * f.m_nWidth;
    m_nGraphicH = m_nHeight = m_Box.nHeight = zoom * f.m_nHeight;
  }
  const RECT& r = owner->m_rcScreen;
  const int ow = r.right - r.left + 1;
  const int oh = r.bottom - r.top + 1;
  const double sx = scene.m_ScrollX.m_dPos;
  const double sy = scene.m_ScrollY.m_dPos;
  const int w = m_nWidth;
  const int h = m_nHeight;
  const bool right = owner->m_nDir == 1;
  double x = 0;
  // Vertically centred on the owner unless the frame is placed above or below.
  double y = sy + r.top + (oh >> 1) - (h >> 1);
  // Place 1 is behind the owner and faces the other way, place 2 is above, place 3 is below, and
  // any other place is in front.
  switch (f.m_nPlace) {
    case 1:
      x = right ? sx + r.left - w : sx + r.right + 1;
      m_nDir = right ? 0 : 1;
      break;
    case 2:
    case 3:
      x = sx + r.left + (ow >> 1) - (w >> 1);
      y = f.m_nPlace == 2 ? sy + r.top - h : sy + r.bottom + 1;
      break;
    default:
      x = right ? sx + r.right + 1 : sx + r.left - w;
      break;
  }
  double dx = static_cast<double>(zoom) * f.m_nOffsetX;
  double dy = static_cast<double>(zoom) * f.m_nOffsetY;
  // A mirrored offset is negated when the owner faces right.
  x += right && f.m_bMirrorX ? -dx : dx;
  y += right && f.m_bMirrorY ? -dy : dy;
  m_dX = x;
  m_dY = y;
  ClampX(scene.m_ScrollX);
  ClampY(2);
  ++m_nClock;
  long long frameTicks = static_cast<long long>(f.m_nTime) * SubSteps() * 6;
  // A frame lasts one tick more than its time in ticks; for example, time 2 with 1 sub-step gives
  // 12, and the frame changes on the 13th call. Passing the last frame ends the sword.
  if (m_nClock > frameTicks) {
    m_nClock = 0;
    if (static_cast<size_t>(++m_nFrame) >= swing->size()) return 1;
  }
  return 0;
}

void cShot::StepX(const cPlayScene& scene) {
  if (m_dAX != 0) m_dVX += m_dAX;
  if (m_dVX == 0) return;
  double limit = g_StageData.m_dSpeedLimitStep;
  // The limit is per step; for example, 8 keeps the velocity within -8 and 8.
  m_dVX = std::clamp(m_dVX, -limit, limit);
  m_dX += m_dVX;
  ClampX(scene.m_ScrollX);
}

void cShot::StepY() {
  if (m_dAY != 0) m_dVY += m_dAY;
  if (m_dVY != 0) MoveStepY(2);
}

void cShot::ClampX(const cScroll& sx) {
  // The map's width in dots, in 64 bits so a large cell count cannot overflow.
  const long long end = static_cast<long long>(sx.m_nCells) * CELL_DOTS;
  if (m_dX < 0) {
    m_dX = 0;
  } else if (m_dX + m_nWidth - 1 >= end) {
    // The far edge is inclusive, so the shot ends on the last dot.
    m_dX = static_cast<double>(end - m_nWidth);
  }
  UpdateFarX();
}

int cShot::HitMap(cPlayScene& scene) {
  if (m_Shot.m_bPassBlocks) return 0;
  cMapCollision& map = scene.MapCollision();
  auto solid = [&](long long x, long long y) { return map.HitType(map.Probe().CellAtDot(x, y), m_nLayer) != 0; };
  // Shots wider than a cell sample a grid instead of the four corner cells, so no block between
  // the corners is missed.
  if (m_nWidth > CELL_DOTS) {
    const long long x0 = TruncPos(m_dX);
    const long long y0 = TruncPos(m_dY);
    // Samples every 32 dots, the last one exactly on the far edge.
    auto samples = [](int size) {
      std::vector<int> v;
      // For example, a width of 70 gives samples 0, 32 and 64, then 69.
      for (int d = 0; d < size - 1; d += CELL_DOTS) v.push_back(d);
      v.push_back(size > 0 ? size - 1 : 0);
      return v;
    };
    const std::vector<int> rows = samples(m_nHeight);
    const std::vector<int> cols = samples(m_nWidth);
    for (int dy : rows) {
      for (int dx : cols) {
        if (solid(x0 + dx, y0 + dy)) return 1;
      }
    }
    return 0;
  }
  const int cells[4][2] = {
      {m_nCellX, m_nCellY}, {m_nCellX, m_nFarCellY}, {m_nFarCellX, m_nCellY}, {m_nFarCellX, m_nFarCellY}};
  for (const auto& c : cells) {
    if (map.HitType(map.Probe().CellIndex(c[0], c[1]), m_nLayer) != 0) return 1;
  }
  return 0;
}

int cShot::IsOutOfShotRange() const {
  // Hero shots (kind 0) and other characters' shots follow separate rules of the stage.
  return IsOutOfRange(m_nKind == 0 ? g_StageData.m_RuleHeroShot : g_StageData.m_RuleCharaShot);
}

cShot& CloneShot(cPlayObjects& objects, const cShot& shot) {
  cObjectList<cShot>& list = objects.m_lShot;
  // The copy goes into the shot list and then into the draw list of its layer.
  cShot& copy = list.Add(list.Make(shot));
  auto& lists = objects.m_vShotDrawList;
  size_t side = static_cast<size_t>(copy.m_nLayer);
  if (copy.m_nLayer < 0 || side >= lists.size()) {
    ReportLog("err V[%d] ( %d , %d )", copy.m_nLayer, static_cast<int>(lists.size()),
              static_cast<int>(sizeof(std::list<cShot*>)));
    // A layer outside the draw lists is logged and drawn with list 0.
    side = 0;
  }
  lists[side].push_back(&copy);
  return copy;
}

// Removes the shot through the list.
void EraseShot(cShot& shot) { cObjectList<cShot>::Remove(shot); }

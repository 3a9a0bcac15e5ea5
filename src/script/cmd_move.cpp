/*
 * Turns the move commands into per-frame velocity on a character, keeping its state in a cCmdState
 * that lasts between ticks. On the tick where m_bStarted is still 0, CmdStraightMove computes the
 * angle, goal offset and velocity; on later ticks it reuses the stored velocity. CmdCircleMove
 * seeds its wave phases the same way. The cChara helpers resolve a direction code, derive velocity
 * from a direction, an angle or a target point, and report a facing request. Every move but the
 * stop ends in ApplyCommandMove, which applies the facing, the velocity or inertia, and the
 * walking animation.
 */
#include "script/cmd_move.h"

#include <cmath>

#include "defs/ed_move.h"
#include "defs/flow_cmd.h"
#include "engine/chara.h"
#include "engine/map_grid.h"
#include "engine/play_objects.h"
#include "engine/map_collision.h"
#include "engine/play_scene.h"
#include "engine/stage_chara.h"
#include "project/replay.h"
#include "project/shell_state.h"
#include "project/system_data.h"
#include "script/cmd_state.h"
#include "script/flow_run.h"

namespace {

constexpr double PI = 3.14159265358979323846;
// A velocity part below this counts as none when a facing is asked for.
constexpr double FACE_EPSILON = 1e-8;

// The basic direction byte of the character data, not the current facing m_nDir.
bool BasicFacingRight(const cChara& chara) { return chara.m_Data.m_byDirection == 1; }

// The distance on one axis to the point of a coordinate mode: 0 from the placement, 1
// relative, 2 the centre of a block of the stage, 3 the centre of a block of the screen.
double PointDistance(int mode, int offset, int place, double centre, double scroll) {
  // Example, mode 3 with offset 64, scroll 320 and centre 400: 64 + 320 + 16 - 400 gives 0, so
  // that axis is already at the point. Modes above 3 give 0.
  switch (mode) {
    case 0: return offset + place - centre;
    case 1: return offset;
    case 2: return MAP_MARGIN * CELL_DOTS + offset + 16 - centre;
    case 3: return offset + scroll + 16 - centre;
    default: return 0;
  }
}

// The chip at a grid column and row blocks the layer; rows above the grid hold no chip.
bool ChipSolid(cPlayScene& scene, int column, int row, int layer) {
  if (scene.Objects().m_MapGrid.empty() || row < 0) return false;
  cMapCollision& map = scene.MapCollision();
  return map.HitType(map.Probe().CellIndex(column, row), layer) != 0;
}

}  // namespace

const cEdMove* MoveRecord(const cCmdState& state) { return state.m_pCmd ? state.m_pCmd->m_pMove.get() : nullptr; }
void ClearScreenPins(cChara& chara) { chara.m_nPinX = chara.m_nPinY = 0; }
bool MovesFreely(const cChara& chara) { return chara.m_bFree != 0; }
bool FacingFixed(const cChara& chara) { return chara.m_Data.m_bFixedFacing != 0; }

// Example: angle 30, step 15 and clone 2 give 60, mirrored to 300 when the basic facing is right.
// A mirrored 0 gives 360, which the modulo turns back into 0. A negative sum stays negative.
void cChara::CalcMoveAngle(cCmdState& state, const cEdMove& move) const {
  int angle = move.m_sAngle + move.m_sAngleStep * m_sClone;
  if (move.m_bMirrorAngle && BasicFacingRight(*this)) angle = 360 - angle;
  // Whole turns taken off at once: the same as subtracting 360 while at least 360.
  if (angle >= 360) angle %= 360;
  state.m_nAngle = angle;
}

void cChara::CalcMoveOffset(cCmdState& state, const cEdMove& move) const {
  state.m_nOffsetX = move.m_sGoalXBlocks * CELL_DOTS + move.m_sGoalXDots;
  state.m_nOffsetY = move.m_sGoalYBlocks * CELL_DOTS + move.m_sGoalYDots;
  if (BasicFacingRight(*this)) {
    if (move.m_bMirrorGoalX) state.m_nOffsetX = -state.m_nOffsetX;
    if (move.m_bMirrorGoalY) state.m_nOffsetY = -state.m_nOffsetY;
  }
}

// Codes 0, 1, 4 and 5 depend on the current facing: facing right, 0 gives 3 and 1 gives 2; facing
// left, the other way round. Code 12 asks the replay input for a direction from the given start.
// Every other code passes through as a direction.
int cChara::ResolveDirectionCode(int code, int inputStart) const {
  const bool right = m_nDir == 1;
  switch (code) {
    case 0: return right ? 3 : 2;
    case 1: return right ? 2 : 3;
    case 4: return right ? 7 : 6;
    case 5: return right ? 6 : 7;
    case 12: return g_Replay.InputDirection(inputStart, 0, right ? 1 : 0, g_nPlayMode == PLAYMODE_REPLAY);
    default: return code;
  }
}

int cChara::ResolveMoveDirection(const cPlayScene& scene, int code) const {
  const cFlowRun* run = scene.m_pCurRun;
  int dir = ResolveDirectionCode(code, run ? run->m_nStartDir : 0);
  // Recorded input on a character that does not move freely loses its vertical part: 8 and 9
  // become 2, and 10 and 11 become 3.
  if (code == 12 && !MovesFreely(*this)) {
    if (dir == 8 || dir == 9) dir = 2;
    if (dir == 10 || dir == 11) dir = 3;
  }
  return dir;
}

void cChara::DirectionVelocity(const cPlayScene& scene, double& vx, double& vy, int& request, double speed,
                               int code) const {
  vx = vy = 0;
  request = FACE_NONE;
  const int dir = ResolveMoveDirection(scene, code);
  // Directions outside 2 to 11 leave zero velocity and no facing request; 4 and 5 fall to the
  // switch's default and do the same.
  if (dir < 2 || dir > 11) return;
  const bool fly = MovesFreely(*this);
  // Diagonals split the speed so the total stays the same: speed 3 gives 2.12 on each axis. A
  // character that does not move freely then keeps only the horizontal 2.12.
  const double diagonal = speed / std::sqrt(2.0);
  int face = FACE_NONE;
  switch (dir) {
    case 2: vx = -speed; face = FACE_LEFT; break;
    case 3: vx = speed; face = FACE_RIGHT; break;
    case 6: vy = -speed; break;
    case 7: vy = speed; break;
    case 8: vx = -diagonal; vy = -diagonal; face = FACE_LEFT; break;
    case 9: vx = -diagonal; vy = diagonal; face = FACE_LEFT; break;
    case 10: vx = diagonal; vy = -diagonal; face = FACE_RIGHT; break;
    case 11: vx = diagonal; vy = diagonal; face = FACE_RIGHT; break;
    default: break;
  }
  if (!fly) vy = 0;
  if (!FacingFixed(*this)) request = face;
}

void cChara::AngleVelocity(const cPlayScene& scene, double& vx, double& vy, int& request, double speed, int code,
                           int angle) const {
  vx = vy = 0;
  request = FACE_NONE;
  int base = 0;
  int face = FACE_NONE;
  switch (ResolveMoveDirection(scene, code)) {
    case 2: base = 0; face = FACE_LEFT; break;
    case 3: base = 180; face = FACE_RIGHT; break;
    case 6: base = 90; break;
    case 7: base = 270; break;
    case 8: base = 45; face = FACE_LEFT; break;
    case 9: base = 315; face = FACE_LEFT; break;
    case 10: base = 135; face = FACE_RIGHT; break;
    case 11: base = 225; face = FACE_RIGHT; break;
    default: return;
  }
  // Example: direction 3 (base 180) with angle 30 gives 210 degrees, so vx is 0.87·speed and vy,
  // for a free mover, 0.5·speed.
  const double theta = (base + angle) * PI / 180;
  vx = -speed * std::cos(theta);
  vy = MovesFreely(*this) ? -speed * std::sin(theta) : 0;
  if (!FacingFixed(*this)) request = face;
}

void cChara::TargetPointVelocity(const cPlayScene& scene, double& vx, double& vy, int& request, double speed,
                                 int offsetX, int offsetY, const cEdMove& move, int32_t& remaining) const {
  vx = vy = 0;
  request = FACE_NONE;
  const int mode = move.m_byCoordMode;
  if (mode > 3) return;
  const double sx = scene.m_ScrollX.m_dPos;
  const double sy = scene.m_ScrollY.m_dPos;
  const double cx = CenterX() + sx;
  const double cy = CenterY() + sy;
  const double dx = move.m_bGoalX ? PointDistance(mode, offsetX, m_nPlaceValue[0], cx, sx) : 0;
  const double dy = move.m_bGoalY ? PointDistance(mode, offsetY, m_nPlaceValue[1], cy, sy) : 0;
  // An axis without a goal counts as 0, but a no-move axis still counts in d. Example: dx 30, dy
  // 40 and speed 2 give d 50, vx 1.2 and vy 1.6; with Y locked, the move is only 1.2.
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d != 0) {
    vx = move.m_bNoMoveX ? 0 : dx / d * speed;
    vy = move.m_bNoMoveY ? 0 : dy / d * speed;
  }
  if (!FacingFixed(*this)) request = vx < -FACE_EPSILON ? FACE_LEFT : vx > FACE_EPSILON ? FACE_RIGHT : FACE_NONE;
  // The time left is the distance over the speed, 25 in that example. Once it is under 1 and the
  // move stops at its goal, the movable goal axes stop and the facing request goes with X.
  if (move.m_bTimeFromDistance && speed != 0) {
    remaining = TruncPos(std::fabs(d) / std::fabs(speed));
    if (move.m_bStopAtGoal && remaining < 1) {
      if (move.m_bGoalX && !move.m_bNoMoveX) {
        vx = 0;
        request = FACE_NONE;
      }
      if (move.m_bGoalY && !move.m_bNoMoveY) vy = 0;
    }
  }
}

void cChara::GroundTurnStep(cPlayScene& scene, cCmdState& state) {
  state.m_dVx = DirSign() * state.m_dSpeed;
  state.m_dVy = 0;
  int request = FACE_NONE;
  // Example: a bump turns a forward velocity of 2 into -2 and clears the flag, so this happens
  // once per bump. A bumped character that moved -3 while this one faces right gives -2 - 6 = -8;
  // one that moved +1 gives -1.
  if (m_bTurnBack) {
    request = m_nDir == 1 ? FACE_LEFT : FACE_RIGHT;
    state.m_dVx = -state.m_dVx;
    const int id = m_nTurnBackId;
    if (cChara* other = scene.Objects().FindChara(id)) {
      // The bumped character's own motion since the contact is taken along (twice when it
      // moves against this character's facing).
      const double moved = other->m_dX - m_dTurnBackX;
      const bool against = (m_nDir == 1 && moved < 0) || (m_nDir == 0 && moved > 0);
      state.m_dVx += against ? 2 * moved : moved;
    }
    m_bTurnBack = 0;
  } else {
    // The row under the feet, the grid's last row at most. A character above the grid stands
    // over no chip at all.
    long long row = static_cast<long long>(std::floor((m_dFarY + 1.1) / CELL_DOTS));
    const int lastRow = scene.m_ScrollY.m_nCells - 1;
    if (row > lastRow) row = lastRow;
    const int r = row < 0 ? -1 : static_cast<int>(row);
    const bool left = ChipSolid(scene, m_nCellX, r, m_nLayer);
    const bool right = ChipSolid(scene, m_nFarCellX, r, m_nLayer);
    // Ground under only one side turns the character toward that side, away from the edge; ground
    // under both or neither requests nothing.
    if (left && !right) request = FACE_LEFT;
    if (!left && right) request = FACE_RIGHT;
  }
  state.m_nFacingOut = request;
}

void cChara::ApplyCommandMove(double vx, double vy, int request, cCmdState& state, const cEdMove* move, int force) {
  // force lets a ground-turn move turn a character whose facing is fixed; the move's keep-facing
  // flag still wins.
  if ((!FacingFixed(*this) || force) && !(move && move->m_bKeepFacing)) {
    if (request == FACE_LEFT) m_nDir = 0;
    if (request == FACE_RIGHT) m_nDir = 1;
  }
  if (move && move->m_bInertia) {
    auto accelerate = [&state, move](double& inertia, int32_t& frictionOn, double v) {
      // Inertia against the wanted velocity is braked by m_dBrake; otherwise the axis's friction
      // flag is cleared. The inertia stays within plus or minus m_dSpeed2.
      double a = SpeedPerFrame(v);
      if ((inertia < 0 && v > 0) || (inertia > 0 && v < 0))
        a *= move->m_dBrake;
      else
        frictionOn = 0;
      inertia += a;
      if (inertia > state.m_dSpeed2) inertia = state.m_dSpeed2;
      if (inertia < -state.m_dSpeed2) inertia = -state.m_dSpeed2;
    };
    accelerate(m_dAX, m_bFrictionX, vx);
    accelerate(m_dAY, m_bFrictionY, vy);
  } else {
    // Without inertia, the velocity is added to the character's velocity, not assigned.
    m_dVX += vx;
    m_dVY += vy;
  }
  // The stored byte after the brake factor: a move that runs its own animation leaves the
  // walking animation alone.
  if (!(move && move->m_bTimeFromAnime)) {
    m_bMovedByCmd = 1;
    m_Anime.Change(MovesFreely(*this) ? 3 : 1, 1);
  }
}

void CmdStraightMove(cPlayScene& scene, cChara& chara, cCmdState& state) {
  ClearScreenPins(chara);
  const cEdMove* move = MoveRecord(state);
  if (!move) return;
  const bool fly = MovesFreely(chara);
  const int mode = move->m_byGoalMode;
  if (!state.m_bStarted) {
    state.m_bStarted = 1;
    chara.CalcMoveAngle(state, *move);
    if (mode == 1) chara.CalcMoveOffset(state, *move);
    double vx = 0, vy = 0;
    int request = FACE_NONE;
    // Mode 0 uses the direction table when the angle is 0 and the angle formula otherwise; other
    // goal modes start with no velocity.
    if (mode == 0) {
      if (state.m_nAngle == 0)
        chara.DirectionVelocity(scene, vx, vy, request, state.m_dSpeed, state.m_cTurn);
      else
        chara.AngleVelocity(scene, vx, vy, request, state.m_dSpeed, state.m_cTurn, state.m_nAngle);
    } else if (mode == 1) {
      chara.TargetPointVelocity(scene, vx, vy, request, state.m_dSpeed, state.m_nOffsetX, state.m_nOffsetY, *move,
                                state.m_nRemaining);
    }
    state.m_dVx = vx;
    state.m_dVy = fly ? vy : 0;
    state.m_nFacingOut = request;
  } else {
    if (!fly) state.m_dVy = 0;
    const bool followMode = g_SystemData.m_bLegacy783 || mode == 0;
    // A fixed facing that changed since the last tick reverses the stored velocity, in goal mode 1
    // only under m_bLegacy783. Because m_nLastFacing is updated at the end, this happens once per
    // change.
    if (move->m_bReverseWithFacing && FacingFixed(chara) && chara.m_nDir != state.m_nLastFacing && followMode) {
      state.m_dVx = -state.m_dVx;
      state.m_dVy = -state.m_dVy;
    }
  }
  // Under m_bLegacy773, locked axes keep moving after the first tick; target-point moves zero them
  // on that first tick in any case.
  if (!g_SystemData.m_bLegacy773) {
    if (move->m_bNoMoveX) state.m_dVx = 0;
    if (move->m_bNoMoveY) state.m_dVy = 0;
  }
  chara.ApplyCommandMove(state.m_dVx, state.m_dVy, state.m_nFacingOut, state, move, 0);
  state.m_nLastFacing = chara.m_nDir;
}

void CmdGroundTurnMove(cPlayScene& scene, cChara& chara, cCmdState& state) {
  ClearScreenPins(chara);
  if (MovesFreely(chara)) return;
  // During knockback the character only moves forward, with no edge or bump check.
  if (chara.m_dKnockX != 0 || chara.m_dKnockY != 0) {
    state.m_dVx = chara.DirSign() * state.m_dSpeed;
    state.m_dVy = 0;
    state.m_nFacingOut = FACE_NONE;
  } else {
    chara.GroundTurnStep(scene, state);
  }
  chara.ApplyCommandMove(state.m_dVx, state.m_dVy, state.m_nFacingOut, state, MoveRecord(state), 1);
}

void CmdCircleMove(cPlayScene&, cChara& chara, cCmdState& state) {
  ClearScreenPins(chara);
  // A first value of 0 makes no move; both phases start from the second value.
  if (state.m_nMoveValue1 == 0) return;
  if (!state.m_bStarted) {
    state.m_bStarted = 1;
    state.m_dPhaseX = state.m_dPhaseY = state.m_nMoveValue2;
  }
  int rotation = state.m_cTurn;
  // Rotations 2 and 3 follow the facing: 2 becomes 1 when facing right, and 3 becomes 1 when
  // facing left.
  if (rotation == 2) rotation = chara.m_nDir == 1 ? 1 : 0;
  if (rotation == 3) rotation = chara.m_nDir == 0 ? 1 : 0;
  const cEdMove* move = MoveRecord(state);
  const bool lockX = move && move->m_bNoMoveX;
  const bool lockY = move && move->m_bNoMoveY;
  const double step = SubSteps() * state.m_dSpeed;
  double vx = 0, vy = 0;
  if (!lockX) vx -= WaveVelocity(state.m_nMoveValue1, 1, state.m_dPhaseX, step, 0) * state.m_dSpeed;
  if (!lockY && MovesFreely(chara))
    vy -= WaveVelocity(state.m_nMoveValue1, 1, state.m_dPhaseY, step, rotation == 1 ? 90 : 270) * state.m_dSpeed;
  chara.ApplyCommandMove(vx, vy, FACE_NONE, state, move, 0);
}

void CmdStopMove(cPlayScene&, cChara& chara, cCmdState&) {
  chara.m_dVX = chara.m_dVY = 0;
  chara.m_dAX = chara.m_dAY = 0;
  chara.m_dKnockX = chara.m_dKnockY = 0;
  ClearScreenPins(chara);
  chara.m_bGravityHold = 1;
}

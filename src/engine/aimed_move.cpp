/*
 * Turns a goal position and a speed into per-step velocities for the movement commands, either on
 * both axes at once (AimVelocity) or on one axis (StepTowardX, StepTowardY). The cChara moves feed
 * them the character's centre, the command state's speed and the scene's scroll axes. When the
 * arrival test passes and the command stops at the goal, the character's rectangles are refreshed
 * unless the move has inertia, and the character is placed on the goal.
 */
#include "engine/aimed_move.h"

#include <cmath>

#include "defs/ed_move.h"
#include "defs/flow_cmd.h"
#include "engine/chara.h"
#include "engine/play_scene.h"
#include "project/system_data.h"
#include "script/cmd_state.h"

namespace {

// The automatic speed of an axis that moves by itself, else 0.
double OwnSpeed(const cScroll& s) { return s.MovesByItself() ? s.m_dAutoSpeed : 0.0; }

// The velocity of speed V that meets a goal moving by (kx, ky) per sub-step, solved on the
// axis where the goal is farther (a along it, b across it). Returns 0 when the meeting cannot
// be solved (the velocity along stays as it was, or keeps the straight one when no root).
int Intercept(double& va, double& vb, double da, double db, double ka, double kb, double a, double ga, double v) {
  // Solves a quadratic for the velocity along axis a, with the across part tied to it by db/da. It
  // returns -1 when there is no real or finite root. It returns 0 when da is zero, with nothing
  // set, or when no meeting time forms, with va already set to the root.
  double da2 = da * da;
  if (da2 == 0) return 0;
  double w = db * db / da2 + 1;
  double bq = (2 * ka * db * db - 2 * db * da * kb) / da2;
  double r = (db * ka - da * kb) * (db * ka - da * kb);
  double disc = bq * bq - 4 * w * (r / da2 - v * v);
  if (!(disc >= 0)) return -1;
  double u = (bq + std::sqrt(disc)) / (2 * w);
  if (!std::isfinite(u)) return -1;
  // The root takes the sign of da, so the move always heads toward the goal along that axis.
  u = da < 0 ? -std::fabs(u) : std::fabs(u);
  va = u;
  if (ka - u == 0) return 0;
  // t is the number of sub-steps until the gap a − ga closes at the relative speed ka − u; the
  // across velocity covers db plus the goal's drift kb·t in that time.
  double t = (a - ga) / (ka - u);
  if (t == 0 || !std::isfinite(t)) return 0;
  double across = (db + t * kb) / t;
  if (!std::isfinite(across)) return 0;
  vb = across;
  return 1;
}

}  // namespace

int AimVelocity(const cScroll& sx, const cScroll& sy, double& vx, double& vy, int& direction, const cChara* target,
                double x, double y, double gx, double gy, double speed, int moverScrollSync, int straightOnly,
                int arrival) {
  vx = vy = 0;
  double dx = gx - x;
  double dy = gy - y;
  // A negative speed moves away on a 45-degree diagonal: with speed −4, s is about −2.83, and a
  // goal to the left gives vx = +2.83, heading right.
  bool diagonal = !straightOnly && speed < 0;
  if (diagonal) {
    double s = speed * INV_SQRT2;
    vx = gx <= x ? -s : s;
    vy = gy <= y ? -s : s;
  } else {
    double d = std::sqrt(dx * dx + dy * dy);
    // A mover already on the goal gets d = 1 instead of a division by zero, which leaves both
    // velocities at 0.
    if (d == 0) d = 1;
    vx = speed * dx / d;
    vy = speed * dy / d;
  }
  if (!std::isfinite(vx) || !std::isfinite(vy)) vx = vy = 0;
  double kx = OwnSpeed(sx);
  double ky = OwnSpeed(sy);
  // Legacy mode adds the automatic scroll to every move; otherwise the correction depends on which
  // of the target and mover follow the scroll, and nothing is corrected without a target.
  if (g_SystemData.m_bLegacy214) {
    vx += kx;
    vy += ky;
  } else if (target) {
    int targetSync = target->m_bScrollSync ? 1 : 0;
    int moverSync = moverScrollSync ? 1 : 0;
    if (diagonal) {
      if (targetSync != moverSync) {
        vx -= kx;
        vy -= ky;
      }
    } else if (!targetSync) {
      vx -= kx;
      vy -= ky;
    } else if (!moverSync && (kx != 0 || ky != 0)) {
      // An unsynced mover chasing a synced target on a scrolling axis aims at where the target
      // will be. With no root it keeps the straight velocity; a result of 0 returns at once,
      // leaving direction unset.
      double straightX = vx;
      double straightY = vy;
      double v = std::sqrt(vx * vx + vy * vy);
      int r = std::fabs(dy) >= std::fabs(dx) ? Intercept(vy, vx, dy, dx, ky, kx, y, gy, v)
                                             : Intercept(vx, vy, dx, dy, kx, ky, x, gx, v);
      if (r < 0) {
        vx = straightX;
        vy = straightY;
      } else if (r == 0) {
        return 0;
      }
    }
  }
  direction = vx < 0 ? 1 : vx > 0 ? 2 : 0;
  // Only straight moves test arrival, on both axes: speed 3 with dx = 2 and dy = −3 arrives.
  if (!diagonal && arrival) return std::fabs(dx) <= std::fabs(speed) && std::fabs(dy) <= std::fabs(speed) ? 1 : 0;
  return 0;
}

namespace {

double StepToward(double pos, double goal, double speed, const cChara* target, int moverScrollSync,
                  const cScroll& axis) {
  double v = pos >= goal ? -speed : speed;
  if (!moverScrollSync && target && target->m_bScrollSync && g_SystemData.m_bLegacy214) v += OwnSpeed(axis);
  return v;
}

}  // namespace

int StepTowardX(const cScroll& sx, double& vx, double& ignored, int& direction, const cChara* target, double x,
                double gx, double speed, int moverScrollSync, int arrival) {
  direction = x >= gx ? 1 : 2;
  vx = StepToward(x, gx, speed, target, moverScrollSync, sx);
  ignored = 0;
  // Here the speed must exceed the gap strictly: speed 2 with a gap of 2 does not arrive.
  return arrival && std::fabs(speed) > std::fabs(x - gx) ? 1 : 0;
}

int StepTowardY(const cScroll& sy, double& vy, double& ignored, const cChara* target, double y, double gy, double speed,
                int moverScrollSync, int arrival) {
  vy = StepToward(y, gy, speed, target, moverScrollSync, sy);
  ignored = 0;
  return arrival && std::fabs(speed) > std::fabs(y - gy) ? 1 : 0;
}

// The aimed moves of a character.

void cChara::GetMoveGoal(int& gx, int& gy, const cCmdState& state) const {
  gx = CenterX() + state.m_nOffsetX;
  gy = CenterY() + state.m_nOffsetY;
}

namespace {

// With inertia the rectangles stay as they were; otherwise they are brought up to date
// before the arrival moves the centre.
void RefreshBeforeArrival(const cCmdState& state, cChara& self, cChara* target) {
  const cEdMove* move = state.m_pCmd ? state.m_pCmd->m_pMove.get() : nullptr;
  if (move && move->m_bInertia) return;
  self.CalcScreenRect();
  if (target) target->CalcScreenRect();
}

int StopsAtGoal(const cCmdState& state) {
  const cEdMove* move = state.m_pCmd ? state.m_pCmd->m_pMove.get() : nullptr;
  return move && move->m_bStopAtGoal;
}

}  // namespace

int cChara::MoveToward(cPlayScene& scene, cCmdState& state, cChara* target, int gx, int gy, int moverScrollSync,
                       int arrival) {
  int r = AimVelocity(scene.m_ScrollX, scene.m_ScrollY, state.m_dVx, state.m_dVy, state.m_nFacingOut, target, CenterX(),
                      CenterY(), gx, gy, state.m_dSpeed, moverScrollSync, 0, arrival);
  // A 1 from the arrival test still reaches the caller when the command does not stop at the goal;
  // only a stopping command is placed exactly on it.
  if (r && StopsAtGoal(state)) {
    RefreshBeforeArrival(state, *this, target);
    ArriveAt(gx, gy, state);
    return 1;
  }
  return r;
}

int cChara::MoveTowardX(cPlayScene& scene, cCmdState& state, cChara* target, int gx, int moverScrollSync,
                        int arrival) {
  double ignored = 0;
  int r = StepTowardX(scene.m_ScrollX, state.m_dVx, ignored, state.m_nFacingOut, target, CenterX(), gx, state.m_dSpeed,
                      moverScrollSync, arrival);
  if (r && StopsAtGoal(state)) {
    RefreshBeforeArrival(state, *this, target);
    ArriveX(gx, state);
    return 1;
  }
  return r;
}

int cChara::MoveTowardY(cPlayScene& scene, cCmdState& state, cChara* target, int gy, int moverScrollSync,
                        int arrival) {
  double ignored = 0;
  int r = StepTowardY(scene.m_ScrollY, state.m_dVy, ignored, target, CenterY(), gy, state.m_dSpeed, moverScrollSync,
                      arrival);
  if (r && StopsAtGoal(state)) {
    RefreshBeforeArrival(state, *this, target);
    ArriveY(gy, state);
    return 1;
  }
  return r;
}

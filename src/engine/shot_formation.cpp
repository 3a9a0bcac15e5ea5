/*
 * Lays out the objects of one shot or summon volley and fires the shot command. CmdShot builds a
 * spawn record per volley (speed, range, lifetime, offsets, resolved direction), LayOutFormation
 * copies it into a Frame and dispatches on the formation number, and each formation appends one
 * record per object with its place and velocity. SpawnAtPosition then turns each record into a
 * shot in the scene's shot list and links it. A formation outside the table, a trajectory outside
 * the table and a full shot list are each checked before anything is laid out.
 */
#include "engine/shot_formation.h"

#include <cmath>

#include "core/log.h"
#include "core/rand_range.h"
#include "core/save_record.h"
#include "defs/ed_move.h"
#include "engine/aimed_move.h"
#include "engine/chara.h"
#include "engine/object_limits.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "project/system_data.h"
#include "script/flow_run.h"

namespace {

constexpr double PI = 3.14159265358979323846;
// The diagonal factor: a diagonal code moves C × v along each axis, so its speed matches a
// straight one.
const double C = 1.0 / std::sqrt(2.0);

double Rad(double deg) { return deg * PI / 180; }
int T(double v) { return TruncPos(v); }

// Each message has its own flag, so a bad value met every frame logs one line only.
void ReportOnce(bool& reported, const char* text, int value) {
  if (reported) return;
  reported = true;
  ReportLog(text, value);
}

// What every formation reads of the user and the record.
struct Frame {
  cPlayScene& scene;
  cChara& user;
  const cEdShot& shot;
  cShotSpawn rec;
  std::vector<cShotSpawn>& out;
  // The user's screen rectangle and graphic size, copied once so every formation reads the same
  // values.
  int L, T, R, B, W, H;
  // w, h are the object's size, n the count from the shot data, and S the gap between objects: the
  // first form parameter times 16 dots.
  int w, h, n, S;
  // sx, sy turn screen places into stage dots; v is the record's speed in dots per frame.
  double sx, sy, v;
  // An angle or aiming makes the velocity come from an angle rather than from the direction code.
  bool angled;
  // Only the places are wanted (a summon): the velocities of the objects are left at 0.
  bool placesOnly;

  Frame(cPlayScene& sc, cChara& u, const cEdShot& s, const cShotSpawn& r, std::vector<cShotSpawn>& o, bool places)
      : scene(sc), user(u), shot(s), rec(r), out(o), placesOnly(places) {
    L = u.m_rcScreen.left;
    T = u.m_rcScreen.top;
    R = u.m_rcScreen.right;
    B = u.m_rcScreen.bottom;
    W = u.m_nGraphicW;
    H = u.m_nGraphicH;
    w = r.nWidth;
    h = r.nHeight;
    n = s.m_byCount;
    S = s.m_sFormParam[0] * 16;
    sx = sc.m_ScrollX.m_dPos;
    sy = sc.m_ScrollY.m_dPos;
    v = r.dSpeed;
    angled = r.dAngle != 0 || s.m_bAim;
  }
  // The diagonal anchors.
  int XMinus() const { return T_(T_(sx) + L + (W >> 1) + C * (1 - (W >> 1) - (w >> 1)) - (w >> 1)); }
  int XPlus() const { return T_(T_(sx) + L + (W >> 1) + C * (R + (w >> 1) - (W >> 1) - L + 1) - (w >> 1)); }
  int YMinus() const { return T_(T_(sy) + T + (H >> 1) - C * ((H >> 1) + (h >> 1)) - (h >> 1)); }
  int YPlus() const { return T_(T_(sy) + T + (H >> 1) + C * (B + (h >> 1) - T - (H >> 1) + 1) - (h >> 1)); }
  static int T_(double v) { return TruncPos(v); }
  // The user's centre in stage dots plus the offsets.
  double UserCentreX() const { return L + (W >> 1) + sx + rec.nOffsetX; }
  double UserCentreY() const { return T + (H >> 1) + sy + rec.nOffsetY; }
  // The angle from the centre of an object at (x, y).
  double AimFrom(int x, int y) { return AimAngle(scene, x + (w >> 1), y + (h >> 1), user, shot, rec); }
  double Base() const { return BaseAngle(rec.nDir); }
  // The row start around the user at angle t (degrees).
  void RotateRowStart(double t, int& x, int& y) const {
    // a and b are the distances from the user's centre to a diagonal row start, on the vertical
    // and the horizontal axis; rotating them by phi keeps the start outside the user's body at any
    // angle.
    double a = C * (B + (h >> 1) - T - (H >> 1) + 1);
    double b = C * ((w >> 1) + R - L - (W >> 1) + 1);
    double phi = Rad(t + 225);
    x = T_(L + (W >> 1) + sx + a * std::sin(phi) + b * std::cos(phi) - (w >> 1));
    y = T_(T + (H >> 1) + sy + b * std::sin(phi) - a * std::cos(phi) - (h >> 1));
  }
  void Put(int x, int y, double vx, double vy) {
    // Each object starts from the record, so volley, range, lifetime and size carry over; only
    // place and velocity differ.
    cShotSpawn s = rec;
    s.nX = x;
    s.nY = y;
    s.dVx = vx;
    s.dVy = vy;
    out.push_back(s);
  }
  void PutAt(int x, int y, double angle) {
    double vx = 0;
    double vy = 0;
    if (!placesOnly) AngleVelocity(angle, v, vx, vy);
    Put(x, y, vx, vy);
    // The angle is stored so that later steps can read the direction the object was laid out with.
    out.back().dAngle = angle;
  }
  // n objects from (x, y) on by (dx, dy), all with one velocity.
  void Row(int x, int y, int dx, int dy, double vx, double vy) {
    for (int i = 0; i < n; ++i) Put(x + i * dx, y + i * dy, vx, vy);
  }
};

// The velocity of a code along its direction (diagonals at c × v per axis).
void CodeVelocity(int code, double v, double& vx, double& vy) {
  // Example: code 8 with v = 2 gives d ≈ 1.414, so vx = vy = -1.414, up and left at speed 2.
  const double d = C * v;
  switch (code) {
    case 3: vx = v, vy = 0; break;
    case 6: vx = 0, vy = -v; break;
    case 7: vx = 0, vy = v; break;
    case 8: vx = -d, vy = -d; break;
    case 9: vx = -d, vy = d; break;
    case 10: vx = d, vy = -d; break;
    case 11: vx = d, vy = d; break;
    // Code 2 and any unknown code fly left.
    default: vx = -v, vy = 0; break;
  }
}

// The row start, step and velocity of a direction code.
void PlaceRowA(const Frame& f, int& x, int& y, int& dx, int& dy) {
  // The row is centred on the user: the start is moved back by n − 1 half gaps plus n half sizes.
  // Example for code 2 with n = 3, S = 16, h = 16: y = centre − 16 − 24 = centre − 40 and dy = 32,
  // so the rows are at −40, −8 and 24, a span of 80 centred on the user.
  const int n1 = f.n - 1;
  const int S = f.S, w = f.w, h = f.h;
  const double across = C * n1 * ((S >> 1) + (w >> 1));
  const double down = C * n1 * ((h >> 1) + (S >> 1));
  switch (f.rec.nDir) {
    case 3:
    default:
      // Right puts the row just past the user's right edge; any other code puts it just before the
      // left edge.
      x = f.rec.nDir == 3 ? T(f.sx + f.R + 1) : T(f.sx + f.L + 1 - w);
      y = T(f.sy + f.T + (f.H >> 1) - n1 * (S >> 1) - f.n * (h >> 1));
      dx = 0, dy = S + h;
      break;
    case 6:
    case 7:
      x = T(f.sx + f.L + (f.W >> 1) - n1 * (S >> 1) - f.n * (w >> 1));
      y = f.rec.nDir == 6 ? T(f.sy + f.T - h) : T(f.sy + f.B + 1);
      dx = S + w, dy = 0;
      break;
    case 8:
      // Diagonal rows run across the flight, so both steps are set; the start is moved back by the
      // row's half length along the diagonal.
      x = T(f.XMinus() - across), y = T(f.YMinus() + down), dx = S + w, dy = -S - h;
      break;
    case 9:
      x = T(f.XMinus() - across), y = T(f.YPlus() - down), dx = S + w, dy = S + h;
      break;
    case 10:
      x = T(f.XPlus() - across), y = T(f.YMinus() - down), dx = S + w, dy = S + h;
      break;
    case 11:
      x = T(f.XPlus() - across), y = T(f.YPlus() + down), dx = S + w, dy = -S - h;
      break;
  }
}

void FormStraightA(Frame& f) {
  int x = 0, y = 0, dx = 0, dy = 0;
  double vx = 0, vy = 0;
  if (!f.angled) {
    PlaceRowA(f, x, y, dx, dy);
    x += f.rec.nOffsetX;
    y += f.rec.nOffsetY;
    CodeVelocity(f.rec.nDir, f.v, vx, vy);
    f.Row(x, y, dx, dy, vx, vy);
    return;
  }
  double theta = 0;
  if (!f.shot.m_bRotate) {
    PlaceRowA(f, x, y, dx, dy);
    x += f.rec.nOffsetX;
    y += f.rec.nOffsetY;
    // Without rotation the row keeps its unrotated place and only the flight angle changes.
    theta = (f.shot.m_bAim ? f.AimFrom(x, y) : f.Base()) + f.rec.dAngle;
  } else {
    // With rotation the row start turns around the user to the flight angle, aimed from the user's
    // centre.
    double t0 = f.shot.m_bAim
                    ? AimAngle(f.scene, f.UserCentreX(), f.UserCentreY(), f.user, f.shot, f.rec) + f.rec.dAngle
                    : f.Base() + f.rec.dAngle;
    f.RotateRowStart(t0, x, y);
    theta = f.shot.m_bAim ? f.AimFrom(x, y) + f.rec.dAngle : t0;
    const double s = std::sin(Rad(theta));
    const double o = std::cos(Rad(theta));
    const int n1 = f.n - 1;
    const int across = (f.S >> 1) + (f.w >> 1);
    const int down = (f.S >> 1) + (f.h >> 1);
    // The step (s, −o) is perpendicular to the flight direction (−cos, −sin); the sign test picks
    // which end the row starts from, and the start is moved back by n − 1 half steps so the row is
    // centred.
    if ((s >= 0 && o >= 0) || (s < 0 && o < 0)) {
      x = T(x - s * across * n1), dx = T(s * (f.S + f.w));
      y = T(y + o * down * n1), dy = T(o * (-f.S - f.h));
    } else {
      x = T(x + s * across * n1), dx = T(s * (-f.S - f.w));
      y = T(y - o * down * n1), dy = T(o * (f.S + f.h));
    }
    x += f.rec.nOffsetX;
    y += f.rec.nOffsetY;
  }
  AngleVelocity(theta, f.v, vx, vy);
  f.Row(x, y, dx, dy, vx, vy);
}

void FormStraightB(Frame& f) {
  const int code = f.rec.nDir;
  int x = 0;
  // The column stands in front of the user: on the right for right-going codes, and for up and
  // down codes when the user faces right.
  if (code == 3 || code == 10 || code == 11 || ((code == 6 || code == 7) && f.user.m_nDir == 1)) {
    x = T(f.sx + f.R + 1);
  } else {
    x = T(f.sx + f.L + 1 - f.w);
  }
  int y = T(f.sy) + f.B - f.h + 1;
  x += f.rec.nOffsetX;
  y += f.rec.nOffsetY;
  double vx = 0, vy = 0;
  if (f.angled) {
    AngleVelocity((f.shot.m_bAim ? f.AimFrom(x, y) : f.Base()) + f.rec.dAngle, f.v, vx, vy);
  } else {
    CodeVelocity(code, f.v, vx, vy);
  }
  // The column grows upward from the user's bottom, one object height plus gap per object.
  f.Row(x, y, 0, -f.S - f.h, vx, vy);
}

void FormSpread(Frame& f) {
  int x = 0, y = 0;
  const int yMid = T(f.sy) + f.T + (f.H >> 1) - (f.h >> 1);
  switch (f.rec.nDir) {
    case 3: x = T(f.sx) + f.R + 1, y = yMid; break;
    case 6: x = T(f.sx) + f.L + (f.W >> 1) - (f.w >> 1), y = T(f.sy) + f.T - f.h; break;
    case 7: x = T(f.sx) + f.L + (f.W >> 1) - (f.w >> 1), y = T(f.sy) + f.B + 1; break;
    case 8: x = f.XMinus(), y = f.YMinus(); break;
    case 9: x = f.XMinus(), y = f.YPlus(); break;
    case 10: x = f.XPlus(), y = f.YMinus(); break;
    case 11: x = f.XPlus(), y = f.YPlus(); break;
    default: x = T(f.sx) + f.L - f.w + 1, y = yMid; break;
  }
  if (f.angled && f.shot.m_bRotate) {
    double t = (f.shot.m_bAim ? AimAngle(f.scene, f.UserCentreX(), f.UserCentreY(), f.user, f.shot, f.rec) : f.Base()) +
               f.rec.dAngle;
    f.RotateRowStart(t, x, y);
  }
  x += f.rec.nOffsetX;
  y += f.rec.nOffsetY;
  const double m = (f.shot.m_bAim ? f.AimFrom(x, y) : f.Base()) + f.rec.dAngle;
  const double p1 = f.shot.m_sFormParam[0];
  // The n angles are centred on m, p1 degrees apart. Example with m = 0 and p1 = 10: n = 3 gives
  // −10, 0, 10, and n = 4 starts at −15, giving −15, −5, 5, 15.
  double a = f.n % 2 ? m - p1 * (f.n >> 1) : m - p1 * ((f.n >> 1) - 0.5);
  // Every object of a spread starts at the same place; only the angles differ.
  for (int i = 0; i < f.n; ++i, a += p1) f.PutAt(x, y, a);
}

// The aim object of thunder and encirclement: the target in the aim slot, player 1 or the user.
cChara* AimObject(cPlayScene& scene, cChara& user, const cEdShot& shot) {
  switch (shot.m_byAimOrigin) {
    case 0: return user.Target(shot.m_byAimSlot);
    case 1: return scene.Objects().Hero();
    case 2: return &user;
    default: return nullptr;
  }
}

void FormThunder(Frame& f) {
  cChara* aim = AimObject(f.scene, f.user, f.shot);
  const int cols = f.shot.m_sFormParam[1];
  if (!aim || cols <= 0) return;
  aim->CalcScreenRect();
  // G is the gap between rows; the legacy system flag packs rows with no gap.
  const int G = g_SystemData.m_bLegacy555 ? 0 : f.S;
  // D is the distance between columns: the third form parameter times 16 dots.
  const int D = f.shot.m_sFormParam[2] * 16;
  const int L = aim->m_rcScreen.left, Tp = aim->m_rcScreen.top, W = aim->m_nGraphicW, H = aim->m_nGraphicH;
  const int cx = aim->CenterX(), cy = aim->CenterY();
  const int w = f.w, h = f.h;
  const int code = f.rec.nDir;
  int x = 0, y = 0, dx = 0, dy = 0;
  double vx = 0, vy = 0;
  CodeVelocity(code, f.v, vx, vy);
  switch (code) {
    case 3:
      // Rows start at the screen edge the flight leaves from, level with the aim object, and each
      // following row lies further along the flight direction.
      x = T(f.sx), y = T(f.sy + Tp + (H >> 1) - (h >> 1)), dx = w + G;
      break;
    case 6:
    case 7:
      x = T(f.sx + L + (W >> 1) - (w >> 1));
      y = code == 6 ? T(f.sy + VIEW_HEIGHT - h) : T(f.sy);
      dy = code == 6 ? -h - G : h + G;
      break;
    case 8: {
      // For a diagonal, F is the aim centre's distance to the vertical edge and E its distance to
      // the horizontal edge; the nearer one decides which edge the diagonal through the aim centre
      // meets.
      int F = VIEW_WIDTH - cx, E = VIEW_HEIGHT - cy;
      if (F < E) x = T(f.sx + VIEW_WIDTH - w), y = T(f.sy + cy + F - h);
      else x = T(f.sx + cx + E - w), y = T(f.sy + VIEW_HEIGHT - h);
      dx = T(C * (-w - G)), dy = T(C * (-h - G));
      break;
    }
    case 9: {
      int F = VIEW_WIDTH - cx, E = cy;
      if (F < E) x = T(f.sx + VIEW_WIDTH - w), y = T(f.sy + cy - F);
      else x = T(f.sx + cx + E - w), y = T(f.sy);
      dx = T(C * (-w - G)), dy = T(C * (h + G));
      break;
    }
    case 10: {
      int F = cx, E = VIEW_HEIGHT - cy;
      if (F < E) x = T(f.sx), y = T(f.sy + cy + F - h);
      else x = T(f.sx + cx - E), y = T(f.sy + VIEW_HEIGHT - h);
      dx = T(C * (w + G)), dy = T(C * (-h - G));
      break;
    }
    case 11: {
      int F = cx, E = cy;
      if (F < E) x = T(f.sx), y = T(f.sy + cy - F);
      else x = T(f.sx + cx - E), y = T(f.sy);
      dx = T(C * (w + G)), dy = T(C * (h + G));
      break;
    }
    default:
      x = T(f.sx + VIEW_WIDTH - w), y = T(f.sy + Tp + (H >> 1) - (h >> 1)), dx = -w - G;
      break;
  }
  int cdx = 0, cdy = 0;
  if (cols >= 2) {
    // fo centres the columns on the aim line. Example with D = 32 (parameter 2): three columns
    // give fo = 32, offsets −32, 0, 32; four columns give fo = 32 + 16 = 48, offsets −48, −16, 16,
    // 48.
    const int fo = ((cols - 1) >> 1) * D + (cols % 2 == 0 ? f.shot.m_sFormParam[2] * 8 : 0);
    const int cf = T(C * fo);
    switch (code) {
      case 6:
      // Vertical flight spreads its columns sideways, horizontal flight spreads them up and down,
      // and diagonals spread across the diagonal.
      case 7: cdx = D, x -= fo; break;
      case 8:
      case 11: cdx = T(C * D), cdy = T(-C * D), x -= cf, y += cf; break;
      case 9:
      case 10: cdx = T(C * D), cdy = T(C * D), x -= cf, y -= cf; break;
      default: cdy = D, y -= fo; break;
    }
  }
  x += f.rec.nOffsetX;
  y += f.rec.nOffsetY;
  // An angle replaces the code's velocity; thunder has no aim, so the angle is measured from the
  // base.
  if (f.rec.dAngle != 0) AngleVelocity(f.Base() + f.rec.dAngle, f.v, vx, vy);
  // n rows of cols objects each, all with one velocity.
  for (int row = 0; row < f.n; ++row, x += dx, y += dy) {
    for (int c = 0; c < cols; ++c) f.Put(x + c * cdx, y + c * cdy, vx, vy);
  }
}

void FormExplosion(Frame& f) {
  const int x = T(f.L + (f.W >> 1) + f.sx - (f.w >> 1)) + f.rec.nOffsetX;
  const int y = T(f.T + (f.H >> 1) + f.sy - (f.h >> 1)) + f.rec.nOffsetY;
  double a = f.Base() + f.rec.dAngle;
  // The n objects leave the user's centre at equal angles. Example with n = 4 and a base of 0: 0,
  // 90, 180 and 270.
  for (int i = 0; i < f.n; ++i, a += 360.0 / f.n) f.PutAt(x, y, a);
}

void FormEncircle(Frame& f) {
  cChara* aim = AimObject(f.scene, f.user, f.shot);
  if (!aim) return;
  aim->CalcScreenRect();
  const double cx = f.sx + aim->CenterX() - (f.w >> 1) + f.rec.nOffsetX;
  const double cy = f.sy + aim->CenterY() - (f.h >> 1) + f.rec.nOffsetY;
  // The radius is the first form parameter times 16 dots.
  const double r = f.shot.m_sFormParam[0] * 16;
  double u = f.Base() + f.rec.dAngle;
  for (int i = 0; i < f.n; ++i, u += 360.0 / f.n) {
    // An object at angle u sits at (r cos u, r sin u) from the aim centre, and PutAt gives it
    // velocity (−cos u, −sin u) × v, so every object flies toward the centre.
    f.PutAt(T(T(r * std::cos(Rad(u)) + 0.5) + cx), T(T(r * std::sin(Rad(u)) + 0.5) + cy), u);
  }
}

// The formations by number.
using Formation = void (*)(Frame& f);
constexpr int kThunder = 3;
constexpr int kEncircle = 5;
// The array index is the formation number; kThunder and kEncircle name its entries 3 and 5.
const Formation kFormation[FORMATION_COUNT] = {FormStraightA, FormStraightB, FormSpread,
                                               FormThunder,   FormExplosion, FormEncircle};

}  // namespace

int ResolveShotDirection(const cPlayScene& scene, int code, const cChara& user) {
  const bool right = user.m_nDir == 1;
  switch (code) {
    // Codes 0 and 1 are the user's front and back, and 4 and 5 are down and up, both swapped for a
    // user facing right.
    case 0: return right ? 3 : 2;
    case 1: return right ? 2 : 3;
    case 4: return right ? 7 : 6;
    case 5: return right ? 6 : 7;
    case 12: {
      const cFlowRun* run = scene.m_pCurRun;
      // Code 12 takes the input direction the running flow started with; with no flow, input 0 is
      // mapped.
      return MapInputDirection(run ? run->m_nStartDir : 0, 0, right ? 1 : 0, 0, DATA_VERSION);
    }
    default: return code;
  }
}

int BaseAngle(int code) {
  switch (code) {
    // These angles follow the spawn record's convention: 0 left, 90 up, 180 right, 270 down.
    case 3: return 180;
    case 6: return 90;
    case 7: return 270;
    case 8: return 45;
    case 9: return 315;
    case 10: return 135;
    case 11: return 225;
    default: return 0;
  }
}

void AngleVelocity(double angle, double speed, double& vx, double& vy) {
  // Example: angle 90 at speed 3 gives vx ≈ 0 and vy = −3, straight up.
  vx = -std::cos(Rad(angle)) * speed;
  vy = -std::sin(Rad(angle)) * speed;
}

double AimAngle(const cPlayScene& scene, double px, double py, cChara& user, const cEdShot& shot, cShotSpawn& rec) {
  cChara* aim = user.Target(shot.m_byAimSlot);
  // Without a target, the angle is the user's front: 180 (right) when facing right, else 0.
  if (!aim) return user.m_nDir == 1 ? 180 : 0;
  const double sx = scene.m_ScrollX.m_dPos;
  const double sy = scene.m_ScrollY.m_dPos;
  const bool scrolling = scene.m_ScrollX.MovesByItself() || scene.m_ScrollY.MovesByItself();
  // Without an automatic scroll, for a scroll-bound shot, or when the target does not move with
  // the scroll, the angle points straight at the target's centre. Example: a target straight to
  // the right gives atan2 = 0, so 180, rounded to whole degrees.
  if (!scrolling || shot.m_bScrollBound || !aim->m_bScrollSync) {
    double cx = aim->CenterX() + sx;
    double cy = aim->CenterY() + sy;
    return T(std::atan2(cy - py, cx - px) * 180 / PI + 180 + 0.5);
  }
  // Otherwise the aim leads the scroll: the speed per frame is split into sub-steps, AimVelocity
  // returns a velocity per sub-step, and the record's speed is set back to dots per frame from
  // that velocity's length.
  const double k = SubStepsReal();
  const double s = (shot.m_sSpeed + shot.m_sSpeedStep * static_cast<double>(rec.nVolley)) * 0.1 / k;
  double vx = 0;
  double vy = 0;
  int dir = 0;
  AimVelocity(scene.m_ScrollX, scene.m_ScrollY, vx, vy, dir, aim, px - sx, py - sy, aim->CenterX(), aim->CenterY(), s,
              0, 1, 0);
  rec.dSpeed = std::sqrt(vx * vx + vy * vy) * k;
  return std::atan2(vy, vx) * 180 / PI + 180;
}

namespace {

bool g_bBadFormationReported = false;

// False for a formation outside 0..5 (reported once) and for a count of 0: nothing is laid out.
bool FormationLaysOut(const cEdShot& shot) {
  if (shot.m_byFormation >= FORMATION_COUNT) {
    ReportOnce(g_bBadFormationReported, "Shot formation %d outside 0..5: nothing is made", shot.m_byFormation);
    return false;
  }
  return shot.m_byCount != 0;
}

}  // namespace

void LayOutFormation(cPlayScene& scene, cChara& user, const cEdShot& shot, const cShotSpawn& rec,
                     std::vector<cShotSpawn>& out, bool placesOnly) {
  if (!FormationLaysOut(shot)) return;
  Frame f(scene, user, shot, rec, out, placesOnly);
  // Dispatch only after FormationLaysOut, so the index is always inside the table.
  kFormation[shot.m_byFormation](f);
}

bool PassOverFormation(cPlayScene& scene, cChara& user, const cEdShot& shot) {
  if (!FormationLaysOut(shot)) return false;
  // Thunder and encirclement lay out nothing without an aim object (thunder nothing without a
  // column either), and otherwise bring its screen rectangle up to date; the other formations
  // lay out their count.
  if (shot.m_byFormation != kThunder && shot.m_byFormation != kEncircle) return true;
  cChara* aim = AimObject(scene, user, shot);
  if (!aim || (shot.m_byFormation == kThunder && shot.m_sFormParam[1] <= 0)) return false;
  aim->CalcScreenRect();
  return true;
}

cShot* SpawnAtPosition(cPlayScene& scene, const cShotSpawn& rec, cChara& user, const cEdShot& shot) {
  cObjectList<cShot>& list = scene.Objects().m_lShot;
  // At the limit the shot is refused before any set-up.
  if (!RoomForObject(LIMIT_SHOTS, list.Stored())) return nullptr;
  cShot tmp;
  // A failed set-up leaves the id counter unchanged, so ids are spent only on shots that are made.
  if (!tmp.SetData(scene, scene.m_nNextShotId, user, SHOT_KIND_SHOT, shot, rec)) return nullptr;
  cShot& s = CloneShot(scene.Objects(), tmp);
  ++scene.m_nNextShotId;
  cChara* target = tmp.m_lpTarget;
  // The target is taken before tmp's links are cleared, so tmp, which goes out of scope, holds no
  // references; the copy then links itself.
  tmp.m_lpTarget = nullptr;
  tmp.m_lpOwner = nullptr;
  const int t = s.m_Shot.m_byTrajectory;
  // Only trajectories 3 and 6 keep a link from the target.
  if ((t == 3 || t == 6) && target) s.LinkOnce(*target, 0);
  s.LinkOnce(user, SUMMONER_SLOT);
  return &s;
}

void CmdShot(cPlayScene& scene, cChara& user, cCmdState&, const cEdShot& shot) {
  cObjectList<cShot>& list = scene.Objects().m_lShot;
  static bool badTrajectory = false;
  if (shot.m_byTrajectory >= TRAJECTORY_COUNT) {
    ReportOnce(badTrajectory, "Shot trajectory %d outside 0..9: nothing is fired", shot.m_byTrajectory);
    return;
  }
  // Zoom 0 counts as 1; the object is 16 dots per zoom step on each side.
  const int zoom = shot.m_byZoom ? shot.m_byZoom : 1;
  const int dir = ResolveShotDirection(scene, shot.m_byDirection, user);
  if (user.m_nKind != 0) user.CalcScreenRect();
  cChara* aim = user.Target(shot.m_byAimSlot);
  cChara* target = user.Target(shot.m_byTargetSlot);
  if (aim) aim->CalcScreenRect();
  if (target && shot.m_byTargetSlot != shot.m_byAimSlot) target->CalcScreenRect();
  auto angleOf = [&](int raw) {
    // A mirrored angle is reflected (360 − raw) for a user facing right; the random spread is
    // drawn again for each volley.
    int a = shot.m_bMirrorAngle && user.m_nDir == 1 ? 360 - raw : raw;
    if (shot.m_sAngleRandom != 0) a += RandRange(-shot.m_sAngleRandom, shot.m_sAngleRandom);
    return a;
  };
  int angle = angleOf(shot.m_sAngle);
  std::vector<cShotSpawn> objects;
  // Volleys run from 0 up to m_byVolleys inclusive, so a value of 2 fires three volleys.
  for (int i = 0; i <= shot.m_byVolleys; ++i) {
    cShotSpawn rec;
    rec.nVolley = i;
    // Speeds are stored in tenths: 25 with step 5 gives 2.5, 3.0, 3.5 dots per frame.
    rec.dSpeed = (shot.m_sSpeed + i * shot.m_sSpeedStep) * 0.1;
    rec.dAngle = angle;
    rec.nRange = shot.m_sRange + i * shot.m_sRangeStep;
    rec.nLifetime = shot.m_sLifetime + i * shot.m_sLifetimeStep;
    rec.nWidth = rec.nHeight = zoom * 16;
    rec.nOffsetX = shot.GetOffsetX(i, user.m_nDir);
    rec.nOffsetY = shot.GetOffsetY(i, user.m_nDir);
    rec.nDir = dir;
    objects.clear();
    // At the limit every object of the volley would be refused: the formation is passed over,
    // and the refusal reported when it has an object to refuse.
    if (AtObjectLimit(LIMIT_SHOTS, list.Stored())) {
      if (PassOverFormation(scene, user, shot)) RoomForObject(LIMIT_SHOTS, list.Stored());
    } else {
      LayOutFormation(scene, user, shot, rec, objects);
    }
    // Each laid-out object is spawned in turn; one refused by the shot limit leaves the rest
    // unaffected.
    for (const cShotSpawn& o : objects) SpawnAtPosition(scene, o, user, shot);
    // The next volley's angle adds its step to the raw angle before mirroring and random spread.
    angle = angleOf(shot.m_sAngle + shot.m_sAngleStep * (i + 1));
  }
}

#include "engine/contacts.h"

#include <algorithm>
#include <array>

#include "core/log.h"
#include "engine/map_collision.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/stage_chara.h"

namespace {

constexpr int EV_BLOCK_CHARA_TOUCHED = 5;
constexpr int EV_RIDING = 6;
constexpr int EV_RIDDEN_BY_HERO = 16;
constexpr int EV_RIDDEN = 17;
constexpr int UNSTICK_STEPS = 15;
constexpr double UNSTICK_DOTS = 0.1;
constexpr double RIDE_STRIP = 5;

cBox PrevOf(const cChara& c) { return {c.m_dPrev[0], c.m_dPrev[1], c.m_dPrev[2], c.m_dPrev[3]}; }

struct cOverlap {
  double w = 0, h = 0;
};

// The overlap of a with b: measured from the edge of b that lies inside a, else from a's own
// near edge; 0 × 0 when they do not touch.
cOverlap OverlapOf(const cBox& a, const cBox& b) {
  if (!Overlaps(a, b)) return {};
  cOverlap o;
  o.w = (a.dRight >= b.dLeft && b.dLeft > a.dLeft) ? a.dRight - b.dLeft + 1 : b.dRight - a.dLeft + 1;
  o.h = (a.dBottom >= b.dTop && b.dTop > a.dTop) ? a.dBottom - b.dTop + 1 : b.dBottom - a.dTop + 1;
  return o;
}

// A block character that stands against the body: active, alive, another object.
bool IsSolidFor(const cChara& b, int id) { return b.m_Data.m_bBlockChara && b.m_bActive && !b.m_bDead && b.m_nId != id; }

// A correction proposed by a block character: the new coordinate and who proposed it.
struct cCandidate {
  bool set = false;
  double value = 0;
  cChara* by = nullptr;
  // Takes the value when none is set yet or when it is further in its direction (1 larger,
  // -1 smaller); an equal value keeps the earlier proposer.
  bool Offer(double v, cChara& b, int dir) {
    if (set && !(dir > 0 ? v > value : v < value)) return false;
    set = true;
    value = v;
    by = &b;
    return true;
  }
};

struct cLines {
  cBox top, bottom, left, right;
};

// The four sides of the body without their corners, as the free-flying contact tests them.
cLines InnerLines(const cObject& o) {
  return {{o.m_dX + 1, o.m_dY, o.m_dFarX - 1, o.m_dY},
          {o.m_dX + 1, o.m_dFarY, o.m_dFarX - 1, o.m_dFarY},
          {o.m_dX, o.m_dY + 1, o.m_dX, o.m_dFarY - 1},
          {o.m_dFarX, o.m_dY + 1, o.m_dFarX, o.m_dFarY - 1}};
}

// A block character b against the inner lines of a free body along one axis: the pressed
// flags, and the corrections out of b (low: down or right of it, high: up or left of it).
void OfferLines(cChara& o, cChara& b, const cLines& lines, bool vertical, cCandidate& low, cCandidate& high) {
  const cBox r = b.Body();
  if (vertical) {
    if (Overlaps(lines.top, r)) {
      o.m_bPressTop = 1;
      low.Offer(b.m_dFarY + 1, b, 1);
    }
    if (Overlaps(lines.bottom, r)) {
      o.m_bPressBottom = 1;
      high.Offer(b.m_dY - o.m_nHeight, b, -1);
    }
  } else {
    if (Overlaps(lines.left, r)) {
      o.m_bPressLeft = 1;
      low.Offer(b.m_dFarX + 1, b, 1);
    }
    if (Overlaps(lines.right, r)) {
      o.m_bPressRight = 1;
      high.Offer(b.m_dX - o.m_nWidth, b, -1);
    }
  }
}

void MoveX(cChara& o, double x) {
  o.m_dX = x;
  o.OnMoveX();
}

void MoveY(cChara& o, double y) {
  o.m_dY = y;
  o.OnMoveY();
}

// Under a block character: stuck to its underside, moving with it, no longer jumping up.
void HangUnder(cChara& o, cChara& b) {
  o.m_dAY = 0;
  o.m_bJumpStartA = o.m_bJumpStartB = 1;
  o.m_bJumping = 1;
  o.m_dVY = b.m_dVY;
  MoveY(o, b.m_dFarY + 1);
}

}  // namespace

int cObject::OverlapsRect(double x1, double y1, double x2, double y2) const {
  return Overlaps(Body(), {x1, y1, x2, y2}) ? 1 : 0;
}

int cContacts::OverlapsBlockChara(cObject& object, int excludedId) {
  const cBox body = object.Body();
  cChara* b = m_Objects.m_BlockCharas.FindTouching(m_nSubStep, body, [&](cStageChara& c) {
    return IsSolidFor(c, object.m_nId) && c.m_nId != excludedId && Overlaps(body, c.Body());
  });
  return b ? 1 : 0;
}

namespace {

cBox FeetStrip(const cChara& o) { return {o.m_dX, o.m_dFarY, o.m_dFarX, o.m_dFarY + RIDE_STRIP}; }

}  // namespace

int cContacts::IsStillRiding(cChara& object) {
  const cBox carrier = {object.m_dCarrier[0], object.m_dCarrier[1], object.m_dCarrier[2], object.m_dCarrier[3]};
  return Overlaps(FeetStrip(object), carrier) ? 1 : 0;
}

cChara* cContacts::FindCarrier(cChara& object) {
  const cBox strip = FeetStrip(object);
  return m_Objects.m_BlockCharas.FindTouching(m_nSubStep, strip, [&](cStageChara& c) {
    return IsSolidFor(c, object.m_nId) && Overlaps(strip, c.Body());
  });
}

int cContacts::IsSqueezed(cChara& object, const double saved[4]) {
  const cBox now = object.Body();
  const cBox then = {saved[0], saved[1], saved[2], saved[3]};
  auto sides = [](const cBox& r) {
    return std::array<cBox, 4>{cBox{r.dLeft, r.dTop, r.dLeft, r.dBottom}, cBox{r.dRight, r.dTop, r.dRight, r.dBottom},
                               cBox{r.dLeft, r.dTop, r.dRight, r.dTop}, cBox{r.dLeft, r.dBottom, r.dRight, r.dBottom}};
  };
  // One block character holds the whole side.
  auto covers = [](const cBox& b, const cBox& side) {
    return b.dLeft <= side.dLeft && b.dRight >= side.dRight && b.dTop <= side.dTop && b.dBottom >= side.dBottom;
  };
  const auto a = sides(now);
  const auto b = sides(then);
  for (size_t i = 0; i < 4; ++i) {
    // A block that holds either side touches the rectangle around both.
    const cBox both = {std::min(a[i].dLeft, b[i].dLeft), std::min(a[i].dTop, b[i].dTop), std::max(a[i].dRight, b[i].dRight),
                       std::max(a[i].dBottom, b[i].dBottom)};
    cChara* cover = m_Objects.m_BlockCharas.FindTouching(m_nSubStep, both, [&](cStageChara& c) {
      if (!IsSolidFor(c, object.m_nId)) return false;
      const cBox r = c.Body();
      return covers(r, a[i]) || covers(r, b[i]);
    });
    if (!cover) return 0;
  }
  return 1;
}

void cContacts::PushOut(cChara& object, int vertical) {
  const cBox body = object.Body();
  const cLines lines = InnerLines(object);
  cCandidate low, high;
  m_Objects.m_BlockCharas.ForEachTouching(m_nSubStep, body, [&](cStageChara& b) {
    if (!IsSolidFor(b, object.m_nId)) return;
    const cBox r = b.Body();
    if (!Overlaps(body, r) || OverlapOf(body, r).w == 0) return;
    OfferLines(object, b, lines, vertical != 0, low, high);
  });
  for (const cCandidate* c : {&low, &high}) {
    if (!c->set) continue;
    if (vertical)
      MoveY(object, c->value);
    else
      MoveX(object, c->value);
  }
}

namespace {

// The candidates of one call and the facts the steps after the loop need.
struct cContactState {
  cCandidate left, right, top, bottom;
  bool contact = false;
};

// A body that flies free: the block characters it overlaps each push it out along the axis of
// the smaller overlap. Block mode 2: any push is a deadly contact.
int ResolveFreeContacts(cContacts& contacts, cChara& o) {
  cContactState s;
  const cBox body = o.Body();
  const cLines lines = InnerLines(o);
  contacts.Objects().m_BlockCharas.ForEachTouching(contacts.SubStep(), body, [&](cStageChara& b) {
    if (!IsSolidFor(b, o.m_nId)) return;
    const cBox r = b.Body();
    const cOverlap ov = OverlapOf(body, r);
    if (!Overlaps(body, r) || ov.w == 0) return;
    s.contact = true;
    // Wider than high: met from above or below.
    const bool vertical = ov.w > ov.h;
    OfferLines(o, b, lines, vertical, vertical ? s.top : s.left, vertical ? s.bottom : s.right);
  });
  if (s.contact) o.FireEvent(contacts.Scene(), EV_BLOCK_CHARA_TOUCHED);
  if (o.m_byBlockMode == 2) return s.left.set || s.right.set || s.top.set || s.bottom.set ? 2 : 0;
  auto correct = [&](const cCandidate& c, bool take, int32_t& pressed, bool xAxis) {
    (xAxis ? o.m_dAX : o.m_dAY) = 0;
    if (take) {
      if (xAxis) o.m_bShifted = 1;
      xAxis ? MoveX(o, c.value) : MoveY(o, c.value);
      return;
    }
    // The block moves on away from the body: out along the other axis instead.
    pressed = 0;
    contacts.PushOut(o, xAxis ? 1 : 0);
  };
  if (s.left.set) correct(s.left, s.left.by->m_dVX >= 0 || o.m_dVX < 0, o.m_bPressLeft, true);
  if (s.right.set) correct(s.right, !(s.right.by->m_dVX > 0 && !(o.m_dVX > 0)), o.m_bPressRight, true);
  if (s.top.set) correct(s.top, s.top.by->m_dVY >= 0 || o.m_dVY < 0, o.m_bPressTop, false);
  if (s.bottom.set) correct(s.bottom, !(s.bottom.by->m_dVY > 0 && !(o.m_dVY > 0)), o.m_bPressBottom, false);
  return 0;
}

// A body under gravity against the block characters, in its steps: each block character that
// touches the body proposes a correction (from the side it meets, told apart by the body's upper
// half, lower part and sides, now and a sub-step ago); the vertical proposal is taken (pushed
// down, hanging between two, landing), then the sideways ones; the crush test; the body moved
// out of the chips the corrections pushed it into; the carrier followed while it rides.
class cGravityContacts {
 public:
  cGravityContacts(cContacts& contacts, cChara& o)
      : m_Contacts(contacts),
        m_O(o),
        m_Objects(contacts.Objects()),
        h(o.m_nHeight),
        w(o.m_nWidth),
        k(SubStepsReal()),
        startX(o.m_dX),
        saved{o.m_dX, o.m_dY, o.m_dFarX, o.m_dFarY},
        body(o.Body()),
        upper{o.m_dX, o.m_dY, o.m_dFarX, o.m_dY + h / 2},
        lower{o.m_dX + 1, o.m_dFarY - h / 3, o.m_dFarX - 1, o.m_dFarY},
        prev(PrevOf(o)),
        mixed{prev.dLeft, o.m_dY, prev.dRight, o.m_dFarY},
        upperLeft{o.m_dX, o.m_dY, o.m_dX, o.m_dY + h / 2},
        upperRight{o.m_dFarX, o.m_dY, o.m_dFarX, o.m_dY + h / 2},
        sideLeft{o.m_dX, o.m_dY, o.m_dX, o.m_dFarY},
        sideRight{o.m_dFarX, o.m_dY, o.m_dFarX, o.m_dFarY} {}

  int Resolve() {
    // With no block character in the list nothing proposes a correction and nothing squeezes:
    // the walks are passed by, and what is left is the crush test of the pressed flags, the
    // unsticking from the map and the carrier that a rider has lost.
    const bool blocks = m_Objects.m_BlockCharas.Any(m_Contacts.SubStep());
    if (blocks) {
      m_Objects.m_BlockCharas.ForEachTouching(m_Contacts.SubStep(), body, [&](cStageChara& b) {
        if (!IsSolidFor(b, m_O.m_nId)) return;
        const cBox r = b.Body();
        if (!Overlaps(body, r)) return;
        s.contact = true;
        const cOverlap u = OverlapOf(upper, r);
        if (u.w != 0)
          OfferAtUpperHalf(b, r, u);
        else
          OfferBelowUpperHalf(b, r);
      });
      const bool sideways = TakeVertical();
      if (sideways) TakeSideways();
    }
    if (s.contact || m_O.m_bRiding) {
      m_O.FireEvent(m_Contacts.Scene(), EV_BLOCK_CHARA_TOUCHED);
      if (m_O.m_bRiding) m_O.FireEvent(m_Contacts.Scene(), EV_RIDING);
    }
    if ((m_O.m_bPressLeft && m_O.m_bPressRight) || (m_O.m_bPressTop && m_O.m_bPressBottom) ||
        (blocks && m_Contacts.IsSqueezed(m_O, saved)))
      return 2;
    Unstick();
    if (m_O.m_bRiding && !landed) FollowCarrier();
    return 0;
  }

 private:
  void OfferBottom(cChara& b) {
    if (!s.bottom.Offer(b.m_dY - h, b, -1)) return;
    m_O.m_nCarrierId = b.m_nId;
    m_O.m_dCarrier[0] = b.m_dX;
    m_O.m_dCarrier[1] = b.m_dY;
    m_O.m_dCarrier[2] = b.m_dFarX;
    m_O.m_dCarrier[3] = b.m_dFarY;
  }
  void OfferLeft(cChara& b) {
    m_O.m_bPressLeft = 1;
    s.left.Offer(b.m_dFarX + 1.5, b, 1);
  }
  void OfferRight(cChara& b) {
    m_O.m_bPressRight = 1;
    s.right.Offer(b.m_dX - w - 0.5, b, -1);
  }

  // b overlaps the upper half of the body (by u): landed on after falling through its top
  // within one sub-step, met from below, or met at a side (the side the body moves to first).
  void OfferAtUpperHalf(cChara& b, const cBox& r, const cOverlap& u) {
    cChara& o = m_O;
    const double wp = OverlapOf(prev, r).w;
    const double wm = OverlapOf(mixed, PrevOf(b)).w;
    if (o.m_dVY > 2 / k && wm != 0 && prev.dTop < b.m_dPrev[1]) {
      // Fell through the top of b within one sub-step: it still lands.
      ErrorLog("D Hit");
      if (b.m_dVY < 0) o.m_bPressBottom = 1;
      OfferBottom(b);
    } else if ((u.w - u.h > 0.4 / k && o.m_dFarY > b.m_dFarY) || (wm != 0 && prev.dTop > b.m_dPrev[1] && wp == 0)) {
      if (b.m_dVY > 0) o.m_bPressTop = 1;
      s.top.Offer(b.m_dFarY + 1, b, 1);
      if (o.m_bRiding && o.m_dVY < 0) o.m_bPressBottom = 1;
    } else {
      const bool leftFirst = o.m_dVX < 0;
      const cBox& first = leftFirst ? upperLeft : upperRight;
      const cBox& second = leftFirst ? upperRight : upperLeft;
      if (Overlaps(first, r)) {
        leftFirst ? OfferLeft(b) : OfferRight(b);
      } else if (Overlaps(second, r)) {
        leftFirst ? OfferRight(b) : OfferLeft(b);
      }
    }
  }

  // b touches the body below its upper half: higher than wide, a side; else under the feet.
  void OfferBelowUpperHalf(cChara& b, const cBox& r) {
    const cOverlap f = OverlapOf(body, r);
    if (f.h > f.w) {
      if (Overlaps(sideRight, r)) OfferRight(b);
      if (Overlaps(sideLeft, r)) OfferLeft(b);
    } else if (Overlaps(lower, r)) {
      if (b.m_dVY < 0) m_O.m_bPressBottom = 1;
      OfferBottom(b);
    }
  }

  // The first block character over the upper half of the body.
  cChara* FirstOverUpper() {
    return m_Objects.m_BlockCharas.FindTouching(m_Contacts.SubStep(), upper, [&](cStageChara& b) {
      return IsSolidFor(b, m_O.m_nId) && Overlaps(upper, b.Body());
    });
  }

  // The vertical proposal: pushed down from above, hanging under a block between two at the
  // sides, or landed. False when the sideways proposals are not taken after it.
  bool TakeVertical() {
    cChara& o = m_O;
    if (s.top.set && !s.bottom.set) {
      cChara& b = *s.top.by;
      bool take = true;
      if (b.m_dVY < 0) {
        // Would the body fit under b? Tried on a copy, which leaves the original's links alone.
        cChara trial;
        trial.CopyFrom(o);
        trial.m_dY = s.top.value;
        take = !trial.CornerBlocked(m_Contacts.Map()) && !m_Contacts.OverlapsBlockChara(trial, b.m_nId);
      }
      if (take) {
        o.m_dVY = b.m_dVY;
        o.m_dAY = 0;
        o.m_bJumpStartA = o.m_bJumpStartB = 1;
        o.m_bJumping = 1;
        MoveY(o, s.top.value);
        m_Contacts.Map().RetestY(o);
      }
    } else if (s.left.set && s.right.set && !s.bottom.set) {
      if (cChara* b = FirstOverUpper()) HangUnder(o, *b);
      o.m_bPressLeft = o.m_bPressRight = 0;
      return false;
    } else if (s.bottom.set && !(s.left.set && s.right.set)) {
      Land(*s.bottom.by);
    }
    return true;
  }

  // On b, unless b rises into a body blocked at a corner: riding it from now on.
  void Land(cChara& b) {
    cChara& o = m_O;
    if (b.m_dVY > 0 && o.CornerBlocked(m_Contacts.Map())) {
      o.m_bRiding = 0;
      return;
    }
    o.m_dAY = 0;
    if (!o.m_bRiding) {
      o.m_bRiding = 1;
      if (o.m_nKind == 0) b.FireEventEx(m_Contacts.Scene(), EV_RIDDEN_BY_HERO, &o, 0);
      b.FireEventEx(m_Contacts.Scene(), EV_RIDDEN, &o, 0);
    }
    MoveY(o, s.bottom.value);
    o.m_dVY = 0;
    o.m_nAirCount = 0;
    o.m_bJumpStartA = o.m_bJumpStartB = 0;
    o.m_bAirborne = 0;
    o.m_bKnocked = 0;
    if (o.m_nKind == 1)
      o.m_bJumping = 0;
    else if (!m_Objects.m_vPlayer.empty())
      m_Objects.m_vPlayer[0].m_nJumpHold = 0;
    landed = true;
  }

  void TakeSideways() {
    cChara& o = m_O;
    for (cCandidate* c : {&s.left, &s.right}) {
      if (!c->set) continue;
      o.m_dAX = 0;
      if (!(o.m_bRiding && c->by->m_nId == o.m_nCarrierId)) o.m_bShifted = 1;
      // Bumped into a block character on the side it faces: the ground walk turns it back,
      // taking along how far that character moves from here on.
      if ((c == &s.left) == (o.m_nDir == 0)) {
        o.m_bTurnBack = 1;
        o.m_nTurnBackId = c->by->m_nId;
        o.m_dTurnBackX = c->by->m_dX;
      }
      MoveX(o, c->value);
    }
    if (s.left.set && s.right.set && !s.bottom.set) {
      MoveX(o, startX);
      if (cChara* b = FirstOverUpper()) {
        HangUnder(o, *b);
        if (b->m_dVY > 0) o.m_bPressTop = 1;
        o.m_bPressLeft = o.m_bPressRight = 0;
      }
    }
  }

  // Out of a chip the corrections may have pushed the body into, by tenths of a dot.
  void Unstick() {
    cChara& o = m_O;
    const struct {
      int32_t cChara::*flag;
      double dx, dy;
    } unstick[] = {{&cChara::m_bPressLeft, -UNSTICK_DOTS, 0},
                   {&cChara::m_bPressRight, UNSTICK_DOTS, 0},
                   {&cChara::m_bPressTop, 0, -UNSTICK_DOTS},
                   {&cChara::m_bPressBottom, 0, UNSTICK_DOTS}};
    for (const auto& u : unstick) {
      if (!(o.*u.flag)) continue;
      for (int i = 0; i < UNSTICK_STEPS && o.CornerBlocked(m_Contacts.Map()); ++i) {
        if (u.dx != 0)
          MoveX(o, o.m_dX + u.dx);
        else
          MoveY(o, o.m_dY + u.dy);
      }
    }
  }

  // A rider that did not land in this call: it leaves when knocked upwards or when nothing is
  // under its feet, else the carrier's rectangle is taken again.
  void FollowCarrier() {
    cChara& o = m_O;
    cChara* carrier = nullptr;
    if (o.m_dKnockY < 0) {
      o.LeaveCarrier(1);
      return;
    }
    if (cContacts::IsStillRiding(o)) {
      carrier = m_Objects.FindObject(o.m_nCarrierId);
      if (!carrier) return;
    } else {
      carrier = m_Contacts.FindCarrier(o);
      if (!carrier) {
        o.LeaveCarrier(1);
        return;
      }
    }
    o.m_nAirCount = 0;
    o.m_bKnocked = 0;
    o.m_nCarrierId = carrier->m_nId;
    o.m_dCarrier[0] = carrier->m_dX;
    o.m_dCarrier[1] = carrier->m_dY;
    o.m_dCarrier[2] = carrier->m_dFarX;
    o.m_dCarrier[3] = carrier->m_dFarY;
  }

  cContacts& m_Contacts;
  cChara& m_O;
  cPlayObjects& m_Objects;
  cContactState s;
  bool landed = false;
  // The body's size, the sub-steps a frame, and where the body stood when the call began.
  const int h;
  const int w;
  const double k;
  const double startX;
  const double saved[4];
  // The parts of the body the proposals are told apart by (mixed: the previous sub-step's
  // columns at the current rows).
  const cBox body, upper, lower, prev, mixed, upperLeft, upperRight, sideLeft, sideRight;
};

}  // namespace

cContacts::cContacts(cPlayScene& scene)
    : m_Scene(scene), m_Objects(scene.Objects()), m_Map(scene.MapCollision()), m_nSubStep(scene.m_nSubStepCount) {}

int cContacts::Resolve(cChara& o) {
  if (o.m_bFree && o.m_byBlockMode == 0) return 0;
  // A free body meets nothing but block characters.
  if (o.m_bFree) return m_Objects.m_BlockCharas.Any(m_nSubStep) ? ResolveFreeContacts(*this, o) : 0;
  return cGravityContacts(*this, o).Resolve();
}

void cContacts::CarryRider(cChara& rider) {
  if (rider.m_bFree) return;
  const int id = rider.m_nCarrierId;
  cStageChara* carrier = m_Objects.FindChara(id);
  if (!carrier) return;
  rider.m_dVX += carrier->m_dX - rider.m_dCarrier[0];
  if (carrier->m_bFree || carrier->m_bAirborne) rider.m_dVY = carrier->m_dY - rider.m_dCarrier[1];
  if (!m_Objects.m_vPlayer.empty() && &rider == &m_Objects.m_vPlayer[0])
    carrier->FireEventEx(m_Scene, TRIGGER_RIDDEN_BY_HERO, &rider, 0);
  carrier->FireEventEx(m_Scene, TRIGGER_RIDDEN_BY_CHARA, &rider, 0);
}

/*
 * Keeps the state of a stage character and the work done on it. Reset fills that state from a
 * definition, after which LinkInitialTargets ties the character to the first hero and to its
 * summoner. Every link between characters (target slots, summoner) is also written into the other
 * side's back references, and shots are listed in m_vShotLink, so ReleaseLinks can clear every
 * pointer that still leads here. Hit and skill points change through AddHp and AddSp, which clamp
 * to the definition's maxima. Damage, reports, knock-back, contact pauses, death, centre moves and
 * jump figures build on these.
 */
#include "engine/chara.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/effect.h"
#include "engine/item.h"
#include "engine/object_limits.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/side_index.h"
#include "engine/stage_chara.h"
#include "project/save_data.h"
#include "project/stage.h"
#include "project/system_data.h"
#include "script/cmd_state.h"
#include "script/flow_trigger.h"

// When set, FireEventEx hands each event to this function instead of FireFlowEvent.
void (*g_lpfnFireEventEx)(cPlayScene& scene, cChara& chara, int key, cObject* lpPartner, int value) = nullptr;

// Two references are equal only when both the character and the slot match.
bool IsSameTargetRef(const cCharaRef& a, const cCharaRef& b) { return a.lpChara == b.lpChara && a.nSlot == b.nSlot; }

// CopyFrom marks the copy's links as released, so destroying the copy leaves the original's
// partners untouched.
cChara::cChara(const cChara& other) : cObject(other) { CopyFrom(other); }

// The flag is set by CopyFrom and by ReleaseLinks (for example from Die), so links are released at
// most once here.
cChara::~cChara() {
  if (!m_bLinksReleased) ReleaseLinks();
}

void cChara::CopyFrom(const cChara& o) {
  cObject::CopyBase(o);
  m_vTarget = o.m_vTarget;
  m_lpSummoner = o.m_lpSummoner;
  m_vBackRef = o.m_vBackRef;
  m_vShotLink = o.m_vShotLink;
  m_bReportToSummoner = o.m_bReportToSummoner;
  m_byReportValue = o.m_byReportValue;
  m_Data = o.m_Data;
  m_vGroupRunning = o.m_vGroupRunning;
  m_vGroupStarted = o.m_vGroupStarted;
  m_vGroupStopped = o.m_vGroupStopped;
  m_bAnyGroupStopped = o.m_bAnyGroupStopped;
  m_bAnyDelete = o.m_bAnyDelete;
  std::copy(o.m_nPlaceValue, o.m_nPlaceValue + 4, m_nPlaceValue);
  m_bMovedByCmd = o.m_bMovedByCmd;
  m_dKnockX = o.m_dKnockX;
  m_dKnockY = o.m_dKnockY;
  m_bKnocked = o.m_bKnocked;
  m_dLastKnockY = o.m_dLastKnockY;
  m_bGravityHold = o.m_bGravityHold;
  m_nWallSide = o.m_nWallSide;
  m_bAirborne = o.m_bAirborne;
  m_bJumpStartA = o.m_bJumpStartA;
  m_bJumpStartB = o.m_bJumpStartB;
  m_bJumping = o.m_bJumping;
  m_nAirCount = o.m_nAirCount;
  m_lpFloor = o.m_lpFloor;
  m_lpLastFloor = o.m_lpLastFloor;
  m_nModeCountdown = o.m_nModeCountdown;
  m_nPinX = o.m_nPinX;
  m_nPinY = o.m_nPinY;
  m_nPinLeft = o.m_nPinLeft;
  m_nPinTop = o.m_nPinTop;
  m_bDead = o.m_bDead;
  m_bPressLeft = o.m_bPressLeft;
  m_bPressRight = o.m_bPressRight;
  m_bPressTop = o.m_bPressTop;
  m_bPressBottom = o.m_bPressBottom;
  m_bShifted = o.m_bShifted;
  m_bRiding = o.m_bRiding;
  m_nCarrierId = o.m_nCarrierId;
  std::copy(o.m_dCarrier, o.m_dCarrier + 4, m_dCarrier);
  std::copy(o.m_dPrev, o.m_dPrev + 4, m_dPrev);
  m_nHp = o.m_nHp;
  m_HpGauge = o.m_HpGauge;
  m_nSp = o.m_nSp;
  m_SpGauge = o.m_SpGauge;
  m_vVar = o.m_vVar;
  m_nPause = o.m_nPause;
  m_lPartnerPause = o.m_lPartnerPause;
  m_lAnime = o.m_lAnime;
  m_nDeathCount = o.m_nDeathCount;
  m_Effect = o.m_Effect;
  CopyFlowState(o);
  m_bRemoveNow = o.m_bRemoveNow;
  m_nSight = o.m_nSight;
  m_BoxA = o.m_BoxA;
  m_BoxB = o.m_BoxB;
  m_bTurnBack = o.m_bTurnBack;
  m_nTurnBackId = o.m_nTurnBackId;
  m_dTurnBackX = o.m_dTurnBackX;
  // The links stay the original's: releasing them from the copy would empty the slots of the
  // characters that point at the original.
  m_bLinksReleased = 1;
}

// A null lpData keeps the definition already held and leaves hp and sp at 0. The values read after
// the copy (scroll sync, sight, friction, effect, animation set) come from whichever definition is
// then held. A null placeValue gives four zeros.
void cChara::Reset(const cCharaData* lpData, const int32_t placeValue[4], int16_t tag) {
  m_sTag = tag;
  m_vBackRef.clear();
  m_vShotLink.clear();
  // All TARGET_SLOTS slots start empty, and LinkInitialTargets then fills slot 0, so that call
  // must come after Reset.
  m_vTarget.assign(TARGET_SLOTS, nullptr);
  m_lpSummoner = nullptr;
  m_bReportToSummoner = 0;
  m_bLinksReleased = 0;
  m_vGroupRunning.assign(FLOW_GROUPS, 0);
  m_vGroupStarted.assign(FLOW_GROUPS, 0);
  m_vGroupStopped.assign(FLOW_GROUPS, 0);
  m_bAnyGroupStopped = 0;
  m_bAnyDelete = 0;
  for (int i = 0; i < 4; ++i) m_nPlaceValue[i] = placeValue ? placeValue[i] : 0;
  m_dKnockX = m_dKnockY = 0;
  m_bKnocked = 0;
  m_dLastKnockY = 0;
  m_bGravityHold = 0;
  m_nWallSide = -1;
  m_bAirborne = 1;
  m_bJumpStartA = m_bJumpStartB = m_bJumping = 0;
  m_nAirCount = 0;
  m_lpFloor = m_lpLastFloor = nullptr;
  m_nModeCountdown = 0;
  m_nPinX = m_nPinY = 0;
  m_bDead = 0;
  m_bPressLeft = m_bPressRight = m_bPressTop = m_bPressBottom = 0;
  m_bShifted = 0;
  m_bRiding = 0;
  m_nCarrierId = 0;
  m_nHp = m_nSp = 0;
  m_HpGauge = cGauge();
  m_SpGauge = cGauge();
  m_vVar.assign(CHARA_VARIABLES, 0);
  if (lpData) {
    m_Data = *lpData;
    m_nHp = m_Data.m_nMaxHp;
    m_nSp = m_Data.m_nMaxSp;
  }
  m_bRemoveNow = 0;
  m_bScrollSync = m_Data.m_bScrollSync;
  m_nSight = HblToDot(m_Data.m_bySight);
  m_dFriction = AccelFromParam(m_Data.m_sStop);
  m_Effect.Clear();
  if (m_Data.m_wAppearEffect != 0)
    m_Effect.Start(m_Data.m_wAppearEffect, m_Data.m_byAppearEffectMode, m_Data.m_byAppearEffectValue);
  m_nPause = 0;
  m_lPartnerPause.clear();
  // The basic animations from the definition's set; the running animations start empty.
  SetAnimeSet(m_Data.m_wAnimeSet, 1);
  m_lAnime.clear();
  m_nDeathCount = 0;
  m_bReportToSummoner = 0;
  m_byReportValue = 0;
}

namespace {

// AddOnce keeps the list free of duplicates, so linking the same slot twice records it once.
void AddRefOnce(cLinkList<cCharaRef>& refs, const cCharaRef& ref) { refs.AddOnce(ref); }

void EraseRefs(cLinkList<cCharaRef>& refs, const cCharaRef& ref) { refs.Drop(ref); }

}  // namespace

// Each link is also recorded in the partner's m_vBackRef under its slot (0 for the hero,
// SUMMONER_SLOT for the summoner), so the partner's ReleaseLinks can clear it.
void cChara::LinkInitialTargets(cPlayObjects& objects, cChara* lpSummoner) {
  if (!objects.m_vPlayer.empty()) {
    cChara* hero = &objects.m_vPlayer[0];
    m_vTarget[0] = hero;
    AddRefOnce(hero->m_vBackRef, {this, 0});
  }
  m_lpSummoner = lpSummoner;
  if (lpSummoner) AddRefOnce(lpSummoner->m_vBackRef, {this, SUMMONER_SLOT});
  m_bLinksReleased = 0;
}

void cChara::SetTarget(int slot, cChara* lpChara) {
  // A slot outside the range is ignored, and so is setting the target a slot already holds.
  if (slot < 0 || slot >= TARGET_SLOTS) return;
  cChara* old = m_vTarget[static_cast<size_t>(slot)];
  if (old == lpChara) return;
  if (old) {
    // The old target keeps a reference only while another slot still points at it.
    EraseRefs(old->m_vBackRef, {this, slot});
  }
  // A removed character is never linked: the slot is cleared instead.
  if (lpChara && lpChara->m_bRemoved) lpChara = nullptr;
  m_vTarget[static_cast<size_t>(slot)] = lpChara;
  if (lpChara) AddRefOnce(lpChara->m_vBackRef, {this, slot});
  m_bLinksReleased = 0;
}

cChara* cChara::Target(int slot) const {
  if (slot < 0 || slot >= TARGET_SLOTS) return nullptr;
  return m_vTarget[static_cast<size_t>(slot)];
}

void cChara::ReleaseLinks() {
  cLinkList<cCharaRef> refs;
  // The back references are swapped out first, so the list is empty while the partners are
  // cleared.
  refs.swap(m_vBackRef);
  for (const cCharaRef& r : refs) {
    if (!r.lpChara) continue;
    if (r.nSlot >= 0 && r.nSlot < TARGET_SLOTS) {
      // The partner's slot is cleared only if it still points here, since it may have been given
      // another target since the reference was made.
      if (r.lpChara->m_vTarget[static_cast<size_t>(r.nSlot)] == this) r.lpChara->m_vTarget[static_cast<size_t>(r.nSlot)] = nullptr;
    } else if (r.nSlot == SUMMONER_SLOT && r.lpChara->m_lpSummoner == this) {
      r.lpChara->m_lpSummoner = nullptr;
    }
  }
  // Then the links this character made are undone on the partners' side: targets, summoner, and
  // the shots' target or owner by link kind.
  for (int j = 0; j < TARGET_SLOTS; ++j) {
    cChara* t = m_vTarget[static_cast<size_t>(j)];
    if (!t) continue;
    EraseRefs(t->m_vBackRef, {this, j});
    m_vTarget[static_cast<size_t>(j)] = nullptr;
  }
  if (m_lpSummoner) {
    EraseRefs(m_lpSummoner->m_vBackRef, {this, SUMMONER_SLOT});
    m_lpSummoner = nullptr;
  }
  cLinkList<cShotLink> shots;
  shots.swap(m_vShotLink);
  for (const cShotLink& s : shots) {
    if (!s.lpShot) continue;
    if (s.nKind == 0 && s.lpShot->m_lpTarget == this) s.lpShot->m_lpTarget = nullptr;
    if (s.nKind == SUMMONER_SLOT && s.lpShot->m_lpOwner == this) s.lpShot->m_lpOwner = nullptr;
  }
  m_bLinksReleased = 1;
}

// Hit points and skill points.

int cChara::AddHp(int delta, int force, int animate) {
  // A delta of 0 or less does nothing to an invincible character unless force is set. A gain is
  // capped at the room left: hp 30, max 50, delta +40 gives d = 20 and hp 50. The result is
  // clamped to [0, max]. Reaching 0 returns 1 without starting the gauge animation: hp 30 with
  // delta -45 gives 0.
  if (!force && delta <= 0 && m_Data.m_byInvincible != 0) return 0;
  long long d = delta;
  if (d > 0) d = std::min<long long>(d, static_cast<long long>(m_Data.m_nMaxHp) - m_nHp);
  long long hp = std::clamp<long long>(m_nHp + d, 0, std::max(0, m_Data.m_nMaxHp));
  m_nHp = static_cast<int32_t>(hp);
  if (m_nHp <= 0) {
    m_nHp = 0;
    return 1;
  }
  if (animate) StartGaugeAnim(static_cast<int>(d));
  return 0;
}

// The change is capped and clamped as in AddHp, without invincibility. The return value is 1 only
// when the definition has no positive skill maximum, whatever the change.
int cChara::AddSp(int delta, int animate) {
  long long d = delta;
  if (d > 0) d = std::min<long long>(d, static_cast<long long>(m_Data.m_nMaxSp) - m_nSp);
  m_nSp = static_cast<int32_t>(std::clamp<long long>(m_nSp + d, 0, std::max(0, m_Data.m_nMaxSp)));
  if (animate) StartSpGaugeAnim(static_cast<int>(d));
  return m_Data.m_nMaxSp <= 0 ? 1 : 0;
}

namespace {

// A gauge without capacity has nothing to show (and nothing to divide by).
void StartGauge(cGauge& g, int delta, int value, int max) {
  // The gauge runs over 50 units for 120 frames. For value 30, max 60 and delta -20: target 25,
  // change about -16.67, per frame about -0.28. The products are taken in long long so value × 50
  // cannot overflow.
  if (delta == 0 || max <= 0) return;
  g.nFrames = 120;
  g.nTarget = static_cast<int32_t>(static_cast<long long>(value) * 50 / max);
  g.dChange = static_cast<double>(delta) * 50 / max;
  g.dPerFrame = g.dChange / 60;
}

}  // namespace

void cChara::StartGaugeAnim(int delta) { StartGauge(m_HpGauge, delta, m_nHp, m_Data.m_nMaxHp); }
void cChara::StartSpGaugeAnim(int delta) { StartGauge(m_SpGauge, delta, m_nSp, m_Data.m_nMaxSp); }

// Damage and reports.

namespace {

void AddHitEffect(cPlayScene& scene, int effect, const cBox& attacker, const cBox& victim, int zoom) {
  // Effect 0 means none. Otherwise the effect is added only if StartHit accepts it and the effect
  // list is under its limit.
  if (effect == 0) return;
  cEffect e;
  if (e.StartHit(effect, attacker, victim, zoom) && RoomForObject(LIMIT_EFFECTS, scene.m_lEffect.size()))
    scene.m_lEffect.push_back(e);
}

// A power of 0 or less passes through unchanged, so AddHp(-d) then gives hp back. Otherwise: power
// 40 and defence 15 give 25, power 10 and defence 15 give 0, and the result is capped at
// SCORE_MAX.
int DamageAfterDefence(int power, int defence) {
  if (power <= 0) return power;
  long long d = static_cast<long long>(power) - defence;
  return static_cast<int>(std::clamp<long long>(d, 0, SCORE_MAX));
}

}  // namespace

// Returns AddHp's 1 when hp reached 0. The hit effect and the knock-back follow even then.
int cChara::TakeDamage(cPlayScene& scene, cChara& attacker) {
  int d = DamageAfterDefence(attacker.m_Data.m_nPower, m_Data.m_nDefence);
  int r = AddHp(-d, 0, 1);
  AddHitEffect(scene, attacker.m_Data.m_wHitEffect, attacker.m_BoxA, m_BoxA, attacker.m_nZoom);
  KnockFromChara(attacker);
  return r;
}

int cChara::TakeShotDamage(cPlayScene& scene, cShot& shot) {
  int d = DamageAfterDefence(shot.m_Shot.m_nPower, m_Data.m_nDefence);
  int r = AddHp(-d, 0, 1);
  // A shot's hit is placed between the shot's box and this character's second box, where a
  // character's hit uses both first boxes.
  AddHitEffect(scene, static_cast<uint16_t>(shot.m_Shot.m_sHitEffect), shot.m_Box, m_BoxB, shot.m_Shot.m_byZoom);
  KnockFromShot(shot);
  return r;
}

void cChara::ReportDamage(cPlayScene& scene, cChara& attacker) {
  // With report-to-summoner set, this character's event names the summoner as partner, and the
  // summoner gets the report key with this character and the attacker's report value. Keys 1/18
  // are for power and 2/19 for impact, and both pairs fire when both are non-zero.
  auto report = [&](int key, int reportKey) {
    if (attacker.m_bReportToSummoner && attacker.m_lpSummoner) {
      cChara* summoner = attacker.m_lpSummoner;
      FireEventEx(scene, key, summoner, 0);
      summoner->FireEventEx(scene, reportKey, this, attacker.m_byReportValue);
    } else {
      FireEventEx(scene, key, &attacker, 0);
    }
  };
  if (attacker.m_Data.m_nPower != 0) report(1, 18);
  if (attacker.m_Data.m_cImpact != 0) report(2, 19);
}

void cChara::ReportShotDamage(cPlayScene& scene, cShot& shot) {
  auto report = [&](int key, int reportKey) {
    // The owner may be null here. The owner's report is only sent when the shot asks for it.
    FireEventEx(scene, key, shot.m_lpOwner, 0);
    if (shot.m_lpOwner && shot.m_bReport) shot.m_lpOwner->FireEventEx(scene, reportKey, this, shot.m_byReportValue);
  };
  if (shot.m_Shot.m_nPower != 0) report(1, 18);
  if (shot.m_Shot.m_cImpact != 0) report(2, 19);
}

void cChara::FireEventEx(cPlayScene& scene, int key, cObject* lpPartner, int value) {
  if (g_lpfnFireEventEx) {
    g_lpfnFireEventEx(scene, *this, key, lpPartner, value);
    return;
  }
  FireFlowEvent(scene, *this, key, lpPartner, value);
}

// Knock-back.

void cChara::ApplyImpact(int impact, double dx, double dy) {
  // The impact is read as a signed 8-bit value. Resistance pulls it toward 0 and the result is
  // capped at ±20: impact 12 with resist 5 gives 7, and impact -30 with resist 4 gives -20.
  impact = static_cast<int8_t>(impact);
  if (impact == 0) return;
  int resist = m_Data.m_byImpactResist;
  int e;
  if (impact > 0) {
    e = std::min(std::max(impact - resist, 0), 20);
  } else {
    e = std::min(std::max(impact + resist, -20), 0);
  }
  KnockbackSpeed(m_dKnockX, m_dKnockY, e, dx, dy);
  constexpr double eps = 1e-8;
  // Within a tolerance of 1e-8, an acceleration or vertical speed that runs against the knock is
  // set to 0, so it does not cancel the push.
  auto opposes = [](double a, double b) { return (a > eps && b < -eps) || (a < -eps && b > eps); };
  if (m_dAX != 0 && opposes(m_dKnockX, m_dAX)) m_dAX = 0;
  if (m_dAY != 0 && opposes(m_dKnockY, m_dAY)) m_dAY = 0;
  if (opposes(m_dKnockY, m_dVY)) m_dVY = 0;
  m_bKnocked = 1;
}

void cChara::KnockFromChara(const cChara& attacker) {
  double dx = attacker.m_dVX;
  double dy = attacker.m_dVY;
  // A non-flying attacker passes its vertical speed only when it exceeds 8 × sub-steps × the
  // gravity step. Below that only its horizontal speed pushes.
  if (attacker.m_Data.m_byFlying == 0 && 8 * SubStepsReal() * g_StageData.m_dGravityStep > attacker.m_dVY) dy = 0;
  ApplyImpact(attacker.m_Data.m_cImpact, dx, dy);
}

void cChara::KnockFromShot(const cShot& shot) {
  // A moving shot pushes along its speed. Otherwise it pushes sideways by its direction's sign.
  if (shot.m_bShot)
    ApplyImpact(shot.m_Shot.m_cImpact, shot.m_dVX, shot.m_dVY);
  else
    ApplyImpact(shot.m_Shot.m_cImpact, shot.DirSign(), 0);
}

// A free body adds the knock on each call. A downward knock on the ground is dropped. Otherwise
// the last knock is swapped for the new one inside the speed: last 3, speed 5, knock 2 gives 2 +
// (5 - 3) = 4.
void cChara::ApplyKnockY() {
  if (m_dKnockY != 0) {
    if (m_bFree) {
      m_dVY += m_dKnockY;
    } else if (m_dKnockY > 0 && IsOnGround()) {
      m_dKnockY = 0;
    } else {
      m_dVY = m_dKnockY + (m_dVY - m_dLastKnockY);
    }
  }
  m_dLastKnockY = m_dKnockY;
}

void cChara::DecayKnock(double& v) const {
  // The knock moves toward 0 by 1/k a call and stops at 0, so one unit fades per frame of k
  // sub-steps. With k = 4, 0.6 becomes 0.35, then 0.1, then 0.
  double step = 1.0 / SubStepsReal();
  if (v > 0) {
    v -= step;
    if (v < 0) v = 0;
  } else if (v < 0) {
    v += step;
    if (v > 0) v = 0;
  }
}

// Contact pauses.

namespace {

// k × a pause of the stage, within the int range whatever the file holds.
int32_t PauseSubSteps(int32_t pause) {
  return static_cast<int32_t>(std::clamp<long long>(static_cast<long long>(SubSteps()) * pause, INT32_MIN, INT32_MAX));
}

}  // namespace

void cChara::StartPause() {
  // Kind 0 takes the hero's pause; every other kind takes the character pause.
  m_nPause = PauseSubSteps(m_nKind == 0 ? g_StageData.m_nHeroContactPause : g_StageData.m_nCharaContactPause);
}

void cChara::StartPartnerPause(int partnerId) {
  StartPause();
  int n = PauseSubSteps(m_nKind == 0 ? g_StageData.m_nHeroPartnerPause : g_StageData.m_nCharaPartnerPause);
  // Besides the general pause, the partner gets its own countdown entry, kept apart by its id.
  m_lPartnerPause.push_back({partnerId, n});
}

void cChara::AgePauses() {
  // One sub-step less, 0 at the least; a pause the stage stores below 0 (down to INT32_MIN) is
  // over at once.
  m_nPause = m_nPause > 0 ? m_nPause - 1 : 0;
  m_lPartnerPause.Age();
}


// Death.

int cChara::Die(cPlayScene& scene) {
  // Event 3 and action 1 run first, and the score is added clamped to [0, SCORE_MAX]. A dropped
  // item goes to the first hero. If the stage ended (result 1) or taking the item returned 1, the
  // call returns 1 before links are released or the character is marked dead.
  FireEvent(scene, 3);
  Act(scene, 1);
  long long score = static_cast<long long>(g_SaveData.m_nStageScore) + m_Data.m_nScore;
  g_SaveData.m_nStageScore = static_cast<int32_t>(std::clamp<long long>(score, 0, SCORE_MAX));
  int r = 0;
  if (cItem* item = GetDropItem()) {
    cSafeVector<cPlayer>& heroes = scene.Objects().m_vPlayer;
    if (!heroes.empty()) r = TakeItem(scene, item, heroes[0]);
  }
  if (scene.m_nStageResult == 1 || r == 1) return 1;
  ReleaseLinks();
  m_bDead = 1;
  m_Effect.Start(m_Data.m_wDeathEffect, m_Data.m_byDeathEffectMode, 0);
  return 0;
}

void cChara::NoteSearchKey() {
  const cSearchKey key = SearchKey();
  // The search key's listeners are only told when the key changed.
  if (key == m_SearchKey) return;
  m_SearchKey = key;
  NoteSearchKeyMoved(*this);
}

// Frame bookkeeping.

void cChara::SavePosition() {
  // Stores the four coordinates that RestorePosition puts back unchanged.
  m_dPrev[0] = m_dX;
  m_dPrev[1] = m_dY;
  m_dPrev[2] = m_dFarX;
  m_dPrev[3] = m_dFarY;
}

void cChara::RestorePosition() {
  m_dX = m_dPrev[0];
  m_dY = m_dPrev[1];
  m_dFarX = m_dPrev[2];
  m_dFarY = m_dPrev[3];
}

void cChara::ClearPressed() { m_bPressLeft = m_bPressRight = m_bPressTop = m_bPressBottom = 0; }

void cChara::LeaveCarrier(int bShift) {
  m_bRiding = 0;
  // Vertical speed is kept only while a knock-back is still moving the character vertically.
  if (m_dKnockY == 0) m_dVY = 0;
  if (bShift) m_bShifted = 1;
}

// Zoom, placement and boxes.

void cChara::ReanchorY(int nNew, int nOld) {
  if (nNew == nOld) return;
  int d = nNew - nOld;
  // The step is nNew - nOld. In legacy mode y moves up by the base height per step. Otherwise it
  // moves up by the base graphic height and down by the base graphic y.
  if (g_SystemData.m_bLegacy261) {
    m_dY -= d * m_nBaseHeight;
  } else {
    m_dY -= d * m_nBaseGraphicH;
    m_dY += d * m_nBaseGraphicY;
  }
  OnMoveY();
}

void cChara::SetBlockX(int n) {
  // Cell n lies MAP_MARGIN cells in, plus the base graphic offset. The position is then
  // re-anchored from zoom 1 to the current zoom.
  m_dX = (n + static_cast<double>(MAP_MARGIN)) * CELL_DOTS + m_nBaseGraphicX + 0.5;
  ReanchorX(m_nZoom, 1);
  OnMoveX();
}

void cChara::SetBlockY(int n) {
  m_dY = (n + static_cast<double>(MAP_MARGIN)) * CELL_DOTS + m_nBaseGraphicY;
  ReanchorY(m_nZoom, 1);
  OnMoveY();
}

void cChara::SetBoxA(int bottom, int w, int h) {
  // The box is centred on dot 16 of the graphic frame, or set on its bottom at dot 32. With
  // graphic x 0 and w 20, ox = 16 - 10 = 6. The base values are set equal to the current ones.
  int ox = 16 - m_nGraphicX - (w >> 1);
  int oy = bottom ? 32 - m_nGraphicY - h : 16 - m_nGraphicY - (h >> 1);
  m_BoxA.nOffsetX = m_BoxA.nBaseOffsetX = ox;
  m_BoxA.nOffsetY = m_BoxA.nBaseOffsetY = oy;
  m_BoxA.nWidth = m_BoxA.nBaseWidth = w;
  m_BoxA.nHeight = m_BoxA.nBaseHeight = h;
}

// Centre moves.

void cChara::MoveCenterTo(int gx, int gy) {
  MoveCenterX(gx);
  MoveCenterY(gy);
}

void cChara::ArriveAt(int gx, int gy, cCmdState& state) {
  MoveCenterTo(gx, gy);
  state.m_dVx = 0;
  state.m_dVy = 0;
}

void cChara::MoveCenterX(int gx) {
  // The shift is the target minus the current screen centre: left 100, width 32 and gx 130 give a
  // centre of 116 and a move of +14.
  int c = m_rcScreen.left + (m_nGraphicW >> 1);
  m_dX += gx - c;
  OnMoveX();
}

void cChara::ArriveX(int gx, cCmdState& state) {
  MoveCenterX(gx);
  state.m_dVx = 0;
}

void cChara::MoveCenterY(int gy) {
  int c = m_rcScreen.top + (m_nGraphicH >> 1);
  m_dY += gy - c;
  OnMoveY();
}

void cChara::ArriveY(int gy, cCmdState& state) {
  MoveCenterY(gy);
  state.m_dVy = 0;
}

// Jump figures.

double cChara::JumpSpeedForHeight(double h) const {
  double g = g_StageData.m_dGravityStep;
  // With g = 1 and h = 6 the radicand is 49, so vs = (-1 - 7) / 2 = -4, a negative start speed. A
  // height that makes the radicand negative or not a number gives 0.
  double radicand = g * (8 * h + g);
  // A height the gravity cannot give (below the ground) has no start speed.
  if (!(radicand >= 0)) return 0;
  double vs = (-g - std::sqrt(radicand)) / 2;
  // The hero's start speed is scaled down by a factor that falls as gravity rises.
  if (m_nKind == 0) vs *= 0.99 - 0.025 * g_StageData.m_dGravity;
  return std::isfinite(vs) ? vs : 0;
}

// n is read as a signed 8-bit value and counted in units of 16 dots.
double cChara::JumpSpeedForHbl(int n) const { return JumpSpeedForHeight(static_cast<int8_t>(n) * 16); }

int cChara::JumpTicks(double vs) const {
  double g = g_StageData.m_dGravityStep;
  int k = SubSteps();
  // Without gravity a jump never turns: it lasts one frame's sub-steps.
  if (!(g > 0)) return k;
  // With k = 4, vs = -4 and g = 1 this gives trunc(4 + 4) = 8. A value that is not finite, or lies
  // outside the int range, falls back to k.
  double t = std::trunc(k - vs / g);
  if (!std::isfinite(t) || t > 2147483647.0 || t < -2147483648.0) return k;
  return static_cast<int>(t);
}

// With 8 ticks and k = 4, integer division gives 8 / 4 / 6 = 0, so the result is 1; the +1 keeps
// every jump at 1 or more.
int cChara::JumpTimeForHbl(int n) const { return JumpTicks(JumpSpeedForHbl(n)) / SubSteps() / 6 + 1; }


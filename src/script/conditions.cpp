/*
 * Judges the conditions that gate flows, map blocks, characters and items against a subject
 * character. CheckCond picks the test by the condition's kind: a variable against a constant, a
 * status comparison, an on/off state, a yes/no state, or a distance. CheckCondList combines a list
 * by its rule, and CheckLatchedConds adds the "once" latch. The four Check*Conds wrappers store
 * that latch on their flow run, block, character or item only when the list was actually evaluated
 * and passed.
 */
#include "script/conditions.h"

#include <cmath>

#include "core/rand_range.h"
#include "defs/block_data.h"
#include "defs/cond.h"
#include "defs/flow.h"
#include "engine/chara.h"
#include "engine/item.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "project/replay.h"
#include "project/save_data.h"
#include "project/shell_state.h"
#include "project/system_data.h"
#include "script/flow_run.h"
#include "script/status_op.h"

namespace {

// Owner number that selects the system values (time, scroll speeds, score, lives) instead of a
// character.
constexpr int OBJECT_SYSTEM = 5;
constexpr int STATUS_HP = 1;
constexpr int STATUS_SP = 2;
constexpr int STATUS_SIGHT = 8;

// Decided by address: only the first element of the player list is the hero, and an empty list
// means no hero.
bool IsHero(const cPlayScene& scene, const cChara& chara) {
  const cSafeVector<cPlayer>& heroes = scene.Objects().m_vPlayer;
  return !heroes.empty() && &chara == &heroes[0];
}

// Object 1..4 is the subject's target slot (null when empty), anything else the subject.
cChara* ObjectOf(int object, cChara& subject) {
  if (object >= 1 && object <= 4) return subject.Target(object - 1);
  return &subject;
}

// Bank 0 is the common variables of the save data; any other bank is the stage variables, so
// callers refuse banks above 1 before calling.
int32_t& Variable(cPlayScene& scene, int bank, int index) {
  if (bank == 0) return g_SaveData.m_vCommonVar.CheckedAt(index);
  return scene.m_vStageVar.CheckedAt(index);
}

// The comparison in the width of the tested field: the value compared with is cut to it.
int CompareInWidth(int x, int y, int op, int width) {
  if (width == 1) return CompareByOp(static_cast<int8_t>(x), static_cast<int8_t>(y), op);
  if (width == 2) return CompareByOp(static_cast<int16_t>(x), static_cast<int16_t>(y), op);
  return CompareByOp(x, y, op);
}

}  // namespace

// Fails for an unknown index, and for sight on anything but the hero. Width reports the field's
// byte size for CompareInWidth, and narrow fields are read sign-extended.
bool ReadCharaStatus(const cPlayScene& scene, cChara& chara, int index, int varIndex, int& value, int& width) {
  const cCharaData& d = chara.m_Data;
  width = 4;
  switch (index) {
    case 0: value = chara.m_vVar.CheckedAt(varIndex); return true;
    case STATUS_HP: value = chara.m_nHp; return true;
    case STATUS_SP: value = chara.m_nSp; return true;
    case 3: value = d.m_nMaxHp; return true;
    case 4: value = d.m_nMaxSp; return true;
    case 5: value = static_cast<int8_t>(d.m_byCharaId); width = 1; return true;
    case 6: value = static_cast<int8_t>(d.m_byZ); width = 1; return true;
    case 7: value = static_cast<int16_t>(d.m_wMark); width = 2; return true;
    case STATUS_SIGHT:
      if (!IsHero(scene, chara)) return false;
      value = static_cast<int8_t>(d.m_bySight);
      width = 1;
      return true;
    case 9: value = d.m_nPower; return true;
    case 10: value = d.m_cImpact; width = 1; return true;
    case 11: value = d.m_nDefence; return true;
    case 12: value = static_cast<int8_t>(d.m_byImpactResist); width = 1; return true;
    case 13:
      // Reading the stopping ease brings the stopping figure up to date: a value the code
      // language stored takes effect from here on.
      chara.m_dFriction = AccelFromParam(d.m_sStop);
      value = d.m_sStop;
      width = 2;
      return true;
    case 14: value = d.m_nScore; return true;
    default: return false;
  }
}

// The scroll speeds are the auto speed times SubStepsReal() times 10, rounded. With an auto speed
// of 0.25 and SubStepsReal() at 4, this reads 10.
bool ReadSystemValue(const cPlayScene& scene, int index, int& value) {
  auto speed = [](const cScroll& s) { return static_cast<int>(std::lround(s.m_dAutoSpeed * SubStepsReal() * 10.0)); };
  switch (index) {
    // While time is stopped the time reads 999, not the remaining count.
    case 0: value = scene.m_bTimeStop ? 999 : scene.m_nTime; return true;
    case 1: value = speed(scene.m_ScrollX); return true;
    case 2: value = speed(scene.m_ScrollY); return true;
    case 3: value = g_SaveData.m_nTotalScore; return true;
    case 4: value = g_SaveData.m_nLives; return true;
    default: return false;
  }
}

// The right operand is a constant (0), a random value in a range (1), a character or system value
// (2), or a variable (3). The left side is a status (type 0) or a variable (type 1), and its field
// width governs the comparison.
int EvalCondStatus(cPlayScene& scene, const cCond& cond, cChara& subject) {
  // The right operand.
  int right = 0;
  switch (cond.m_byRightType) {
    case 0: right = cond.m_nValue; break;
    case 1: right = RandRange(cond.m_nRandMin, cond.m_nRandMax); break;
    case 2:
      if (cond.m_byRightOwner == OBJECT_SYSTEM) {
        if (!ReadSystemValue(scene, cond.m_byRightStatus, right)) right = 0;
        // As a right operand, a stopped time and unlimited lives count as 0. On the left,
        // unlimited lives fails the whole condition.
        if (cond.m_byRightStatus == 0 && scene.m_bTimeStop) right = 0;
        if (cond.m_byRightStatus == 4 && right == UNLIMITED_LIVES) right = 0;
      } else {
        cChara* owner = ObjectOf(cond.m_byRightOwner, subject);
        // An empty target slot on the right fails the condition outright instead of comparing with
        // 0.
        if (!owner) return 0;
        int width = 4;
        if (cond.m_byRightStatus == STATUS_SIGHT && !IsHero(scene, *owner)) return 0;
        if (!ReadCharaStatus(scene, *owner, cond.m_byRightStatus, cond.m_wRightIndex, right, width)) right = 0;
      }
      break;
    case 3: right = cond.m_byRightBank <= 1 ? Variable(scene, cond.m_byRightBank, cond.m_wRightIndex) : 0; break;
    default: right = 0; break;
  }

  // The left side.
  int left = 0;
  int width = 4;
  cChara* owner = nullptr;
  if (cond.m_byLeftType == 1) {
    if (cond.m_byLeftBank > 1) return 0;
    left = Variable(scene, cond.m_byLeftBank, cond.m_wIndex);
  } else if (cond.m_byLeftType == 0 && cond.m_byLeftOwner == OBJECT_SYSTEM) {
    if (!ReadSystemValue(scene, cond.m_byLeftStatus, left)) return 0;
    if (cond.m_byLeftStatus == 4 && left == UNLIMITED_LIVES) return 0;
  } else if (cond.m_byLeftType == 0) {
    owner = ObjectOf(cond.m_byLeftOwner, subject);
    if (!owner || !ReadCharaStatus(scene, *owner, cond.m_byLeftStatus, cond.m_wIndex, left, width)) return 0;
  } else {
    return 0;
  }

  // A percentage of the maximum HP or SP (computed in 64 bits, held to 0..999999).
  if (cond.m_bPercent) {
    long long base = 0;
    bool hp = owner && cond.m_byLeftStatus == STATUS_HP;
    bool sp = owner && cond.m_byLeftStatus == STATUS_SP;
    if (hp || sp) {
      base = hp ? owner->m_Data.m_nMaxHp : owner->m_Data.m_nMaxSp;
      long long q = PercentOf64(base, right);
      right = static_cast<int>(q < 0 ? 0 : (q > 999999 ? 999999 : q));
    } else {
      right = 0;
    }
  }
  return CompareInWidth(left, right, cond.m_byOp, width);
}

// Compares an on/off state with the number in m_wIndex. For the system owner, status 0 is
// horizontal auto-scroll and status 1 is vertical. For a character, status 0 and unknown statuses
// fail.
int EvalCondStatus2(const cPlayScene& scene, const cCond& cond, cChara& subject) {
  int state = 0;
  if (cond.m_byLeftOwner == OBJECT_SYSTEM) {
    if (cond.m_byLeftStatus > 1) return 0;
    state = (cond.m_byLeftStatus == 0 ? scene.m_ScrollX : scene.m_ScrollY).m_bAuto ? 1 : 0;
  } else {
    cChara* c = ObjectOf(cond.m_byLeftOwner, subject);
    if (!c) return 0;
    switch (cond.m_byLeftStatus) {
      case 1: state = c->m_Data.m_bTransparent; break;
      case 2: state = c->m_Data.m_bFixedFacing; break;
      case 3: state = c->m_Data.m_byFlying; break;
      case 4: state = c->m_Data.m_byInvincible; break;
      case 5: state = c->m_nZoom; break;
      case 6: state = c->m_bScrollSync; break;
      default: return 0;
    }
  }
  return CompareByOp(state, cond.m_wIndex, cond.m_byOp);
}

int EvalCondStatus3(const cPlayScene& scene, const cCond& cond, cChara& subject) {
  // Op 1 inverts the result. An empty target slot still fails even when inverted, but an unknown
  // status passes when inverted.
  int invert = cond.m_byOp == 1;
  int object = cond.m_byLeftOwner;
  int holds = 0;
  // Status 4 asks whether the object exists: a target slot must hold a character that is not dead,
  // and any other object, the subject itself, always exists.
  if (cond.m_byLeftStatus == 4) {
    if (object >= 1 && object <= 4) {
      cChara* c = subject.Target(object - 1);
      holds = c && !c->m_bDead;
    } else {
      holds = 1;
    }
    return holds != invert;
  }
  cChara* c = ObjectOf(object, subject);
  if (!c) return 0;
  switch (cond.m_byLeftStatus) {
    case 0: holds = c->m_nDir == 0; break;
    case 1: holds = c->m_nDir == 1; break;
    // On the ground: not flying, and either riding or neither airborne nor jumping.
    case 2: holds = c->m_Data.m_byFlying == 0 && (c->m_bRiding || (!c->m_bAirborne && !c->m_bJumping)); break;
    // The hero is tested with IsOnScreen(); other characters use their stored on-screen flag.
    case 3: holds = IsHero(scene, *c) ? c->IsOnScreen() : c->m_bOnScreen != 0; break;
    default: holds = 0; break;
  }
  return holds != invert;
}

// Object 0 or any value outside 1..4 measures against the hero, and no hero means the condition
// fails.
int EvalCondDistance(const cPlayScene& scene, const cCond& cond, cChara& subject) {
  // An object outside 0..4 measures against the hero, as 0 does.
  int object = cond.m_byLeftOwner;
  cSafeVector<cPlayer>& heroes = scene.Objects().m_vPlayer;
  cChara* target = nullptr;
  if (object >= 1 && object <= 4) {
    target = subject.Target(object - 1);
  } else if (!heroes.empty()) {
    target = &heroes[0];
  }
  if (!target) return 0;
  // The subject's rectangle is always refreshed. The target's is refreshed only outside the legacy
  // setting and legacy replays.
  subject.CalcScreenRect();
  // Files made before version 782 measured against the target's rectangle of the last frame; a
  // replay recorded by such a version plays back only if it still does.
  bool legacyReplay = g_nPlayMode == PLAYMODE_REPLAY && g_Replay.m_nDataVersion <= 781;
  if (!g_SystemData.m_bLegacy782 && !legacyReplay) target->CalcScreenRect();
  // The range is m_nValue times 16 plus m_wRightIndex, so 3 and 5 give 53.
  int d = cond.m_nValue * 16 + cond.m_wRightIndex;
  // Facing right (direction 1), the one-sided range reaches after the subject. Otherwise it
  // reaches before it.
  int facingRight = subject.m_nDir == 1;
  int front = facingRight ? 0 : d;  // extension before (left / up)
  int back = facingRight ? d : 0;   // extension after (right / down)
  const RECT& s = subject.m_rcScreen;
  const RECT& t = target->m_rcScreen;
  auto horizontal = [&](int before, int after, int whole) {
    return subject.IsInRange(s.left, subject.m_nGraphicW, t.left, t.right, target->m_nGraphicX, before, after, whole, 0,
                             target);
  };
  auto vertical = [&](int before, int after, int whole) {
    return subject.IsInRange(s.top, subject.m_nGraphicH, t.top, t.bottom, target->m_nGraphicY, before, after, whole, 1,
                             target);
  };
  bool in = false;
  // Modes 0 and 3 extend both sides. Modes 1 and 4 use the facing side, and modes 2 and 5 the
  // opposite side.
  switch (cond.m_byDistMode) {
    case 0: in = horizontal(d, d, 1); break;
    case 1: in = horizontal(front, back, 0); break;
    case 2: in = horizontal(back, front, 0); break;
    case 3: in = vertical(d, d, 1); break;
    case 4: in = vertical(front, back, 0); break;
    case 5: in = vertical(back, front, 0); break;
    // Measures between centres: dx 30 and dy 40 give 50, which is in range when d is at least 50.
    case 6: {
      double dx = (target->m_dX + target->m_nGraphicW / 2.0) - (subject.m_dX + subject.m_nGraphicW / 2.0);
      double dy = (target->m_dY + target->m_nGraphicH / 2.0) - (subject.m_dY + subject.m_nGraphicH / 2.0);
      in = d >= std::sqrt(dx * dx + dy * dy);
      break;
    }
    default: in = false; break;
  }
  // Op 0 passes when in range, op 1 when out of range, and any other op fails.
  if (cond.m_byOp == 0) return in ? 1 : 0;
  if (cond.m_byOp == 1) return in ? 0 : 1;
  return 0;
}

int cPlayScene::CheckCond(const cCond& cond, cChara& subject) {
  switch (cond.m_byKind) {
    // Kinds 1 to 3 compare a common, stage or character variable with the constant.
    case 1: return CompareByOp(g_SaveData.m_vCommonVar.CheckedAt(cond.m_wIndex), cond.m_nValue, cond.m_byOp);
    case 2: return CompareByOp(m_vStageVar.CheckedAt(cond.m_wIndex), cond.m_nValue, cond.m_byOp);
    case 3: return CompareByOp(subject.m_vVar.CheckedAt(cond.m_wIndex), cond.m_nValue, cond.m_byOp);
    case 4: return EvalCondStatus(*this, cond, subject);
    case 5: return EvalCondStatus2(*this, cond, subject);
    case 6: return EvalCondStatus3(*this, cond, subject);
    case 7: return EvalCondDistance(*this, cond, subject);
    default: return 0;
  }
}

// Rule 0 needs all conditions, so an empty list passes; rule 1 needs any, so an empty list fails.
// Evaluation stops at the first deciding condition. Later conditions then draw no random value and
// skip side effects such as the stopping-ease refresh in ReadCharaStatus.
int cPlayScene::CheckCondList(const cSafeVector<cCond>& conds, int rule, cChara& subject) {
  if (rule == 0) {
    for (const cCond& c : conds)
      if (!CheckCond(c, subject)) return 0;
    return 1;
  }
  if (rule == 1) {
    for (const cCond& c : conds)
      if (CheckCond(c, subject)) return 1;
    return 0;
  }
  return 0;
}

// Returns 1 when passed without evaluating (the list is empty, or the once-only list is already
// latched), 2 when evaluated and passed, and 0 when failed or when there is no subject.
int cPlayScene::CheckLatchedConds(const cSafeVector<cCond>& conds, int rule, int once, int latched,
                                  cChara* subject) {
  if (conds.empty() || (once && latched)) return 1;
  if (!subject || !CheckCondList(conds, rule, *subject)) return 0;
  return 2;
}

int cPlayScene::CheckFlowConds(cFlowRun& run, cChara& chara) {
  const cFlow& flow = *run.m_pFlow;
  int r = CheckLatchedConds(flow.m_vCond, flow.m_byCondRule, flow.m_bCondOnce, run.m_bCondLatch, &chara);
  // The latch is set on every evaluated pass, but it only matters while the once flag is set.
  if (r == 2) run.m_bCondLatch = 1;
  return r != 0;
}

// Blocks are judged with the hero as subject, so no hero fails a non-empty list.
int cPlayScene::CheckBlockConds(MapChip& chip) {
  cChara* hero = m_Objects.Hero();
  int r = CheckLatchedConds(chip.m_vCond, chip.m_byCondRule, chip.m_bCondOnce, chip.m_bConditionLatch, hero);
  if (r == 2) chip.m_bConditionLatch = 1;
  return r != 0;
}

// A character's appearance conditions are judged with the character itself as subject.
int cPlayScene::CheckCharaConds(cChara& chara) {
  const cCharaData& def = chara.m_Data;
  int r = CheckLatchedConds(def.m_vCond, def.m_byCondRule, def.m_bCondOnce, chara.m_byAppearLatch, &chara);
  if (r == 2) chara.m_byAppearLatch = 1;
  return r != 0;
}

// Items, like blocks, are judged with the hero as subject.
int cPlayScene::CheckItemConds(cItem& item) {
  cChara* hero = m_Objects.Hero();
  const cItemData& def = item.m_Data;
  int r = CheckLatchedConds(def.m_vCond, def.m_byCondRule, def.m_bCondOnce, item.m_byAppearLatch, hero);
  if (r == 2) item.m_byAppearLatch = 1;
  return r != 0;
}

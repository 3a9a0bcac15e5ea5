/*
 * Computes an operand and applies one arithmetic operation to a single target value: a variable in
 * one of two banks, a system value, or a field of a character. The operand comes from a constant,
 * a random range, a status or system read, or a variable. Each operation is computed in 64 bits
 * and then clamped into the range of its field. Byte and word fields are copied through signed
 * temporaries with memcpy, so the declared type of the field does not change the arithmetic.
 * CmdStatusOperation gets the operand first and then sends it to the variable, system or character
 * path.
 */
#include "script/status_op.h"

#include <climits>
#include <cstring>

#include "core/rand_range.h"
#include "defs/flow_cmd.h"
#include "engine/chara.h"
#include "engine/object.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "project/save_data.h"
#include "project/stage.h"
#include "script/conditions.h"

namespace {

constexpr int OBJECT_SYSTEM = 5;

// Op 6 gives b percent of v: with v 200 and b 15 the result is 30. Divide and remainder by 0
// return v unchanged.
long long Operate(long long v, long long b, int op) {
  switch (op) {
    case 0: return b;
    case 1: return v + b;
    case 2: return v - b;
    case 3: return v * b;
    case 4: return b == 0 ? v : v / b;
    case 5: return b == 0 ? v : v % b;
    case 6: return PercentOf64(b, v);
    default: return v;
  }
}

long long Clamp(long long v, long long low, long long high) { return v < low ? low : (v > high ? high : v); }
// Saturates instead of wrapping: 3000000000 becomes INT_MAX.
int ToInt(long long v) { return static_cast<int>(Clamp(v, INT_MIN, INT_MAX)); }

// Bank 0 is the common variables in the save data and bank 1 is the stage variables. Any other
// bank gives null, and callers then skip the value or read it as 0.
int32_t* Variable(cPlayScene& scene, int bank, int index) {
  if (bank == 0) return &g_SaveData.m_vCommonVar.CheckedAt(index);
  if (bank == 1) return &scene.m_vStageVar.CheckedAt(index);
  return nullptr;
}

// The operand; false when the command must do nothing.
bool Operand(cPlayScene& scene, cChara& chara, const cFlowCmd& cmd, int& b) {
  // Resets b first so that the default source and the failing sources leave 0. Parameter 6 chooses
  // the source.
  b = 0;
  switch (cmd.Param(6)) {
    case 0: b = cmd.Param(7); return true;
    case 1: b = RandRange(cmd.Param(8), cmd.Param(9)); return true;
    case 2: {
      int object = cmd.Param(12);
      int index = cmd.Param(13);
      // A failed system read gives 0. Index 0 reads 0 while time is stopped, and index 4 reads 0
      // when the lives are unlimited.
      if (object == OBJECT_SYSTEM) {
        if (!ReadSystemValue(scene, index, b)) b = 0;
        if (index == 0 && scene.m_bTimeStop) b = 0;
        if (index == 4 && b == UNLIMITED_LIVES) b = 0;
        return true;
      }
      // Objects 1 to 4 pick the running character's targets 0 to 3, and any other object picks the
      // running character itself. A missing target, or index 8 read from anyone but the hero,
      // makes the whole command do nothing.
      cChara* owner = object >= 1 && object <= 4 ? chara.Target(object - 1) : &chara;
      if (!owner) return false;
      if (index == 8 && owner != scene.Objects().Hero()) return false;
      int width = 4;
      if (!ReadCharaStatus(scene, *owner, index, cmd.Param(11), b, width)) b = 0;
      return true;
    }
    case 3: {
      int32_t* v = Variable(scene, cmd.Param(10), cmd.Param(11));
      b = v ? *v : 0;
      return true;
    }
    default: return true;
  }
}

// The operand as a percentage of the current value when the option is on.
int WithPercent(const cFlowCmd& cmd, long long current, int b) {
  // With parameter 14 set, the operand becomes a percentage of the current value: current 80 and b
  // 25 give 20.
  return cmd.Param(14) ? ToInt(PercentOf64(b, current)) : b;
}

void Op32(const cFlowCmd& cmd, int32_t& v, int b, int low, int high) {
  ApplyStatusOp(v, WithPercent(cmd, v, b), cmd.Param(5), low, high);
}
template <class T>
void OpByte(const cFlowCmd& cmd, T& field, int b, int low, int high) {
  // The one byte is read as int8_t, so an unsigned field holding 200 is operated on as -56 and
  // written back as the same byte.
  int8_t v;
  std::memcpy(&v, &field, 1);
  ApplyStatusOp8(v, WithPercent(cmd, v, b), cmd.Param(5), low, high);
  std::memcpy(&field, &v, 1);
}
template <class T>
void OpWord(const cFlowCmd& cmd, T& field, int b, int low, int high) {
  int16_t v;
  std::memcpy(&v, &field, 2);
  ApplyStatusOp16(v, WithPercent(cmd, v, b), cmd.Param(5), low, high);
  std::memcpy(&field, &v, 2);
}

void SystemTarget(cPlayScene& scene, const cFlowCmd& cmd, int b) {
  int value = 0;
  switch (cmd.Param(4)) {
    // Parameter 4 selects the system value. The time is kept within 0..999.
    case 0: Op32(cmd, scene.m_nTime, b, 0, 999); break;
    case 1:
    case 2: {
      // Indices 1 and 2 read the current scroll speed through the same reader as the operand. If
      // the read fails, the speed counts as 0. The speed is clamped to ±480 and set under the
      // stage's scroll mode.
      bool x = cmd.Param(4) == 1;
      ReadSystemValue(scene, cmd.Param(4), value);
      Op32(cmd, value, b, -480, 480);
      if (x) scene.m_ScrollX.SetAutoSpeed(g_StageData.m_nScrollModeX, value);
      else scene.m_ScrollY.SetAutoSpeed(g_StageData.m_nScrollModeY, value);
      break;
    }
    case 3: Op32(cmd, g_SaveData.m_nTotalScore, b, 0, 999999); break;
    case 4:
      // Unlimited lives are left untouched.
      if (g_SaveData.m_nLives != UNLIMITED_LIVES) Op32(cmd, g_SaveData.m_nLives, b, 0, 99);
      break;
    default: break;
  }
}

void CharaTarget(cPlayScene& scene, cChara& running, const cFlowCmd& cmd, cChara& c, int b) {
  cCharaData& d = c.m_Data;
  int op = cmd.Param(5);
  switch (cmd.Param(4)) {
    // Parameter 2 picks the character variable, kept within ±999999.
    case 0: Op32(cmd, c.m_vVar.CheckedAt(cmd.Param(2)), b, -999999, 999999); break;
    case 1:
    case 2: {
      bool hp = cmd.Param(4) == 1;
      int32_t current = hp ? c.m_nHp : c.m_nSp;
      // The operation runs on a copy, and only the difference goes to AddHp or AddSp. Mode 1 turns
      // b into a percentage of the maximum: max 500 and b 10 give 50. Mode 2 uses the current
      // value instead. Any mode outside 0..2 gives a difference of 0.
      int32_t copy = current;
      int mode = cmd.Param(15);
      if (mode == 1) b = ToInt(PercentOf64(hp ? d.m_nMaxHp : d.m_nMaxSp, b));
      if (mode == 2) b = ToInt(PercentOf64(current, b));
      if (mode >= 0 && mode <= 2) ApplyStatusOp(copy, b, op, 0, 999999);
      if (hp) c.AddHp(copy - current, 1, cmd.Param(16));
      else c.AddSp(copy - current, cmd.Param(16));
      break;
    }
    case 3:
      Op32(cmd, d.m_nMaxHp, b, 0, 999999);
      // When the maximum is lowered, the current value is pulled down to it.
      if (c.m_nHp > d.m_nMaxHp) c.m_nHp = d.m_nMaxHp;
      break;
    case 4:
      Op32(cmd, d.m_nMaxSp, b, 0, 999999);
      if (c.m_nSp > d.m_nMaxSp) c.m_nSp = d.m_nMaxSp;
      break;
    case 5: OpByte(cmd, d.m_byCharaId, b, 0, 99); break;
    case 6: OpByte(cmd, d.m_byZ, b, 0, 7); break;
    case 7: OpWord(cmd, d.m_wMark, b, 0, 119); break;
    case 8: {
      cPlayer* hero = scene.Objects().Hero();
      // Sight is changed only on the hero, followed by UpdateSight.
      if (&c != hero) return;
      OpByte(cmd, d.m_bySight, b, 0, 40);
      hero->UpdateSight(scene);
      break;
    }
    case 9: Op32(cmd, d.m_nPower, b, -999999, 999999); break;
    case 10: OpByte(cmd, d.m_cImpact, b, -20, 20); break;
    case 11: Op32(cmd, d.m_nDefence, b, 0, 999999); break;
    case 12: OpByte(cmd, d.m_byImpactResist, b, 0, 20); break;
    case 13:
      OpWord(cmd, d.m_sStop, b, 0, 200);
      // The friction is recomputed from the new stop value.
      c.m_dFriction = AccelFromParam(d.m_sStop);
      break;
    case 14: Op32(cmd, d.m_nScore, b, -999999, 999999); break;
    // Unknown indices return before the HP check below.
    default: return;
  }
  int index = cmd.Param(4);
  // After an HP or max-HP change leaves a character other than the running one at 0 or less, the
  // scene's m_bCheckHp is set.
  if ((index == 1 || index == 3) && &c != &running && c.m_nHp < 1) scene.m_bCheckHp = 1;
}

}  // namespace

long long PercentOf64(long long a, long long b) {
  long long p = a * b;
  // Rounds halves away from zero: 15×250=3750 gives 38, and -3750 gives -38.
  return (p >= 0 ? p + 50 : p - 50) / 100;
}

int ApplyStatusOp(int32_t& value, int operand, int op, int low, int high) {
  // Value 90 plus 20 with high 99 stores 99 but returns 110.
  long long r = Operate(value, operand, op);
  value = static_cast<int32_t>(Clamp(r, low, high));
  return ToInt(r);
}

int ApplyStatusOp16(int16_t& value, int operand, int op, int low, int high) {
  // The operand is cut to 16 bits first (70000 becomes 4464), and the bounds are held to the int16
  // range.
  long long r = Operate(value, static_cast<int16_t>(operand), op);
  value = static_cast<int16_t>(Clamp(r, Clamp(low, INT16_MIN, INT16_MAX), Clamp(high, INT16_MIN, INT16_MAX)));
  return ToInt(r);
}

int ApplyStatusOp8(int8_t& value, int operand, int op, int low, int high) {
  long long r = Operate(value, static_cast<int8_t>(operand), op);
  // Same as the 16-bit form with 8-bit cuts: an operand of 300 becomes 44.
  value = static_cast<int8_t>(Clamp(r, Clamp(low, INT8_MIN, INT8_MAX), Clamp(high, INT8_MIN, INT8_MAX)));
  return ToInt(r);
}

int CmdStatusOperation(cPlayScene& scene, cChara& chara, cFlowCmd& cmd) {
  int b = 0;
  // If no operand can be found, the command does nothing on every path.
  if (!Operand(scene, chara, cmd, b)) return 0;
  // Parameter 0 selects the target: 1 is a variable (bank parameter 1, index parameter 2) and 0 is
  // a status. Any other value does nothing.
  if (cmd.Param(0) == 1) {
    int32_t* v = Variable(scene, cmd.Param(1), cmd.Param(2));
    if (v) Op32(cmd, *v, b, -999999, 999999);
    return 0;
  }
  if (cmd.Param(0) != 0) return 0;
  int object = cmd.Param(3);
  if (object == OBJECT_SYSTEM) {
    SystemTarget(scene, cmd, b);
    return 0;
  }
  // Object 0 is the running character and objects 1 to 4 are its targets. When parameter 17 is
  // set, invincible characters are skipped.
  if (object < 0 || object > 4) return 0;
  cChara* c = object == 0 ? &chara : chara.Target(object - 1);
  if (!c) return 0;
  if (cmd.Param(17) && c->m_Data.m_byInvincible != 0) return 0;
  CharaTarget(scene, chara, cmd, *c, b);
  return 0;
}

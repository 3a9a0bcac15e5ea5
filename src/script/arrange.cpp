/*
 * Queues arrange commands and later applies them to other commands, changing one parameter of a
 * command about to run. CmdArrange stores a copy either on the first player's list or on the
 * current run's list, and ApplyFlowArranges and ApplyPlayerArranges walk those lists. Each entry
 * names a kind, a parameter index, an operation, a value source and a number. The current value is
 * read through the movement or shot record when one is reached, else from the parameter list,
 * changed within the parameter's limits and written back the same way. Player arranges are cleared
 * once applied, while run arranges stay on the run.
 */
#include "script/arrange.h"

#include <climits>

#include "defs/cmd_kind.h"
#include "defs/ed_move.h"
#include "defs/ed_shot.h"
#include "defs/flow_cmd.h"
#include "engine/chara.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "project/save_data.h"
#include "script/cmd_param_def.h"
#include "script/flow_run.h"
#include "script/status_op.h"

namespace {

// Kinds whose arrangeable values are elements of the command's parameter list: for each
// parameter index, the element it reaches (-1 ends the row).
struct cParamMap {
  int kind;
  int element[7];
};
// For kind 22, index 1 reaches element 9, while index 2 meets the -1 and reaches nothing; kinds
// absent here have no list elements to arrange.
const cParamMap kParamMap[] = {
    {17, {1, 6, 7, 3, 4, -1}},   {19, {13, 1, 2, 3, 4, -1}},     {21, {2, 10, 13, -1}},
    {22, {8, 9, -1}},            {24, {1, -1}},                  {26, {1, 2, -1}},
    {29, {2, 3, 4, 5, 6, -1}},   {32, {13, 2, 3, 4, 5, 7, -1}},  {33, {0, 1, 2, 3, -1}},
    {34, {0, -1}},
};

int ElementOf(int kind, int index) {
  if (index < 0 || index >= 7) return -1;
  for (const cParamMap& m : kParamMap) {
    if (m.kind != kind) continue;
    // Every slot up to the index is checked, so an index past the row's -1 is refused rather than
    // reading a later slot; for example, kind 24 with index 1 gives -1.
    for (int i = 0; i <= index; ++i)
      if (m.element[i] < 0) return -1;
    return m.element[index];
  }
  return -1;
}

// A field of the movement or shot record that a parameter index reaches, with its width.
struct cRecordField {
  // The width records which type p points at, so reads and writes cast back to exactly that type;
  // NONE means the index reaches no record field.
  enum eWidth { NONE, I8, U8, I16, I32 } width = NONE;
  void* p = nullptr;
};

// The overload is chosen by the member's declared type, so a field's width always follows its type
// in the record.
cRecordField Field(int8_t& v) { return {cRecordField::I8, &v}; }
cRecordField Field(uint8_t& v) { return {cRecordField::U8, &v}; }
cRecordField Field(int16_t& v) { return {cRecordField::I16, &v}; }
cRecordField Field(int32_t& v) { return {cRecordField::I32, &v}; }

cRecordField MoveField(int kind, int index, cEdMove& m) {
  if (kind == CMD_MOVE_LINE || kind == CMD_MOVE_CHARGE) {
    switch (index) {
      case 0: return Field(m.m_sGoalXBlocks);
      case 1: return Field(m.m_sGoalXDots);
      case 2: return Field(m.m_sGoalYBlocks);
      case 3: return Field(m.m_sGoalYDots);
      case 4: return Field(m.m_sAngle);
      case 5: return Field(m.m_sAngleStep);
      default: return {};
    }
  }
  if (kind == CMD_MOVE_HOMING) {
    switch (index) {
      // The homing lag is kept where circle moves keep their radius.
      case 0: return Field(m.m_sRadius);
      case 1: return Field(m.m_sRadiusStep);
      case 2: return Field(m.m_sGoalXBlocks);
      case 3: return Field(m.m_sGoalXDots);
      case 4: return Field(m.m_sGoalYBlocks);
      case 5: return Field(m.m_sGoalYDots);
      default: return {};
    }
  }
  // Warp orders its goal values as X blocks, Y blocks, X dots, Y dots, unlike the line and charge
  // moves, which give blocks then dots for each axis.
  if (kind == CMD_WARP) {
    switch (index) {
      case 0: return Field(m.m_sDistance);
      case 1: return Field(m.m_sDistanceStep);
      case 2: return Field(m.m_sGoalXBlocks);
      case 3: return Field(m.m_sGoalYBlocks);
      case 4: return Field(m.m_sGoalXDots);
      case 5: return Field(m.m_sGoalYDots);
      default: return {};
    }
  }
  return {};
}

// The shot command's fields in parameter-index order; the Z layer is the byte that follows the
// graphic, the allegiance the shot's own layer number, the vanish value the shot strength.
cRecordField ShotCommandField(int index, cEdShot& s) {
  switch (index) {
    case 0: return Field(s.m_sGraphic);
    case 1: return Field(s.m_byShotOptionA);
    case 2:
    case 3:
    // Indexes 2..4 reach formation values 0..2 and 15..17 reach trajectory values 0..2, the same
    // values that SpecialValue gives their own limits.
    case 4: return Field(s.m_sFormParam[index - 2]);
    case 5: return Field(s.m_byCount);
    case 6: return Field(s.m_byVolleys);
    case 7: return Field(s.m_sAngle);
    case 8: return Field(s.m_sAngleStep);
    case 9: return Field(s.m_sAngleRandom);
    case 10: return Field(s.m_sOffsetX);
    case 11: return Field(s.m_sOffsetXStep);
    case 12: return Field(s.m_sOffsetY);
    case 13: return Field(s.m_sOffsetYStep);
    case 14: return Field(s.m_byLayer);
    case 15:
    case 16:
    case 17: return Field(s.m_sTrajParam[index - 15]);
    case 18: return Field(s.m_sSpeed);
    case 19: return Field(s.m_sSpeedStep);
    case 20: return Field(s.m_sAccel);
    case 21: return Field(s.m_sAccelStep);
    case 22: return Field(s.m_sRange);
    case 23: return Field(s.m_sRangeStep);
    case 24: return Field(s.m_sLifetime);
    case 25: return Field(s.m_sLifetimeStep);
    case 26: return Field(s.m_byShotStrength);
    case 27: return Field(s.m_nPower);
    case 28: return Field(s.m_cImpact);
    default: return {};
  }
}

// The summon commands: the index of the first formation value, then count and offsets follow.
cRecordField SummonField(int first, int index, cEdShot& s) {
  // i counts from the first formation value; for the character summon (first 2), indexes 2..4 are
  // formation values, 5 is the count, and 6 and 7 are the X and Y offsets, while an index before
  // first gives a negative i and no field.
  int i = index - first;
  if (i >= 0 && i < 3) return Field(s.m_sFormParam[i]);
  switch (i) {
    case 3: return Field(s.m_byCount);
    case 4: return Field(s.m_sOffsetX);
    case 5: return Field(s.m_sOffsetY);
    default: return {};
  }
}

cRecordField ShotField(int kind, int index, cEdShot& s) {
  switch (kind) {
    case CMD_SHOT: return ShotCommandField(index, s);
    case CMD_SWORD:
      switch (index) {
        case 0: return Field(s.m_byLayer);
        case 1: return Field(s.m_byShotOptionA);
        case 2: return Field(s.m_nPower);
        case 3: return Field(s.m_cImpact);
        default: return {};
      }
    case CMD_SUMMON_BLOCK: return SummonField(0, index, s);
    case CMD_SUMMON_CHARA:
      // The character summon puts lifetime and layer ahead of its formation values, and the item
      // summon puts only lifetime ahead of them.
      if (index == 0) return Field(s.m_sLifetime);
      if (index == 1) return Field(s.m_byLayer);
      return SummonField(2, index, s);
    case CMD_SUMMON_ITEM:
      if (index == 0) return Field(s.m_sLifetime);
      return SummonField(1, index, s);
    default: return {};
  }
}

// The record field of a kind's parameter index; none for a command without its record.
cRecordField RecordField(int kind, int index, const cFlowCmd& cmd) {
  switch (kind) {
    case CMD_MOVE_LINE:
    case CMD_MOVE_CHARGE:
    case CMD_MOVE_HOMING:
    // A missing record gives NONE, which sends the getter and setter on to the parameter-list
    // table.
    case CMD_WARP: return cmd.m_pMove ? MoveField(kind, index, *cmd.m_pMove) : cRecordField();
    case CMD_SHOT:
    case CMD_SWORD:
    case CMD_SUMMON_BLOCK:
    case CMD_SUMMON_CHARA:
    case CMD_SUMMON_ITEM: return cmd.m_pShot ? ShotField(kind, index, *cmd.m_pShot) : cRecordField();
    default: return {};
  }
}

// The formation or movement-type value j (0..2) a parameter index reaches, or -1; table is
// set to 0 for a formation value, 1 for a movement-type value.
int SpecialValue(int kind, int index, int& table) {
  // table is set to 0 before the formation checks and to 1 after them, so it is also 1 when -1 is
  // returned; shot index 16 gives table 1 and j 1, and item-summon index 1 gives table 0 and j 0.
  table = 0;
  if ((kind == CMD_SHOT || kind == CMD_SUMMON_CHARA) && index >= 2 && index <= 4) return index - 2;
  if (kind == CMD_SUMMON_BLOCK && index >= 0 && index <= 2) return index;
  if (kind == CMD_SUMMON_ITEM && index >= 1 && index <= 3) return index - 1;
  table = 1;
  if (kind == CMD_SHOT && index >= 15 && index <= 17) return index - 15;
  return -1;
}

}  // namespace

// value is set only when 1 is returned; a record field widens by its own signedness, so a U8 of
// 200 reads 200 and an I8 of -56 reads -56.
int ArrangeGetParam(int kind, int index, const cFlowCmd& cmd, int& value) {
  cRecordField f = RecordField(kind, index, cmd);
  switch (f.width) {
    case cRecordField::I8: value = *static_cast<int8_t*>(f.p); return 1;
    case cRecordField::U8: value = *static_cast<uint8_t*>(f.p); return 1;
    case cRecordField::I16: value = *static_cast<int16_t*>(f.p); return 1;
    case cRecordField::I32: value = *static_cast<int32_t*>(f.p); return 1;
    case cRecordField::NONE: break;
  }
  int e = ElementOf(kind, index);
  // An element beyond the command's list, as in a short list, counts as no parameter.
  if (e < 0 || static_cast<size_t>(e) >= cmd.m_vParam.size()) return 0;
  value = cmd.m_vParam[static_cast<size_t>(e)];
  return 1;
}

// Values reach the setter within their parameter's limits, which fit the field's width.
void ArrangeSetParam(int kind, int index, cFlowCmd& cmd, int value) {
  cRecordField f = RecordField(kind, index, cmd);
  switch (f.width) {
    case cRecordField::I8: *static_cast<int8_t*>(f.p) = static_cast<int8_t>(value); return;
    case cRecordField::U8: *static_cast<uint8_t*>(f.p) = static_cast<uint8_t>(value); return;
    case cRecordField::I16: *static_cast<int16_t*>(f.p) = static_cast<int16_t>(value); return;
    case cRecordField::I32: *static_cast<int32_t*>(f.p) = value; return;
    case cRecordField::NONE: break;
  }
  int e = ElementOf(kind, index);
  if (e < 0 || static_cast<size_t>(e) >= cmd.m_vParam.size()) return;
  cmd.m_vParam[static_cast<size_t>(e)] = value;
}

int CmdArrange(cPlayScene& scene, cChara& chara, cFlowCmd& cmd) {
  // A non-zero selector sends a copy to the first player, and it is dropped when there is no
  // player; otherwise the copy goes on the running flow, if any. Either way 0 is returned.
  if (cmd.m_bySelector != 0) {
    cSafeVector<cPlayer>& heroes = scene.Objects().m_vPlayer;
    if (!heroes.empty()) heroes[0].m_lPlayerArrange.push_back(cmd);
    return 0;
  }
  (void)chara;
  if (scene.m_pCurRun) scene.m_pCurRun->m_lArrange.push_back(cmd);
  return 0;
}

void ApplyArrangeEntry(cPlayScene& scene, cFlowCmd& cmd, const cFlowCmd& entry, cChara& chara) {
  int kind = cmd.FlowKind();
  // Only entries whose parameter 0 equals the command's kind apply, and parameter 1 is the index
  // that is arranged.
  if (entry.Param(0) != kind) return;
  int index = entry.Param(1);
  int cur = 0;
  // Kinds without arrangeable fields, and movement or shot commands without their record,
  // change nothing.
  if (!ArrangeGetParam(kind, index, cmd, cur)) return;
  int d = 0;
  int n = entry.Param(4);
  // Parameter 3 picks the operand: 0 a common variable, 1 a stage variable, 2 the character's own
  // variable, anything else parameter 4 itself. Common and stage variables start at number 1 and
  // character variables at 0, and a number out of range leaves the command unchanged.
  switch (entry.Param(3)) {
    case 0:
      if (n < 1 || static_cast<size_t>(n) >= g_SaveData.m_vCommonVar.size()) return;
      d = g_SaveData.m_vCommonVar[static_cast<size_t>(n)];
      break;
    case 1:
      if (n < 1 || static_cast<size_t>(n) >= scene.m_vStageVar.size()) return;
      d = scene.m_vStageVar[static_cast<size_t>(n)];
      break;
    case 2:
      if (n < 0 || static_cast<size_t>(n) >= chara.m_vVar.size()) return;
      d = chara.m_vVar[static_cast<size_t>(n)];
      break;
    default: d = n; break;
  }
  // The default limits come from the parameter definition of this kind and index, looked up with
  // checked access.
  const cCmdParamDef& def = g_vCmdParamDef.CheckedAt(kind).CheckedAt(index);
  int low = def.m_nMin;
  int high = def.m_nMax;
  // The formation and movement-type values take the limits of the record's formation and
  // movement type; a value the formation does not use has 0..0.
  int table = 0;
  int j = SpecialValue(kind, index, table);
  // Only a shot record supplies a formation and trajectory, so without one the definition's limits
  // stay.
  if (j >= 0 && cmd.m_pShot) {
    const cShotParamInfo& info = table == 0 ? GetFormationParam(cmd.m_pShot->m_byFormation, j)
                                            : GetTrajectoryParam(cmd.m_pShot->m_byTrajectory, j);
    low = info.sMin;
    high = info.sMax;
  }
  // ApplyStatusOp is given the current value, the operand, the operation in parameter 2 and the
  // limits, and cur as it leaves is stored back through the same field or element.
  ApplyStatusOp(cur, d, entry.Param(2), low, high);
  ArrangeSetParam(kind, index, cmd, cur);
}

void ApplyFlowArranges(cPlayScene& scene, cChara* lpChara, cFlowRun* lpRun, cCmdState& state) {
  // Nothing happens without a character, a run and a command in the state. Entries apply in list
  // order to the same command, so each one sees the results of the earlier ones, and the run's
  // list is not emptied here.
  if (!lpChara || !lpRun || !state.m_pCmd) return;
  for (const cFlowCmd& e : lpRun->m_lArrange) ApplyArrangeEntry(scene, *state.m_pCmd, e, *lpChara);
}

void ApplyPlayerArranges(cPlayScene& scene, cChara& hero, cFlowCmd& cmd) {
  for (const cFlowCmd& e : hero.m_lPlayerArrange) ApplyArrangeEntry(scene, cmd, e, hero);
  // Clearing makes each player arrange act on one command only, so the next command this is called
  // for sees none of them.
  hero.m_lPlayerArrange.clear();
}

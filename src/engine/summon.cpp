#include "engine/summon.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/log.h"
#include "engine/chara.h"
#include "defs/cmd_kind.h"
#include "defs/flow.h"
#include "engine/object_limits.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/shot_formation.h"
#include "project/common_palette.h"
#include "project/stage.h"
#include "script/flow_build.h"


namespace {

template <class T>
const T* Entry(const cSafeVector<T>& common, const cSafeVector<T>& stage, const cEdShot& shot) {
  const cSafeVector<T>& list = shot.m_bySummonPalette == 0 ? common : stage;
  int i = shot.m_sSummonIndex;
  if (i < 0 || static_cast<size_t>(i) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(i)];
}

// The formation's places of one summon: objects of size × size from volley 0.
std::vector<cShotSpawn> LayOut(cPlayScene& scene, cChara& user, const cEdShot& shot, int size) {
  cShotSpawn rec;
  rec.dSpeed = 1.0;
  rec.nWidth = rec.nHeight = size;
  rec.nOffsetX = shot.GetOffsetX(0, user.m_nDir);
  rec.nOffsetY = shot.GetOffsetY(0, user.m_nDir);
  rec.nDir = ResolveShotDirection(scene, shot.m_byDirection, user);
  user.CalcScreenRect();
  std::vector<cShotSpawn> out;
  LayOutFormation(scene, user, shot, rec, out, true);
  return out;
}

int Zoom(const cEdShot& shot) { return shot.m_byZoom ? shot.m_byZoom : 1; }

// A summon at the limit of its kind: every member would be refused. What LayOut does besides
// the places is done, and the refusal is reported when there is a member to refuse; true. False
// when there is room: the summon lays out its members.
bool PassedOverAtLimit(cPlayScene& scene, cChara& user, const cEdShot& shot, ObjectLimitKind kind, size_t held) {
  if (!AtObjectLimit(kind, held)) return false;
  user.CalcScreenRect();
  if (PassOverFormation(scene, user, shot)) RoomForObject(kind, held);
  return true;
}

}  // namespace

int64_t cPlayScene::SummonedFlowCommands(const cCharaData& def) {
  auto found = m_mSummonFlowCmds.find(&def);
  if (found != m_mSummonFlowCmds.end()) return found->second;
  int64_t n = 0;
  for (const cFlow& flow : def.m_vFlow) {
    if (std::none_of(flow.m_vCmd.begin(), flow.m_vCmd.end(), [](const cFlowCmd& c) { return c.FlowKind() == CMD_LOOP; })) {
      n += static_cast<int64_t>(flow.m_vCmd.size());
      continue;
    }
    cSafeVector<cFlowCmd> cmds = flow.m_vCmd;
    ExpandLoops(cmds);
    n += static_cast<int64_t>(cmds.size());
  }
  m_mSummonFlowCmds.emplace(&def, n);
  return n;
}

bool cPlayScene::RoomForMadeFlows(int64_t n) {
  if (m_nMadeFlowCmds + n <= static_cast<int64_t>(MAX_MADE_FLOW_CMDS)) return true;
  if (m_nMadeFlowCmdsCounted != m_Budget.Epoch()) {
    // Characters made in play have gone since the last count.
    m_nMadeFlowCmdsCounted = m_Budget.Epoch();
    int64_t held = 0;
    m_Objects.m_lChara.ForEach([&](cStageChara& c) {
      if (c.m_nId >= m_nFirstMadeId) held += static_cast<int64_t>(c.FlowCommands());
    });
    m_nMadeFlowCmds = held;
    if (held + n <= static_cast<int64_t>(MAX_MADE_FLOW_CMDS)) return true;
  }
  m_Budget.Refuse(CUT_SUMMON_LIMIT, m_nMadeFlowCmds);
  return false;
}

const cBlockData* SummonBlockDef(const cEdShot& shot) {
  return Entry(g_CommonPalette.m_vBlock, g_StageData.m_vBlock, shot);
}
const cCharaData* SummonCharaDef(const cEdShot& shot) {
  return Entry(g_CommonPalette.m_vChara, g_StageData.m_vChara, shot);
}
const cItemData* SummonItemDef(const cEdShot& shot) {
  return Entry(g_CommonPalette.m_vItem, g_StageData.m_vItem, shot);
}

void CmdSummonChara(cPlayScene& scene, cChara& user, cCmdState&, const cEdShot& shot) {
  const cCharaData* def = SummonCharaDef(shot);
  if (!def || def->m_byControl != 1) return;
  if (PassedOverAtLimit(scene, user, shot, LIMIT_CHARAS, scene.CharasBeyondPlaced())) return;
  int facing = shot.m_bReverseFacing ? 1 - user.m_nDir : user.m_nDir;
  int layer = shot.m_byLayerMode == 1 ? user.m_nLayer : shot.m_byLayerMode == 2 ? shot.m_byLayer : def->m_byLayer;
  const int64_t cmds = scene.SummonedFlowCommands(*def);
  for (const cShotSpawn& s : LayOut(scene, user, shot, Zoom(shot) * 32)) {
    // A member made frees no room: after a refusal the rest would be refused too. Its flows are
    // copied and built: work of the frame, and commands that the characters made in play hold.
    if (!RoomForObject(LIMIT_CHARAS, scene.CharasBeyondPlaced())) break;
    if (!scene.RoomForMadeFlows(cmds) || !scene.m_Budget.Take(COPY_WORK * (1 + cmds), CUT_SUMMON)) break;
    cCharaSummon c;
    c.nX = s.nX;
    c.nY = s.nY;
    c.nDir = facing;
    c.nLayer = layer;
    c.nUserDir = user.m_nDir;
    c.lpShot = &shot;
    c.lpDef = def;
    c.lpUser = &user;
    scene.SummonChara(c);
  }
}

void CmdSummonItem(cPlayScene& scene, cChara& user, cCmdState&, const cEdShot& shot) {
  const cItemData* def = SummonItemDef(shot);
  if (!def) return;
  if (PassedOverAtLimit(scene, user, shot, LIMIT_ITEMS, scene.ItemsBeyondPlaced())) return;
  for (const cShotSpawn& s : LayOut(scene, user, shot, Zoom(shot) * 32)) {
    if (!RoomForObject(LIMIT_ITEMS, scene.ItemsBeyondPlaced())) break;
    cItemSummon c;
    c.nX = s.nX;
    c.nY = s.nY;
    c.nUserDir = user.m_nDir;
    c.lpShot = &shot;
    c.lpDef = def;
    scene.SummonItem(c);
  }
}

void CmdSummonBlock(cPlayScene& scene, cChara& user, cCmdState&, const cEdShot& shot) {
  const cBlockData* def = SummonBlockDef(shot);
  if (!def) return;
  cSummonBlockParams params;
  params.nMode = shot.m_byBlockSummonMode;
  // Each cell toggles at most once per command.
  scene.m_vToggledCells.clear();
  for (const cShotSpawn& s : LayOut(scene, user, shot, 32)) scene.SummonBlock(s.nX, s.nY, params, *def);
}

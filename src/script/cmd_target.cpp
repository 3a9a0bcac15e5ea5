/*
 * Chooses a character for the target command and stores it in one of the acting character's target
 * slots. Select dispatches on parameter 1. The nearest and by-id rules build one filter from
 * parameters 5 to 14 and search either one side (parameter 2) or, with parameter 3 set, every
 * side. Parameter 15 decides whether a failed search clears the slot or leaves it.
 */
#include "script/cmd_target.h"

#include <list>

#include "defs/flow_cmd.h"
#include "engine/chara.h"
#include "engine/chara_search.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"

namespace {

constexpr int LAYERS = 8;

enum eSelect {
  SELECT_HERO = 0,
  SELECT_SELF = 1,
  SELECT_NEAREST = 2,
  SELECT_BY_ID = 3,
  SELECT_SUMMONER = 4,
  SELECT_LAST_CHILD = 5,
  SELECT_CHILD = 6,
  SELECT_TARGET1 = 7,
  // Values 7 to 10 read target slots 0 to 3; 8 and 9 have no names of their own.
  SELECT_TARGET4 = 10,
};

// Nothing found: 0 clear the slot, 1 keep it.
constexpr int MISSING_CLEAR = 0;
constexpr int MISSING_KEEP = 1;

// With parameter 5 set, the acting character is passed as lpSelf, otherwise null; bAlive is always
// set, and the other fields take parameters 6 to 14 unchanged.
cCharaFilter FilterOf(const cChara& chara, const cFlowCmd& cmd) {
  cCharaFilter f;
  f.bAlive = 1;
  f.lpSelf = cmd.Param(5) ? &chara : nullptr;
  f.bNotInvincible1 = cmd.Param(6);
  f.bNotInvincible2 = cmd.Param(7);
  f.bNotBlockChara = cmd.Param(8);
  f.bCharaId = cmd.Param(9);
  f.nCharaId = cmd.Param(10);
  f.bVar = cmd.Param(11);
  f.nVar = cmd.Param(12);
  f.nValue = cmd.Param(13);
  f.nOp = cmd.Param(14);
  return f;
}

// The objects' list of a side; null for a side outside 0..7.
const cSideList* Side(const cPlayObjects& objects, int layer) {
  if (layer < 0 || layer >= LAYERS) return nullptr;
  return &objects.m_vDrawList[static_cast<size_t>(layer)];
}

// The nearest of a side, through the objects' index of the sides.
cChara* NearestOfSide(cPlayObjects& objects, int layer, int x, int y, int range, const cCharaFilter& filter) {
  const cSideList* side = Side(objects, layer);
  return side ? objects.m_SideIndex.FindNearest(static_cast<size_t>(layer), *side, x, y, range, filter) : nullptr;
}

cChara* Nearest(cPlayObjects& objects, const cChara& chara, const cFlowCmd& cmd, const cCharaFilter& filter) {
  const int x = chara.CenterX();
  const int y = chara.CenterY();
  // Parameter 4 is the search range, passed to every search.
  const int range = cmd.Param(4);
  if (!cmd.Param(3)) return NearestOfSide(objects, cmd.Param(2), x, y, range, filter);
  // Every side: the nearest of each, then the nearest of those.
  std::list<cChara*> found;
  for (int layer = 0; layer < LAYERS; ++layer) {
    const cSideList* side = Side(objects, layer);
    // Empty sides are skipped before the index is asked.
    if (!side || side->empty()) continue;
    if (cChara* c = NearestOfSide(objects, layer, x, y, range, filter)) found.push_back(c);
  }
  // The winners of the sides are compared again, with the same position, range and filter.
  return FindTargetChara(x, y, found, range, filter);
}

cChara* FirstById(const cPlayObjects& objects, const cFlowCmd& cmd, const cCharaFilter& filter) {
  // With one side, the first match in its list; with all sides, the first match found when taking
  // the sides in order 0 to 7.
  if (!cmd.Param(3)) {
    const cSideList* side = Side(objects, cmd.Param(2));
    return side ? FindCharaInList(*side, filter) : nullptr;
  }
  for (int layer = 0; layer < LAYERS; ++layer) {
    const cSideList* side = Side(objects, layer);
    if (!side) continue;
    if (cChara* c = FindCharaInList(*side, filter)) return c;
  }
  return nullptr;
}

cChara* LastChild(const cChara& chara) {
  // Walks the back-references from the end, so the last summoner-slot entry wins. The count is
  // tested before the decrement, so an empty list returns null without wrapping around.
  for (size_t i = chara.m_vBackRef.RawSize(); i-- > 0;) {
    const cCharaRef& r = chara.m_vBackRef.Raw(i);
    if (r.nSlot == SUMMONER_SLOT) return r.lpChara;
  }
  return nullptr;
}

cChara* Select(cPlayObjects& objects, cChara& chara, const cFlowCmd& cmd) {
  const int select = cmd.Param(1);
  switch (select) {
    case SELECT_HERO: return objects.Hero();
    case SELECT_SELF: return &chara;
    case SELECT_NEAREST: return Nearest(objects, chara, cmd, FilterOf(chara, cmd));
    case SELECT_BY_ID: return FirstById(objects, cmd, FilterOf(chara, cmd));
    case SELECT_SUMMONER: return chara.m_lpSummoner;
    case SELECT_LAST_CHILD: return LastChild(chara);
    // The child rule applies the filter to the summoner-slot back-references; the last-child rule
    // ignores the filter.
    case SELECT_CHILD: return FindCharaInRefs(chara.m_vBackRef, SUMMONER_SLOT, FilterOf(chara, cmd));
    default:
      // Example: 9 reads Target(2), the third slot.
      if (select >= SELECT_TARGET1 && select <= SELECT_TARGET4) return chara.Target(select - SELECT_TARGET1);
      return nullptr;
  }
}

}  // namespace

// Stores only when clearing is asked or a character was found, so with bClear 0 a failed search
// leaves the slot as it was. Returns 1 only when a character was found and now sits in the slot.
int cChara::SetTarget(int slot, cChara* lpChara, int bClear) {
  if (slot < 0 || slot >= TARGET_SLOTS) return 0;
  if (bClear || lpChara) SetTarget(slot, lpChara);
  return lpChara && Target(slot) == lpChara ? 1 : 0;
}

int CmdSetTarget(cPlayScene& scene, cChara& chara, cFlowCmd& cmd) {
  const int slot = cmd.Param(0);
  // A slot outside the four targets would reach the summoner link or beyond.
  if (slot < 0 || slot >= TARGET_SLOTS) return 0;
  const int missing = cmd.Param(15);
  // Any other value of parameter 15 makes the command do nothing, without searching.
  if (missing != MISSING_CLEAR && missing != MISSING_KEEP) return 0;
  cChara* found = Select(scene.Objects(), chara, cmd);
  // Example: with nothing found and parameter 15 at 0, the slot is cleared and the command returns
  // 0.
  return chara.SetTarget(slot, found, missing == MISSING_CLEAR ? 1 : 0);
}

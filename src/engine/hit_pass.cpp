// The damage pass of the play scene (shots against characters, characters against each other,
// shots against shots), the kill step and the deferred hit-point check.
#include <algorithm>
#include <iterator>

#include "core/sound_request.h"
#include "defs/item_data.h"
#include "engine/item.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/stage_chara.h"
#include "platform/thread.h"
#include "project/stage.h"
#include "project/system_data.h"

namespace {

constexpr int SE_HIT = 7;
constexpr int SE_HERO_DIES = 8;
constexpr int SE_CHARA_KILLED = 9;
constexpr int EV_TOUCHED_CHARA = 4;
constexpr int EV_HIT_BY_SHOT = 7;
constexpr int EV_ATTACK_HIT = 20;

// Takes part in the damage pass: in play, active, alive, and on screen when the stage hits
// only there.
bool InPlay(const cChara& c) {
  if (c.m_bRemoved || !c.m_bActive || c.m_bDead) return false;
  return !g_StageData.m_bHitOnScreenOnly || c.m_bOnScreen;
}

// Power, impact or an item: a hit by the shot counts as an attack.
bool IsPowered(const cShot& s) { return s.m_Shot.m_nPower != 0 || s.m_Shot.m_cImpact != 0 || s.m_Shot.m_byItemPalette != 0; }

bool HasHit(const cShot& s, int id) { return std::find(s.m_lHitList.begin(), s.m_lHitList.end(), id) != s.m_lHitList.end(); }

// The item a hit gives to player 1's hero: 0, or the result of its command list.
int GiveShotItem(cPlayScene& scene, const cShot& s) {
  cSafeVector<cPlayer>& heroes = scene.Objects().m_vPlayer;
  if (s.m_Shot.m_byItemPalette == 0 || heroes.empty()) return 0;
  const cItemData* def = GetPaletteItem(s.m_Shot.m_byItemPalette, s.m_Shot.m_sItem);
  if (!def) return 0;
  cItem item;
  item.SetData(0, *def, 0);
  item.m_bActive = 1;
  return TakeItem(scene, &item, heroes[0]);
}

// Clears the hit-pass flag and sweeps the removed shots on every way out of the pass.
class HitPassScope {
 public:
  HitPassScope(int32_t& flag, cPlayObjects& objects) : m_flag(flag), m_objects(objects) { m_flag = 1; }
  ~HitPassScope() {
    m_flag = 0;
    m_objects.SweepShots();
  }
  HitPassScope(const HitPassScope&) = delete;
  HitPassScope& operator=(const HitPassScope&) = delete;

 private:
  int32_t& m_flag;
  cPlayObjects& m_objects;
};

// Key 4 on the one touched, with the toucher (or the toucher's summoner, which hears of it).
void Touch(cPlayScene& scene, cChara& touched, cChara& toucher) {
  if (toucher.m_lpSummoner && toucher.m_bReportToSummoner) {
    cChara* summoner = toucher.m_lpSummoner;
    touched.FireEventEx(scene, EV_TOUCHED_CHARA, summoner, 0);
    summoner->FireEventEx(scene, EV_ATTACK_HIT, &touched, toucher.m_byReportValue);
  } else {
    touched.FireEventEx(scene, EV_TOUCHED_CHARA, &toucher, 0);
  }
}

bool Attacks(const cChara& c) { return c.m_Data.m_nPower != 0 || c.m_Data.m_cImpact != 0; }

// Takes part in the pass of character pairs: in play and no block character.
constexpr auto CanMeet = [](const cChara& c) { return InPlay(c) && !c.m_Data.m_bBlockChara; };

// A victim of a pair: sound 9 and the kill, or the partner pause. 1 or 2 end the pass.
int Settle(cPlayScene& scene, cChara& victim, bool dead, cChara& attacker) {
  if (!dead) {
    victim.StartPartnerPause(attacker.m_nId);
    return 0;
  }
  if (victim.m_nKind == 1) PlaySysSe(SE_CHARA_KILLED);
  int k = scene.KillChara(victim);
  return k == 1 || k == 2 ? k : 0;
}

// Two characters of different layers meet when both can and their contact boxes overlap: each
// that is not paused for the other is touched by it, and hurt by it when it attacks. 0, or the
// result that ends the pass (1, 2).
int CharasMeet(cPlayScene& scene, cChara& w, cChara& y, bool legacyA) {
  if (!CanMeet(y) || !Overlaps(w.m_BoxA, y.m_BoxA)) return 0;
  const bool wCan = !w.IsPausedFor(y.m_nId);
  const bool yCan = !y.IsPausedFor(w.m_nId);
  if (wCan) Touch(scene, w, y);
  if (yCan) Touch(scene, y, w);
  bool wHurt = false, yHurt = false, wDead = false, yDead = false;
  if (wCan && Attacks(y)) {
    wHurt = true;
    wDead = w.TakeDamage(scene, y) != 0;
    if (legacyA) w.ReportDamage(scene, y);
  }
  if (yCan && Attacks(w)) {
    yHurt = true;
    yDead = y.TakeDamage(scene, w) != 0;
    if (legacyA) y.ReportDamage(scene, w);
  }
  if (!legacyA) {
    if (wHurt) w.ReportDamage(scene, y);
    if (yHurt) y.ReportDamage(scene, w);
  }
  if (!wHurt && !yHurt) return 0;
  PlaySysSe(SE_HIT);
  int result = wHurt ? Settle(scene, w, wDead, y) : 0;
  if (result == 0 && yHurt) result = Settle(scene, y, yDead, w);
  return result;
}

// A shot meets a character in play whose damage box its box overlaps, unless the character is
// invincible to shots, was hit by the shot before, or is paused while the shot attacks. The
// shot then stays (in the character's hit list) or is taken out of play, by its kind. 0, or
// the result that ends the pass: a kill (1, 2) or the item given to the hero.
int ShotMeetsChara(cPlayScene& scene, cHitIndex& index, cShot& shot, cChara& chara, bool legacyB) {
  if (!InPlay(chara) || chara.m_Data.m_byInvincible == 2) return 0;
  if (!Overlaps(chara.m_BoxB, shot.m_Box) || HasHit(shot, chara.m_nId)) return 0;
  const bool powered = IsPowered(shot);
  if (powered && chara.IsPaused()) return 0;
  chara.FireEventEx(scene, EV_HIT_BY_SHOT, shot.m_lpOwner, 0);
  if (shot.m_lpOwner && shot.m_bReport) shot.m_lpOwner->FireEventEx(scene, EV_ATTACK_HIT, &chara, shot.m_byReportValue);
  // The events may have taken either out of play.
  const bool damages = powered || !legacyB;
  if (!damages || chara.m_bRemoved || shot.m_bRemoved) return 0;
  const bool dead = chara.TakeShotDamage(scene, shot) != 0;
  chara.ReportShotDamage(scene, shot);
  if (dead) {
    if (chara.m_nKind == 1) PlaySysSe(SE_CHARA_KILLED);
    int k = scene.KillChara(chara);
    if (k == 1 || k == 2) return k;
  } else {
    PlaySysSe(SE_HIT);
    if (legacyB || powered) chara.StartPause();
  }
  const bool passes = !shot.m_bShot || (chara.m_Data.m_bBlockChara ? shot.m_Shot.m_bPassBlockChara : shot.m_Shot.m_bPassChara) == 1;
  if (passes) shot.m_lHitList.push_back(chara.m_nId);
  // The item's commands run: objects may move or be made.
  if (shot.m_Shot.m_byItemPalette != 0) index.Invalidate();
  int item = GiveShotItem(scene, shot);
  if (item != 0) return item;
  // A shot that does not pass through is spent (after the item it gives).
  if (!passes) cObjectList<cShot>::Remove(shot);
  return 0;
}

}  // namespace

int cPlayScene::KillChara(cChara& chara) {
  if (chara.m_nKind == 0) return 2;
  if (chara.m_bDead) return 0;
  // The death runs the character's flows once more: objects may move or be made.
  m_Objects.m_HitIndex.Invalidate();
  return chara.Die(*this);
}

int cPlayScene::StepHits() {
  HitPassScope scope(m_bHitPass, m_Objects);
  int slot = m_nSubStep - 1;
  bool skip = g_StageData.m_nHitChecks != 0 && slot >= 0 && static_cast<size_t>(slot) < m_vHitSchedule.size() &&
              m_vHitSchedule[static_cast<size_t>(slot)] == 0;
  if (!skip) {
    int r = HitShotsOnCharas();
    if (r != 0) return r;
  }
  m_Objects.SweepShots();
  int r = HitCharaPairs();
  if (r != 0) return r;
  CancelShots();
  return 0;
}

// Each pass below walks the outer lists whole and, for each object, the members of the other
// list that can meet it (the hit index), in list order: the pairs that meet, and their order,
// are those of a walk of every pair. Commands that run inside the pass (a death, an item given
// by a hit) invalidate the index. A pair of lists of which one holds nothing that can meet is
// passed by whole: no pair of it meets, so nothing in the pass changes while it is skipped.

int cPlayScene::HitShotsOnCharas() {
  const bool legacyB = g_SystemData.m_bLegacy763B != 0;
  const bool onScreenOnly = g_StageData.m_bHitOnScreenOnly != 0;
  auto shotInPlay = [onScreenOnly](const cShot& shot) { return !shot.m_bRemoved && (!onScreenOnly || shot.m_bOnScreen); };
  cHitIndex& index = m_Objects.m_HitIndex;
  index.Invalidate();
  cStopPoints stops;
  int result = 0;
  for (size_t s = 0; s < m_Objects.m_vShotDrawList.size(); ++s) {
    for (size_t c = 0; c < m_Objects.m_vDrawList.size(); ++c) {
      if (c == s || m_Objects.m_vShotDrawList[s].empty() || !index.AnyCharas(true, c, m_Objects.m_vDrawList[c], InPlay))
        continue;
      // New shots and characters are appended at the end; removed ones stay until the sweep.
      index.WalkShotCharaPairs(m_Objects.m_vShotDrawList[s], shotInPlay, c, m_Objects.m_vDrawList[c], InPlay, stops,
                               [&](cShot& shot, cChara& chara) {
                                 result = ShotMeetsChara(*this, index, shot, chara, legacyB);
                                 return result == 0;
                               });
      if (result != 0) return result;
    }
  }
  return 0;
}

int cPlayScene::HitCharaPairs() {
  const bool legacyA = g_SystemData.m_bLegacy763A != 0;
  cSafeVector<cSideList>& lists = m_Objects.m_vDrawList;
  cHitIndex& index = m_Objects.m_HitIndex;
  index.Invalidate();
  cStopPoints stops;
  int result = 0;
  for (size_t i = 0; i < lists.size(); ++i) {
    // A list after which every list is empty has no pair to walk (its grid is not built).
    if (std::all_of(lists.begin() + static_cast<std::ptrdiff_t>(i) + 1, lists.end(), [](const cSideList& l) { return l.empty(); }))
      break;
    // Lists without a character that can meet are passed by, as the outer or the inner list.
    if (!index.AnyCharas(false, i, lists[i], CanMeet)) continue;
    for (size_t j = i + 1; j < lists.size(); ++j) {
      if (!index.AnyCharas(false, j, lists[j], CanMeet)) continue;
      index.WalkCharaPairs(false, i, lists[i], j, lists[j], CanMeet, stops, [&](cChara& w, cChara& y) {
        result = CharasMeet(*this, w, y, legacyA);
        return result == 0;
      });
      if (result != 0) return result;
    }
  }
  return 0;
}

void cPlayScene::CancelShots() {
  auto cancels = [](const cShot& s) { return s.m_Shot.m_bHitsShots != 0; };
  m_Objects.m_HitIndex.Invalidate();
  cStopPoints checks;
  for (size_t j = 0; j < m_Objects.m_vShotDrawList.size(); ++j) {
    for (size_t k = j + 1; k < m_Objects.m_vShotDrawList.size(); ++k) {
      if (m_Objects.m_vShotDrawList[j].empty() || !m_Objects.m_HitIndex.AnyShots(k, m_Objects.m_vShotDrawList[k]))
        continue;
      for (cShot* p : m_Objects.m_vShotDrawList[j]) {
        checks.Next();
        if (p->m_bRemoved) continue;
        bool removeP = false;
        // A pair meets only when one of the two cancels shots: a shot that does not meets only
        // the cancelling shots of the other list.
        auto body = [p] { return p->Body(); };
        m_Objects.m_HitIndex.WalkShots(true, !cancels(*p), k, m_Objects.m_vShotDrawList[k], body, [&](cShot& other) {
          cShot* q = &other;
          if (q->m_bRemoved || (!cancels(*p) && !cancels(*q)) || !p->OverlapsRect(q->m_dX, q->m_dY, q->m_dFarX, q->m_dFarY))
            return true;
          bool dropP = false, dropQ = false;
          if (cancels(*p) && cancels(*q)) {
            int a = p->m_Shot.m_byShotStrength;
            int b = q->m_Shot.m_byShotStrength;
            dropP = a <= b;
            dropQ = b <= a;
          } else {
            dropP = cancels(*p);
            dropQ = cancels(*q);
          }
          if (dropQ) cObjectList<cShot>::Remove(*q);
          if (dropP) removeP = true;
          return true;
        });
        if (removeP) cObjectList<cShot>::Remove(*p);
      }
    }
  }
}

int cPlayScene::CheckHp() {
  if (!m_Objects.m_vPlayer.empty() && m_Objects.m_vPlayer[0].m_nHp <= 0) {
    KillHero();
    return 1;
  }
  int result = 0;
  m_Objects.m_lChara.ForEach([&](cStageChara& c) {
    if (result != 0) return;
    if (c.m_bRemoveNow) {
      cObjectList<cStageChara>::Remove(c);
      return;
    }
    // A character already dead waits for its death animation: it is not defeated again.
    if (c.m_nHp > 0 || c.m_bDead) return;
    int r = DefeatChara(c);
    if (g_SystemData.m_bOption272) {
      if (r == 1) {
        cObjectList<cStageChara>::Remove(c);
        result = 1;
        return;
      }
      PlaySysSe(SE_CHARA_KILLED);
    } else {
      cObjectList<cStageChara>::Remove(c);
    }
    if (r != 0) result = 1;
  });
  return result;
}

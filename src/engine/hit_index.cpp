/*
 * Supplies the hit index's per-kind facts about characters and shots: which shots a kind's grid
 * holds, which are in play, which box a kind uses, and the cache hints a build issues for those
 * same fields.
 */
#include "engine/hit_index.h"

#include "core/prefetch.h"
#include "engine/chara.h"
#include "engine/shot.h"

// Odd kinds (1, 3) take only the shots that cancel shots; even kinds take every shot.
bool cHitIndex::Member(const cShot& shot, int kind) { return (kind & 1) == 0 || shot.m_Shot.m_bHitsShots != 0; }

bool cHitIndex::InPlay(const cShot& shot) { return shot.m_bRemoved == 0; }

cBox cHitIndex::BoxOf(const cChara& chara, int kind) { return kind == 1 ? chara.m_BoxB : chara.m_BoxA; }

void cHitIndex::Ahead(const cChara& chara, int kind) {
  PrefetchFields(&chara.m_bRemoved, &chara.m_bDead, &chara.m_Data.m_bBlockChara, kind == 1 ? &chara.m_BoxB : &chara.m_BoxA);
}

void cHitIndex::Ahead(const cShot& shot, int kind) {
  PrefetchFields(&shot.m_bRemoved, &shot.m_Shot.m_bHitsShots);
  if (kind < 2)
    PrefetchLine(&shot.m_Box);
  else
    PrefetchFields(&shot.m_dX, &shot.m_dFarY);
}

cBox cHitIndex::BoxOf(const cShot& shot, int kind) {
  // Kinds 0 and 1 use the shot's box; kinds 2 and 3 use its position rectangle.
  if (kind < 2) return shot.m_Box;
  return shot.Body();
}

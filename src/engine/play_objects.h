// The objects of a stage in play, owned in one place: the heroes, the items, the stage
// characters, the shots, the map grid, the lists of characters and shots by layer, and the
// indexes over them (characters by id, the block characters, the damage pass's broad phase, the
// searches for the nearest character of a side). A play session holds them beside its scene
// (engine/play_session.h) for its whole life. What one attempt at the stage holds (the heroes,
// items, stage characters, shots and layer lists) is an object of its own: a retry of the stage
// gives it up and makes a new one in its place (ReleaseAttempt), and keeps the map grid (a
// restart of the same stage puts back only the cells play changed) and the indexes, which follow
// their lists.
//
// The members are declared in the order of their making, so the language destroys them in the
// order of teardown, at the session's end and at a retry alike: the indexes and the layer lists
// first (they only point into the lists), then the shots (a shot drops its links from its owner
// and its target as it goes, while they still exist), the stage characters, the items, the
// heroes that the characters point at, and last the map grid, whose chips a character may hold
// as its floor.
//
// The play scene holds its session's objects and hands them on (cPlayScene::Objects()): what
// runs a stage is handed the scene, or the objects, as a parameter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "core/safe_container.h"
#include "engine/block_index.h"
#include "engine/hit_index.h"
#include "engine/map_grid.h"
#include "engine/object_id_index.h"
#include "engine/object_list.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/side_index.h"
#include "engine/side_list.h"
#include "engine/stage_chara.h"

class cPlayObjects {
 public:
  cPlayObjects() = default;
  cPlayObjects(const cPlayObjects&) = delete;
  cPlayObjects& operator=(const cPlayObjects&) = delete;

  cMapGrid m_MapGrid;

 private:
  // What the last sweep of every list, and of the shots alone, found: the objects taken out of
  // play and those added to each list until then.
  struct SweepStamp {
    uint64_t removed = ~0ull, charas = 0, items = 0, shots = 0;
    bool operator==(const SweepStamp&) const = default;
  };

  // The objects of one attempt at the stage, in the order of their making.
  struct cAttempt {
    // The counts of the lists of an attempt at its end, which those of the next go on from.
    struct Counts {
      cObjectList<cItem>::Counts items;
      cObjectList<cStageChara>::Counts charas;
      cObjectList<cShot>::Counts shots;
    };
    cAttempt() = default;
    explicit cAttempt(const Counts& before) : m_lItem(before.items), m_lChara(before.charas), m_lShot(before.shots) {}
    Counts Ended() const { return {m_lItem.Ended(), m_lChara.Ended(), m_lShot.Ended()}; }

    // The heroes: element 0 is player 1's.
    cSafeVector<cPlayer> m_vPlayer;
    cObjectList<cItem> m_lItem;
    cObjectList<cStageChara> m_lChara;
    // Shots and swords.
    cObjectList<cShot> m_lShot;
    // The characters (and the hero) by collision layer 0..7, which the drawing and the damage
    // pass walk in layer order, and the shots by drawing layer. A character or shot taken out of
    // play stays in its layer list until the lists are swept (Sweep), like the object lists;
    // walks pass removed ones by.
    cSafeVector<cSideList> m_vDrawList = cSafeVector<cSideList>(8, cSideList());
    cSafeVector<std::list<cShot*>> m_vShotDrawList = cSafeVector<std::list<cShot*>>(8, std::list<cShot*>());
    SweepStamp m_Swept;
    SweepStamp m_ShotsSwept;
  };
  cAttempt m_Attempt;

 public:
  // The objects of the running attempt, by name.
  cSafeVector<cPlayer>& m_vPlayer = m_Attempt.m_vPlayer;
  cObjectList<cItem>& m_lItem = m_Attempt.m_lItem;
  cObjectList<cStageChara>& m_lChara = m_Attempt.m_lChara;
  cObjectList<cShot>& m_lShot = m_Attempt.m_lShot;
  cSafeVector<cSideList>& m_vDrawList = m_Attempt.m_vDrawList;
  cSafeVector<std::list<cShot*>>& m_vShotDrawList = m_Attempt.m_vShotDrawList;
  // The stage characters by id, the block characters among them, the damage pass's broad phase
  // over the layer lists, the searches for the nearest character of a side.
  cObjectIdIndex<cStageChara> m_CharaIds{m_Attempt.m_lChara};
  cBlockCharaIndex m_BlockCharas{m_Attempt.m_lChara};
  cHitIndex m_HitIndex;
  cSideIndex m_SideIndex;

  // Gives up the attempt, its objects going as the language destroys them, and makes a new empty
  // one in its place: the names above and what refers to the attempt's lists refer to the new
  // one's. The map grid and the indexes stay. Not during a walk of the lists (whose objects would
  // only be marked). (The new attempt takes less memory than the last gave back; a failure to
  // make it ends the program.)
  void ReleaseAttempt() noexcept;

  // Player 1's hero; null when there is none.
  cPlayer* Hero() { return m_vPlayer.empty() ? nullptr : &m_vPlayer[0]; }
  // The hero of player 1, then the stage characters; null when absent or removed.
  cChara* FindObject(int id);
  // The first stage character (in list order) with the id that is not removed; null when none.
  cStageChara* FindChara(int id) { return m_CharaIds.Find(id); }

  // Frees the objects taken out of play and drops them from the layer lists; only between
  // walks, and only when an object was taken out of play or added since the last sweep.
  void Sweep();
  // The same for the shots alone (during the passes of a sub-step); how many it freed.
  size_t SweepShots();

 private:
  SweepStamp Stamp() const;
};

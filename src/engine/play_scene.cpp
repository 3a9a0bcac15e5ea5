/*
 * Sets up and tears down the play scene's own state and keeps its clocks. The scene reaches its
 * session's objects and map grid through m_Objects and m_MapCollision. IsPlaceBlocked checks the
 * map chips first, then the block characters near the body. SetUpTime resets the clocks, which
 * CountDownTime and CountPlayTime then advance once a frame.
 */
#include "engine/play_scene.h"

#include "core/frame_timing.h"
#include "draw/context.h"
#include "draw/surface_ops.h"
#include "engine/play_objects.h"
#include "engine/shot.h"
#include "engine/stage_chara.h"
#include "engine/stage_draw.h"
#include "engine/stage_images.h"
#include "project/stage.h"

cPlayScene::cPlayScene(cPlayObjects& objects)
    : m_Objects(objects), m_MapCollision(*this, m_ScrollX, m_ScrollY, objects.m_MapGrid) {}
cPlayScene::~cPlayScene() {
  // The images the play made for itself: the stage's own bitmaps, swords and effects with
  // their creation entries, and the sight mask.
  DDReleaseSurfaceArray(g_vStageBmpSurface);
  DDReleaseSurfaceArray(g_vSwordSurface);
  DDReleaseSurfaceArray(g_vEffectSurface);
  g_vStageBmpSurface.clear();
  g_vStageBmpEntry.clear();
  g_vSwordSurface.clear();
  g_vSwordBmpEntry.clear();
  g_vEffectSurface.clear();
  g_vEffectBmpEntry.clear();
  DDReleaseSurface(&g_SystemImage[IMAGE_SIGHT_MASK]);
  DDReleaseSurface(&g_SystemImage[IMAGE_SIGHT_WINDOW]);
}

int cPlayScene::IsPlaceBlocked(cObject& o) {
  // A body that passes through blocks stands anywhere.
  if (o.m_bFree && o.m_byBlockMode == 0) return 0;
  cMapCollision& map = m_MapCollision;
  if (map.HitType(map.PickCornerCell(o.m_nCellX, o.m_nCellY, o.m_nFarCellX, o.m_nFarCellY, o.m_nLayer), o.m_nLayer) != 0)
    return 1;
  const cBox body = o.Body();
  // Only block characters that are active, alive, not the object itself and overlapping its body
  // count.
  cChara* block = m_Objects.m_BlockCharas.FindTouching(m_nSubStepCount, body, [&](cStageChara& c) {
    return c.m_Data.m_bBlockChara && c.m_bActive && !c.m_bDead && &c != &o && Overlaps(body, c.Body());
  });
  return block ? 1 : 0;
}

void cPlayScene::SetUpScrolls(const cStage& stage) {
  m_ScrollX.SetUpX(stage);
  m_ScrollY.SetUpY(stage);
}

void cPlayScene::SetUpTime(const cStage& stage) {
  if (stage.m_bTimeLimit) {
    m_nTime = stage.m_nTimeLimit;
    m_bTimeStop = 0;
  } else {
    // Without a limit the clock shows 999 and stays stopped, so CountDownTime never runs it out.
    m_nTime = 999;
    m_bTimeStop = 1;
  }
  m_nPlayFrames = 0;
  m_nPlayTime = 0;
}

int cPlayScene::CountDownTime(int delta) {
  if (m_bTimeStop) return 0;
  if (!EveryNCalls(1, 60)) return 0;
  // The sum is widened so a large delta cannot overflow. For example, 5 seconds left with delta -7
  // gives t = -2, so the clock is set to 0 and 1 is returned.
  long long t = static_cast<long long>(m_nTime) + delta;
  if (t > 999) {
    m_nTime = 999;
    return 0;
  }
  if (t <= 0) {
    m_nTime = 0;
    return 1;
  }
  m_nTime = static_cast<int32_t>(t);
  return 0;
}

void cPlayScene::CountPlayTime() {
  constexpr int PLAY_TIME_MAX = 599999;
  // Once play time reaches the cap, frames stop counting too.
  if (m_nPlayTime > PLAY_TIME_MAX - 1) return;
  ++m_nPlayFrames;
  // Frames are turned into hundredths of a second at 60 frames a second: 90 frames give 150 (1.5
  // seconds).
  long long t = static_cast<long long>(m_nPlayFrames) * 100 / 60;
  m_nPlayTime = static_cast<int32_t>(t > PLAY_TIME_MAX ? PLAY_TIME_MAX : t);
}

#include "engine/play_session.h"

#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/stage_chara.h"

void ReleasePlayObjects(cPlayScene& scene) {
  scene.m_lShot.Clear();
  g_lChara.Clear();
  g_lItem.Clear();
  g_vPlayer.clear();
}

namespace {

// The lists outside the scene, emptied of whatever a session before this one left behind.
void ReleaseObjectsOutsideScene() {
  g_lChara.Clear();
  g_lItem.Clear();
  g_vPlayer.clear();
}

}  // namespace

cPlaySession::cPlaySession() : m_pScene(std::make_unique<cPlayScene>()) {
  ReleaseObjectsOutsideScene();
  g_lpPlayScene = m_pScene.get();
}

cPlaySession::~cPlaySession() { End(); }

void cPlaySession::End() {
  if (!m_pScene) return;
  ReleasePlayObjects(*m_pScene);
  if (g_lpPlayScene == m_pScene.get()) g_lpPlayScene = nullptr;
  m_pScene.reset();
}

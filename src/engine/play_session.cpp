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

cPlaySession::cPlaySession() : m_pScene(std::make_unique<cPlayScene>()) {
  // Whatever a session before this one left in the lists goes (the new scene has no shots).
  ReleasePlayObjects(*m_pScene);
  g_lpPlayScene = m_pScene.get();
}

cPlaySession::~cPlaySession() { End(); }

void cPlaySession::End() {
  if (!m_pScene) return;
  ReleasePlayObjects(*m_pScene);
  // The scene takes the running scene's pointer with it as it goes.
  m_pScene.reset();
}

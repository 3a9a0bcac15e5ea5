/*
 * Builds the play objects, then the scene over them, and publishes that scene; End withdraws it
 * before freeing both.
 */
#include "engine/play_session.h"

#include <stdexcept>

#include "engine/play_objects.h"
#include "engine/play_scene.h"

void cPlaySession::Publish(cPlayScene* lpScene) { cRunningPlayScene::s_lpScene = lpScene; }

cPlaySession::cPlaySession() {
  if (g_lpPlayScene) throw std::logic_error("a play session runs already");
  m_pObjects = std::make_unique<cPlayObjects>();
  m_pScene = std::make_unique<cPlayScene>(*m_pObjects);
  Publish(m_pScene.get());
}

cPlaySession::~cPlaySession() { End(); }

void cPlaySession::End() {
  if (!m_pScene) return;
  // Unpublished first, so no reader sees a freed scene.
  Publish(nullptr);
  m_pScene.reset();
  m_pObjects.reset();
}

#include "engine/play_session.h"

#include <stdexcept>

#include "engine/play_objects.h"
#include "engine/play_scene.h"

void NoPlaySession() { throw std::logic_error("no play session runs"); }

void cPlaySession::Publish(cPlayScene* lpScene, cPlayObjects* lpObjects) {
  cRunningPlayScene::s_lpScene = lpScene;
  cRunningPlayObjects::s_lpObjects = lpObjects;
}

cPlaySession::cPlaySession() {
  if (g_lpPlayScene) throw std::logic_error("a play session runs already");
  m_pObjects = std::make_unique<cPlayObjects>();
  m_pScene = std::make_unique<cPlayScene>(*m_pObjects);
  Publish(m_pScene.get(), m_pObjects.get());
}

cPlaySession::~cPlaySession() { End(); }

void cPlaySession::End() {
  if (!m_pScene) return;
  Publish(nullptr, nullptr);
  m_pScene.reset();
  m_pObjects.reset();
}

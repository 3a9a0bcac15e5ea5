#include "engine/play_session.h"

#include <stdexcept>

#include "engine/play_objects.h"
#include "engine/play_scene.h"

namespace {

// Written by Publish alone.
cPlayScene* s_lpRunningScene = nullptr;
cPlayObjects* s_lpRunningObjects = nullptr;

}  // namespace

cPlayScene* const& g_lpPlayScene = s_lpRunningScene;
cPlayObjects* const& g_lpPlayObjects = s_lpRunningObjects;

void NoPlaySession() { throw std::logic_error("no play session runs"); }

void cPlaySession::Publish(cPlayScene* lpScene, cPlayObjects* lpObjects) {
  s_lpRunningScene = lpScene;
  s_lpRunningObjects = lpObjects;
}

cPlaySession::cPlaySession() {
  if (s_lpRunningScene) throw std::logic_error("a play session runs already");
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

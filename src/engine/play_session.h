// One stage in play and what it runs: its play objects (engine/play_objects.h) and the play
// scene. The session makes them and gives them up, and it alone tells the rest of the engine
// which scene and which objects run (g_lpPlayScene, g_lpPlayObjects): one session at a time.
//
// The scene, which points into the objects (the character a command runs on, the layer lists it
// walks), is declared after them and goes first; the objects then go in their own order.
#pragma once

#include <memory>

class cPlayObjects;
class cPlayScene;

class cPlaySession {
 public:
  // New play objects and a new play scene, which become the running ones. Fails with
  // std::logic_error while another session runs.
  cPlaySession();
  cPlaySession(const cPlaySession&) = delete;
  cPlaySession& operator=(const cPlaySession&) = delete;
  ~cPlaySession();

  cPlayScene& Scene() const { return *m_pScene; }
  cPlayObjects& Objects() const { return *m_pObjects; }
  // Nothing once the session has ended.
  bool Running() const { return m_pScene != nullptr; }

  // The scene, then the play objects; nothing is running afterwards. Once only: the destructor
  // ends a session that has not ended.
  void End();

 private:
  // The running scene and objects, for the rest of the engine: the one place they are written.
  static void Publish(cPlayScene* lpScene, cPlayObjects* lpObjects);

  std::unique_ptr<cPlayObjects> m_pObjects;
  std::unique_ptr<cPlayScene> m_pScene;
};

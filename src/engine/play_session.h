// One stage in play and what it runs: its play objects (engine/play_objects.h) and the play
// scene. The session makes them and gives them up. Play is handed its scene, and the scene holds
// its objects; the session alone publishes which scene runs (g_lpPlayScene), for what lies
// outside the calls of play: the program shell around the scene, the appearance test of map
// chips that the definitions ask for, and the geometry of the objects against the scene's view.
// One session at a time.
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
  // The running scene: the one place it is written.
  static void Publish(cPlayScene* lpScene);

  std::unique_ptr<cPlayObjects> m_pObjects;
  std::unique_ptr<cPlayScene> m_pScene;
};

// The running play scene; null outside play. It reads as a pointer to the scene; a play session
// alone sets it.
class cRunningPlayScene {
 public:
  operator cPlayScene*() const { return s_lpScene; }
  cPlayScene* operator->() const { return s_lpScene; }
  cPlayScene& operator*() const { return *s_lpScene; }

 private:
  friend class cPlaySession;
  static inline cPlayScene* s_lpScene = nullptr;
};
inline constexpr cRunningPlayScene g_lpPlayScene{};

// One stage in play and the objects it runs: the play scene, and the heroes, the stage
// characters and the items of the engine's lists, which the scene's shots point into. The
// session makes them together and gives them up together, in the one order that leaves no
// object pointing at a freed one: the shots first (a shot keeps its owner and its target and
// drops its links from them when it goes), then the characters, the items and the heroes,
// then the running scene's pointer and the scene.
#pragma once

#include <memory>

class cPlayScene;

// Frees the scene's shots, the stage characters, the items and the heroes, in that order.
// The scene itself stays: a retry starts the stage anew in the same scene.
void ReleasePlayObjects(cPlayScene& scene);

class cPlaySession {
 public:
  // A new play scene, which becomes the running one, with no play object left from before.
  cPlaySession();
  cPlaySession(const cPlaySession&) = delete;
  cPlaySession& operator=(const cPlaySession&) = delete;
  ~cPlaySession();

  cPlayScene& Scene() const { return *m_pScene; }
  // Nothing once the session has ended.
  bool Running() const { return m_pScene != nullptr; }

  // The play objects, then the scene; nothing is running afterwards. Once only: the
  // destructor ends a session that has not ended.
  void End();

 private:
  std::unique_ptr<cPlayScene> m_pScene;
};

// The play scene's flow context (the character, flow run and command state whose commands are
// running; commands, conditions and the code language find their subject through it) is changed
// only through a cFlowScope, which sets parts of it for the length of a scope and, however the
// scope ends (a return, an exception), leaves the context it was made to leave.
#pragma once

#include "engine/play_scene.h"

class cFlowScope {
 public:
  // What the scope leaves when it ends: the context it found, or none.
  enum eLeave { LEAVE_FOUND, LEAVE_NONE };

  // An event's firing and a character's act flows: the character is the subject while its runs
  // are tested, started and stepped; they leave no context at all behind (a command that fired
  // an event on another character finds none after it).
  static cFlowScope Chara(cPlayScene& scene, cChara& chara) {
    return cFlowScope(scene, ALL, LEAVE_NONE, CHARA, &chara, nullptr, nullptr);
  }
  // A run executed at once when it starts (before the stage): the owner and the run, and the
  // whole context of whatever started it put back afterwards.
  static cFlowScope StartingRun(cPlayScene& scene, cChara& owner, cFlowRun& run) {
    return cFlowScope(scene, ALL, LEAVE_FOUND, CHARA | RUN, &owner, &run, nullptr);
  }
  // One step of a run, and one tick of a command, inside the character's scope: the run, or the
  // command, and that part alone put back afterwards (what a command did to the other parts,
  // such as an event fired on another character, stays).
  static cFlowScope Run(cPlayScene& scene, cFlowRun& run) {
    return cFlowScope(scene, RUN, LEAVE_FOUND, RUN, nullptr, &run, nullptr);
  }
  static cFlowScope Command(cPlayScene& scene, cCmdState& cmd) {
    return cFlowScope(scene, CMD, LEAVE_FOUND, CMD, nullptr, nullptr, &cmd);
  }
  // A whole context, for a test that puts a command in front of a subject of its choosing.
  static cFlowScope Any(cPlayScene& scene, cChara* chara, cFlowRun* run, cCmdState* cmd) {
    return cFlowScope(scene, ALL, LEAVE_FOUND, ALL, chara, run, cmd);
  }

  cFlowScope(const cFlowScope&) = delete;
  cFlowScope& operator=(const cFlowScope&) = delete;
  ~cFlowScope() {
    if (m_nOwn & CHARA) m_Scene.m_pCurChara = m_pChara;
    if (m_nOwn & RUN) m_Scene.m_pCurRun = m_pRun;
    if (m_nOwn & CMD) m_Scene.m_pCurCmd = m_pCmd;
  }

 private:
  enum { CHARA = 1, RUN = 2, CMD = 4, ALL = 7 };

  // Owns the parts `own` (left as found, or cleared, at the end) and sets the parts `set`.
  cFlowScope(cPlayScene& scene, int own, eLeave leave, int set, cChara* chara, cFlowRun* run, cCmdState* cmd)
      : m_Scene(scene), m_nOwn(own) {
    if (leave == LEAVE_FOUND) {
      m_pChara = m_Scene.m_pCurChara;
      m_pRun = m_Scene.m_pCurRun;
      m_pCmd = m_Scene.m_pCurCmd;
    }
    if (set & CHARA) m_Scene.m_pCurChara = chara;
    if (set & RUN) m_Scene.m_pCurRun = run;
    if (set & CMD) m_Scene.m_pCurCmd = cmd;
  }

  cPlayScene& m_Scene;
  int m_nOwn;
  // What the owned parts are left at.
  cChara* m_pChara = nullptr;
  cFlowRun* m_pRun = nullptr;
  cCmdState* m_pCmd = nullptr;
};

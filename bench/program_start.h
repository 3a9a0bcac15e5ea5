// The program's start inside a benchmark's process, as its entry runs it on the window thread:
// the report log, the main window, the start-up. The caller is in the project folder.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "app/main_window.h"
#include "app/scene.h"
#include "app/start_game.h"
#include "app/startup.h"
#include "app/system_report.h"
#include "core/log.h"
#include "core/path.h"
#include "draw/present.h"
#include "project/shell_state.h"

namespace benchgame {

// False when a step fails. reportWritten, when given, runs once the report log's head is
// written (its system report measures the processor's clock for a second).
inline bool StartProgram(const std::function<void()>& reportWritten = {}) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SetErrorLogPath(0, "EC_Game.txt");
  char report[MAX_PATH] = "Report_Game.txt";
  MakeFullPath(report);
  if (!BeginReportLog(report)) return false;
  if (reportWritten) reportWritten();
  constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  WNDCLASSEXA wc{};
  wc.cbSize = 48;
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  wc.lpfnWndProc = WndProc;
  wc.lpszClassName = "Tessellwhirl4";
  if (!RegisterClassExA(&wc)) return false;
  g_MainWindow.Setup(640, 480, 100, 100, 640, 480, kStyle, 0, 0, 0, 0, 0);
  const HWND hWnd = CreateWindowExA(0, wc.lpszClassName, "", kStyle, 100, 100, g_MainWindow.m_rcWindow.right,
                                    g_MainWindow.m_rcWindow.bottom, nullptr, nullptr, nullptr, nullptr);
  if (!hWnd) return false;
  g_MainWindow.m_hWnd = hWnd;
  g_hWnd = hWnd;
  return InitApplication("", SW_SHOWNORMAL);
}

// Whether the program was started in this process, so that the benchmark's main shuts it down.
inline bool g_bProgramStarted = false;

// The program started once in this process, in folder (the working folder from then on); false
// when it could not be.
inline bool ProgramRunning(const std::string& folder) {
  static const bool running = [&] {
    g_bProgramStarted = !folder.empty() && chdir(folder.c_str()) == 0;
    return g_bProgramStarted && StartProgram();
  }();
  return running;
}

// One frame as the frame tick runs it (the current screen's update, which draws) and the present
// without the frame-rate wait.
inline void Frame() {
  g_SceneManager.SetScene(g_SceneManager.m_nScene);
  if (cScene* scene = g_SceneManager.SceneOf(g_SceneManager.m_nScene)) scene->Update();
  DDPresent(0, 0, nullptr);
}

// Back on the title screen: the play screen and its stage let go.
inline void BackToTitle() {
  g_SceneManager.m_nScene = SCENE_TITLE;
  g_SceneManager.SetScene(SCENE_TITLE);
}

// From the title, a free play of the stage, as one started from the program's command line:
// the stage loaded and the play screen next; false when the stage does not load.
inline bool EnterFreePlay(const char* stage) {
  g_bFreePlay = 1;
  if (StartGameFromFile(stage, 1) != StageLoad::kLoaded) return false;
  g_nGameMode = GAMEMODE_FREE;
  g_SceneManager.m_bRanking = 1;
  g_nPlayMode = PLAYMODE_FREE_STAGE;
  g_SceneManager.m_nScene = SCENE_PLAY;
  g_SceneManager.m_nPrevScene = SCENE_TITLE;
  return true;
}

}  // namespace benchgame

// The program's start inside a benchmark's process, as its entry runs it on the window thread:
// the report log, the main window, the start-up. The caller is in the project folder.
#pragma once

#include <stdlib.h>

#include <functional>

#include "app/main_window.h"
#include "app/startup.h"
#include "app/system_report.h"
#include "core/log.h"
#include "core/path.h"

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

}  // namespace benchgame

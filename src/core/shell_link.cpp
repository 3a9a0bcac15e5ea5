#include "core/shell_link.h"

#include <cstdio>
#include <new>

#include "core/log.h"
#include "platform/font_match.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/thread.h"
#include "platform/time.h"

HWND g_hWnd = nullptr;
int DDInitDone = 0;
int DDWindowMode = 0;
int (*g_lpfnDDSetDialogMode)(int bOn) = nullptr;
int (*g_lpfnDDUsingDirect3D)() = nullptr;
void (*g_lpfnDDDebugTextOnBackBuffer)(int, int, int, int, DDSURFACEDATA*, const char*) = nullptr;

namespace {

// An exception that escaped a thread's procedure (the game, pause, ranking or loader thread) is
// a failure that ends the program: the text ("Thread N: exception not caught: ...") logged and
// shown, and the program ends with a failure.
void OnThreadException(const char* text) {
  // No allocation: the error may be that memory ran out.
  char line[640];
  std::snprintf(line, sizeof line, "a thread ended on an error: %s", text);
  ReportFatal(line, "%s", text);
}

[[maybe_unused]] const bool s_threadExceptionsHandled = (SetThreadExceptionHandler(&OnThreadException), true);

// The fonts cannot be set up (memory ran out while fontconfig read its configuration): no text
// can be drawn, a failure that ends the program.
void OnFontSetUpFailure(const char* line) { ReportFatal(line, "メモリが不足しています！"); }

[[maybe_unused]] const bool s_fontFailuresHandled = (gfx::SetFontFailureTeller(&OnFontSetUpFailure), true);

}  // namespace

void CloseMainWindow() {
  // A post can fail where memory runs out (the queue's entry): it is tried again for up to a
  // second, as memory comes back when other threads give theirs up.
  for (int i = 0;; ++i) {
    try {
      PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
      return;
    } catch (const std::bad_alloc&) {
      if (i >= 100) throw;
    }
    Sleep(10);
  }
}

int DDMesBox(const char* text, const char* caption, UINT type) {
  if (!g_lpfnDDSetDialogMode || !g_lpfnDDSetDialogMode(1)) {
    ErrorLog("DDMesBox 失敗! %s, %s", text, caption);
    return 0;
  }
  MessageBoxA(g_hWnd, text, caption, type);
  g_lpfnDDSetDialogMode(0);
  return 1;
}

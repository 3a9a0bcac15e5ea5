/*
 * Rings the system beep: a hook set by SetMessageBeepHook takes every beep when present, else the
 * X display's bell is rung through SDL's connection for the window with keyboard focus, else
 * FALSE.
 */
#include "platform/beep.h"

#include <SDL.h>

#include <mutex>
#include <utility>

#ifdef TW_HAVE_XLIB
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace {

std::mutex g_hookMutex;
MessageBeepHook g_hook;

}  // namespace

BOOL MessageBeep(UINT uType) {
  MessageBeepHook hook;
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    // Copied under the lock and called outside it, so a hook that calls SetMessageBeepHook does
    // not deadlock.
    hook = g_hook;
  }
  if (hook) {
    hook(uType);
    return TRUE;
  }
#ifdef TW_HAVE_XLIB
  // SDL's own connection, on the window thread that makes all of SDL's X calls.
  SDL_Window* window = SDL_GetKeyboardFocus();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    XBell(info.info.x11.display, 0);
    // Sends the bell request now instead of leaving it queued.
    XFlush(info.info.x11.display);
    return TRUE;
  }
#endif
  return FALSE;
}

void SetMessageBeepHook(MessageBeepHook hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_hook = std::move(hook);
}

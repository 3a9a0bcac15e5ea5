#include "platform/display_errors.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <chrono>
#include <vector>

#ifdef TW_HAVE_XLIB
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#endif

namespace {

std::atomic<DisplayErrorHandler> g_handler{nullptr};

void Tell(const char* text, int nKind) {
  if (DisplayErrorHandler handler = g_handler.load()) {
    handler(text, nKind);
    return;
  }
  std::fprintf(stderr, "%s\n", text);
}

#ifdef TW_HAVE_XLIB
// The program's windows that are watched: the SDL window, its X window as last read (SDL makes
// the X window again when a renderer needs other settings) and its connection. The lock over
// them: the event watch runs on whichever thread reads the events, a refusal on whichever thread
// made the request. No X call is made while it is held.
struct WatchedWindow {
  SDL_Window* sdl;
  Window id;
  Display* display;
  bool dialog;
};
std::mutex g_watchMutex;
std::vector<WatchedWindow> g_watched;
// The watched windows told destroyed, until the program takes them back.
std::vector<SDL_Window*> g_destroyed;

// Takes the window of that X number out of the watched ones, as destroyed; whether it was there
// (it is told only then, once), and whether it is a dialog's.
bool TakeWatched(Window id, bool* dialog) {
  std::lock_guard<std::mutex> lock(g_watchMutex);
  for (auto it = g_watched.begin(); it != g_watched.end(); ++it) {
    if (it->id == id) {
      *dialog = it->dialog;
      g_destroyed.push_back(it->sdl);
      g_watched.erase(it);
      return true;
    }
  }
  return false;
}

void TellDestroyed(Window id, bool dialog, const char* lpszHow) {
  char text[256];
  std::snprintf(text, sizeof text, "window 0x%lx destroyed by another program%s", static_cast<unsigned long>(id), lpszHow);
  Tell(text, dialog ? DISPLAY_DIALOG_DESTROYED : DISPLAY_WINDOW_DESTROYED);
}

// The probes that run (cDisplayProbe): the connection and the serial number of the first request.
struct ProbeSpan {
  Display* display;
  unsigned long first;
};
std::mutex g_probeMutex;
std::vector<ProbeSpan> g_probes;

// Whether the request of that serial number on the connection was made during a running probe.
bool MadeInProbe(Display* display, unsigned long serial) {
  std::lock_guard<std::mutex> lock(g_probeMutex);
  for (const ProbeSpan& p : g_probes) {
    if (p.display == display && serial >= p.first) return true;
  }
  return false;
}

// A refused request: the error is told and the program goes on (the X library's own handler
// would end the process).
int OnXError(Display* display, XErrorEvent* e) {
  // A library's question to the display, answered by a refusal it acts on itself.
  if (MadeInProbe(display, e->serial)) return 0;
  // SDL wakes a thread that waits for events by sending an event to one of its windows over a
  // connection of its own; a window the program has just closed (a dialog) refuses it. Nothing is
  // lost by that: it is not a failure of the display.
  if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
  char name[128] = "";
  XGetErrorText(display, e->error_code, name, sizeof name);
  char text[256];
  std::snprintf(text, sizeof text, "X error %s (request %d.%d) on resource 0x%lx", name, e->request_code, e->minor_code,
                static_cast<unsigned long>(e->resourceid));
  // A watched window is one the program has not destroyed: a request refused because it does
  // not exist says that another program destroyed it.
  bool dialog = false;
  if ((e->error_code == BadWindow || e->error_code == BadDrawable) && TakeWatched(e->resourceid, &dialog)) {
    char how[300];
    std::snprintf(how, sizeof how, " (%s)", text);
    TellDestroyed(e->resourceid, dialog, how);
    return 0;
  }
  Tell(text, DISPLAY_REFUSED);
  return 0;
}

// The connection is gone: told, then the X library ends the process.
int OnXIoError(Display*) {
  Tell("X connection to the display lost", DISPLAY_LOST);
  return 0;
}

// The X window of an SDL window and its connection; 0 when it has none.
Window XWindowOf(SDL_Window* window, Display** display = nullptr) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  if (display) *display = info.info.x11.display;
  return info.info.x11.window;
}

// Sees every event as the display's events are read: the display's own report of a watched
// window destroyed is told. The event itself goes on to the queue.
int WatchEvents(void*, SDL_Event* e) {
  if (e->type != SDL_SYSWMEVENT || !e->syswm.msg || e->syswm.msg->subsystem != SDL_SYSWM_X11) return 1;
  const XEvent& x = e->syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify) return 1;
  const Window gone = x.xdestroywindow.window;
  bool dialog = false;
  if (TakeWatched(gone, &dialog)) TellDestroyed(gone, dialog, "");
  return 1;
}
#endif

}  // namespace

void SetDisplayErrorHandler(DisplayErrorHandler lpfnHandler) { g_handler = lpfnHandler; }

void InstallDisplayErrorHandlers() {
#ifdef TW_HAVE_XLIB
  static std::atomic<bool> s_bInstalled{false};
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0 || s_bInstalled.exchange(true)) return;
  XSetErrorHandler(&OnXError);
  XSetIOErrorHandler(&OnXIoError);
#endif
}

void WatchWindowDestroy(SDL_Window* window, bool bDialog) {
#ifdef TW_HAVE_XLIB
  Display* display = nullptr;
  const Window id = XWindowOf(window, &display);
  if (!id) return;
  // The display's own events reach the program only as window-system events. The video's end
  // takes the watch away with the events' settings: they are put in place again for a window of
  // a later start of the video, and only once.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_DelEventWatch(&WatchEvents, nullptr);
  SDL_AddEventWatch(&WatchEvents, nullptr);
  std::lock_guard<std::mutex> lock(g_watchMutex);
  for (WatchedWindow& w : g_watched) {
    if (w.sdl == window) {
      w.id = id;
      w.display = display;
      return;
    }
  }
  g_watched.push_back(WatchedWindow{window, id, display, bDialog});
#else
  (void)window;
  (void)bDialog;
#endif
}

cDisplayProbe::cDisplayProbe(SDL_Window* window) {
#ifdef TW_HAVE_XLIB
  Display* display = nullptr;
  if (!XWindowOf(window, &display) || !display) return;
  m_lpDisplay = display;
  m_nFirst = XNextRequest(display);
  std::lock_guard<std::mutex> lock(g_probeMutex);
  g_probes.push_back(ProbeSpan{display, m_nFirst});
#else
  (void)window;
#endif
}

cDisplayProbe::~cDisplayProbe() {
#ifdef TW_HAVE_XLIB
  if (!m_lpDisplay) return;
  Display* display = static_cast<Display*>(m_lpDisplay);
  // Every refusal of the probe's requests is read now, while they are known as the probe's.
  XSync(display, False);
  std::lock_guard<std::mutex> lock(g_probeMutex);
  for (auto it = g_probes.begin(); it != g_probes.end(); ++it) {
    if (it->display == display && it->first == m_nFirst) {
      g_probes.erase(it);
      break;
    }
  }
#endif
}

#ifdef TW_HAVE_XLIB
namespace {

// Reads the X number of a watched window again (SDL may have made its X window anew); whether it
// is still watched, with its number and connection.
bool RefreshWatched(SDL_Window* window, Window* id, Display** display) {
  Display* dpy = nullptr;
  const Window now = XWindowOf(window, &dpy);
  std::lock_guard<std::mutex> lock(g_watchMutex);
  for (WatchedWindow& w : g_watched) {
    if (w.sdl != window) continue;
    if (now) {
      w.id = now;
      w.display = dpy;
    }
    *id = w.id;
    *display = w.display;
    return true;
  }
  return false;
}

// Asks the display whether the window is still there, a round trip: a watched window destroyed
// from outside is refused, and the refusal is told as its destruction (OnXError).
void AskWhetherThere(Display* display, Window id) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, id, &attributes);
}

}  // namespace
#endif

void UnwatchWindowDestroy(SDL_Window* window) {
#ifdef TW_HAVE_XLIB
  Window id = 0;
  Display* display = nullptr;
  if (RefreshWatched(window, &id, &display) && display) AskWhetherThere(display, id);
  std::lock_guard<std::mutex> lock(g_watchMutex);
  for (auto it = g_watched.begin(); it != g_watched.end(); ++it) {
    if (it->sdl == window) {
      g_watched.erase(it);
      break;
    }
  }
  g_destroyed.erase(std::remove(g_destroyed.begin(), g_destroyed.end(), window), g_destroyed.end());
#else
  (void)window;
#endif
}

bool WindowDestroyedFromOutside(SDL_Window* window) {
#ifdef TW_HAVE_XLIB
  std::lock_guard<std::mutex> lock(g_watchMutex);
  return std::find(g_destroyed.begin(), g_destroyed.end(), window) != g_destroyed.end();
#else
  (void)window;
  return false;
#endif
}

bool WindowDestroyedFromOutsideNow(SDL_Window* window) {
#ifdef TW_HAVE_XLIB
  Window id = 0;
  Display* display = nullptr;
  if (RefreshWatched(window, &id, &display) && display) AskWhetherThere(display, id);
#endif
  return WindowDestroyedFromOutside(window);
}

void CheckWatchedWindows() {
#ifdef TW_HAVE_XLIB
  // A few round trips a second at most: the end comes well within the close's limit.
  using Clock = std::chrono::steady_clock;
  static Clock::time_point s_next{};
  const Clock::time_point now = Clock::now();
  if (now < s_next) return;
  s_next = now + std::chrono::milliseconds(kWatchCheckMs);
  std::vector<SDL_Window*> windows;
  {
    std::lock_guard<std::mutex> lock(g_watchMutex);
    for (const WatchedWindow& w : g_watched) windows.push_back(w.sdl);
  }
  for (SDL_Window* window : windows) {
    Window id = 0;
    Display* display = nullptr;
    if (RefreshWatched(window, &id, &display) && display) AskWhetherThere(display, id);
  }
#endif
}

#ifdef TW_HAVE_XLIB
// The X library's XGetGeometry does not touch the caller's variables when the request is refused
// (the window is gone), and Mesa's software OpenGL, which asks with it for the size of the window
// it draws into before every frame, goes on without looking at the answer: with the window
// destroyed by another program it took whatever its variables held for the size, and a frame of
// some gigabytes held the window thread for seconds. Defined in the program, this one is called
// by every library of the process in place of the X library's (the program's own symbols come
// first): the variables are set to zero before the X library's runs, so that a window that is
// gone measures 0 × 0. The refusal itself goes to the error handler as before.
extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y, unsigned int* width,
                               unsigned int* height, unsigned int* border, unsigned int* depth) {
  using Geometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                              unsigned int*);
  static const Geometry s_lpfnXlib = reinterpret_cast<Geometry>(dlsym(RTLD_NEXT, "XGetGeometry"));
  *root = 0;
  *x = *y = 0;
  *width = *height = *border = *depth = 0;
  return s_lpfnXlib ? s_lpfnXlib(display, drawable, root, x, y, width, height, border, depth) : 0;
}
#endif

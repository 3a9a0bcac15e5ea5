#include "platform/display_errors.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/pixels.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "support/wait.h"
#include "x_display.h"

// Last: the X library's macros (None, Bool, ...) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

std::vector<std::string> g_told;
std::vector<int> g_kinds;

void Record(const char* text, int nKind) {
  if (nKind == DISPLAY_LOST) return;
  g_told.push_back(text);
  g_kinds.push_back(nKind);
}

// The program's handler of refused requests, put in place once in the process (the video must
// run on X); null before.
XErrorHandler g_ours = nullptr;
XErrorHandler ProgramsXErrorHandler() {
  if (!g_ours) {
    const XErrorHandler before = XSetErrorHandler(nullptr);
    XSetErrorHandler(before);
    InstallDisplayErrorHandlers();
    g_ours = XSetErrorHandler(before);
  }
  return g_ours;
}

// SDL's video on a real X display of its own, for this test only (the suite runs on SDL's dummy
// driver), and a connection of another program to it; the program's failures are recorded.
class DisplayErrors : public testing::Test {
 protected:
  void SetUp() override {
    if (!ProgramInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    std::string error;
    ASSERT_TRUE(display_.Start(&error, LoadStretchedMs(10000))) << error;
    const char* driver = getenv("SDL_VIDEODRIVER");
    const std::string driverBefore = driver ? driver : "";
    setenv("DISPLAY", display_.Name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
#if defined(__SANITIZE_ADDRESS__)
    // SDL's X11 video starts the D-Bus library, which keeps memory to the process's end.
    __lsan_disable();
#endif
    const int init = SDL_InitSubSystem(SDL_INIT_VIDEO);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    if (driverBefore.empty()) {
      unsetenv("SDL_VIDEODRIVER");
    } else {
      setenv("SDL_VIDEODRIVER", driverBefore.c_str(), 1);
    }
    ASSERT_EQ(init, 0) << SDL_GetError();
    video_ = true;
    g_told.clear();
    g_kinds.clear();
    SetDisplayErrorHandler(&Record);
    other_ = XOpenDisplay(display_.Name().c_str());
    ASSERT_NE(other_, nullptr);
  }
  void TearDown() override {
    if (other_) XCloseDisplay(other_);
    SetDisplayErrorHandler(nullptr);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  XDisplay display_;
  bool video_ = false;
  Display* other_ = nullptr;
};

// The program's handlers on a real X display: a request refused for a window of this process
// that is gone is told (the program closes on it), except the event SDL sends to wake a waiting
// thread, which a window just closed refuses without anything being lost.
TEST_F(DisplayErrors, AWakeUpRefusedByAClosedWindowIsNoFailureAndOtherRefusalsAre) {
  const XErrorHandler before = XSetErrorHandler(nullptr);
  XSetErrorHandler(before);
  const XIOErrorHandler beforeIo = XSetIOErrorHandler(nullptr);
  XSetIOErrorHandler(beforeIo);
  XSetErrorHandler(ProgramsXErrorHandler());

  Display* dpy = XOpenDisplay(display_.Name().c_str());
  ASSERT_NE(dpy, nullptr);
  const Window gone = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(dpy, gone);
  XSync(dpy, False);
  XEvent wake{};
  wake.xclient.type = ClientMessage;
  wake.xclient.window = gone;
  wake.xclient.format = 32;
  XSendEvent(dpy, gone, False, NoEventMask, &wake);
  XSync(dpy, False);
  EXPECT_TRUE(g_told.empty()) << g_told.front();
  XMapWindow(dpy, gone);
  XSync(dpy, False);
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_NE(g_told[0].find("X error BadWindow"), std::string::npos) << g_told[0];
  EXPECT_NE(g_told[0].find("(request 8.0)"), std::string::npos) << g_told[0];  // MapWindow
  EXPECT_EQ(g_kinds, std::vector<int>{DISPLAY_REFUSED}) << "a window never watched is no window of the program's";

  XCloseDisplay(dpy);
  XSetErrorHandler(before);
  XSetIOErrorHandler(beforeIo);
}

// The X refusals that follow a window's loss are not what this test looks at.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The X window of an SDL window.
Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) ? info.info.x11.window : 0;
}

// A probe's requests that the display refuses are not told: the one refused during the probe
// (its refusal read only as the probe ends), as SDL's trial of OpenGL is. A request refused before
// the probe, though its refusal is read during it, and one refused after it are told, as is one
// refused on another connection while the probe runs.
TEST_F(DisplayErrors, TheRefusalsOfAProbesRequestsAreNotTold) {
  const XErrorHandler before = XSetErrorHandler(nullptr);
  XSetErrorHandler(before);
  XSetErrorHandler(ProgramsXErrorHandler());
  SDL_Window* window = SDL_CreateWindow("probed", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
  Display* dpy = info.info.x11.display;
  const Window gone = XCreateSimpleWindow(other_, DefaultRootWindow(other_), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(other_, gone);
  XSync(other_, False);

  XMapWindow(dpy, gone);  // MapWindow, 8.0: refused, read with a later request
  {
    const cDisplayProbe probe(window);
    XSync(dpy, False);
    XMapSubwindows(dpy, gone);  // MapSubwindows, 9.0: the probe's own
    // On the other connection, at a serial number past the probe's first.
    while (XNextRequest(other_) <= XNextRequest(dpy)) XNoOp(other_);
    XUnmapWindow(other_, gone);  // UnmapWindow, 10.0
    XSync(other_, False);
  }
  XDestroySubwindows(dpy, gone);  // DestroySubwindows, 5.0
  XSync(dpy, False);
  ASSERT_EQ(g_told.size(), 3u);
  EXPECT_NE(g_told[0].find("(request 8.0)"), std::string::npos) << g_told[0];
  EXPECT_NE(g_told[1].find("(request 10.0)"), std::string::npos) << g_told[1];
  EXPECT_NE(g_told[2].find("(request 5.0)"), std::string::npos) << g_told[2];

  SDL_DestroyWindow(window);
  XSetErrorHandler(before);
}

// Another program destroys a watched window: told once, as the events are read, with the window's
// number, though the program makes no request on it. A window the program takes back and destroys
// itself, and one it never named, are not told.
TEST_F(DisplayErrors, AWatchedWindowDestroyedByAnotherProgramIsToldOnce) {
  const XErrorHandler before = XSetErrorHandler(&IgnoreXError);
  SDL_Window* watched = SDL_CreateWindow("watched", 0, 0, 32, 32, SDL_WINDOW_SHOWN);
  SDL_Window* taken = SDL_CreateWindow("taken back", 40, 0, 32, 32, SDL_WINDOW_SHOWN);
  SDL_Window* unnamed = SDL_CreateWindow("never named", 80, 0, 32, 32, SDL_WINDOW_SHOWN);
  ASSERT_TRUE(watched && taken && unnamed) << SDL_GetError();
  WatchWindowDestroy(watched);
  WatchWindowDestroy(taken);
  const Window id = XWindowOf(watched);
  ASSERT_NE(id, 0u);
  // Events are read until the display has none left for a while.
  auto readEvents = [] {
    for (int i = 0; i < 50; ++i) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
      }
      SDL_Delay(10);
    }
  };
  readEvents();
  ASSERT_TRUE(g_told.empty()) << g_told.front();

  XDestroyWindow(other_, id);
  XDestroyWindow(other_, XWindowOf(unnamed));
  XSync(other_, False);
  const std::string line = "window 0x" + [&] {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(id));
    return std::string(hex);
  }() + " destroyed by another program";
  EXPECT_TRUE(WaitFor(
      [&] {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        return !g_told.empty();
      },
      LoadStretchedMs(5000)));
  UnwatchWindowDestroy(taken);
  SDL_DestroyWindow(taken);
  readEvents();
  ASSERT_EQ(g_told, std::vector<std::string>{line});
  EXPECT_EQ(g_kinds, std::vector<int>{DISPLAY_WINDOW_DESTROYED});

  SDL_DestroyWindow(unnamed);
  // Taken back before it is destroyed, as the window layer does with every window.
  UnwatchWindowDestroy(watched);
  SDL_DestroyWindow(watched);
  XSync(other_, False);
  XSetErrorHandler(before);
}

// "window 0x<id> destroyed by another program", the beginning of what is told for it.
std::string DestroyedLine(Window id) {
  char text[96];
  std::snprintf(text, sizeof text, "window 0x%lx destroyed by another program", static_cast<unsigned long>(id));
  return text;
}

// A window destroyed from outside whose report the program has not read (its window thread busy
// elsewhere): the first request of the program that the display refuses on it tells its
// destruction, once, with the refusal; the display's report read afterwards tells nothing more,
// and later refusals are told as refusals.
TEST_F(DisplayErrors, ARequestRefusedOnAWatchedWindowTellsItsDestruction) {
  const XErrorHandler before = XSetErrorHandler(ProgramsXErrorHandler());
  SDL_Window* watched = SDL_CreateWindow("watched", 0, 0, 32, 32, SDL_WINDOW_SHOWN);
  ASSERT_NE(watched, nullptr) << SDL_GetError();
  WatchWindowDestroy(watched);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(watched, &info));
  Display* dpy = info.info.x11.display;
  const Window id = info.info.x11.window;
  // The requests SDL made on the window while it was there reach the display now: refused after
  // the destruction, they would come before the program's own.
  XSync(dpy, False);

  XDestroyWindow(other_, id);
  XSync(other_, False);
  // The program's own request on it, on its own connection, before any event is read.
  XMapWindow(dpy, id);
  XSync(dpy, False);
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_EQ(g_kinds[0], DISPLAY_WINDOW_DESTROYED);
  EXPECT_EQ(g_told[0].rfind(DestroyedLine(id), 0), 0u) << g_told[0];
  EXPECT_NE(g_told[0].find("X error BadWindow"), std::string::npos) << g_told[0];

  for (int i = 0; i < 20; ++i) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_Delay(10);
  }
  XMapWindow(dpy, id);
  XSync(dpy, False);
  UnwatchWindowDestroy(watched);
  EXPECT_EQ(std::count(g_kinds.begin(), g_kinds.end(), DISPLAY_WINDOW_DESTROYED), 1) << "told once";
  EXPECT_EQ(g_kinds.back(), DISPLAY_REFUSED);
  EXPECT_NE(g_told.back().find("(request 8.0)"), std::string::npos) << g_told.back();
  XSetErrorHandler(&IgnoreXError);
  SDL_DestroyWindow(watched);
  XSync(dpy, False);
  XSetErrorHandler(before);
}

// The window thread's check finds a watched window that another program destroyed, with no
// event read and no request of the program refused; it finds nothing while the window is there.
TEST_F(DisplayErrors, TheWindowThreadsCheckFindsAWindowDestroyedFromOutside) {
  const XErrorHandler before = XSetErrorHandler(ProgramsXErrorHandler());
  SDL_Window* watched = SDL_CreateWindow("watched", 0, 0, 32, 32, SDL_WINDOW_SHOWN);
  ASSERT_NE(watched, nullptr) << SDL_GetError();
  WatchWindowDestroy(watched);
  const Window id = XWindowOf(watched);
  // Several turns of the check while the window is there.
  const long long until = NowMs() + 3 * kWatchCheckMs;
  while (NowMs() < until) {
    CheckWatchedWindows();
    SleepMs(10);
  }
  EXPECT_TRUE(g_told.empty()) << g_told.front();

  XDestroyWindow(other_, id);
  XSync(other_, False);
  EXPECT_TRUE(WaitFor(
      [] {
        CheckWatchedWindows();
        return !g_told.empty();
      },
      LoadStretchedMs(5000), 10));
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_EQ(g_kinds[0], DISPLAY_WINDOW_DESTROYED);
  EXPECT_EQ(g_told[0].rfind(DestroyedLine(id), 0), 0u) << g_told[0];
  UnwatchWindowDestroy(watched);
  XSetErrorHandler(&IgnoreXError);
  SDL_DestroyWindow(watched);
  XSync(other_, False);
  XSetErrorHandler(before);
}

// Taking a window back before the program destroys it asks the display whether it is still
// there: a window destroyed from outside, whose report was never read, is told then; a window
// that is there is not.
TEST_F(DisplayErrors, TakingBackAWindowDestroyedFromOutsideTellsIt) {
  const XErrorHandler before = XSetErrorHandler(ProgramsXErrorHandler());
  SDL_Window* gone = SDL_CreateWindow("gone", 0, 0, 32, 32, SDL_WINDOW_SHOWN);
  SDL_Window* there = SDL_CreateWindow("there", 40, 0, 32, 32, SDL_WINDOW_SHOWN);
  ASSERT_TRUE(gone && there) << SDL_GetError();
  WatchWindowDestroy(gone);
  WatchWindowDestroy(there);
  const Window id = XWindowOf(gone);
  XDestroyWindow(other_, id);
  XSync(other_, False);

  UnwatchWindowDestroy(there);
  EXPECT_TRUE(g_told.empty()) << g_told.front();
  UnwatchWindowDestroy(gone);
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_EQ(g_kinds[0], DISPLAY_WINDOW_DESTROYED);
  EXPECT_EQ(g_told[0].rfind(DestroyedLine(id), 0), 0u) << g_told[0];
  // Its report, read now, is not told again.
  for (int i = 0; i < 20; ++i) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_Delay(10);
  }
  EXPECT_EQ(std::count(g_kinds.begin(), g_kinds.end(), DISPLAY_WINDOW_DESTROYED), 1);
  XSetErrorHandler(&IgnoreXError);
  SDL_DestroyWindow(there);
  SDL_DestroyWindow(gone);
  XSync(other_, False);
  XSetErrorHandler(before);
}

// A window of the window layer whose destruction the display never reports to the program (its
// window-system events are off here) and on which no request of the program fails: the window
// thread's pump asks the display after it every quarter of a second, and tells it.
TEST_F(DisplayErrors, ThePumpFindsAWindowWhoseDestructionIsNeverReported) {
  const XErrorHandler before = XSetErrorHandler(ProgramsXErrorHandler());
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &DefWindowProcA;
  wc.lpszClassName = "NeverReported";
  static const bool s_bRegistered = RegisterClassExA(&wc) != 0;
  ASSERT_TRUE(s_bRegistered);
  // Hidden: the display's other reports of a window going (unmapped, the focus lost) would have
  // SDL make requests on it, which it refuses.
  const HWND hwnd = CreateWindowExA(0, "NeverReported", "never reported", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr,
                                    nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr) << WindowCreationError();
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  const Window id = XWindowOf(SDL_GetWindowFromID(WindowSdlIdForTest(hwnd)));
  ASSERT_NE(id, 0u);
  XDestroyWindow(other_, id);
  XSync(other_, False);
  const bool told = WaitFor(
      [] {
        MSG msg{};
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        return !g_told.empty();
      },
      LoadStretchedMs(5000), 10);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  EXPECT_TRUE(told) << "the window's destruction was never found";
  if (told) {
    EXPECT_EQ(g_kinds[0], DISPLAY_WINDOW_DESTROYED);
    EXPECT_EQ(g_told[0].rfind(DestroyedLine(id), 0), 0u) << g_told[0];
  }
  // Frames handed over afterwards are drawn nowhere: no request on the window that is gone.
  g_told.clear();
  g_kinds.clear();
  gfx::PixelBuffer frame;
  ASSERT_TRUE(frame.Allocate(gfx::PixelFormat::kX8R8G8B8, 64, 48));
  for (int i = 0; i < 5; ++i) {
    gfx::CurrentPresenter().ShowFrame(hwnd, frame, nullptr, false);
    MSG msg{};
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  XSync(other_, False);
  EXPECT_TRUE(g_told.empty()) << g_told.front();
  XSetErrorHandler(&IgnoreXError);
  DestroyWindow(hwnd);
  XSync(other_, False);
  XSetErrorHandler(before);
}

// A dialog whose window another program destroys while it waits for its answer: its end is told
// as a dialog's (the program says the dialog was closed from outside), and the dialog ends
// unanswered, as on a close, also with no main window whose pump asks the display.
TEST_F(DisplayErrors, ADialogDestroyedByAnotherProgramEndsUnansweredAndIsTold) {
  const XErrorHandler before = XSetErrorHandler(ProgramsXErrorHandler());
  Window id = 0;
  long long destroyedAt = 0;
  SetDialogOpenHook([&](HWND dlg) {
    id = XWindowOf(SDL_GetWindowFromID(DialogSdlIdForTest(dlg)));
    XDestroyWindow(other_, id);
    XSync(other_, False);
    destroyedAt = NowMs();
  });
  // A dialog that waits on is ended by a close after a while, as the signal watcher does.
  const DWORD self = GetCurrentThreadId();
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    if (!WaitFor([&] { return ended.load(); }, LoadStretchedMs(5000), 10)) PostThreadMessageA(self, WM_QUIT, 0, 0);
  });
  const DialogTemplate tmpl{WS_POPUP | WS_CAPTION, "gone", 100, 40, nullptr, 0};
#if defined(__SANITIZE_ADDRESS__)
  // The picture of a window on X (SDL draws it through its OpenGL renderer) leaves memory of the
  // GL library, which is unloaded with the video: not the program's leak.
  __lsan_disable();
#endif
  const LRESULT result = DialogBoxIndirectParamA(
      nullptr, &tmpl, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return FALSE; }, 0);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  // From the destruction: the dialog's making before it (a window and its OpenGL renderer) takes
  // seconds on a loaded machine.
  const long long took = NowMs() - destroyedAt;
  ended = true;
  watchdog.join();
  SetDialogOpenHook(nullptr);
  MSG quit{};
  while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  EXPECT_EQ(result, 0);
  ASSERT_NE(id, 0u);
  EXPECT_LT(took, LoadStretchedMs(2000)) << "the dialog waited on after its window was destroyed";
  ASSERT_FALSE(g_told.empty());
  EXPECT_EQ(g_kinds[0], DISPLAY_DIALOG_DESTROYED);
  EXPECT_EQ(g_told[0].rfind(DestroyedLine(id), 0), 0u) << g_told[0];
  XSync(other_, False);
  XSetErrorHandler(before);
}

// The same over a main window, whose pump reads the display's events and hands the dialog its
// own while the dialog's loop sleeps: the destruction, found by the pump, wakes the loop, and the
// dialog ends unanswered at once.
TEST_F(DisplayErrors, ADialogOverTheMainWindowDestroyedByAnotherProgramEndsUnanswered) {
  const XErrorHandler before = XSetErrorHandler(ProgramsXErrorHandler());
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &DefWindowProcA;
  wc.lpszClassName = "DialogOwner";
  static const bool s_bRegistered = RegisterClassExA(&wc) != 0;
  ASSERT_TRUE(s_bRegistered);
  const HWND main = CreateWindowExA(0, "DialogOwner", "owner", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr,
                                    nullptr);
  ASSERT_NE(main, nullptr) << WindowCreationError();
  Window id = 0;
  long long destroyedAt = 0;
  // Destroyed once the dialog's loop has had a moment to fall asleep.
  std::thread destroyer;
  std::atomic<bool> ended{false};
  SetDialogOpenHook([&](HWND dlg) {
    id = XWindowOf(SDL_GetWindowFromID(DialogSdlIdForTest(dlg)));
    destroyer = std::thread([&, target = id] {
      if (WaitFor([&] { return ended.load(); }, LoadStretchedMs(300), 10)) return;
      Display* other = XOpenDisplay(display_.Name().c_str());
      XDestroyWindow(other, target);
      XSync(other, False);
      XCloseDisplay(other);
      destroyedAt = NowMs();
    });
  });
  const DWORD self = GetCurrentThreadId();
  std::thread watchdog([&] {
    if (!WaitFor([&] { return ended.load(); }, LoadStretchedMs(8000), 10)) PostThreadMessageA(self, WM_QUIT, 0, 0);
  });
  const DialogTemplate tmpl{WS_POPUP | WS_CAPTION, "gone", 100, 40, nullptr, 0};
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  const LRESULT result = DialogBoxIndirectParamA(
      nullptr, &tmpl, main, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return FALSE; }, 0);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  const long long returnedAt = NowMs();
  ended = true;
  // The destroyer's time is read once it has ended: the dialog may end before it has written it.
  destroyer.join();
  watchdog.join();
  const long long took = returnedAt - destroyedAt;
  SetDialogOpenHook(nullptr);
  MSG quit{};
  while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  EXPECT_EQ(result, 0);
  ASSERT_NE(id, 0u);
  ASSERT_NE(destroyedAt, 0) << "the dialog ended before its window was destroyed";
  EXPECT_LT(took, LoadStretchedMs(2000)) << "the dialog waited on after its window was destroyed";
  ASSERT_FALSE(g_told.empty());
  EXPECT_EQ(g_kinds[0], DISPLAY_DIALOG_DESTROYED);
  XSetErrorHandler(&IgnoreXError);
  DestroyWindow(main);
  XSync(other_, False);
  XSetErrorHandler(before);
}

// The size of a window that is gone, asked as Mesa's software OpenGL asks it through the X
// library before every frame it draws there: every library of the process finds the program's own
// XGetGeometry, which measures such a window 0 × 0 (the X library's would leave the caller's
// variables as they were: Mesa's held any size); a window that is there measures as it is.
TEST_F(DisplayErrors, AWindowThatIsGoneMeasuresNothingToEveryLibrary) {
  const XErrorHandler before = XSetErrorHandler(&IgnoreXError);
  using Geometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                              unsigned int*);
  const Geometry found = reinterpret_cast<Geometry>(dlsym(RTLD_DEFAULT, "XGetGeometry"));
  ASSERT_EQ(found, &XGetGeometry) << "the libraries find the X library's own";
  const Window root = DefaultRootWindow(other_);
  const Window gone = XCreateSimpleWindow(other_, root, 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(other_, gone);
  XSync(other_, False);
  Window r = 7;
  int x = 8, y = 9;
  unsigned int w = 0x7FFF, h = 0x7FFF, b = 3, d = 24;
  EXPECT_EQ(found(other_, gone, &r, &x, &y, &w, &h, &b, &d), 0);
  EXPECT_EQ(std::vector<unsigned long>({r, static_cast<unsigned long>(x), static_cast<unsigned long>(y), w, h, b, d}),
            std::vector<unsigned long>(7, 0));
  const Window there = XCreateSimpleWindow(other_, root, 5, 6, 33, 44, 0, 0, 0);
  EXPECT_NE(found(other_, there, &r, &x, &y, &w, &h, &b, &d), 0);
  EXPECT_EQ(std::vector<unsigned long>({r, static_cast<unsigned long>(x), static_cast<unsigned long>(y), w, h}),
            std::vector<unsigned long>({root, 5, 6, 33, 44}));
  XDestroyWindow(other_, there);
  XSync(other_, False);
  XSetErrorHandler(before);
}

}  // namespace

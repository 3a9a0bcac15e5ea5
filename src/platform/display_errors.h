// Failures of the display under the windows: a request the X server refuses (another program has
// destroyed a window of ours), a window of ours destroyed by another program, and the loss of the
// connection to the X server. Windows has no such failures for a program's own windows; the X
// library's own answer is to end the process with exit(), under the threads that still run.
// Here each failure is told to the program, which decides how to end. The X library's
// XGetGeometry is replaced for every library of the process: a window that is gone measures
// 0 × 0 (display_errors.cpp says why).
#pragma once

struct SDL_Window;

// The kinds of failure of the display.
enum : int {
  DISPLAY_REFUSED = 0,           // a request refused: the program goes on, the request did nothing
  DISPLAY_LOST = 1,              // the connection lost: no window can work any more
  DISPLAY_WINDOW_DESTROYED = 2,  // a window of the program destroyed by another program
  DISPLAY_DIALOG_DESTROYED = 3,  // the window of a dialog or box of the program, likewise
};

// What the program does with a failure: lpszText is one line naming it (the error, the request,
// the resource), nKind one of the kinds above. After DISPLAY_LOST the X library ends the process
// with exit() once the handler returns. A request refused on a watched window that is gone
// (below) is told as its destruction. Called on the thread whose request failed,
// inside the X library: it must not use the windows. Null (the default) writes the line to
// standard error.
using DisplayErrorHandler = void (*)(const char* lpszText, int nKind);
void SetDisplayErrorHandler(DisplayErrorHandler lpfnHandler);

// A stretch of requests in which a library asks the display what it can do and takes its own
// way on a refusal: SDL, while it chooses a window's renderer, tries OpenGL, and an X server that
// makes no OpenGL context for the program (a display reached over the network; Xvfb) refuses the
// trial, upon which SDL takes its next renderer. The refusals of the requests made on the window's
// connection from the probe's start to its end are not told: its end waits for the display's
// answers to all of them (a round trip), so that none is read after it. Nothing on a display
// other than X.
class cDisplayProbe {
 public:
  explicit cDisplayProbe(SDL_Window* window);
  ~cDisplayProbe();
  cDisplayProbe(const cDisplayProbe&) = delete;
  cDisplayProbe& operator=(const cDisplayProbe&) = delete;

 private:
  void* m_lpDisplay = nullptr;  // the window's X connection, null when it has none
  unsigned long m_nFirst = 0;   // the serial number of the probe's first request
};

// Puts the handlers in place of the X library's own (once) when the windows run on an X display;
// nothing on any other video driver. The window layer calls it once the video runs.
void InstallDisplayErrorHandlers();

// A window of the program that another program destroys is told once as
// DISPLAY_WINDOW_DESTROYED (DISPLAY_DIALOG_DESTROYED for the window of a dialog, bDialog),
// "window 0x... destroyed by another program": when the display reports it (no request of the
// program on it need fail first, and none may come for as long as a frame of the game runs), on
// the thread that reads the display's events (the window thread, also inside a modal dialog's
// loop); or when a request of the program on it is refused as made on a window or drawable that
// does not exist, whichever comes first. The window layer and the dialogs name each window they
// make, and take it back before they destroy the window themselves: taking it back asks the
// display whether the window is still there, so that a window destroyed from outside is told
// before the program's own end, also when the display's report of it was never read. Nothing is
// watched on a display other than X.
void WatchWindowDestroy(SDL_Window* window, bool bDialog = false);
void UnwatchWindowDestroy(SDL_Window* window);

// Whether a watched window was told destroyed by another program: nothing is drawn in it any
// more. It stays known so until the program takes it back, which it does before it destroys it.
bool WindowDestroyedFromOutside(SDL_Window* window);
// The same, once the display was asked at once whether the window is still there (a round trip;
// a window found gone is told as CheckWatchedWindows tells it). For the window thread only.
bool WindowDestroyedFromOutsideNow(SDL_Window* window);

// The display's report of a destroyed window is not always seen (it was missed under SDL's
// renderer on the software GL driver, which then drew on without a refusal either): the window
// thread asks the display every kWatchCheckMs whether each watched window is still there (every
// other one while it sleeps for want of anything to do), and one that is not is told as above.
// Called by the window layer's pump, on the window thread; does nothing between its turns.
constexpr int kWatchCheckMs = 250;
void CheckWatchedWindows();

// A virtual X display for the tests that run the player in a real window, and for the
// screenshot tool: Xvfb on a free display number, the windows of a process, their pixels, keys
// pressed through xdotool, and the window manager's close request.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

// Pixels read back from the display, 0xAARRGGBB (alpha 0xFF), rows top-down.
//
// The window tests capture many times a second, and a block of a window's size taken fresh from
// the sanitizers' allocator (mapped, cleared and poisoned anew each time) costs many times the
// copy of its pixels: the pixels of a shot that ends are kept for the next capture.
struct Shot {
  Shot() = default;
  ~Shot();
  Shot(const Shot&) = default;
  Shot(Shot&&) = default;
  Shot& operator=(const Shot&) = default;
  Shot& operator=(Shot&&) = default;

  int w = 0;
  int h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Whether the program is found on the PATH.
bool ProgramInstalled(const char* name);

class XDisplay {
 public:
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Starts Xvfb with one 1024 × 768 screen of 24 bits on the first free display number and
  // connects to it; held keys do not repeat. With a display number, the server runs on that one
  // and listens on its socket file alone, not on the abstract socket of the display's name that
  // clients try first (a test holds that). False, with the reason, when it does not report its
  // display within ms (the caller stretches it with the load).
  bool Start(std::string* error, int ms, int displayNumber = -1);
  // Connects to a display already running (name as in DISPLAY), without owning it.
  bool Attach(const std::string& name);
  // ":N", for DISPLAY.
  const std::string& Name() const { return name_; }
  Display* Connection() const { return dpy_; }
  // Ends Xvfb at once (as a lost display does to its clients).
  void Kill();

  // The mapped top-level windows that process pid made (by their _NET_WM_PID), oldest first.
  std::vector<unsigned long> WindowsOf(pid_t pid) const;
  // Waits up to ms for a mapped window of pid other than those in `except`; 0 when none came.
  unsigned long WaitWindow(pid_t pid, const std::vector<unsigned long>& except, int ms) const;
  // Waits up to ms for a mapped top-level window of that title (UTF-8), whoever made it (a message
  // box of SDL's gives no process id); 0 when none came.
  unsigned long WaitWindowNamed(const std::string& title, int ms) const;
  // Waits up to ms until the window is gone or unmapped.
  bool WaitWindowGone(unsigned long window, int ms) const;
  // The window's title (UTF-8).
  std::string WindowName(unsigned long window) const;
  // Raises the window and gives it the keyboard focus (there is no window manager to do it).
  void Focus(unsigned long window) const;
  // The window that has the keyboard focus (0 or 1 for none or the pointer's).
  unsigned long FocusedWindow() const;
  // Opens a small window of the test's own in the screen's top left corner, as another program
  // the person turns to: it has the pointer and the keyboard focus. It stays until the display is
  // killed. Its number, 0 when it cannot be made.
  unsigned long OpenFocusedWindow();
  // Lays a window of the test's own over the top left part of the window (a third of its width
  // and height: clear of a box in its middle), filled with the colour (0xRRGGBB), as another
  // program's window comes over it; it takes neither the focus nor the pointer. Its number, 0
  // when it cannot be made.
  unsigned long Cover(unsigned long window, uint32_t rgb);
  // Takes a window of the test's own away again (it is destroyed): the display asks the windows
  // under it for their pictures.
  void Uncover(unsigned long cover);
  // The window's pixels (0 for the root: the whole screen); false when it cannot be read. The
  // server writes them into memory shared with it where it can, otherwise through the connection.
  bool Capture(unsigned long window, Shot* out) const;
  // What the screen shows in the window's place: the window as a person sees it, with the
  // windows over it (Capture gives the window's own pixels, black where others cover it).
  bool CaptureOnScreen(unsigned long window, Shot* out) const;
  // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
  void RequestClose(unsigned long window) const;

  // Runs xdotool on this display with the arguments (e.g. {"key", "Return"}); its exit status.
  int Xdotool(const std::vector<std::string>& args) const;

 private:
  struct SharedImage;
  // The shared memory of the captures, made at the first one (null when the server has none).
  SharedImage* Shared() const;
  // The pixels of a rectangle of the drawable.
  bool CaptureArea(unsigned long drawable, int x, int y, int width, int height, Shot* out) const;

  std::string name_;
  Display* dpy_ = nullptr;
  pid_t server_ = -1;
  mutable std::unique_ptr<SharedImage> shared_;
  mutable bool sharedTried_ = false;
};

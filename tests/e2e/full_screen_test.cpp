// The sample game in full screen (System.ini's WindowMode=0), under Direct3D and under DirectDraw,
// on a 1024 x 768 display: the screen shows the whole frame, scaled to fill it with its aspect
// kept (by 1.6, from corner to corner), whatever becomes of the window's request for full screen:
// with no window manager to carry it out, with one that refuses it, and with one that gives the
// window the whole screen at once or only after a while. The close request then ends the program
// with status 0 within two seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "window_kit.h"
#include "x_display.h"

namespace {

// What the test's window manager does with a request for full screen.
enum class FullScreenAnswer { kRefused, kAtOnce, kLate };

// A window manager of the test's own, on a thread with a connection of its own: it maps the
// windows that ask to be mapped and tells each its place (a ConfigureNotify of its own, as
// window managers do), carries out their requests to move, size and restack, and answers a
// request for full screen (_NET_WM_STATE adding or removing _NET_WM_STATE_FULLSCREEN) as told:
// it refuses it, or gives the window the whole screen (and its state) at once, or later than a
// program that waits a little for the answer waits. It names itself on the root window as
// window managers do, so that programs know one runs.
class TestWindowManager {
 public:
  ~TestWindowManager() { Stop(); }

  bool Start(const std::string& display, FullScreenAnswer answer) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) return false;
    answer_ = answer;
    const Window root = DefaultRootWindow(dpy_);
    state_ = XInternAtom(dpy_, "_NET_WM_STATE", False);
    fullscreen_ = XInternAtom(dpy_, "_NET_WM_STATE_FULLSCREEN", False);
    XSelectInput(dpy_, root, SubstructureRedirectMask | SubstructureNotifyMask);
    const Window check = XCreateSimpleWindow(dpy_, root, -1, -1, 1, 1, 0, 0, 0);
    const Atom supportingCheck = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(dpy_, root, supportingCheck, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    XChangeProperty(dpy_, check, supportingCheck, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    const std::string name = "test window manager";
    XChangeProperty(dpy_, check, XInternAtom(dpy_, "_NET_WM_NAME", False), XInternAtom(dpy_, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()));
    const Atom supported[] = {state_, fullscreen_};
    XChangeProperty(dpy_, root, XInternAtom(dpy_, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 2);
    XSync(dpy_, False);
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  // Ends the thread and the connection (before the display goes).
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (dpy_) XCloseDisplay(dpy_);
    dpy_ = nullptr;
  }

 private:
  // How long a late answer waits: well past the tenth of a second SDL waits for the answer.
  static constexpr int kLateMs = 600;

  void Run() {
    while (!stop_) {
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        Handle(e);
      }
      if (pendingWindow_ && NowMs() >= pendingAt_) {
        SetFullScreen(pendingWindow_, pendingOn_);
        pendingWindow_ = 0;
      }
      XFlush(dpy_);
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, 10);
    }
  }

  void Handle(const XEvent& e) {
    switch (e.type) {
      case MapRequest:
        XMapWindow(dpy_, e.xmaprequest.window);
        TellPlace(e.xmaprequest.window);
        break;
      case ConfigureRequest: {
        const XConfigureRequestEvent& r = e.xconfigurerequest;
        XWindowChanges c{};
        c.x = r.x;
        c.y = r.y;
        c.width = r.width;
        c.height = r.height;
        c.border_width = r.border_width;
        c.sibling = r.above;
        c.stack_mode = r.detail;
        XConfigureWindow(dpy_, r.window, static_cast<unsigned int>(r.value_mask), &c);
        TellPlace(r.window);
        break;
      }
      case ClientMessage: {
        const XClientMessageEvent& m = e.xclient;
        if (m.message_type != state_ || m.format != 32) break;
        if (static_cast<Atom>(m.data.l[1]) != fullscreen_ && static_cast<Atom>(m.data.l[2]) != fullscreen_) break;
        if (answer_ == FullScreenAnswer::kRefused) break;
        const bool on = m.data.l[0] == 1 || (m.data.l[0] == 2 && !IsFullScreen(m.window));
        pendingWindow_ = m.window;
        pendingOn_ = on;
        pendingAt_ = NowMs() + (answer_ == FullScreenAnswer::kLate ? kLateMs : 0);
        break;
      }
      default:
        break;
    }
  }

  bool IsFullScreen(Window w) const { return w == fullWindow_; }

  // The whole screen for the window, with the state that says so; or its place before, without.
  void SetFullScreen(Window w, bool on) {
    if (on == IsFullScreen(w)) return;
    if (on) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy_, w, &a)) return;
      before_ = {a.x, a.y, a.width, a.height};
      fullWindow_ = w;
      XMoveResizeWindow(dpy_, w, 0, 0, static_cast<unsigned int>(DisplayWidth(dpy_, DefaultScreen(dpy_))),
                        static_cast<unsigned int>(DisplayHeight(dpy_, DefaultScreen(dpy_))));
      XChangeProperty(dpy_, w, state_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&fullscreen_), 1);
    } else {
      fullWindow_ = 0;
      XMoveResizeWindow(dpy_, w, before_[0], before_[1], static_cast<unsigned int>(before_[2]),
                        static_cast<unsigned int>(before_[3]));
      XDeleteProperty(dpy_, w, state_);
    }
  }

  // The window's place and size as the manager tells them.
  void TellPlace(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a)) return;
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.display = dpy_;
    e.xconfigure.event = w;
    e.xconfigure.window = w;
    e.xconfigure.x = a.x;
    e.xconfigure.y = a.y;
    e.xconfigure.width = a.width;
    e.xconfigure.height = a.height;
    e.xconfigure.border_width = a.border_width;
    XSendEvent(dpy_, w, False, StructureNotifyMask, &e);
  }

  Display* dpy_ = nullptr;
  FullScreenAnswer answer_ = FullScreenAnswer::kRefused;
  Atom state_ = 0, fullscreen_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // The request awaiting its answer, and the window in full screen with its place before.
  Window pendingWindow_ = 0;
  bool pendingOn_ = false;
  long long pendingAt_ = 0;
  Window fullWindow_ = 0;
  std::vector<int> before_;
};

struct FullScreenCase {
  const char* name;
  int direct3D;  // System.ini's Direct3D
  bool windowManager;
  FullScreenAnswer answer;
  bool openGl;  // SDL's own choice of renderer (OpenGL), else the software renderer
};

const FullScreenCase kCases[] = {
    {"NoWindowManager", 1, false, FullScreenAnswer::kRefused, false},
    {"NoWindowManagerOpenGl", 1, false, FullScreenAnswer::kRefused, true},
    {"DirectDrawNoWindowManager", 0, false, FullScreenAnswer::kRefused, false},
    {"WindowManagerRefuses", 1, true, FullScreenAnswer::kRefused, false},
    {"DirectDrawWindowManagerRefuses", 0, true, FullScreenAnswer::kRefused, false},
    {"WindowManagerGivesTheScreen", 1, true, FullScreenAnswer::kAtOnce, false},
    {"WindowManagerGivesTheScreenLate", 1, true, FullScreenAnswer::kLate, false},
};

class FullScreen : public testing::TestWithParam<FullScreenCase> {
 protected:
  void SetUp() override {
    StartTestDisplay(display_);
    if (IsSkipped() || HasFatalFailure()) return;
    project_ = dir_ / "game";
    ASSERT_NO_FATAL_FAILURE(CopySampleGame(project_));
    // The sample's own settings, but the back-end and full screen (at the game's own depth).
    WriteFileBytes(project_ + "/System.ini", "Direct3D=" + std::to_string(GetParam().direct3D) +
                                                 "\nWindowMode=0\nVSync=1\nShowFps=0\nEnglish=1\nExit\n");
    ASSERT_TRUE(ReadBmp8(TW_SAMPLE_GAME_DIR "/bmp/Title.bmp", &title_));
    ASSERT_EQ(title_.w, 640);
    ASSERT_EQ(title_.h, 480);
  }

  // Points of the title picture where a shot of the whole 1024 x 768 screen does not show the
  // picture's colour, the frame filling the screen: scaled by 1024 / 640 = 768 / 480 = 1.6 from
  // the corner, each dot of the frame at the screen pixel in the middle of the square it covers.
  // The points are a 16-dot grid with the last column and row (639, 479) added, so that the four
  // corners of the frame are among them, outside the menu (its surface and cursor lie over the
  // picture). -1 for a shot of another size.
  int TitleMismatches(const Shot& shot) const {
    if (shot.w != 1024 || shot.h != 768) return -1;
    std::vector<int> xs, ys;
    for (int x = 0; x < 640; x += 16) xs.push_back(x);
    for (int y = 0; y < 480; y += 16) ys.push_back(y);
    xs.push_back(639);
    ys.push_back(479);
    int bad = 0;
    for (const int y : ys)
      for (const int x : xs) {
        if (x >= 144 && x < 448 && y >= 224) continue;
        const int sx = static_cast<int>((x + 0.5) * 1.6), sy = static_cast<int>((y + 0.5) * 1.6);
        bad += (shot.At(sx, sy) & 0xFFFFFF) != title_.rgb[static_cast<size_t>(y) * 640 + x];
      }
    return bad;
  }

  TempDir dir_;
  XDisplay display_;
  TestWindowManager manager_;  // stopped before the display goes
  std::string project_;
  Picture title_;
  std::unique_ptr<Player> player_;
};

TEST_P(FullScreen, TheScreenShowsTheWholeFrameAndTheCloseIsClean) {
  const FullScreenCase& c = GetParam();
  if (c.windowManager) {
    ASSERT_TRUE(manager_.Start(display_.Name(), c.answer));
  }
  player_.reset(new Player(display_.Name(), project_, dir_ / "player.log", "",
                           c.openGl ? kDesktopRenderer : std::vector<std::string>{}));
  ASSERT_GT(player_->Pid(), 0);
  const unsigned long window = display_.WaitWindow(player_->Pid(), {}, LoadStretchedMs(30000));
  ASSERT_NE(window, 0u) << "no window; the program wrote:\n" << player_->Output();
  display_.Focus(window);
  Shot shot;
  int bad = -1;
  EXPECT_TRUE(WaitFor(
      [&] {
        shot = CaptureKept(display_, 0);
        return (bad = TitleMismatches(shot)) == 0;
      },
      LoadStretchedMs(30000), 20))
      << "a screen of " << shot.w << " x " << shot.h << " where " << bad << " points differ from Title.bmp";
  if (c.openGl) {
    EXPECT_TRUE(LoadedOpenGl(player_->Pid())) << "the title was not shown through OpenGL";
  }

  display_.RequestClose(window);
  const CloseClock close;
  const int code = player_->WaitExit(ExitWaitMs());
  EXPECT_EQ(code, 0) << player_->Output();
  EXPECT_TRUE(close.WithinLimit("closing")) << "closing ends the process within two seconds, not " << close.ElapsedMs()
                                            << " ms";
  const std::string out = player_->Output();
  EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
  EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Answers, FullScreen, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FullScreenCase>& info) { return std::string(info.param.name); });

}  // namespace

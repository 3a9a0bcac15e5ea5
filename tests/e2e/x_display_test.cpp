// The captures every window test reads: a window of the test's own, in colours it sets, read back
// whole and pixel for pixel, again after its colour changes (into a new shot and into the same
// one), and refused for a window not wholly on the screen, not shown, or gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/wait.h"
#include "x_display.h"

// Last: the X library's macros (None, Bool, ...) would break the headers above.
#include <X11/Xlib.h>

namespace {

class XDisplayCapture : public testing::Test {
 protected:
  void SetUp() override {
    if (!ProgramInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    std::string error;
    ASSERT_TRUE(display_.Start(&error, LoadStretchedMs(10000))) << error;
  }

  // A mapped window of w x h at (x, y) filled with the colour 0xRRGGBB.
  unsigned long OpenWindow(int x, int y, int w, int h, unsigned long rgb) {
    Display* dpy = display_.Connection();
    const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(w),
                                              static_cast<unsigned>(h), 0, 0, rgb);
    XMapRaised(dpy, window);
    XSync(dpy, False);
    return window;
  }

  void Fill(unsigned long window, unsigned long rgb) {
    Display* dpy = display_.Connection();
    XSetWindowBackground(dpy, window, rgb);
    XClearWindow(dpy, window);
    XSync(dpy, False);
  }

  // The pixels of the shot that are not the colour, 0xRRGGBB opaque.
  static int Others(const Shot& shot, uint32_t rgb) {
    int n = 0;
    for (uint32_t p : shot.px) n += p != (0xFF000000u | rgb);
    return n;
  }

  XDisplay display_;
};

TEST_F(XDisplayCapture, ReadsTheWindowsPixelsAgainAfterEachChangeAndRefusesOneGone) {
  const unsigned long window = OpenWindow(100, 50, 320, 200, 0x123456);

  {
    Shot first;
    ASSERT_TRUE(display_.Capture(window, &first));
    EXPECT_EQ(first.w, 320);
    EXPECT_EQ(first.h, 200);
    ASSERT_EQ(first.px.size(), 320u * 200u);
    EXPECT_EQ(Others(first, 0x123456), 0);

    // The whole screen: the window where it stands, the root's pattern around it.
    Shot screen;
    ASSERT_TRUE(display_.Capture(0, &screen));
    ASSERT_EQ(screen.w, 1024);
    ASSERT_EQ(screen.h, 768);
    EXPECT_EQ(screen.At(100, 50), 0xFF123456u);
    EXPECT_EQ(screen.At(419, 249), 0xFF123456u);
    EXPECT_NE(screen.At(99, 50), 0xFF123456u);
    EXPECT_NE(screen.At(420, 249), 0xFF123456u);
    EXPECT_NE(screen.At(100, 49), 0xFF123456u);
    EXPECT_NE(screen.At(419, 250), 0xFF123456u);
  }

  // A new colour, read into a new shot (the pixels of the shots above given up before it) and
  // into the same shot again.
  Fill(window, 0xA0B0C0);
  Shot second;
  ASSERT_TRUE(display_.Capture(window, &second));
  ASSERT_EQ(second.px.size(), 320u * 200u);
  EXPECT_EQ(Others(second, 0xA0B0C0), 0);
  Fill(window, 0x010203);
  ASSERT_TRUE(display_.Capture(window, &second));
  ASSERT_EQ(second.px.size(), 320u * 200u);
  EXPECT_EQ(Others(second, 0x010203), 0);
  // Into a shot that held the whole screen, and from the window into it again: each its own
  // size, nothing left of what the shot held.
  ASSERT_TRUE(display_.Capture(0, &second));
  ASSERT_EQ(second.px.size(), 1024u * 768u);
  EXPECT_EQ(second.At(100, 50), 0xFF010203u);
  EXPECT_NE(second.At(99, 50), 0xFF010203u);
  Fill(window, 0x0A0B0C);
  ASSERT_TRUE(display_.Capture(window, &second));
  ASSERT_EQ(second.px.size(), 320u * 200u);
  EXPECT_EQ(Others(second, 0x0A0B0C), 0);

  // Refused as the server refuses it: a window not wholly on the screen, one not shown, one
  // gone.
  Shot refused;
  const unsigned long over = OpenWindow(900, 50, 320, 200, 0x123456);
  EXPECT_FALSE(display_.Capture(over, &refused));
  XUnmapWindow(display_.Connection(), window);
  XSync(display_.Connection(), False);
  EXPECT_FALSE(display_.Capture(window, &refused));
  XDestroyWindow(display_.Connection(), window);
  XSync(display_.Connection(), False);
  EXPECT_FALSE(display_.Capture(window, &refused));
}

}  // namespace

// What the tests of the player in a real window share: the player as a process on the display,
// and the pixels of its windows, kept for a person to look at.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "x_display.h"

class Player {
 public:
  // Starts the player on the project folder with the extra arguments (a stage file), on the
  // display, its output kept in the file log. The environment is the test's, with the variables
  // of `env` ("NAME=value", read before the others; "NAME" alone leaves it out), the display, no
  // SDL video driver of the tests, silent sound (music from the tests' small soundfont, unless
  // `env` names TW_SOUNDFONT), and the sanitizers' options: the X libraries
  // keep allocations to the end, which are not the program's leaks; any other report ends the
  // program with a failure. Unless `env` names SDL_RENDER_DRIVER, the window shows its frames
  // through SDL's software renderer, put straight on the window (kSoftwareRenderer); the tests
  // of the display itself pass kDesktopRenderer.
  Player(const std::string& display, const std::string& project, const std::string& log,
         const std::string& stage = "", const std::vector<std::string>& env = {});
  // Ends it at once when it still runs.
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit status, waiting up to ms (1000 + the signal for an end by a signal); -1 when it has
  // not ended: what each of its threads was doing is printed, and it is killed.
  int WaitExit(int ms);
  // Whether it still runs (it is not waited for).
  bool Running();
  // What the program and the sanitizers wrote.
  std::string Output() const;

 private:
  std::string log_;
  pid_t pid_ = -1;
};

// The player's frames shown through SDL's software renderer and put on the window by the X
// library alone: the same pixels as the OpenGL renderer's (the player scales nothing in these
// tests), without an OpenGL context, which Mesa's software rasterizer on a machine without a
// graphics card makes at each start and feeds at each frame (a start of the sanitizer player
// 0.7 s of processor time instead of 1.2 s; the window tests, each run alone, 101 s instead of
// 160). The default of the window tests.
extern const std::vector<std::string> kSoftwareRenderer;
// The renderer SDL chooses itself, the one players meet on a desktop (OpenGL): for the tests of
// what the display does to the player (its start, its window destroyed on each screen, the
// display lost) and of the title screen.
extern const std::vector<std::string> kDesktopRenderer;
// Whether the running process has loaded the OpenGL library (libGLX), as SDL's OpenGL renderer
// does.
bool LoadedOpenGl(pid_t pid);

// The pause between a key let go and the next key pressed. The game's screens read the keys'
// state once a frame: a frame must see a key let go before the next press, or it takes the two
// for one press held. The pause is a span that grows with the load, counted from the release:
// what the test does meanwhile (waiting for the screen's answer, for a window) counts towards
// it, and the next press waits only for what is left of it.
class KeyPause {
 public:
  explicit KeyPause(int ms) : ms_(ms) {}
  // A key was let go now.
  void Released();
  // Waits for what is left of the pause since the last release.
  void BeforePress() const;

 private:
  int ms_;
  long long readyAt_ = 0;  // NowMs() from which a key may go down
};

// Title menu rows of the sample game (every entry enabled, in kind order).
constexpr int kRowFreePlay = 3;
constexpr int kRowReplay = 4;
constexpr int kRowOptions = 5;

// The row of the sample's title menu that the star cursor is on (column x 176, rows 32 pixels
// high from y 240) in a 640 x 480 shot; -1 when none shows it.
int TitleCursorRow(const Shot& shot);

// An 8-bit BMP of the sample game, read by hand: the colour of each pixel.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB, rows top-down
};
bool ReadBmp8(const std::string& path, Picture* out);

// Whether the sample's hero stands at its place at the stage's start: its shirt (the sample's
// red, 220 40 40) in a 640 x 480 shot.
bool SampleHeroAtStart(const Shot& shot);

// Starts the virtual display of a test of the player in a real window. Without Xvfb the test is
// skipped; without xdotool, or when the display does not come up, it fails. The caller returns
// then (IsSkipped, HasFatalFailure).
void StartTestDisplay(XDisplay& display);

// Copies the sample game, as the build wrote it, into the folder `project` (in a folder that
// exists): a game of the test's own to play and change. A copy that fails fails the test; the
// caller returns then (HasFatalFailure).
void CopySampleGame(const std::string& project);

// The window's pixels (0: the whole screen); a failed capture fails the test. With TW_E2E_SHOTS
// set to a folder, each shot is also written there as a PNG file numbered in order and named by
// the test, for a person to look at.
Shot CaptureKept(const XDisplay& display, unsigned long window);
// The same of what the screen shows in the window's place (XDisplay::CaptureOnScreen).
Shot CaptureOnScreenKept(const XDisplay& display, unsigned long window);

// Whether the player's output says that its window was closed from outside, as it says when it
// ends on it: "the window was closed from outside: window 0x... destroyed by another program"
// (however it learnt it: the display's report, a request refused on the window, or asking).
bool NamesTheLostWindow(const std::string& output);
// The same for a dialog's window: "the dialog was closed from outside: window 0x... destroyed by
// another program".
bool NamesTheLostDialog(const std::string& output);

// The names of the regular files in a folder, in the order the folder lists them (none when it
// cannot be read).
std::vector<std::string> RegularFilesIn(const std::string& folder);

// Where the text engine's own picture of a text (Shift-JIS; the dialogs' face and size: 9-point
// gothic, black, without anti-aliasing) stands in the shot over the dialogs' face colour (or
// another background: a list's and an edit's is white): every pixel of the text's cell equal.
// The places where it is found (the top-left corners of its cell).
std::vector<std::pair<int, int>> FindDialogText(const Shot& shot, const std::string& sjis,
                                                uint32_t background = 0xF0F0F0u);

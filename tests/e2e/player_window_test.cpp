// The player program in a real window on a virtual X display, on a copy of the sample game:
// the title screen, free play of a stage chosen in the file dialog, the hero walking, a replay
// saved with F1 and played back from the title, music switched off and on in the options, the
// close request of the window and the window destroyed by another program, a game folder that
// cannot be written and a second copy refused, a stage named at start that does not exist, and
// the world map after a play of a stage entered at once. Each test starts its own Xvfb; without
// Xvfb or xdotool the tests are skipped. Every wait for the screen's answer to a key stretches
// with the load, and a key is never pressed again for an answer that comes late.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/png_file.h"
#include "fixture/fixture.h"
#include "project/shell_state.h"
#include "project/stage.h"
#include "sample_game.h"
#include "support/bytes.h"
#include "support/spawn.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "window_kit.h"
#include "x_display.h"

namespace fs = std::filesystem;

namespace {



uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The hero's standing place at the stage's start (window pixels), and the stretch of ground
// to its right that it walks into (short of the spring, whose top has the same red).
constexpr int kHeroX0 = 20, kHeroY0 = 360, kHeroX1 = 80, kHeroY1 = 416;
constexpr int kWalkX1 = 500;
// The hero's shirt has 14 pixels of the red; other red things in these stretches are smaller.
constexpr int kShirtPixels = 10;

// Pixels of the hero's shirt (the sample's red, 220 40 40) in the area.
int ShirtPixels(const Shot& shot, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += (shot.At(x, y) & 0xFFFFFF) == 0xDC2828;
  return n;
}

bool HeroAtStart(const Shot& shot) { return ShirtPixels(shot, kHeroX0, kHeroY0, kHeroX1, kHeroY1) >= kShirtPixels; }

// The hero has left its start and is seen further right.
bool HeroWalkedRight(const Shot& shot) {
  return ShirtPixels(shot, kHeroX0, kHeroY0, kHeroX1, kHeroY1) == 0 &&
         ShirtPixels(shot, kHeroX1, kHeroY0, kWalkX1, kHeroY1) >= kShirtPixels;
}

class PlayerWindow : public testing::Test {
 protected:
  void SetUp() override {
    StartTestDisplay(display_);
    if (IsSkipped() || HasFatalFailure()) return;
    project_ = dir_ / "game";
    ASSERT_NO_FATAL_FAILURE(CopySampleGame(project_));
    ASSERT_TRUE(ReadBmp8(TW_SAMPLE_GAME_DIR "/bmp/Title.bmp", &title_));
    ASSERT_EQ(title_.w, 640);
    ASSERT_EQ(title_.h, 480);
  }

  // Starts the player (on a stage named on its command line, when given) and waits for its
  // window, focused.
  void StartPlayer(const std::vector<std::string>& env = {}, const std::string& stage = "") {
    player_.reset(new Player(display_.Name(), project_, dir_ / "player.log", stage, env));
    ASSERT_GT(player_->Pid(), 0);
    window_ = display_.WaitWindow(player_->Pid(), {}, LoadStretchedMs(30000));
    ASSERT_NE(window_, 0u) << "no window; the program wrote:\n" << player_->Output();
    display_.Focus(window_);
  }

  // The window's pixels (the main window's unless another is named), kept as PNG files when the
  // environment asks (CaptureKept).
  Shot Capture() const { return CaptureOf(window_); }
  // The pixels of another window, or of the whole screen (0).
  Shot CaptureOf(unsigned long window) const { return CaptureKept(display_, window); }

  // Points of a 16-pixel grid outside the menu (its surface and cursor lie over the picture)
  // where the window does not show the title picture's colour.
  int TitleMismatches(const Shot& shot) const {
    if (shot.w != 640 || shot.h != 480) return -1;
    int bad = 0;
    for (int y = 0; y < 480; y += 16)
      for (int x = 0; x < 640; x += 16) {
        if (x >= 144 && x < 448 && y >= 224 && y < 480) continue;
        bad += (shot.At(x, y) & 0xFFFFFF) != title_.rgb[static_cast<size_t>(y) * 640 + x];
      }
    return bad;
  }

  // The title has taken its key: it fades out, or another screen shows.
  std::function<bool(const Shot&)> LeavingTheTitle = [this](const Shot& shot) { return TitleMismatches(shot) > 100; };
  // The options screen has taken its key to leave: its entries' cursor is gone.
  static bool LeavingTheOptions(const Shot& shot) { return OptionsCursorRow(shot, kEntryCursorX) == -1; }

  // Captures the window until the condition holds of a shot, up to ms.
  // The limits of the waits below are those of a machine with a processor to spare, stretched
  // by the load; they are generous, since the sanitizer builds (ThreadSanitizer above all) run
  // the program several times slower. A wait that succeeds ends at once.
  bool WaitShot(const std::function<bool(const Shot&)>& cond, int ms) const {
    return WaitFor([&] { return cond(Capture()); }, LoadStretchedMs(ms), 20);
  }

  // How long a screen is given to answer a key, before the load stretches it. A frame takes the
  // press and shows its answer within a few frames on a machine with a processor to spare; on a
  // loaded one frames come later, a screen that starts music waits for the window thread, and
  // the whole program can stand still for seconds (9 s seen beside a busy loop on every
  // processor). The wait is long, so that an answer that comes late is still awaited.
  static constexpr int kAnswerMs = 15000;
  // How often a key is pressed for one answer. A key is pressed again only when the screen has
  // not answered for all of kAnswerMs, stretched: then no frame took the press, and none will (a
  // window thread held up takes a short press and its release together, or passes a button's
  // release to the screens together with the next button, which the screens then take for one
  // held since the last). A press is never repeated for an answer that comes late.
  static constexpr int kPresses = 3;

  // Waits until the condition holds and the screen stands still (`same` finds no change between
  // the captures of a span that grows with the load): a fade has ended, and a screen that draws
  // its cursor or its walker only once it takes keys shows it. The last shot in *out.
  bool WaitSteady(const std::function<bool(const Shot&)>& cond,
                  const std::function<bool(const Shot&, const Shot&)>& same, int ms, Shot* out = nullptr) const {
    const int span = LoadStretchedMs(400);
    Shot last;
    long long since = 0;
    return WaitFor(
        [&] {
          Shot shot = Capture();
          if (!cond(shot) || last.px.empty() || !same(shot, last)) {
            last = std::move(shot);
            since = NowMs();
            return false;
          }
          if (NowMs() - since < span) return false;
          if (out) *out = std::move(shot);
          return true;
        },
        LoadStretchedMs(ms), 20);
  }

  bool WaitTitle(int ms) {
    return WaitFor([&] { return TitleMismatches(Capture()) == 0; }, LoadStretchedMs(ms), 20);
  }

  // The row of the title menu the star cursor is on (the picture menu: cursor column at x 176,
  // rows 32 pixels high from y 240); -1 when none shows it.
  static int CursorRow(const Shot& shot) {
    for (int row = 0; row < 7; ++row) {
      const uint32_t c = shot.At(192, 256 + 32 * row);
      const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      if (r > 200 && g > 160 && b < 120) return row;
    }
    return -1;
  }

  // A key pressed and let go, held 150 ms by xdotool itself (the time a spawn takes on a loaded
  // machine falls before the press, not inside it), after the pause since the last key let go
  // (keyPause_). The dialogs and message boxes take keys as events, in order, however late they
  // read them. The game's screens read the keys' state once a frame, at most 60 a second, and a
  // direction held 18 frames (300 ms) repeats: the hold is seen by a frame and too short to
  // repeat.
  void Tap(const char* key) {
    keyPause_.BeforePress();
    display_.Xdotool({"keydown", key, "sleep", "0.15", "keyup", key});
    keyPause_.Released();
  }
  // A key held down until KeyUp, after the pause since the last key let go.
  void KeyDown(const char* key) {
    keyPause_.BeforePress();
    display_.Xdotool({"keydown", key});
  }
  void KeyUp(const char* key) {
    display_.Xdotool({"keyup", key});
    keyPause_.Released();
  }

  // A button of the game's screens, held down until the screen answers (`answered`, within
  // kAnswerMs stretched by the load), then let go; whether it answered (kPresses). The screens
  // take a button once per press however long it is held, and a press held until its answer
  // cannot fall between two frames of a loaded machine. (Not for the directions: held, they
  // repeat.)
  bool Press(const char* key, const std::function<bool()>& answered) {
    for (int i = 0; i < kPresses; ++i) {
      KeyDown(key);
      const bool done = WaitFor(answered, LoadStretchedMs(kAnswerMs), 20);
      KeyUp(key);
      if (done) return true;
      std::printf("%s was not answered in %d ms: the press was lost\n", key, LoadStretchedMs(kAnswerMs));
    }
    return false;
  }
  bool PressUntilShown(const char* key, const std::function<bool(const Shot&)>& cond) {
    return Press(key, [&] { return cond(Capture()); });
  }

  // The small cursor of the menus (the cursor sheet's yellow triangle, 8 × 12 dots) inside the
  // rectangle x0..x1 × y0..y1 (ends excluded): the top-left corner of its dots as
  // CursorAt(x, y); -1 when it is not there.
  static constexpr int CursorAt(int x, int y) { return y * 640 + x; }
  static int SmallCursorIn(const Shot& shot, int x0, int y0, int x1, int y1) {
    if (shot.w != 640 || shot.h != 480) return -1;
    int n = 0, left = x1, top = y1;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t c = shot.At(x, y);
        if (((c >> 16) & 255) > 200 && ((c >> 8) & 255) > 160 && (c & 255) < 120) {
          ++n;
          left = std::min(left, x);
          top = std::min(top, y);
        }
      }
    return n >= 40 ? CursorAt(left, top) : -1;
  }

  // The map around the walker (the view: its cell at (288, 224)), outside what the screen draws
  // over the map: the walker, the stage's name and best score above it, the confirmation menu
  // below it, the lives at the top right and the ranking window on the right. The points where
  // two shots differ there: the left 200 dots of the screen, and the rows from the walker's down
  // to x 360 but for the walker's cell.
  static bool OverTheMap(int x, int y) {
    return x < 360 && !(x >= 200 && y < 224) && !(x >= 288 && x < 320 && y >= 224 && y < 256);
  }
  static int MapDifferences(const Shot& a, const Shot& b) {
    if (a.w != 640 || a.h != 480 || b.w != 640 || b.h != 480) return -1;
    int n = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 360; ++x) n += OverTheMap(x, y) && (a.At(x, y) & 0xFFFFFF) != (b.At(x, y) & 0xFFFFFF);
    return n;
  }
  // Where two shots differ as MapDifferences counts them, for a failure's message: the count and
  // the box around the points. With TW_E2E_SHOTS set, both shots are kept there too.
  static std::string DescribeMapDifferences(const Shot& a, const Shot& b) {
    if (a.w != 640 || a.h != 480 || b.w != 640 || b.h != 480)
      return "a shot of " + std::to_string(a.w) + " x " + std::to_string(a.h);
    int n = 0, x0 = 640, y0 = 480, x1 = -1, y1 = -1;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 360; ++x) {
        if (!OverTheMap(x, y) || (a.At(x, y) & 0xFFFFFF) == (b.At(x, y) & 0xFFFFFF)) continue;
        ++n;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    if (const char* folder = std::getenv("TW_E2E_SHOTS")) {
      WritePngFile((std::string(folder) + "/map-seen.png").c_str(), a.w, a.h, a.px.data());
      WritePngFile((std::string(folder) + "/map-expected.png").c_str(), b.w, b.h, b.px.data());
    }
    return std::to_string(n) + " points differ, within x " + std::to_string(x0) + ".." + std::to_string(x1) + ", y " +
           std::to_string(y0) + ".." + std::to_string(y1);
  }

  // The world map has faded in after the title and stands still (the walker takes keys): the
  // shot in *map.
  bool WaitMapSteady(Shot* map = nullptr) {
    return WaitSteady(LeavingTheTitle,
                      [](const Shot& a, const Shot& b) { return MapDifferences(a, b) == 0; }, kAnswerMs, map);
  }

  // The row of the options screen that a cursor starting at column x is on (the entries' cursor
  // at 48, the value's at 192; rows 16 pixels high from y 96); -1 when none shows it.
  static constexpr int kEntryCursorX = 48, kValueCursorX = 192;
  static int OptionsCursorRow(const Shot& shot, int x0) {
    if (shot.w != 640 || shot.h != 480) return -1;
    for (int row = 0; row < 6; ++row)
      for (int x = x0; x < x0 + 16; ++x) {
        const uint32_t c = shot.At(x, 96 + 16 * row + 8);
        const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        if (r > 200 && g > 160 && b < 120) return row;
      }
    return -1;
  }

  // Whether the options screen shows the music switch (row 1, its value at x 208) as "ON": the
  // text's light pixels end before x 240, where "OFF" goes on.
  static int MusicShownOn(const Shot& shot) {
    if (shot.w != 640 || shot.h != 480) return -1;
    for (int y = 112; y < 128; ++y)
      for (int x = 240; x < 256; ++x) {
        const uint32_t c = shot.At(x, y);
        if (((c >> 16) & 255) > 180 && ((c >> 8) & 255) > 180 && (c & 255) > 180) return 0;
      }
    return 1;
  }

  // Moves the title menu's cursor to the row, watching where it is: each press moves it one row
  // and is answered before the next.
  bool CursorTo(int row) {
    int now = -1;
    if (!WaitShot([&](const Shot& shot) { return (now = CursorRow(shot)) >= 0; }, kAnswerMs)) return false;
    for (int i = 0; i < 16 && now >= 0 && now != row; ++i) now = StepAndRead(now > row ? "Up" : "Down", CursorRow, now);
    return now == row;
  }

  // Presses the button (Press) until what `read` finds on the screen is shown and differs from
  // `before`, the value last seen: a screen read before the frame that takes the press would have
  // the loops around press once too often. The new value; -1 when the screen did not answer.
  int PressAndRead(const char* key, const std::function<int(const Shot&)>& read, int before) {
    int now = before;
    const bool changed = PressUntilShown(key, [&](const Shot& shot) {
      now = read(shot);
      return now != -1 && now != before;
    });
    return changed ? now : -1;
  }

  // The same for a direction: tapped (Tap), and its answer awaited as long (kAnswerMs, stretched;
  // kPresses).
  int StepAndRead(const char* direction, const std::function<int(const Shot&)>& read, int before) {
    int now = before;
    for (int i = 0; i < kPresses; ++i) {
      Tap(direction);
      if (WaitShot([&](const Shot& shot) {
            now = read(shot);
            return now != -1 && now != before;
          }, kAnswerMs))
        return now;
      std::printf("%s was not answered in %d ms: the press was lost\n", direction, LoadStretchedMs(kAnswerMs));
    }
    return -1;
  }

  // A window of the player's other than its main window, opened by the key of the game's screen
  // (held until it shows); 0 when none came.
  unsigned long PressForWindow(const char* key) {
    unsigned long window = 0;
    Press(key, [&] { return (window = display_.WaitWindow(player_->Pid(), {window_}, 0)) != 0; });
    return window;
  }

  // The dialog window the key opens; it is focused.
  unsigned long OpenDialog(const char* key = "z") {
    const unsigned long dialog = PressForWindow(key);
    if (dialog) {
      display_.Focus(dialog);
      // SDL gives a window the keyboard a moment after the focus comes (200 ms), counted from
      // when the program reads the focus event.
      SleepMs(LoadStretchedMs(300));
    }
    return dialog;
  }

  // Takes the entry of the focused file dialog's list that lies `down` rows below its first
  // ("[..]"): folders come first, then the files, each in name order.
  void ChooseInDialog(int down) {
    for (int i = 0; i < down; ++i) Tap("Down");
    Tap("Return");
  }

  // Asks the window to close; the program must end in order, within two seconds where the
  // machine lets that be measured (CloseClock), without a sanitizer report. The exit is awaited
  // well past the limit, so that a slow close is told apart from one that never ends.
  void CloseAndExpectCleanExit() {
    display_.RequestClose(window_);
    const CloseClock close;
    const int code = player_->WaitExit(ExitWaitMs());
    EXPECT_EQ(code, 0) << player_->Output();
    EXPECT_TRUE(close.WithinLimit("closing")) << "closing ends the process within two seconds, not "
                                             << close.ElapsedMs() << " ms";
    ExpectNoSanitizerReport();
  }

  // Another program destroys the window: a close from outside, which ends the program with
  // status 0 within the close limit, without a sanitizer report, and with the line that says the
  // window was closed from outside.
  void DestroyAndExpectACloseFromOutside() {
    ASSERT_EQ(display_.Xdotool({"windowclose", std::to_string(window_)}), 0);
    const CloseClock close;
    const int code = player_->WaitExit(ExitWaitMs());
    ASSERT_NE(code, -1) << "the program did not end";
    EXPECT_EQ(code, 0) << player_->Output();
    EXPECT_TRUE(close.WithinLimit("the end after the window's loss"))
        << "the program ends within two seconds, not " << close.ElapsedMs() << " ms";
    ExpectNoSanitizerReport();
    EXPECT_TRUE(NamesTheLostWindow(player_->Output())) << player_->Output();
  }

  void ExpectNoSanitizerReport() const {
    const std::string out = player_->Output();
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
  }

  // Free play from the title: the stage file `down` rows below "[..]" chosen in the file dialog
  // (by default c01-1.stg4_000, after "[old_ver]"), until the stage is drawn with the hero at its
  // start.
  void OpenFreePlayStage(int down = 2) {
    ASSERT_TRUE(CursorTo(kRowFreePlay));
    const unsigned long dialog = OpenDialog();
    ASSERT_NE(dialog, 0u) << "no file dialog";
    CaptureOf(dialog);  // for the screenshots
    ChooseInDialog(down);
    ASSERT_TRUE(display_.WaitWindowGone(dialog, LoadStretchedMs(kAnswerMs)));
    display_.Focus(window_);
    ASSERT_TRUE(WaitShot([](const Shot& shot) { return HeroAtStart(shot); }, 30000)) << "the stage is not drawn";
  }

  // F1, held until play sees it, saves the attempt in play: the save dialog proposes a name in
  // user_data\rpl4, taken as it is; `name` is the file it writes.
  void SaveReplayWithF1(const std::string& name = "c01_00.rpl4_790") {
    ASSERT_TRUE(ReplayFiles().empty());
    KeyDown("F1");
    const unsigned long save = display_.WaitWindow(player_->Pid(), {window_}, LoadStretchedMs(30000));
    KeyUp("F1");
    ASSERT_NE(save, 0u) << "no save dialog";
    display_.Focus(save);
    SleepMs(LoadStretchedMs(300));
    Tap("Return");
    ASSERT_TRUE(display_.WaitWindowGone(save, LoadStretchedMs(kAnswerMs)));
    display_.Focus(window_);
    // The proposal: the stage as the progress keeps it (the series number and the extension
    // dropped: "c01."), the replay extension, "_00" before it. The file is written under a
    // temporary name first and renamed when whole: the folder holds the final name alone.
    const std::vector<std::string> saved = {name};
    WaitFor([&] { return ReplayFiles() == saved; }, LoadStretchedMs(10000), 20);
    EXPECT_EQ(ReplayFiles(), saved);
  }

  // The title's replay entry with the one replay file, until the stage is drawn with the hero at
  // its start.
  void OpenReplay() {
    ASSERT_TRUE(CursorTo(kRowReplay));
    const unsigned long load = OpenDialog();
    ASSERT_NE(load, 0u) << "no file dialog";
    ChooseInDialog(1);  // [..], the replay
    ASSERT_TRUE(display_.WaitWindowGone(load, LoadStretchedMs(kAnswerMs)));
    display_.Focus(window_);
    ASSERT_TRUE(WaitShot([](const Shot& shot) { return HeroAtStart(shot); }, 30000)) << "the replay did not start";
  }

  std::vector<std::string> ReplayFiles() const { return RegularFilesIn(project_ + "/user_data/rpl4"); }

  TempDir dir_;
  XDisplay display_;
  std::string project_;
  Picture title_;
  std::unique_ptr<Player> player_;
  unsigned long window_ = 0;
  // A frame of the game's screens sees each key let go before the next goes down.
  KeyPause keyPause_{150};
};


TEST_F(PlayerWindow, TitleScreenShowsThenTheCloseRequestEndsTheProgram) {
  StartPlayer(kDesktopRenderer);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000)) << TitleMismatches(Capture()) << " grid points differ from Title.bmp";
  EXPECT_TRUE(LoadedOpenGl(player_->Pid())) << "the title was not shown through OpenGL";
  CloseAndExpectCleanExit();
  // The window placement is saved on closing (32 bytes).
  EXPECT_EQ(ReadFileBytes(project_ + "/user_data/Window.dat").size(), 32u);
}

// An X server that makes no OpenGL context for a program that asks it to draw them itself (a
// display reached over the network; Xvfb likewise refuses them) answers SDL's trial of its OpenGL
// renderer with a refused request, and SDL takes its next renderer. The refusal was SDL's question
// of what the display can do, not a failure of the display: the title shows, the close ends the
// program with status 0, and neither standard error nor the report log speak of the display.
TEST_F(PlayerWindow, ADisplayThatRefusesOpenGlContextsPlaysAndTheCloseIsClean) {
  std::vector<std::string> env = kDesktopRenderer;
  env.push_back("LIBGL_ALWAYS_INDIRECT=1");
  StartPlayer(env);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000)) << TitleMismatches(Capture()) << " grid points differ from Title.bmp";
  CloseAndExpectCleanExit();
  EXPECT_EQ(player_->Output().find("tessellwhirl: "), std::string::npos) << player_->Output();
  const std::string report = ReadFileBytes(project_ + "/Report_Game.txt");
  EXPECT_EQ(report.find("\nDisplay : "), std::string::npos) << report;
}

// The person turns to another program: the game stops and its picture stands still, and no
// frame comes to draw the window again. The window resized by another program (made half as
// large, then as large as before) shows the same picture, scaled to its new size each time:
// the window thread draws it again at each change of size, without a new frame.
TEST_F(PlayerWindow, AWindowResizedWhileThePictureStandsStillIsDrawnAgain) {
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000)) << TitleMismatches(Capture()) << " grid points differ from Title.bmp";
  ASSERT_NE(display_.OpenFocusedWindow(), 0u);
  Shot still;
  ASSERT_TRUE(WaitSteady([](const Shot& shot) { return shot.w == 640 && shot.h == 480; },
                         [](const Shot& a, const Shot& b) { return a.px == b.px; }, kAnswerMs, &still));
  // Points of an 8-pixel grid of a half-size shot whose colour is none of the four pixels of the
  // still picture it stands for (the scaling takes one of them).
  auto halfMismatches = [&still](const Shot& shot) {
    if (shot.w != 320 || shot.h != 240) return -1;
    int bad = 0;
    for (int y = 0; y < 240; y += 8)
      for (int x = 0; x < 320; x += 8) {
        const uint32_t c = shot.At(x, y);
        bool found = false;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) found = found || still.At(2 * x + dx, 2 * y + dy) == c;
        bad += !found;
      }
    return bad;
  };
  const std::string id = std::to_string(window_);
  ASSERT_EQ(display_.Xdotool({"windowsize", id, "320", "240"}), 0);
  int bad = -1;
  EXPECT_TRUE(WaitShot([&](const Shot& shot) { return (bad = halfMismatches(shot)) == 0; }, kAnswerMs))
      << "the half-size window does not show the picture scaled: " << bad << " grid points differ";
  ASSERT_EQ(display_.Xdotool({"windowsize", id, "640", "480"}), 0);
  EXPECT_TRUE(WaitShot([&](const Shot& shot) { return shot.px == still.px; }, kAnswerMs))
      << "the window made as large as before does not show the picture as before";
  CloseAndExpectCleanExit();
}

// A display that goes away under the running program ends it (the X library's fatal error
// exits the process) without any thread touching what the exit has freed: a failure, status 1,
// told in one line, the same in the report log.
TEST_F(PlayerWindow, LostDisplayEndsTheProgramWithoutASanitizerReport) {
  StartPlayer(kDesktopRenderer);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000));
  display_.Kill();
  EXPECT_EQ(player_->WaitExit(ExitWaitMs()), 1) << player_->Output();
  ExpectNoSanitizerReport();
  const std::vector<std::string> lines = LinesStartingWith(player_->Output(), "tessellwhirl: ");
  ASSERT_EQ(lines.size(), 1u) << player_->Output();
  EXPECT_EQ(lines[0].rfind("tessellwhirl: the window was lost: ", 0), 0u) << lines[0];
  const std::string report = ReadFileBytes(project_ + "/Report_Game.txt");
  EXPECT_NE(report.find("\nFailure : " + lines[0].substr(std::string("tessellwhirl: ").size()) + "\n"), std::string::npos)
      << report;
}

TEST_F(PlayerWindow, FreePlayThroughTheFileDialogThenF1SavesAReplayThatLoadsFromTheTitle) {
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000));
  ASSERT_NO_FATAL_FAILURE(OpenFreePlayStage());
  ASSERT_NO_FATAL_FAILURE(SaveReplayWithF1());
  CloseAndExpectCleanExit();

  // Again on the same folder: the replay entry of the title plays the saved file.
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000));
  ASSERT_NO_FATAL_FAILURE(OpenReplay());
  CloseAndExpectCleanExit();
}

TEST_F(PlayerWindow, OptionsScreenLeftWritesTheUserOptions) {
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000));
  // The same title without OpenGL: the window tests' own renderer.
  EXPECT_FALSE(LoadedOpenGl(player_->Pid()));
  ASSERT_TRUE(CursorTo(kRowOptions));
  ASSERT_TRUE(PressUntilShown("z", LeavingTheTitle));
  // The entries' cursor shows once the screen has faded in and takes keys; x leaves it.
  ASSERT_TRUE(WaitShot([](const Shot& shot) { return OptionsCursorRow(shot, kEntryCursorX) == 0; }, 30000));
  ASSERT_TRUE(PressUntilShown("x", LeavingTheOptions));
  ASSERT_TRUE(WaitTitle(30000)) << "the options screen did not return to the title";
  // The defaults: version, field count 4, four fields, string count 1, "aaa" with its length.
  const std::string options = ReadFileBytes(project_ + "/user_data/Option.dat");
  ASSERT_EQ(options.size(), 36u);
  EXPECT_EQ(Le32(options, 0), 790u);
  EXPECT_EQ(Le32(options, 4), 4u);
  EXPECT_EQ(options.substr(28), std::string("\x04\0\0\0aaa\0", 8));
  CloseAndExpectCleanExit();
}

TEST_F(PlayerWindow, HeroWalksWithTheRightKeyAndItsReplayWalksAgain) {
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000));
  ASSERT_NO_FATAL_FAILURE(OpenFreePlayStage());
  // With the right key held the hero leaves its start (once the start banner lets it go) and
  // is seen further right.
  KeyDown("Right");
  const bool walked = WaitShot([](const Shot& shot) { return HeroWalkedRight(shot); }, 30000);
  KeyUp("Right");
  ASSERT_TRUE(walked) << "the hero did not walk";
  ASSERT_NO_FATAL_FAILURE(SaveReplayWithF1());
  CloseAndExpectCleanExit();

  // The replay: the hero walks away from its start with no key pressed.
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000));
  ASSERT_NO_FATAL_FAILURE(OpenReplay());
  EXPECT_TRUE(WaitShot([](const Shot& shot) { return HeroWalkedRight(shot); }, 30000))
      << "the recorded walk was not played";
  CloseAndExpectCleanExit();
}

// Another program destroys the window (as xdotool windowclose does): the person closed the
// program from there. It takes the X server's refusals of its requests, closes in order within
// the close-time limit with status 0, without a sanitizer report, and says on its way out that
// the window was closed from outside. The placement it saves on closing is the window's last
// (its going is no minimising), whole (32 bytes).
TEST_F(PlayerWindow, WindowDestroyedFromOutsideEndsTheProgramInOrder) {
  StartPlayer(kDesktopRenderer);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(20000));
  ASSERT_NO_FATAL_FAILURE(DestroyAndExpectACloseFromOutside());
  EXPECT_EQ(ReadFileBytes(project_ + "/user_data/Window.dat").size(), 32u);
}

// The window destroyed by another program as soon as it shows, while start-up still loads what
// the title needs: a close from outside, as later: status 0 within the close limit, the line that
// says so, no sanitizer report.
TEST_F(PlayerWindow, WindowDestroyedAsSoonAsItShowsIsAClose) {
  StartPlayer(kDesktopRenderer);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NO_FATAL_FAILURE(DestroyAndExpectACloseFromOutside());
  EXPECT_EQ(LinesStartingWith(player_->Output(), "tessellwhirl: ").size(), 1u) << player_->Output();
}

// System.ini leaves the back-end open (Direct3D=2): the start dialog asks for it before the main
// window shows. Another program destroys the dialog's window: a close from outside, not a failed
// start-up. Status 0 within the close limit, one line that says the dialog was closed from
// outside, no failure in the report log, and no choice saved.
TEST_F(PlayerWindow, TheStartDialogDestroyedByAnotherProgramIsAClose) {
  WriteFileBytes(project_ + "/System.ini", "Direct3D=2\nWindowMode=1\nVSync=1\nShowFps=0\nEnglish=1\nExit\n");
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  const unsigned long dialog = window_;
  SleepMs(LoadStretchedMs(300));  // until it takes keys: the dialog has started
  ASSERT_EQ(display_.Xdotool({"windowclose", std::to_string(dialog)}), 0);
  const CloseClock close;
  const int code = player_->WaitExit(ExitWaitMs());
  ASSERT_NE(code, -1) << "the program did not end";
  EXPECT_EQ(code, 0) << player_->Output();
  EXPECT_TRUE(close.WithinLimit("the end after the dialog's loss"))
      << "the program ends within two seconds, not " << close.ElapsedMs() << " ms";
  ExpectNoSanitizerReport();
  const std::string out = player_->Output();
  EXPECT_TRUE(NamesTheLostDialog(out)) << out;
  EXPECT_EQ(LinesStartingWith(out, "tessellwhirl: ").size(), 1u) << out;
  EXPECT_EQ(out.find("start-up failed"), std::string::npos) << out;
  const std::string report = ReadFileBytes(project_ + "/Report_Game.txt");
  EXPECT_TRUE(LinesStartingWith(report, "Failure : ").empty()) << report;
  EXPECT_FALSE(fs::exists(project_ + "/user_data/Boot.dat"));
}

// The screens of the sample game that another program may destroy the window on.
enum class ShownScreen { kTitle, kWorldMap, kChallenge, kChallengeRanking, kOptions, kStage, kFileDialog };

struct ShownScreenCase {
  const char* name;
  ShownScreen screen;
};

void PrintTo(const ShownScreenCase& c, std::ostream* os) { *os << c.name; }

class DestroyedOnEveryScreen : public PlayerWindow, public testing::WithParamInterface<ShownScreenCase> {
 protected:
  static constexpr int kRowChallenge = 2;

  // The stage select screen's cursor (32 x 32 at x 32, y 160 on its first row).
  static bool ChallengeListShown(const Shot& shot) { return SmallCursorIn(shot, 32, 160, 64, 192) != -1; }

  // The whole-screen panel (the boxes' picture from (1, 1), 638 x 478) shows its stripe every
  // fourth row down to the bottom: at x 620, right of every text and of the ranking, each
  // screen row 4k + 1 of rows 401..477 differs from the rows above and below it.
  static bool StripedToTheBottom(const Shot& shot) {
    if (shot.w != 640 || shot.h != 480) return false;
    for (int y = 401; y <= 477; y += 4) {
      const uint32_t c = shot.At(620, y) & 0xFFFFFF;
      if (c == (shot.At(620, y - 1) & 0xFFFFFF) || c == (shot.At(620, y + 1) & 0xFFFFFF)) return false;
    }
    return true;
  }

  // Pixels that differ between two shots in the ranking window's place (x 292.., y 108..).
  static int RankingAreaDifferences(const Shot& a, const Shot& b) {
    if (a.w != 640 || a.h != 480 || b.w != 640 || b.h != 480) return -1;
    int n = 0;
    for (int y = 120; y < 440; y += 2)
      for (int x = 300; x < 560; x += 2) n += (a.At(x, y) & 0xFFFFFF) != (b.At(x, y) & 0xFFFFFF);
    return n;
  }

  // Shows the screen; *shown is the window it shows in (the file dialog's own, or the main
  // window).
  void ReachScreen(ShownScreen screen, unsigned long* shown) {
    *shown = window_;
    if (screen == ShownScreen::kStage) {
      ASSERT_TRUE(WaitShot(HeroAtStart, 30000)) << "the stage is not drawn";
      return;
    }
    ASSERT_TRUE(WaitTitle(30000));
    switch (screen) {
      case ShownScreen::kTitle: return;
      case ShownScreen::kFileDialog:
        ASSERT_TRUE(CursorTo(kRowFreePlay));
        *shown = OpenDialog();
        ASSERT_NE(*shown, 0u) << "no file dialog";
        CaptureOf(*shown);  // for the screenshots
        return;
      case ShownScreen::kWorldMap:
        ASSERT_TRUE(CursorTo(0));
        ASSERT_TRUE(PressUntilShown("z", LeavingTheTitle));
        ASSERT_TRUE(WaitMapSteady()) << "no world map";
        return;
      case ShownScreen::kOptions:
        ASSERT_TRUE(CursorTo(kRowOptions));
        ASSERT_TRUE(PressUntilShown("z", LeavingTheTitle));
        ASSERT_TRUE(WaitShot([](const Shot& shot) { return OptionsCursorRow(shot, kEntryCursorX) == 0; }, kAnswerMs));
        EXPECT_TRUE(WaitShot(StripedToTheBottom, kAnswerMs)) << "the options' panel stops short of the bottom";
        return;
      case ShownScreen::kChallenge:
      case ShownScreen::kChallengeRanking: {
        ASSERT_TRUE(CursorTo(kRowChallenge));
        ASSERT_TRUE(PressUntilShown("z", LeavingTheTitle));
        Shot list;
        ASSERT_TRUE(WaitSteady(ChallengeListShown, [](const Shot& a, const Shot& b) { return a.px == b.px; }, kAnswerMs,
                               &list))
            << "no challenge list";
        EXPECT_TRUE(StripedToTheBottom(list)) << "the challenge list's panel stops short of the bottom";
        if (screen == ShownScreen::kChallenge) return;
        // Button 3 shows the ranking of the stage under the cursor on the panel.
        Shot ranking;
        ASSERT_TRUE(PressUntilShown("c", [&](const Shot& shot) {
          ranking = shot;
          return RankingAreaDifferences(shot, list) > 500;
        })) << "no ranking";
        EXPECT_TRUE(StripedToTheBottom(ranking)) << "the ranking's panel stops short of the bottom";
        return;
      }
      case ShownScreen::kStage: return;
    }
  }
};

// Another program destroys the window (xdotool windowclose) on each screen, or the file dialog's
// window over the title: a close from outside. The program ends within the close limit with
// status 0 and one line that says the window (the dialog) was closed from outside, whatever the
// screen draws then (the challenge list and its ranking redraw the whole screen every frame). It
// ends through its orderly close: the report log tells the loss, and the window's placement is
// saved whole.
TEST_P(DestroyedOnEveryScreen, EndsTheProgramAndSaysSo) {
  const ShownScreenCase& c = GetParam();
  StartPlayer(kDesktopRenderer, c.screen == ShownScreen::kStage ? "data\\stg4\\c01-1.stg4_000" : "");
  ASSERT_FALSE(HasFatalFailure());
  unsigned long shown = 0;
  ASSERT_NO_FATAL_FAILURE(ReachScreen(c.screen, &shown));
  ASSERT_EQ(display_.Xdotool({"windowclose", std::to_string(shown)}), 0);
  const CloseClock close;
  const int code = player_->WaitExit(ExitWaitMs());
  ASSERT_NE(code, -1) << c.name << ": the program did not end";
  std::printf("%s: the program ended %lld ms after its window was destroyed\n", c.name, close.ElapsedMs());
  EXPECT_EQ(code, 0) << player_->Output();
  EXPECT_TRUE(close.WithinLimit(c.name)) << c.name << ": the program ends within two seconds, not " << close.ElapsedMs()
                                         << " ms";
  ExpectNoSanitizerReport();
  const std::string out = player_->Output();
  if (c.screen == ShownScreen::kFileDialog) {
    EXPECT_TRUE(NamesTheLostDialog(out)) << out;
  } else {
    EXPECT_TRUE(NamesTheLostWindow(out)) << out;
  }
  EXPECT_EQ(LinesStartingWith(out, "tessellwhirl: ").size(), 1u) << out;
  const std::string report = ReadFileBytes(project_ + "/Report_Game.txt");
  EXPECT_FALSE(LinesStartingWith(report, "Display : window 0x").empty()) << report;
  EXPECT_EQ(report.find("ended from outside its shutdown"), std::string::npos) << report;
  EXPECT_EQ(ReadFileBytes(project_ + "/user_data/Window.dat").size(), 32u) << "the placement is saved on the orderly close";
}

const ShownScreenCase kShownScreens[] = {
    {"Title", ShownScreen::kTitle},       {"WorldMap", ShownScreen::kWorldMap},
    {"Challenge", ShownScreen::kChallenge}, {"ChallengeRanking", ShownScreen::kChallengeRanking},
    {"Options", ShownScreen::kOptions},   {"Stage", ShownScreen::kStage},
    {"FileDialog", ShownScreen::kFileDialog},
};
INSTANTIATE_TEST_SUITE_P(Screens, DestroyedOnEveryScreen, testing::ValuesIn(kShownScreens),
                         [](const testing::TestParamInfo<ShownScreenCase>& info) { return std::string(info.param.name); });

// Music switched off and on again in the options screen: the title plays its music again, the
// program goes on and closes in order.
TEST_F(PlayerWindow, MusicSwitchedOffAndOnInTheOptionsGoesOnPlaying) {
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(20000));
  for (const int on : {0, 1}) {
    SCOPED_TRACE(on ? "music on" : "music off");
    ASSERT_TRUE(CursorTo(kRowOptions));
    ASSERT_TRUE(PressUntilShown("z", LeavingTheTitle));
    // The entries' cursor on the first row, then on the music entry.
    ASSERT_TRUE(WaitShot([](const Shot& shot) { return OptionsCursorRow(shot, kEntryCursorX) == 0; }, kAnswerMs));
    const auto entryRow = [](const Shot& shot) { return OptionsCursorRow(shot, kEntryCursorX); };
    ASSERT_EQ(StepAndRead("Down", entryRow, 0), 1);
    ASSERT_TRUE(PressUntilShown("z", [](const Shot& shot) { return OptionsCursorRow(shot, kValueCursorX) == 1; }))
        << "the music switch is not being edited";
    // Up turns the switch, watching the value shown ("OFF" reaches past x 240, "ON" does not).
    int shown = MusicShownOn(Capture());
    if (shown != on) shown = StepAndRead("Up", MusicShownOn, shown);
    ASSERT_EQ(shown, on);
    ASSERT_TRUE(PressUntilShown("z", [](const Shot& shot) { return OptionsCursorRow(shot, kValueCursorX) == -1; }));
    ASSERT_TRUE(PressUntilShown("x", LeavingTheOptions));
    ASSERT_TRUE(WaitTitle(kAnswerMs)) << "the options screen did not return to the title\n" << player_->Output();
    // The music switch of Option.dat (offset 12).
    const std::string options = ReadFileBytes(project_ + "/user_data/Option.dat");
    ASSERT_EQ(options.size(), 36u);
    EXPECT_EQ(Le32(options, 12), static_cast<uint32_t>(on));
  }
  // The title goes on with its music.
  SleepMs(1000);
  ASSERT_TRUE(WaitTitle(5000));
  CloseAndExpectCleanExit();
}

// A game folder in which no file can be made: a box says so before anything else, and once it
// is answered the program ends with a failure and the line that names it.
TEST_F(PlayerWindow, UnwritableGameFolderShowsABoxThenEndsWithAFailure) {
  ScopedUnwritableDir unwritable(project_);
  if (!unwritable.Made()) GTEST_SKIP() << unwritable.Reason();
  player_.reset(new Player(display_.Name(), project_, dir_ / "player.log"));
  ASSERT_GT(player_->Pid(), 0);
  const unsigned long box = display_.WaitWindowNamed(reinterpret_cast<const char*>(u8"エラー"), LoadStretchedMs(30000));
  ASSERT_NE(box, 0u) << "no box; the program wrote:\n" << player_->Output();
  window_ = box;
  display_.Focus(box);
  SleepMs(LoadStretchedMs(500));
  Capture();
  Tap("Return");
  EXPECT_EQ(player_->WaitExit(ExitWaitMs()), 1) << player_->Output();
  EXPECT_NE(player_->Output().find("tessellwhirl: the game folder " + project_ + " cannot be written"), std::string::npos)
      << player_->Output();
  ExpectNoSanitizerReport();
}

// A stage chosen in free play that does not load: its box, then the program ends as a failure
// (status 1), the failure in the report log and on standard error; also where another program
// destroys the window while the box stands (a failure is never told as a close).
class BrokenStageBox : public PlayerWindow, public testing::WithParamInterface<bool> {};

TEST_P(BrokenStageBox, EndsAsAFailureToldInTheReportLogAndOnStandardError) {
  const bool destroyed = GetParam();
  WriteFileBytes(project_ + "/data/stg4/broken.stg4_000", "x");
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000));
  ASSERT_TRUE(CursorTo(kRowFreePlay));
  const unsigned long dialog = OpenDialog();
  ASSERT_NE(dialog, 0u) << "no file dialog";
  ChooseInDialog(2);  // [..], [old_ver], broken.stg4_000
  ASSERT_TRUE(display_.WaitWindowGone(dialog, LoadStretchedMs(kAnswerMs)));
  const unsigned long box = display_.WaitWindow(player_->Pid(), {window_}, LoadStretchedMs(30000));
  ASSERT_NE(box, 0u) << "no box; the program wrote:\n" << player_->Output();
  display_.Focus(box);
  SleepMs(LoadStretchedMs(300));
  if (destroyed) {
    ASSERT_EQ(display_.Xdotool({"windowclose", std::to_string(window_)}), 0);
  } else {
    Tap("Return");
  }
  EXPECT_EQ(player_->WaitExit(ExitWaitMs()), 1) << player_->Output();
  const std::string line = "the stage file data\\stg4\\broken.stg4_000 cannot be loaded: damaged or cut short";
  EXPECT_EQ(LinesStartingWith(player_->Output(), "tessellwhirl: "), std::vector<std::string>{"tessellwhirl: " + line})
      << player_->Output();
  EXPECT_NE(ReadFileBytes(project_ + "/Report_Game.txt").find("\nFailure : " + line + "\n"), std::string::npos);
  ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(FreePlay, BrokenStageBox, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "WindowDestroyedWhileItStands" : "Answered");
});

// The sample game in a folder whose path holds characters that code page 932 has no code for,
// with a stage named so too and a title that ends in a lead byte alone.
class OddFolderWindow : public PlayerWindow {
 protected:
  void SetUp() override {
    PlayerWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string odd = dir_ / reinterpret_cast<const char*>(u8"Jeux vidéo ü/Привет 🎮/game");
    fs::create_directories(fs::path(odd).parent_path());
    fs::rename(project_, odd);
    project_ = odd;
    fs::copy_file(project_ + "/data/stg4/c01-1.stg4_000",
                  project_ + "/data/stg4/" + reinterpret_cast<const char*>(u8"é🎮-1.stg4_000"));
    std::string system = ReadFileBytes(project_ + "/data/System.dat");
    const size_t title = system.find(std::string("Star Sprout Adventure\0", 22));
    ASSERT_NE(title, std::string::npos);
    system[title + 21] = '\x81';  // in place of the terminating zero
    WriteFileBytes(project_ + "/data/System.dat", system);
  }
};

// It plays there: the window's title is valid UTF-8; the free-play dialog lists the stage under
// its own name, and it is played; the replay saved with F1, the options, the window's placement
// and the report log are written in that folder; the replay is listed by the replay dialog and
// played again on the next start.
TEST_F(OddFolderWindow, TheSampleGamePlaysThereAndWritesItsFilesThere) {
  // Leaks are looked for in this run: a title the X library cannot convert leaks its copy. The
  // D-Bus library that SDL starts keeps its memory to the end.
  WriteFileBytes(dir_ / "leaks.supp", "leak:libdbus-1.so\n");
  const std::vector<std::string> leaks = {
      "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1",
      "LSAN_OPTIONS=suppressions=" + (dir_ / "leaks.supp")};
  StartPlayer(leaks);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000));
  EXPECT_EQ(display_.WindowName(window_), reinterpret_cast<const char*>(u8"Star Sprout Adventure\uFFFD"));
  // The files in name order: é🎮-1 is the last, six rows below "[..]".
  ASSERT_NO_FATAL_FAILURE(OpenFreePlayStage(6));
  ASSERT_NO_FATAL_FAILURE(SaveReplayWithF1(reinterpret_cast<const char*>(u8"é🎮_00.rpl4_790")));
  CloseAndExpectCleanExit();
  EXPECT_EQ(ReadFileBytes(project_ + "/user_data/Window.dat").size(), 32u);
  EXPECT_EQ(ReadFileBytes(project_ + "/Report_Game.txt").rfind("App : ver 790\n", 0), 0u);

  // Again: the options are written there, and the replay plays from the title's replay entry.
  StartPlayer(leaks);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000));
  ASSERT_TRUE(CursorTo(kRowOptions));
  ASSERT_TRUE(PressUntilShown("z", LeavingTheTitle));
  ASSERT_TRUE(WaitShot([](const Shot& shot) { return OptionsCursorRow(shot, kEntryCursorX) == 0; }, 30000));
  ASSERT_TRUE(PressUntilShown("x", LeavingTheOptions));
  ASSERT_TRUE(WaitTitle(30000)) << "the options screen did not return to the title";
  EXPECT_EQ(ReadFileBytes(project_ + "/user_data/Option.dat").size(), 36u);
  ASSERT_NO_FATAL_FAILURE(OpenReplay());
  CloseAndExpectCleanExit();
}

// A second start in the same folder asks whether to end the running program; answered No
// (Right to the No button, then Enter: a Yes/No box takes no Escape), the second ends with a failure that says why, and the first goes on.
TEST_F(PlayerWindow, SecondCopyRefusedEndsWithAFailureAndTheFirstGoesOn) {
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(20000));
  Player second(display_.Name(), project_, dir_ / "second.log");
  ASSERT_GT(second.Pid(), 0);
  const unsigned long question =
      display_.WaitWindowNamed(reinterpret_cast<const char*>(u8"二重起動"), LoadStretchedMs(30000));
  ASSERT_NE(question, 0u) << "no question; the second program wrote:\n" << second.Output();
  display_.Focus(question);
  SleepMs(LoadStretchedMs(500));
  display_.Xdotool({"key", "Right"});
  display_.Xdotool({"key", "Return"});
  EXPECT_EQ(second.WaitExit(ExitWaitMs()), 1) << second.Output();
  EXPECT_NE(second.Output().find("tessellwhirl: the program is already running in this folder"), std::string::npos)
      << second.Output();
  display_.Focus(window_);
  ASSERT_TRUE(WaitTitle(kAnswerMs)) << "the first program goes on";
  CloseAndExpectCleanExit();
}

// ---- Dialogs and message boxes over the game ----

// A player started on a damaged copy of the sample game: its first window is its error box.
class StartupBox : public PlayerWindow {
 protected:
  void StartOnFolderWithoutSystemDat() {
    fs::remove(project_ + "/data/System.dat");
    player_.reset(new Player(display_.Name(), project_, dir_ / "player.log"));
    ASSERT_GT(player_->Pid(), 0);
    box_ = display_.WaitWindow(player_->Pid(), {}, LoadStretchedMs(30000));
    ASSERT_NE(box_, 0u) << "no box; the program wrote:\n" << player_->Output();
    SleepMs(LoadStretchedMs(300));  // until it takes keys
  }
  // The process ends within the close limit, without a sanitizer report.
  void ExpectEndsWithinTheLimit(const CloseClock& close, const char* how) {
    EXPECT_NE(player_->WaitExit(ExitWaitMs()), -1) << how << ": the program did not end";
    EXPECT_TRUE(close.WithinLimit(how)) << how << ": " << close.ElapsedMs() << " ms";
    ExpectNoSanitizerReport();
  }
  unsigned long box_ = 0;
};

// The box of a failed start-up is drawn in the program's own dialog: its text's pixels are the
// text engine's picture of the message, found once; it has the keyboard without anyone giving
// it the focus (there is no window manager), and Enter ends it and the program with it.
TEST_F(StartupBox, TheErrorBoxShowsTheMessageInTheDialogFontAndEnterEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(StartOnFolderWithoutSystemDat());
  EXPECT_EQ(display_.FocusedWindow(), box_);
  const Shot shot = CaptureOf(box_);
  EXPECT_EQ(FindDialogText(shot, "data\\System.dat の読み込みに失敗…").size(), 1u);
  EXPECT_EQ(FindDialogText(shot, "OK").size(), 1u);
  Tap("Return");
  ExpectEndsWithinTheLimit(CloseClock(), "Enter");
}

// Whatever ends the box: Escape (an OK box's answer), the window's close request, SIGTERM. Each
// ends the program within the close limit.
TEST_F(StartupBox, EscapeTheCloseRequestAndSigtermEndTheProgramWhileTheBoxIsUp) {
  for (const std::string how : {"Escape", "close", "SIGTERM"}) {
    ASSERT_NO_FATAL_FAILURE(StartOnFolderWithoutSystemDat());
    // The box is still up after a second: nothing ends it but the person or the signal.
    SleepMs(LoadStretchedMs(1000));
    ASSERT_FALSE(display_.WaitWindowGone(box_, 0)) << how;
    const CloseClock close;
    if (how == "Escape") {
      display_.Xdotool({"key", "Escape"});
    } else if (how == "close") {
      display_.RequestClose(box_);
    } else {
      kill(player_->Pid(), SIGTERM);
    }
    ExpectEndsWithinTheLimit(close, how.c_str());
  }
}

// The second copy of the program on the same folder asks whether to end the first. Escape
// does not answer a Yes/No question; the arrow and Enter answer No, and the second copy ends
// while the first goes on; SIGTERM ends the asking copy (it has no main window yet); Enter
// answers Yes: the first copy ends and the second starts.
TEST_F(PlayerWindow, TheSecondCopysQuestionIsAnsweredByItsKeysAndEndsBySigterm) {
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(20000));
  auto second = [&](std::unique_ptr<Player>& p, unsigned long* box) {
    p.reset(new Player(display_.Name(), project_, dir_ / "second.log"));
    ASSERT_GT(p->Pid(), 0);
    *box = display_.WaitWindow(p->Pid(), {}, LoadStretchedMs(30000));
    ASSERT_NE(*box, 0u) << p->Output();
    SleepMs(LoadStretchedMs(300));
  };
  std::unique_ptr<Player> b;
  unsigned long box = 0;
  ASSERT_NO_FATAL_FAILURE(second(b, &box));
  const Shot question = CaptureOf(box);
  CaptureOf(0);  // the question over the first copy's window, for the screenshots
  EXPECT_EQ(FindDialogText(question, "既に起動しています。").size(), 1u);
  EXPECT_EQ(FindDialogText(question, "はい").size(), 1u);
  EXPECT_EQ(FindDialogText(question, "いいえ").size(), 1u);
  Tap("Escape");
  SleepMs(LoadStretchedMs(700));
  EXPECT_FALSE(display_.WaitWindowGone(box, 0)) << "Escape answered a Yes/No question";
  Tap("Right");
  Tap("Return");
  EXPECT_NE(b->WaitExit(ExitWaitMs()), -1) << "No did not end the second copy";
  EXPECT_FALSE(display_.WaitWindowGone(window_, 500)) << "No ended the first copy";

  ASSERT_NO_FATAL_FAILURE(second(b, &box));
  kill(b->Pid(), SIGTERM);
  const CloseClock close;
  EXPECT_NE(b->WaitExit(ExitWaitMs()), -1) << "SIGTERM did not end the asking copy";
  EXPECT_TRUE(close.WithinLimit("SIGTERM to the asking copy")) << close.ElapsedMs() << " ms";
  EXPECT_FALSE(display_.WaitWindowGone(window_, 500)) << "SIGTERM to the second copy ended the first";

  ASSERT_NO_FATAL_FAILURE(second(b, &box));
  Tap("Return");
  EXPECT_NE(player_->WaitExit(ExitWaitMs()), -1) << "Yes did not end the first copy";
  // Start-up may make its window again (the drawing back-end's fall-back): the one that shows
  // the title.
  unsigned long main = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        for (unsigned long w : display_.WindowsOf(b->Pid())) {
          Shot shot;
          if (display_.Capture(w, &shot) && TitleMismatches(shot) == 0) main = w;
        }
        return main != 0;
      },
      LoadStretchedMs(30000)))
      << "the second copy did not start";
  ASSERT_NE(main, 0u) << b->Output();
  display_.RequestClose(main);
  EXPECT_EQ(b->WaitExit(ExitWaitMs()), 0) << b->Output();
  const std::string out = b->Output();
  EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
  EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
}

// The free-play file dialog over the game: it has the keyboard when it opens (Escape closes
// it), the game's window has it back when it closes (z opens the next one); while it is up the
// game's window takes no keys (its Escape would close the program); after a stage is chosen the
// game runs and walks with the keys, with nobody giving its window the focus.
TEST_F(PlayerWindow, TheFileDialogTakesTheKeyboardAndGivesItBackToTheGame) {
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(20000));
  ASSERT_TRUE(CursorTo(kRowFreePlay));
  unsigned long dialog = PressForWindow("z");
  ASSERT_NE(dialog, 0u) << "no file dialog";
  SleepMs(LoadStretchedMs(300));
  EXPECT_EQ(display_.FocusedWindow(), dialog);
  Tap("Escape");
  ASSERT_TRUE(display_.WaitWindowGone(dialog, LoadStretchedMs(30000))) << "Escape did not reach the dialog";
  EXPECT_TRUE(WaitFor([&] { return display_.FocusedWindow() == window_; }, LoadStretchedMs(30000)));

  dialog = PressForWindow("z");
  ASSERT_NE(dialog, 0u) << "the game's window did not take z after the first dialog";
  SleepMs(LoadStretchedMs(300));
  display_.Focus(window_);
  Tap("Escape");
  SleepMs(LoadStretchedMs(1000));
  ASSERT_FALSE(display_.WaitWindowGone(dialog, 0)) << "the game's Escape closed the dialog";
  ASSERT_TRUE(player_->Running()) << "the game's window took Escape while the dialog was up";
  display_.Focus(dialog);
  SleepMs(LoadStretchedMs(300));
  ChooseInDialog(2);  // [..], [old_ver], c01-1.stg4_000
  ASSERT_TRUE(display_.WaitWindowGone(dialog, LoadStretchedMs(30000)));
  EXPECT_TRUE(WaitFor([&] { return display_.FocusedWindow() == window_; }, LoadStretchedMs(30000)));
  ASSERT_TRUE(WaitShot([](const Shot& shot) { return HeroAtStart(shot); }, 20000)) << "the stage is not played";
  KeyDown("Right");
  const bool walked = WaitShot([](const Shot& shot) { return HeroWalkedRight(shot); }, kAnswerMs);
  KeyUp("Right");
  EXPECT_TRUE(walked) << "the game's window did not take the keys after the dialog";
  CloseAndExpectCleanExit();
}

// A player that has tried to save into slot 1 of the save screen, where a folder stands in
// place of the slot's file: the box of the failed save, asked for by the game thread.
class SaveFailure : public PlayerWindow {
 protected:
  void OpenSaveFailureBox() {
    fs::create_directories(project_ + "/user_data/story/Story01.dat");
    StartPlayer();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitTitle(20000));
    ASSERT_TRUE(CursorTo(0));  // new game
    ASSERT_TRUE(PressUntilShown("z", LeavingTheTitle));
    ASSERT_TRUE(WaitMapSteady()) << "no world map";
    // The save screen on its plain background draws its small cursor only while it takes keys:
    // on the menu's first entry, then on the first slot, then on the question's second entry
    // (No), which Up takes to Yes. Each press is answered before the next.
    const auto plain = [](const Shot& s) {
      const uint32_t bg = s.At(5, 5);
      return s.w == 640 && s.At(630, 5) == bg && s.At(5, 470) == bg && s.At(630, 470) == bg && s.At(320, 100) == bg;
    };
    const auto cursor = [&](const Shot& s) { return plain(s) ? SmallCursorIn(s, 0, 0, 640, 480) : -1; };
    ASSERT_EQ(PressAndRead("x", cursor, -1), CursorAt(268, 196)) << "no save screen";
    ASSERT_EQ(PressAndRead("z", cursor, CursorAt(268, 196)), CursorAt(156, 164)) << "no slot list";
    ASSERT_EQ(PressAndRead("z", cursor, CursorAt(156, 164)), CursorAt(268, 420)) << "no confirmation";
    ASSERT_EQ(StepAndRead("Up", cursor, CursorAt(268, 420)), CursorAt(268, 404)) << "the question is not on Yes";
    box_ = PressForWindow("z");
    ASSERT_NE(box_, 0u) << "no box for the failed save";
    SleepMs(LoadStretchedMs(300));
  }
  unsigned long box_ = 0;
};

// The box stands over the game in the dialogs' font with the keyboard; the game's window takes
// no keys while it is up; Enter answers it, and the game's window has the keyboard again (its
// Escape closes the program).
TEST_F(SaveFailure, TheBoxStandsOverTheGameAndGivesTheKeyboardBack) {
  ASSERT_NO_FATAL_FAILURE(OpenSaveFailureBox());
  const unsigned long box = box_;
  EXPECT_EQ(display_.FocusedWindow(), box);
  EXPECT_EQ(FindDialogText(CaptureOf(box), "user_data\\story\\Story01.dat のセーブに失敗しました！").size(), 1u);
  CaptureOf(0);  // the box over the game, for the screenshots
  display_.Focus(window_);
  Tap("Escape");
  SleepMs(LoadStretchedMs(1000));
  ASSERT_TRUE(player_->Running()) << "the game's window took Escape while the box was up";
  ASSERT_FALSE(display_.WaitWindowGone(box, 0));
  display_.Focus(box);
  SleepMs(LoadStretchedMs(300));
  Tap("Return");
  ASSERT_TRUE(display_.WaitWindowGone(box, LoadStretchedMs(30000)));
  EXPECT_TRUE(WaitFor([&] { return display_.FocusedWindow() == window_; }, LoadStretchedMs(30000)));
  Tap("Escape");
  const CloseClock close;
  EXPECT_EQ(player_->WaitExit(ExitWaitMs()), 0) << player_->Output();
  EXPECT_TRUE(close.WithinLimit("Escape after the box")) << close.ElapsedMs() << " ms";
  ExpectNoSanitizerReport();
}

// SIGTERM while the game thread waits on its box: the program ends in order within the close
// limit.
TEST_F(SaveFailure, SigtermEndsTheProgramWhileTheBoxIsUp) {
  ASSERT_NO_FATAL_FAILURE(OpenSaveFailureBox());
  kill(player_->Pid(), SIGTERM);
  const CloseClock close;
  EXPECT_EQ(player_->WaitExit(ExitWaitMs()), 0) << player_->Output();
  EXPECT_TRUE(close.WithinLimit("SIGTERM with the box up")) << close.ElapsedMs() << " ms";
  ExpectNoSanitizerReport();
}
// A raw Shift-JIS stage file and its UTF-8 twin ("表-1.stg4_000" both ways, as an archive made
// on Windows unpacks beside a copy): the free-play dialog lists two rows, the UTF-8 one under its
// name and the raw one by its bytes (each drawn as U+FFFD), not the same name twice; the raw row
// plays the raw file (the UTF-8 one is broken: had it been opened, a box would have said so).
TEST_F(PlayerWindow, TwinStageFilesAreTwoRowsAndTheRawRowPlaysItsOwnFile) {
  fs::copy_file(project_ + "/data/stg4/c01-1.stg4_000", project_ + "/data/stg4/\x95\x5C-1.stg4_000");
  WriteFileBytes(project_ + "/data/stg4/" + reinterpret_cast<const char*>(u8"表-1.stg4_000"), "x");
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000));
  ASSERT_TRUE(CursorTo(kRowFreePlay));
  const unsigned long dialog = OpenDialog();
  ASSERT_NE(dialog, 0u) << "no file dialog";
  const Shot shot = CaptureOf(dialog);
  constexpr uint32_t kListBackground = 0xFFFFFF;
  EXPECT_EQ(FindDialogText(shot, "表-1.stg4_000", kListBackground).size(), 1u);
  EXPECT_EQ(FindDialogText(shot, "\xFF\xAD\xD2\xB5\xFF\xAD\xD1\xBC-1.stg4_000", kListBackground).size(), 1u);
  // [..], [old_ver], c01-1 .. c04-1, then the raw name (its first byte 0x95 sorts before the
  // UTF-8 one's 0xE8).
  ChooseInDialog(6);
  ASSERT_TRUE(display_.WaitWindowGone(dialog, LoadStretchedMs(kAnswerMs)));
  display_.Focus(window_);
  ASSERT_TRUE(WaitShot([](const Shot& s) { return HeroAtStart(s); }, 30000)) << "the raw stage is not drawn\n"
                                                                             << player_->Output();
  CloseAndExpectCleanExit();
}


// ---- The world map after a play ----

// The sample game with its first stage, the meadow, made a stage of two ways out: the hero
// stands on the ground with the goal flag two cells to its left and a pit with spikes at its
// bottom two cells to its right. Walking right is a miss, walking left a clear, and nothing
// happens while no key is held. After the clear the play goes back to the map by itself. The
// game starts with more lives than the sample's.
constexpr int kTwoWayHeroCol = 4, kTwoWayGoalCol = 1, kTwoWayPitCol = 7;

cStage TwoWayMeadow() {
  cStage stage = sample::BuildStage(0);
  stage.m_vPlacedBlock.clear();
  stage.m_vPlacedChara.clear();
  stage.m_vPlacedItem.clear();
  const cBlockData grass = fixture::Block(sample::CHIP_GRASS), dirt = fixture::Block(sample::CHIP_DIRT),
                   spikes = fixture::DeadlyBlock(sample::CHIP_SPIKES);
  for (int x = 0; x < 30; ++x) {
    const bool pit = x == kTwoWayPitCol || x == kTwoWayPitCol + 1;
    if (!pit) fixture::Place(stage, grass, x, 13);
    fixture::Place(stage, pit ? spikes : dirt, x, 14);
  }
  fixture::Place(stage, sample::GoalDef(), kTwoWayGoalCol, 12);
  fixture::Place(stage, sample::HeroDef(), kTwoWayHeroCol, 12);
  stage.m_bAutoContinue = 1;
  return stage;
}

// The hero at its start on that stage (it does not scroll there).
bool HeroAtTheTwoWayStart(const Shot& shot) {
  return ShirtPixels(shot, kTwoWayHeroCol * 32 - 16, 352, kTwoWayHeroCol * 32 + 48, 416) >= kShirtPixels;
}

class WorldMapWindow : public PlayerWindow {
 protected:
  void SetUp() override {
    PlayerWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fixture::Project project(project_);
    sample::BuildDatabase(project.database);
    cStage stage = TwoWayMeadow();
    ASSERT_TRUE(project.WriteStage(stage, sample::Stages()[0].file, 0));
    // Lives enough for the three misses (the game carries its lives from stage to stage).
    sample::BuildSystemData(project.systemData);
    project.systemData.m_vStartLives[GAMEMODE_STORY] = 9;
    ASSERT_TRUE(project.WriteSystemData());
  }

  // The rows of the world map's confirmation menu (16 dots high from y 260, the small cursor at
  // x 180) and of the choice after a miss (from y 272, the cursor at x 196); -1 when none shows.
  static int MapMenuRow(const Shot& shot) {
    const int at = SmallCursorIn(shot, 170, 255, 200, 300);
    return at < 0 ? -1 : (at / 640 - 260) / 16;
  }
  static int ChoiceRow(const Shot& shot) {
    const int at = SmallCursorIn(shot, 186, 267, 216, 312);
    return at < 0 ? -1 : (at / 640 - 272) / 16;
  }

  // On the map, the walker on the meadow's node: button 1 opens the confirmation menu on its
  // second entry, Up takes it to the first, button 1 plays the stage.
  void EnterTheStage() {
    ASSERT_EQ(PressAndRead("z", MapMenuRow, -1), 1) << "no confirmation menu";
    ASSERT_EQ(StepAndRead("Up", MapMenuRow, 1), 0);
    ASSERT_TRUE(PressUntilShown("z", [](const Shot& shot) { return MapMenuRow(shot) == -1; }));
    ASSERT_TRUE(WaitShot(HeroAtTheTwoWayStart, kAnswerMs)) << "the stage is not played";
  }

  // Right held from the start: the hero falls into the spikes, and after its death the choice
  // opens on its first entry, "Retry". Row 1 takes "Back to the map".
  void MissAndChoose(int row) {
    KeyDown("Right");
    const bool missed = WaitShot([](const Shot& shot) { return ChoiceRow(shot) == 0; }, kAnswerMs);
    KeyUp("Right");
    ASSERT_TRUE(missed) << "no choice after a miss";
    if (row == 1) {
      ASSERT_EQ(StepAndRead("Down", ChoiceRow, 0), 1);
    }
    ASSERT_TRUE(PressUntilShown("z", [](const Shot& shot) { return ChoiceRow(shot) == -1; }));
  }

  // Left held from the start: the hero takes the goal flag, and the stage is cleared. It is let
  // go once the play's screen fades out after the clear (its top bar darker than at the start)
  // or the map shows: no earlier, since the hero standing beside the flag has not always taken
  // it, and a shot may show the hero a few dots short of the flag's box. Left held a little
  // longer does nothing: the play stands still once cleared, and on the map the cell left of
  // the node is one the walker cannot enter.
  void Clear(const Shot& map) {
    Shot start;
    ASSERT_TRUE(WaitShot([&](const Shot& shot) { return HeroAtTheTwoWayStart(start = shot); }, kAnswerMs));
    const int bar = Brightness(start.At(5, 5));
    KeyDown("Left");
    const bool cleared = WaitShot(
        [&](const Shot& shot) { return Brightness(shot.At(5, 5)) < bar - 24 || MapDifferences(shot, map) == 0; },
        kAnswerMs);
    KeyUp("Left");
    ASSERT_TRUE(cleared) << "the stage was not cleared";
  }
  // The sum of a pixel's red, green and blue. A fade-in only brightens the bar, so one seen
  // darker than a shot of the stage's start belongs to the fade-out.
  static int Brightness(uint32_t c) { return ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255); }

  // Back on the map: from the first frame at full brightness on, the walker's surroundings are
  // those of the map as first shown, and they stay so while no key is pressed.
  void ExpectTheMapAroundTheWalker(const Shot& first, const char* after) {
    Shot last;
    ASSERT_TRUE(WaitShot([&](const Shot& shot) { return MapDifferences(last = shot, first) == 0; }, kAnswerMs))
        << after << ": the map does not show the walker's surroundings; " << DescribeMapDifferences(last, first);
    const long long end = NowMs() + LoadStretchedMs(1500);
    while (NowMs() < end) {
      const Shot shot = Capture();
      ASSERT_EQ(MapDifferences(shot, first), 0) << after << ": the view left the walker; " << DescribeMapDifferences(shot, first);
      SleepMs(20);
    }
  }
};

// NEW GAME, and at once, before the walker has moved, the meadow entered through its
// confirmation menu; after a miss the choice goes back to the map. The map shows the walker's
// surroundings as it did after NEW GAME, from the first frames back: so it does after a second
// miss that followed a retry, and after a clear.
TEST_F(WorldMapWindow, BackFromAStageEnteredAtOnceTheMapShowsTheWalkersSurroundings) {
  StartPlayer();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000));
  ASSERT_TRUE(CursorTo(0));  // new game
  ASSERT_TRUE(PressUntilShown("z", LeavingTheTitle));
  Shot first;
  ASSERT_TRUE(WaitMapSteady(&first)) << "no world map";

  ASSERT_NO_FATAL_FAILURE(EnterTheStage());
  ASSERT_NO_FATAL_FAILURE(MissAndChoose(1));
  ASSERT_NO_FATAL_FAILURE(ExpectTheMapAroundTheWalker(first, "after a miss"));

  ASSERT_NO_FATAL_FAILURE(EnterTheStage());
  ASSERT_NO_FATAL_FAILURE(MissAndChoose(0));
  ASSERT_TRUE(WaitShot([](const Shot& shot) { return ChoiceRow(shot) == -1 && HeroAtTheTwoWayStart(shot); }, kAnswerMs))
      << "the retry did not start the stage again";
  ASSERT_NO_FATAL_FAILURE(MissAndChoose(1));
  ASSERT_NO_FATAL_FAILURE(ExpectTheMapAroundTheWalker(first, "after a retry"));

  ASSERT_NO_FATAL_FAILURE(EnterTheStage());
  ASSERT_NO_FATAL_FAILURE(Clear(first));
  ASSERT_NO_FATAL_FAILURE(ExpectTheMapAroundTheWalker(first, "after a clear"));
  CloseAndExpectCleanExit();
}

// A stage named on the command line that does not exist, named with characters that code page
// 932 has no code for: the title menu opens, and standard error holds one line that names the
// file in its own characters and says why it was not played. The program closes in order.
TEST_F(PlayerWindow, AMissingStageNamedAtStartOpensTheTitleAndIsToldOnce) {
  const std::string stage = reinterpret_cast<const char*>(u8"data/stg4/nowhere é🎮.stg4");
  StartPlayer({}, stage);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitTitle(30000)) << player_->Output();
  const std::vector<std::string> told = {"tessellwhirl: the stage file " + stage +
                                         " named at start cannot be played: No such file or directory"};
  EXPECT_EQ(LinesStartingWith(player_->Output(), "tessellwhirl: "), told) << player_->Output();
  CloseAndExpectCleanExit();
  EXPECT_EQ(LinesStartingWith(player_->Output(), "tessellwhirl: "), told) << player_->Output();
}

}  // namespace

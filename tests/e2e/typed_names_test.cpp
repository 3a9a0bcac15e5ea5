// Names typed into the player's dialogs in a real window, with a character that code page 932 has
// no code for (é, typed by xdotool as a person's keyboard sends it): the replay saved with F1 under
// the name "rép" is written as rép.rpl4_790 and listed and played from the title's replay entry;
// the ranking name of the options, stored as Shift-JIS, refuses the é where it is typed, and the
// field shows the refusal with the display's bell. Each test starts its own Xvfb; without Xvfb the
// tests are skipped.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_engine.h"
#include "support/bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "window_kit.h"
#include "x_display.h"


namespace {

// The options screen's row of the ranking name.
constexpr int kOptionsRowName = 4;

const char* const kRep = reinterpret_cast<const char*>(u8"rép");
const char* const kRepFile = reinterpret_cast<const char*>(u8"rép.rpl4_790");

// Where a text of the dialogs' font (9-point gothic, without anti-aliasing) stands in the shot,
// drawn in `ink` over `paper`: every pixel of its cell equal. The text is given as the characters
// a person reads, so that the test needs no Shift-JIS code of a character without one.
std::vector<std::pair<int, int>> FindText(const Shot& shot, const std::u32string& text, uint32_t ink, uint32_t paper) {
  std::vector<std::pair<int, int>> found;
  std::shared_ptr<gfx::TextFace> face = gfx::TextFace::Open("ＭＳ Ｐゴシック", -12, 0, false);
  if (!face) return found;
  int w = 0;
  for (char32_t c : text) w += face->GlyphOf(c).advance;
  const int h = face->CellHeight();
  std::vector<uint8_t> cell(static_cast<size_t>(w) * h, 0);
  int pen = 0;
  for (char32_t c : text) {
    const gfx::Glyph& g = face->GlyphOf(c);
    for (int j = 0; j < g.height; ++j)
      for (int i = 0; i < g.width; ++i) {
        const int x = pen + g.left + i, y = face->Ascent() - g.top + j;
        if (g.coverage[static_cast<size_t>(j) * g.width + i] && x >= 0 && x < w && y >= 0 && y < h)
          cell[static_cast<size_t>(y) * w + x] = 1;
      }
    pen += g.advance;
  }
  for (int oy = 0; oy + h <= shot.h; ++oy)
    for (int ox = 0; ox + w <= shot.w; ++ox) {
      bool same = true;
      for (int y = 0; y < h && same; ++y)
        for (int x = 0; x < w && same; ++x)
          same = (shot.At(ox + x, oy + y) & 0xFFFFFF) == (cell[static_cast<size_t>(y) * w + x] ? ink : paper);
      if (same) found.emplace_back(ox, oy);
    }
  return found;
}

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// Strong red pixels: a dialog of the program shows none but an edit's refusal.
int RedPixels(const Shot& shot) {
  int n = 0;
  for (uint32_t p : shot.px) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    n += r > 180 && g < 100 && b < 100;
  }
  return n;
}

// The bells rung on the display, as the X keyboard extension tells them to a client that asks.
class BellWatch {
 public:
  explicit BellWatch(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (dpy_ && XkbQueryExtension(dpy_, &opcode, &event_, &error, &major, &minor)) {
      ok_ = XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
      XSync(dpy_, False);
    }
  }
  ~BellWatch() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool Ok() const { return ok_; }
  // The bells rung since the last call.
  int Rung() {
    int n = 0;
    while (dpy_ && XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      n += e.type == event_ && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify;
    }
    return n;
  }

 private:
  Display* dpy_ = nullptr;
  int event_ = 0;
  bool ok_ = false;
};

// Puts the keysym on a key of the display's keyboard that has none, as a keyboard of a language
// that writes it has it: a key xdotool then presses for it, where it would otherwise map a spare
// key for each press and take the mapping back at once, before a busy program has read the press.
bool BindKeysym(Display* dpy, KeySym lower, KeySym upper) {
  int min = 0, max = 0, per = 0;
  XDisplayKeycodes(dpy, &min, &max);
  KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(min), max - min + 1, &per);
  if (!map) return false;
  int free = 0;
  for (int k = max; k >= min && !free; --k) {
    bool empty = true;
    for (int i = 0; i < per; ++i) empty = empty && map[(k - min) * per + i] == NoSymbol;
    if (empty) free = k;
  }
  XFree(map);
  if (!free) return false;
  KeySym syms[2] = {lower, upper};
  XChangeKeyboardMapping(dpy, free, 2, syms, 1);
  XSync(dpy, False);
  return true;
}

class TypedNames : public testing::Test {
 protected:
  void SetUp() override {
    StartTestDisplay(display_);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(BindKeysym(display_.Connection(), XK_eacute, XK_Eacute)) << "no free key for é";
    project_ = dir_ / "game";
    ASSERT_NO_FATAL_FAILURE(CopySampleGame(project_));
  }

  // Starts the player and waits for its window, focused, and for the title menu's cursor.
  void StartPlayer() {
    player_.reset(new Player(display_.Name(), project_, dir_ / "player.log"));
    ASSERT_GT(player_->Pid(), 0);
    window_ = display_.WaitWindow(player_->Pid(), {}, LoadStretchedMs(30000));
    ASSERT_NE(window_, 0u) << "no window; the program wrote:\n" << player_->Output();
    display_.Focus(window_);
    ASSERT_TRUE(WaitShot(window_, [](const Shot& s) { return CursorRow(s) != -1; }, 30000)) << "no title menu";
  }

  Shot Capture(unsigned long window) const { return CaptureKept(display_, window); }

  bool WaitShot(unsigned long window, const std::function<bool(const Shot&)>& cond, int ms) const {
    return WaitFor([&] { return cond(Capture(window)); }, LoadStretchedMs(ms), 20);
  }

  // A key pressed and let go, held long enough for a frame to see it (under 200 ms: a direction
  // held longer repeats), after the pause since the last key let go.
  void Tap(const char* key) {
    keyPause_.BeforePress();
    display_.Xdotool({"keydown", key});
    SleepMs(std::min(LoadStretchedMs(100), 200));
    display_.Xdotool({"keyup", key});
    keyPause_.Released();
  }

  // The row of the title menu the star cursor is on (column x 176, rows 32 pixels high from
  // y 240); -1 when none shows it.
  static int CursorRow(const Shot& shot) {
    if (shot.w != 640 || shot.h != 480) return -1;
    for (int row = 0; row < 7; ++row) {
      const uint32_t c = shot.At(192, 256 + 32 * row);
      if (((c >> 16) & 255) > 200 && ((c >> 8) & 255) > 160 && (c & 255) < 120) return row;
    }
    return -1;
  }

  // The row of the options screen's entries that the cursor is on (x 48, rows 16 pixels high
  // from y 96); -1 when none shows it.
  static int OptionsRow(const Shot& shot) {
    if (shot.w != 640 || shot.h != 480) return -1;
    for (int row = 0; row < 6; ++row)
      for (int x = 48; x < 64; ++x) {
        const uint32_t c = shot.At(x, 96 + 16 * row + 8);
        if (((c >> 16) & 255) > 200 && ((c >> 8) & 255) > 160 && (c & 255) < 120) return row;
      }
    return -1;
  }

  // Moves a cursor that `read` finds on the screen to the row, pressing Up or Down and waiting
  // for each press to show, so that a slow frame is not pressed past.
  bool MoveTo(int row, const std::function<int(const Shot&)>& read) {
    int now = read(Capture(window_));
    for (int i = 0; i < 16 && now != row; ++i) {
      const int before = now;
      Tap(now > row ? "Up" : "Down");
      WaitShot(window_, [&](const Shot& s) {
        now = read(s);
        return now != -1 && now != before;
      }, 2500);
      if (now == -1) now = before;
    }
    return now == row;
  }

  // Presses the key until the window shows what it should. SDL gives a window the keyboard a
  // moment after the focus comes back to it from a dialog: a press before that is lost.
  bool PressUntilShown(const char* key, const std::function<bool(const Shot&)>& cond) {
    for (int i = 0; i < 3; ++i) {
      Tap(key);
      if (WaitShot(window_, cond, 10000)) return true;
    }
    return false;
  }

  // The dialog window the player opens next, focused, with the keyboard.
  unsigned long WaitDialog() {
    const unsigned long dialog = display_.WaitWindow(player_->Pid(), {window_}, LoadStretchedMs(30000));
    if (dialog) {
      display_.Focus(dialog);
      // SDL gives a window the keyboard a moment after the focus comes.
      SleepMs(LoadStretchedMs(300));
    }
    return dialog;
  }

  void CloseAndExpectCleanExit() {
    display_.RequestClose(window_);
    EXPECT_EQ(player_->WaitExit(ExitWaitMs()), 0) << player_->Output();
    const std::string out = player_->Output();
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
  }

  std::vector<std::string> ReplayFiles() const { return RegularFilesIn(project_ + "/user_data/rpl4"); }

  TempDir dir_;
  XDisplay display_;
  std::string project_;
  std::unique_ptr<Player> player_;
  unsigned long window_ = 0;
  KeyPause keyPause_{150};
};

// F1 in play opens the save dialog with its proposal selected; "rép" typed over it shows in the
// field and names the file: rép.rpl4_790 (UTF-8) is written. On the next start the title's replay
// entry lists it as "rép.rpl4_790" and plays it.
TEST_F(TypedNames, AReplayNamedWithACharacterWithoutACodeIsWrittenListedAndPlayed) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  ASSERT_TRUE(MoveTo(kRowFreePlay, CursorRow));
  Tap("z");
  unsigned long dialog = WaitDialog();
  ASSERT_NE(dialog, 0u) << "no file dialog";
  for (const char* key : {"Down", "Down", "Return"}) Tap(key);  // [..], [old_ver], c01-1.stg4_000
  ASSERT_TRUE(display_.WaitWindowGone(dialog, LoadStretchedMs(5000)));
  display_.Focus(window_);
  ASSERT_TRUE(WaitShot(window_, SampleHeroAtStart, 30000)) << "the stage is not drawn";

  ASSERT_TRUE(ReplayFiles().empty());
  display_.Xdotool({"keydown", "F1"});
  const unsigned long save = display_.WaitWindow(player_->Pid(), {window_}, LoadStretchedMs(30000));
  display_.Xdotool({"keyup", "F1"});
  ASSERT_NE(save, 0u) << "no save dialog";
  display_.Focus(save);
  SleepMs(LoadStretchedMs(300));
  ASSERT_EQ(display_.Xdotool({"type", kRep}), 0);
  EXPECT_TRUE(WaitShot(save, [](const Shot& s) { return FindText(s, U"rép", kBlack, kWhite).size() == 1; }, 10000))
      << "the name field does not show rép";
  Tap("Return");
  ASSERT_TRUE(display_.WaitWindowGone(save, LoadStretchedMs(5000)));
  display_.Focus(window_);
  const std::vector<std::string> saved = {kRepFile};
  WaitFor([&] { return ReplayFiles() == saved; }, LoadStretchedMs(10000), 20);
  EXPECT_EQ(ReplayFiles(), saved);
  CloseAndExpectCleanExit();

  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  ASSERT_TRUE(MoveTo(kRowReplay, CursorRow));
  Tap("z");
  dialog = WaitDialog();
  ASSERT_NE(dialog, 0u) << "no file dialog";
  // The first row, "[..]", is selected; the replay's row below it is black on white.
  EXPECT_TRUE(WaitShot(dialog, [](const Shot& s) { return FindText(s, U"rép.rpl4_790", kBlack, kWhite).size() == 1; },
                       10000))
      << "the replay dialog does not list rép.rpl4_790";
  for (const char* key : {"Down", "Return"}) Tap(key);
  ASSERT_TRUE(display_.WaitWindowGone(dialog, LoadStretchedMs(5000)));
  display_.Focus(window_);
  EXPECT_TRUE(WaitShot(window_, SampleHeroAtStart, 30000)) << "the replay did not start";
  CloseAndExpectCleanExit();
}

// The options' ranking name: the dialog opens with "aaa" selected; "Zé" typed takes the Z and
// refuses the é: the field turns red for a moment, the display's bell rings, and then the field
// shows "Z" as before. OK stores "Z" in the user options.
TEST_F(TypedNames, TheRankingNameRefusesACharacterWithoutACodeVisibly) {
  BellWatch bells(display_.Name());
  ASSERT_TRUE(bells.Ok()) << "the display has no keyboard extension to tell its bells";
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  ASSERT_TRUE(MoveTo(kRowOptions, CursorRow));
  Tap("z");
  ASSERT_TRUE(WaitShot(window_, [](const Shot& s) { return OptionsRow(s) == 0; }, 30000)) << "no options screen";
  ASSERT_TRUE(MoveTo(kOptionsRowName, OptionsRow));
  Tap("z");
  const unsigned long dialog = WaitDialog();
  ASSERT_NE(dialog, 0u) << "no name dialog";
  ASSERT_EQ(RedPixels(Capture(dialog)), 0);
  bells.Rung();

  ASSERT_EQ(display_.Xdotool({"type", reinterpret_cast<const char*>(u8"Zé")}), 0);
  // The field turns red, and the bell rings once.
  EXPECT_TRUE(WaitShot(dialog, [](const Shot& s) { return RedPixels(s) >= 60; }, 10000)) << "no refusal shown";
  int rung = 0;
  EXPECT_TRUE(WaitFor([&] { return (rung += bells.Rung()) > 0; }, LoadStretchedMs(5000), 20)) << "no bell";
  EXPECT_EQ(rung, 1);
  // Then the field as before: "Z" on white, no red.
  EXPECT_TRUE(WaitShot(dialog, [](const Shot& s) {
    return RedPixels(s) == 0 && FindText(s, U"Z", kBlack, kWhite).size() == 1;
  }, 10000)) << "the refusal did not go";
  Tap("Return");
  ASSERT_TRUE(display_.WaitWindowGone(dialog, LoadStretchedMs(5000)));
  display_.Focus(window_);
  EXPECT_EQ(bells.Rung(), 0);

  // Back to the title: the user options are written with the name "Z" (its length with the zero).
  ASSERT_TRUE(WaitShot(window_, [](const Shot& s) { return OptionsRow(s) == kOptionsRowName; }, 10000));
  ASSERT_TRUE(PressUntilShown("x", [](const Shot& s) { return CursorRow(s) != -1; })) << "no title";
  const std::string options = ReadFileBytes(project_ + "/user_data/Option.dat");
  ASSERT_EQ(options.size(), 34u);
  EXPECT_EQ(options.substr(28), std::string("\x02\0\0\0Z\0", 6));
  CloseAndExpectCleanExit();
}

}  // namespace

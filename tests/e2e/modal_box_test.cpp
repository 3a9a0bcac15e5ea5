// Message boxes opened from inside the player's file dialogs, in a real window: the free-play
// dialog's "not found" box for a typed name and its "not a file" box for a FIFO named like a
// stage (picked by a double click and by keys), and the replay-save dialog's question before it
// replaces a file. Each box is drawn, takes its keys and a click, and goes back to the dialog or
// ends it as answered; a close request or SIGTERM while one is up ends the program within the
// close limit. And a flood of keys typed at once in play does not hold SIGTERM's close. Each test
// starts its own Xvfb; without Xvfb the tests are skipped.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "window_kit.h"
#include "x_display.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPaper = 0xFFFFFF;

class ModalBox : public testing::Test {
 protected:
  void SetUp() override {
    StartTestDisplay(display_);
    if (IsSkipped() || HasFatalFailure()) return;
    project_ = dir_ / "game";
    ASSERT_NO_FATAL_FAILURE(CopySampleGame(project_));
  }

  // Starts the player (on a stage named at start, when given) and waits for its window, focused.
  void StartPlayer(const std::string& stage = "") {
    player_ = std::make_unique<Player>(display_.Name(), project_, dir_ / "player.log", stage);
    ASSERT_GT(player_->Pid(), 0);
    window_ = display_.WaitWindow(player_->Pid(), {}, LoadStretchedMs(30000));
    ASSERT_NE(window_, 0u) << "no window; the program wrote:\n" << player_->Output();
    display_.Focus(window_);
  }

  Shot Capture(unsigned long window) const { return CaptureKept(display_, window); }
  bool WaitShot(unsigned long window, const std::function<bool(const Shot&)>& cond, int ms) const {
    return WaitFor([&] { return cond(Capture(window)); }, LoadStretchedMs(ms), 20);
  }

  // A key pressed and let go by xdotool itself, after the pause since the last key let go. The
  // dialogs and boxes take keys as events, in order, however late they read them.
  void Tap(const char* key) {
    keyPause_.BeforePress();
    display_.Xdotool({"keydown", key, "sleep", "0.1", "keyup", key});
    keyPause_.Released();
  }

  // Clicks (twice for a double click) at a point of the window.
  void ClickAt(unsigned long window, int x, int y, int clicks = 1) {
    display_.Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click",
                      "--repeat", std::to_string(clicks), "--delay", "80", "1"});
  }

  // Free play (or another entry) from the title: the title menu's cursor moved to its row, each
  // press awaited, then z held until the file dialog shows. The dialog, focused; 0 when none came.
  unsigned long OpenFreePlayDialog(int row = kRowFreePlay) {
    if (!WaitShot(window_, [](const Shot& s) { return TitleCursorRow(s) != -1; }, 30000)) return 0;
    int now = TitleCursorRow(Capture(window_));
    for (int i = 0; i < 16 && now != row; ++i) {
      const int before = now;
      display_.Xdotool({"keydown", now > row ? "Up" : "Down", "sleep", "0.15", "keyup", now > row ? "Up" : "Down"});
      WaitShot(window_, [&](const Shot& s) { return (now = TitleCursorRow(s)) != -1 && now != before; }, 5000);
      if (now == -1) now = before;
    }
    if (now != row) return 0;
    return HoldForWindow("z");
  }

  // The key held until a window of the player other than its main window shows; that window,
  // focused, once it takes keys; 0 when none came.
  unsigned long HoldForWindow(const char* key) {
    display_.Xdotool({"keydown", key});
    const unsigned long window = display_.WaitWindow(player_->Pid(), {window_}, LoadStretchedMs(30000));
    display_.Xdotool({"keyup", key});
    if (window) Focused(window);
    return window;
  }

  // Waits until the window has the keyboard focus, and for SDL to give it the keys.
  void Focused(unsigned long window) {
    if (!WaitFor([&] { return display_.FocusedWindow() == window; }, LoadStretchedMs(5000), 20)) display_.Focus(window);
    SleepMs(LoadStretchedMs(300));
  }

  // The box that `key`, typed into the dialog, opens over it: it must be drawn with `text` (one of
  // its lines) and have the keyboard. 0 when none came or it is not drawn.
  unsigned long BoxAfter(const char* key, unsigned long dialog, const std::string& text) {
    Tap(key);
    return DrawnBox(dialog, text);
  }
  unsigned long DrawnBox(unsigned long dialog, const std::string& text) {
    const unsigned long box = display_.WaitWindow(player_->Pid(), {window_, dialog}, LoadStretchedMs(30000));
    EXPECT_NE(box, 0u) << "no box";
    if (!box) return 0;
    const bool drawn = WaitShot(box, [&](const Shot& s) { return FindDialogText(s, text).size() == 1; }, 10000);
    EXPECT_TRUE(drawn) << "the box is not drawn";
    if (!drawn) return 0;
    Focused(box);
    return box;
  }

  // The box is gone and the dialog under it is still up with the keyboard.
  void BackToTheDialog(unsigned long box, unsigned long dialog, const char* how) {
    EXPECT_TRUE(display_.WaitWindowGone(box, LoadStretchedMs(10000))) << how << " did not answer the box";
    EXPECT_FALSE(display_.WaitWindowGone(dialog, 0)) << how << " ended the dialog";
    Focused(dialog);
  }

  // The first place of the text in the window, which shows it `count` times, found within ms;
  // (-1, -1) when it does not show it so.
  std::pair<int, int> TextIn(unsigned long window, const std::string& text, uint32_t background, size_t count = 1,
                             int ms = 10000) {
    std::pair<int, int> at{-1, -1};
    WaitShot(window, [&](const Shot& s) {
      const std::vector<std::pair<int, int>> found = FindDialogText(s, text, background);
      if (found.size() == count) at = found.front();
      return found.size() == count;
    }, ms);
    return at;
  }

  // What the screen shows in the window's place, waited for.
  bool WaitScreen(unsigned long window, const std::function<bool(const Shot&)>& cond, int ms) const {
    return WaitFor([&] { return cond(CaptureOnScreenKept(display_, window)); }, LoadStretchedMs(ms), 20);
  }

  // The dialog as the screen shows it while the box stands over it: the same in two shots in a
  // row.
  Shot Settled(unsigned long dialog) {
    Shot last;
    EXPECT_TRUE(WaitScreen(dialog, [&](const Shot& s) {
      const bool same = s.w == last.w && s.h == last.h && s.px == last.px;
      last = s;
      return same;
    }, 10000)) << "the dialog does not stand still";
    return last;
  }

  // Another program's window laid over the dialog while the box stands over it, and taken away:
  // the dialog is drawn again at once, and the screen shows what it showed before, as the box and
  // the main window are; not the other window's pixels for as long as the box waits.
  void ExpectDrawnAgainWhenUncovered(unsigned long dialog, const char* what) {
    constexpr uint32_t kCover = 0x20C040;
    const Shot before = Settled(dialog);
    const unsigned long cover = display_.Cover(dialog, kCover);
    ASSERT_NE(cover, 0u) << what;
    EXPECT_TRUE(WaitScreen(dialog, [](const Shot& s) { return (s.At(2, 2) & 0xFFFFFF) == kCover; }, 5000))
        << what << ": the other window does not show over the dialog";
    display_.Uncover(cover);
    Shot last;
    const bool again = WaitScreen(dialog, [&](const Shot& s) {
      last = s;
      return s.w == before.w && s.h == before.h && s.px == before.px;
    }, 10000);
    size_t differ = 0;
    if (last.w == before.w && last.h == before.h) {
      for (size_t i = 0; i < last.px.size(); ++i) differ += last.px[i] != before.px[i];
    }
    EXPECT_TRUE(again) << what << ": the dialog is not drawn again; " << differ << " of its pixels differ from before";
  }

  // The program ends in order (status 0) within the close limit where the machine lets that be
  // measured, without a sanitizer report.
  void ExpectEndsWithinTheLimit(const CloseClock& close, const char* how) {
    EXPECT_EQ(player_->WaitExit(ExitWaitMs()), 0) << how << "\n" << player_->Output();
    EXPECT_TRUE(close.WithinLimit(how)) << how << ": the program ends within two seconds, not " << close.ElapsedMs()
                                        << " ms";
    const std::string out = player_->Output();
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
  }

  TempDir dir_;
  XDisplay display_;
  std::string project_;
  std::unique_ptr<Player> player_;
  unsigned long window_ = 0;
  KeyPause keyPause_{100};
};

// Free play: a name typed into the dialog's field that names no file opens the "not found" box,
// drawn over the dialog; Return, Space, Escape, Tab then Space, and a click on OK each answer it,
// and the dialog stays with the name in its field. A FIFO listed as a stage file opens the "not a
// file" box, by a double click on its row and by Return on the row; answered, it goes back to the
// dialog. SIGTERM while that box is up ends the program within the close limit.
TEST_F(ModalBox, TheFreePlayDialogsBoxesAreDrawnAnsweredAndEndWithTheProgram) {
  ASSERT_EQ(mkfifo((project_ + "/data/stg4/pipe.stg4_000").c_str(), 0600), 0);
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  const unsigned long dialog = OpenFreePlayDialog();
  ASSERT_NE(dialog, 0u) << "no file dialog";
  // The list has the focus: Tab takes it to the name field.
  Tap("Tab");
  ASSERT_EQ(display_.Xdotool({"type", "nosuch.stg4_000"}), 0);
  ASSERT_NE(TextIn(dialog, "nosuch.stg4_000", kPaper).first, -1) << "the name field does not show the name";

  const std::string notFound = "ファイルが見つかりません。";
  for (const char* how : {"Return", "space", "Escape", "Tab space", "click"}) {
    const unsigned long box = BoxAfter("Return", dialog, notFound);
    ASSERT_NE(box, 0u) << "before " << how;
    if (std::string(how) == "Tab space") {
      Tap("Tab");
      Tap("space");
    } else if (std::string(how) == "click") {
      const std::pair<int, int> ok = TextIn(box, "OK", 0xF0F0F0);
      ASSERT_NE(ok.first, -1) << "no OK button";
      ClickAt(box, ok.first + 5, ok.second + 6);
    } else {
      Tap(how);
    }
    BackToTheDialog(box, dialog, how);
    EXPECT_NE(TextIn(dialog, "nosuch.stg4_000", kPaper).first, -1) << how << ": the name field lost the name";
  }

  // [..], [old_ver], c01-1 .. c04-1, pipe.stg4_000: its row, double clicked.
  const std::pair<int, int> pipe = TextIn(dialog, "pipe.stg4_000", kPaper);
  ASSERT_NE(pipe.first, -1) << "the list does not show the FIFO";
  const std::string notAFile = "ファイルではありません。";
  ClickAt(dialog, pipe.first + 10, pipe.second + 6, 2);
  unsigned long box = DrawnBox(dialog, notAFile);
  ASSERT_NE(box, 0u) << "no box for the double click";
  Tap("Return");
  BackToTheDialog(box, dialog, "Return on the not-a-file box");
  // The row is selected and the list has the focus: Return takes it again.
  box = BoxAfter("Return", dialog, notAFile);
  ASSERT_NE(box, 0u) << "no box for Return on the row";
  const CloseClock close;
  kill(player_->Pid(), SIGTERM);
  ExpectEndsWithinTheLimit(close, "SIGTERM with the not-a-file box up");
}

// F1 in play: the save dialog given the name of a replay that exists asks before it replaces it.
// The question is drawn over the dialog; Escape does not answer it; Tab and Space answer No: the
// dialog stays with the name, the file is kept. Return asks again, and a click on Yes writes the
// file and ends the dialog; the play goes on. Asked once more, the main window's close request
// ends the program within the close limit, the file as written.
TEST_F(ModalBox, TheOverwriteQuestionKeepsOrReplacesTheReplayAndEndsWithTheProgram) {
  const std::string replay = project_ + "/user_data/rpl4/keep.rpl4_790";
  fs::create_directories(project_ + "/user_data/rpl4");
  WriteFileBytes(replay, "an older replay");
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  unsigned long dialog = OpenFreePlayDialog();
  ASSERT_NE(dialog, 0u) << "no file dialog";
  for (const char* key : {"Down", "Down", "Return"}) Tap(key);  // [..], [old_ver], c01-1.stg4_000
  ASSERT_TRUE(display_.WaitWindowGone(dialog, LoadStretchedMs(10000)));
  display_.Focus(window_);
  ASSERT_TRUE(WaitShot(window_, SampleHeroAtStart, 30000)) << "the stage is not drawn";

  const std::string question = "上書きしますか？";
  dialog = HoldForWindow("F1");
  ASSERT_NE(dialog, 0u) << "no save dialog";
  // The proposal is selected: "keep" replaces it, and the replay's extension is added. The name
  // shows twice: in the field and at the start of the list's row of the file.
  ASSERT_EQ(display_.Xdotool({"type", "keep"}), 0);
  ASSERT_NE(TextIn(dialog, "keep", kPaper, 2).first, -1) << "the name field does not show the name";
  unsigned long box = BoxAfter("Return", dialog, question);
  ASSERT_NE(box, 0u);
  Tap("Escape");
  SleepMs(LoadStretchedMs(700));
  EXPECT_FALSE(display_.WaitWindowGone(box, 0)) << "Escape answered a Yes/No question";
  Tap("Tab");
  Tap("space");
  BackToTheDialog(box, dialog, "Tab and Space");
  EXPECT_NE(TextIn(dialog, "keep", kPaper, 2).first, -1) << "the name field lost the name";
  EXPECT_EQ(ReadFileBytes(replay), "an older replay") << "No replaced the file";

  box = BoxAfter("Return", dialog, question);
  ASSERT_NE(box, 0u);
  const std::pair<int, int> yes = TextIn(box, "はい", 0xF0F0F0);
  ASSERT_NE(yes.first, -1) << "no Yes button";
  ClickAt(box, yes.first + 8, yes.second + 6);
  EXPECT_TRUE(display_.WaitWindowGone(box, LoadStretchedMs(10000))) << "the click did not answer the box";
  EXPECT_TRUE(display_.WaitWindowGone(dialog, LoadStretchedMs(10000))) << "Yes did not end the dialog";
  std::string written;
  EXPECT_TRUE(WaitFor([&] { return (written = ReadFileBytes(replay)) != "an older replay" && !written.empty(); },
                      LoadStretchedMs(10000), 20))
      << "Yes did not replace the file";
  display_.Focus(window_);
  EXPECT_TRUE(WaitShot(window_, SampleHeroAtStart, 10000)) << "the play does not go on";

  dialog = HoldForWindow("F1");
  ASSERT_NE(dialog, 0u) << "no second save dialog";
  ASSERT_EQ(display_.Xdotool({"type", "keep"}), 0);
  ASSERT_NE(TextIn(dialog, "keep", kPaper, 2).first, -1);
  box = BoxAfter("Return", dialog, question);
  ASSERT_NE(box, 0u);
  const CloseClock close;
  display_.RequestClose(window_);
  ExpectEndsWithinTheLimit(close, "the close request with the question up");
  EXPECT_EQ(ReadFileBytes(replay), written) << "the close replaced or lost the file";
}

// The free-play dialog under its "not found" box, and then F1's save dialog under its overwrite
// question: another window laid over each dialog and taken away leaves the dialog as it was.
// While the box stands, the dialog under it takes no input: keys typed into it, a double click on
// a stage of its list and its close request change nothing, and once the box is answered the
// dialog is as it was, with the name in its field; the stage is then chosen from it as before.
TEST_F(ModalBox, ADialogUnderItsBoxIsDrawnAgainWhenUncoveredAndTakesNoInput) {
  const std::string replay = project_ + "/user_data/rpl4/keep.rpl4_790";
  fs::create_directories(project_ + "/user_data/rpl4");
  WriteFileBytes(replay, "an older replay");
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  unsigned long dialog = OpenFreePlayDialog();
  ASSERT_NE(dialog, 0u) << "no file dialog";
  Tap("Tab");
  ASSERT_EQ(display_.Xdotool({"type", "nosuch.stg4_000"}), 0);
  ASSERT_NE(TextIn(dialog, "nosuch.stg4_000", kPaper).first, -1) << "the name field does not show the name";
  const std::pair<int, int> stage = TextIn(dialog, "c01-1.stg4_000", kPaper);
  ASSERT_NE(stage.first, -1) << "the list does not show c01-1";
  unsigned long box = BoxAfter("Return", dialog, "ファイルが見つかりません。");
  ASSERT_NE(box, 0u);
  ASSERT_NO_FATAL_FAILURE(ExpectDrawnAgainWhenUncovered(dialog, "the free-play dialog"));

  // The dialog given the keyboard and the pointer while the box stands.
  display_.Focus(dialog);
  Focused(dialog);
  ASSERT_EQ(display_.Xdotool({"type", "abc"}), 0);
  Tap("BackSpace");
  Tap("Return");
  ClickAt(dialog, stage.first + 10, stage.second + 6, 2);
  display_.RequestClose(dialog);
  SleepMs(LoadStretchedMs(700));
  EXPECT_FALSE(display_.WaitWindowGone(box, 0)) << "the dialog's input answered the box";
  EXPECT_FALSE(display_.WaitWindowGone(dialog, 0)) << "the dialog took its input while the box stood";
  EXPECT_EQ(display_.WindowsOf(player_->Pid()).size(), 3u) << "the dialog's input opened another window";
  display_.Focus(box);
  Focused(box);
  Tap("Return");
  BackToTheDialog(box, dialog, "Return");
  EXPECT_NE(TextIn(dialog, "nosuch.stg4_000", kPaper).first, -1) << "the name field lost the name";
  EXPECT_TRUE(FindDialogText(Capture(dialog), "nosuch.stg4_000a", kPaper).empty())
      << "the name field took the keys typed while the box stood";
  EXPECT_FALSE(display_.WaitWindowGone(dialog, LoadStretchedMs(700))) << "the dialog ended on input of the box's time";

  // The double click on the stage's row now chooses it.
  ClickAt(dialog, stage.first + 10, stage.second + 6, 2);
  ASSERT_TRUE(display_.WaitWindowGone(dialog, LoadStretchedMs(10000))) << "the stage was not chosen";
  display_.Focus(window_);
  ASSERT_TRUE(WaitShot(window_, SampleHeroAtStart, 30000)) << "the stage is not drawn";
  dialog = HoldForWindow("F1");
  ASSERT_NE(dialog, 0u) << "no save dialog";
  ASSERT_EQ(display_.Xdotool({"type", "keep"}), 0);
  ASSERT_NE(TextIn(dialog, "keep", kPaper, 2).first, -1) << "the name field does not show the name";
  box = BoxAfter("Return", dialog, "上書きしますか？");
  ASSERT_NE(box, 0u);
  ASSERT_NO_FATAL_FAILURE(ExpectDrawnAgainWhenUncovered(dialog, "the save dialog"));
  Tap("Tab");
  Tap("space");
  BackToTheDialog(box, dialog, "No");
  EXPECT_EQ(ReadFileBytes(replay), "an older replay");
  const CloseClock close;
  display_.RequestClose(window_);
  ExpectEndsWithinTheLimit(close, "the close request with the save dialog up");
}

// The replay dialog under its "not found" box: another window laid over the dialog and taken
// away leaves it as it was.
TEST_F(ModalBox, TheReplayDialogUnderItsBoxIsDrawnAgainWhenUncovered) {
  fs::create_directories(project_ + "/user_data/rpl4");
  WriteFileBytes(project_ + "/user_data/rpl4/keep.rpl4_790", "an older replay");
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  const unsigned long dialog = OpenFreePlayDialog(kRowReplay);
  ASSERT_NE(dialog, 0u) << "no replay dialog";
  Tap("Tab");
  ASSERT_EQ(display_.Xdotool({"type", "nosuch.rpl4_790"}), 0);
  ASSERT_NE(TextIn(dialog, "nosuch.rpl4_790", kPaper).first, -1) << "the name field does not show the name";
  const unsigned long box = BoxAfter("Return", dialog, "ファイルが見つかりません。");
  ASSERT_NE(box, 0u);
  ASSERT_NO_FATAL_FAILURE(ExpectDrawnAgainWhenUncovered(dialog, "the replay dialog"));
  Tap("Return");
  BackToTheDialog(box, dialog, "Return");
  const CloseClock close;
  display_.RequestClose(window_);
  ExpectEndsWithinTheLimit(close, "the close request with the replay dialog up");
}

// 4,000 presses of z typed at once in play, then SIGTERM: the close is not held behind the keys.
TEST_F(ModalBox, AFloodOfKeysDoesNotHoldTheClose) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer("data\\stg4\\c01-1.stg4_000"));
  ASSERT_TRUE(WaitShot(window_, SampleHeroAtStart, 60000)) << "the stage is not drawn\n" << player_->Output();
  ASSERT_EQ(display_.Xdotool({"type", "--delay", "0", std::string(4000, 'z')}), 0);
  const CloseClock close;
  kill(player_->Pid(), SIGTERM);
  ExpectEndsWithinTheLimit(close, "SIGTERM after 4,000 keys");
}

}  // namespace

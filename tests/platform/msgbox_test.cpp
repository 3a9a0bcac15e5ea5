#include "platform/msgbox.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/dialog.h"
#include "platform/file_chooser.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/report_sink.h"
#include "platform/text_engine.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "support/bytes.h"
#include "support/dialog_driver.h"
#include "support/temp_dir.h"
#include "support/test_thread.h"
#include "support/wait.h"

namespace {

std::vector<std::string> g_logged;
void Logger(const char* text, const char* caption) { g_logged.push_back(std::string(caption) + "|" + text); }

TEST(MessageBox, HeadlessBoxesAreLoggedAndAnswered) {
  // The tests run with SDL's dummy video driver: no display.
  g_logged.clear();
  SetMessageBoxLogger(&Logger);
  EXPECT_EQ(MessageBoxA(nullptr, "text", "cap", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "cap", MB_YESNO), IDYES);
  SetHeadlessMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "cap", MB_YESNO), IDNO);
  SetHeadlessMessageBoxAnswer(0);
  SetMessageBoxLogger(nullptr);
  EXPECT_EQ(g_logged, (std::vector<std::string>{"cap|text", "cap|q", "cap|q"}));
}

// A box that only tells and one that asks, with no display at all (no video driver named, no X
// or Wayland display); exits with 0 when both were answered as headless and logged.
[[noreturn]] void AskAndTellWithoutAnyDisplay() {
  for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
  // The display libraries' own messages, as the program's report log takes them.
  SetReportSink([](const char*) {});
  g_logged.clear();
  SetMessageBoxLogger(&Logger);
  const int told = MessageBoxA(nullptr, "the window cannot be made", "cap", MB_OK);
  const int asked = MessageBoxA(nullptr, "restart?", "cap", MB_YESNO);
  const bool logged = g_logged == std::vector<std::string>{"cap|the window cannot be made", "cap|restart?"};
  std::_Exit(told == IDOK && asked == IDYES && logged ? 0 : 3);
}

// Where no display can show a box at all, a box that asks is written on standard error as
// "caption: text", its answer being taken for the person; one that only tells is not (the
// failures such boxes tell have the program's own line there). Both are logged and answered as
// headless. In a process of its own, whose video has never started.
TEST(MessageBoxDeathTest, WithNoDisplayOnlyAQuestionIsWrittenOnStandardError) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(AskAndTellWithoutAnyDisplay(), testing::ExitedWithCode(0), "^cap: restart\\?\n$");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(MessageBox, HookTakesEveryBox) {
  std::string seen;
  SetMessageBoxHook([&](const char* text, const char* caption, UINT type) {
    seen = std::string(caption) + ":" + text + ":" + std::to_string(type);
    return IDCANCEL;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OKCANCEL), IDCANCEL);
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(seen, "c:t:1");
}

// The boxes as dialogs, driven through the dialog layer's test hooks, with the text engine.
class MessageBoxDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::UseTextEngine();
    ShowMessageBoxesWithoutDisplay(true);
  }
  void TearDown() override {
    ShowMessageBoxesWithoutDisplay(false);
    SetGdiTextEngine(nullptr);
    SetD3DXFontFactory(nullptr);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
};

// A main window of the test's thread, which makes it the window thread.
HWND MakeMainWindow() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &DefWindowProcA;
  wc.lpszClassName = "MessageBoxTestMain";
  RegisterClassExA(&wc);  // already there when the test repeats
  return CreateWindowExA(0, "MessageBoxTestMain", "main", WS_POPUP | WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr,
                         nullptr, nullptr);
}

// What a person does with a box: keys by scancode, a click on a button (by id), or the close
// request (0).
struct Act {
  int scancode;
  int click;
};
constexpr Act Press(int scancode) { return Act{scancode, -1}; }
constexpr Act ClickOn(int id) { return Act{0, id}; }
constexpr Act CloseIt() { return Act{0, 0}; }

struct BoxCase {
  const char* name;
  UINT type;
  std::vector<const char*> labels;  // the buttons, left to right
  std::vector<Act> acts;
  int answer;
};

// Each type's buttons, what Enter, Escape, the arrows, Tab, a click and closing give. Escape
// does nothing in a Yes/No or Abort/Retry/Ignore box (only a button answers it); the arrows
// and Tab go round the buttons.
TEST_F(MessageBoxDialog, ButtonsKeysAndAnswersOfEachType) {
  const int enter = SDL_SCANCODE_RETURN, esc = SDL_SCANCODE_ESCAPE, tab = SDL_SCANCODE_TAB,
            right = SDL_SCANCODE_RIGHT, left = SDL_SCANCODE_LEFT, down = SDL_SCANCODE_DOWN, space = SDL_SCANCODE_SPACE;
  const std::vector<BoxCase> cases = {
      {"ok enter", MB_OK, {"OK"}, {Press(enter)}, IDOK},
      {"ok escape", MB_OK, {"OK"}, {Press(esc)}, IDOK},
      {"ok closed", MB_OK | MB_ICONERROR, {"OK"}, {CloseIt()}, IDOK},
      {"okcancel enter", MB_OKCANCEL, {"OK", "キャンセル"}, {Press(enter)}, IDOK},
      {"okcancel escape", MB_OKCANCEL, {"OK", "キャンセル"}, {Press(esc)}, IDCANCEL},
      {"okcancel right enter", MB_OKCANCEL, {"OK", "キャンセル"}, {Press(right), Press(enter)}, IDCANCEL},
      {"okcancel tab space", MB_OKCANCEL, {"OK", "キャンセル"}, {Press(tab), Press(space)}, IDCANCEL},
      {"okcancel click", MB_OKCANCEL, {"OK", "キャンセル"}, {ClickOn(IDCANCEL)}, IDCANCEL},
      {"okcancel closed", MB_OKCANCEL, {"OK", "キャンセル"}, {CloseIt()}, IDCANCEL},
      {"yesno enter", MB_YESNO | MB_ICONQUESTION, {"はい", "いいえ"}, {Press(enter)}, IDYES},
      {"yesno escape waits", MB_YESNO, {"はい", "いいえ"}, {Press(esc), Press(enter)}, IDYES},
      {"yesno closed", MB_YESNO, {"はい", "いいえ"}, {CloseIt()}, IDNO},
      {"yesno second default", MB_YESNO | MB_DEFBUTTON2, {"はい", "いいえ"}, {Press(enter)}, IDNO},
      {"yesnocancel escape", MB_YESNOCANCEL, {"はい", "いいえ", "キャンセル"}, {Press(esc)}, IDCANCEL},
      {"yesnocancel left wraps", MB_YESNOCANCEL, {"はい", "いいえ", "キャンセル"}, {Press(left), Press(enter)}, IDCANCEL},
      {"yesnocancel click no", MB_YESNOCANCEL, {"はい", "いいえ", "キャンセル"}, {ClickOn(IDNO)}, IDNO},
      {"retrycancel enter", MB_RETRYCANCEL | MB_ICONWARNING, {"再試行", "キャンセル"}, {Press(enter)}, IDRETRY},
      {"retrycancel escape", MB_RETRYCANCEL, {"再試行", "キャンセル"}, {Press(esc)}, IDCANCEL},
      {"abort enter", MB_ABORTRETRYIGNORE, {"中止", "再試行", "無視"}, {Press(enter)}, IDABORT},
      {"abort escape down", MB_ABORTRETRYIGNORE, {"中止", "再試行", "無視"}, {Press(esc), Press(down), Press(enter)},
       IDRETRY},
      {"abort third default", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {"中止", "再試行", "無視"}, {Press(enter)}, IDIGNORE},
      {"abort closed", MB_ABORTRETRYIGNORE, {"中止", "再試行", "無視"}, {CloseIt()}, IDABORT},
  };
  for (const BoxCase& c : cases) {
    std::vector<std::string> labels;
    std::string text;
    DialogDriver driver([&](DialogDriver& d, HWND dlg) {
      char buf[64];
      text.clear();
      if (GetDlgItemTextA(dlg, 0xFFFF, buf, sizeof buf)) text = buf;
      labels.clear();
      for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        if (GetDlgItem(dlg, id) && GetDlgItemTextA(dlg, id, buf, sizeof buf)) labels.push_back(buf);
      }
      for (const Act& a : c.acts) {
        if (a.click > 0) {
          d.Click(a.click);
        } else if (a.click == 0) {
          d.Close();
        } else {
          d.Key(a.scancode);
        }
      }
    });
    EXPECT_EQ(MessageBoxA(nullptr, "本文", "見出し", c.type), c.answer) << c.name;
    EXPECT_EQ(driver.opened(), 1) << c.name;
    EXPECT_EQ(text, "本文") << c.name;
    // The labels in id order; compared as sets of the expected ones.
    std::vector<std::string> expected(c.labels.begin(), c.labels.end());
    std::sort(expected.begin(), expected.end());
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, expected) << c.name;
    // Closing a box over nothing ends the thread's loop: taken away for the next case.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

// The buttons stand left to right in the type's order, each as wide as the label needs and at
// least 75 pixels, centred in the box under the text, and the box is 12 pixels wider and lower
// than what it holds.
TEST_F(MessageBoxDialog, LayoutOfTextIconAndButtons) {
  const MessageBoxLayout one = LayOutMessageBox("本文", MB_YESNOCANCEL | MB_ICONQUESTION);
  ASSERT_EQ(one.buttons.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_GE(one.buttons[i].right - one.buttons[i].left, 75);
    EXPECT_EQ(one.buttons[i].bottom - one.buttons[i].top, 23);
    if (i) {
      EXPECT_EQ(one.buttons[i].left, one.buttons[i - 1].right + 8);
    }
  }
  EXPECT_EQ(one.buttons[0].left - 0, one.width - one.buttons[2].right) << "centred";
  EXPECT_EQ(one.height, one.buttons[0].bottom + 12);
  // The icon at the top left, the text 12 pixels right of it.
  EXPECT_EQ(one.icon.left, 12);
  EXPECT_EQ(one.icon.right - one.icon.left, 32);
  EXPECT_EQ(one.text.left, one.icon.right + 12);
  // Without an icon the text starts at the margin; two lines are two line heights high, and a
  // line break at the end adds none.
  const MessageBoxLayout two = LayOutMessageBox("一行目\n二行目\n", MB_OK);
  EXPECT_EQ(two.text.left, 12);
  EXPECT_EQ(two.text.bottom - two.text.top, 2 * 13);
  EXPECT_EQ(two.buttons[0].top, two.text.bottom + 16);
  // A line longer than 480 pixels breaks there.
  const MessageBoxLayout wide = LayOutMessageBox(std::string(200, 'W'), MB_OK);
  EXPECT_EQ(wide.text.right - wide.text.left, 480);
  EXPECT_GT(wide.text.bottom - wide.text.top, 13);
  EXPECT_EQ(wide.width, 12 + 480 + 12);
}

// The box's text pixels are those of the text engine drawing the same string in the dialogs'
// face and size (black, without anti-aliasing), each line at its place in the text's field;
// the icon kinds show their marks: a red disc, a blue disc, a yellow triangle.
TEST_F(MessageBoxDialog, TextPixelsAreTheTextEnginesAndIconsShowTheirMarks) {
  const std::string line1 = "データベースの読み込みに失敗…";
  const std::string line2 = "data\\System.dat";
  struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF; }
  };
  auto show = [](const std::string& text, UINT type) {
    Shot shot;
    DialogDriver driver([&](DialogDriver& d, HWND dlg) {
      DialogPixelsForTest(dlg, &shot.w, &shot.h, &shot.px);
      d.Key(SDL_SCANCODE_RETURN);
    });
    MessageBoxA(nullptr, text.c_str(), "エラー", type);
    return shot;
  };
  const Shot box = show(line1 + "\n" + line2, MB_OK | MB_ICONERROR);
  const MessageBoxLayout layout = LayOutMessageBox(line1 + "\n" + line2, MB_OK | MB_ICONERROR);
  ASSERT_EQ(box.w, layout.width);
  ASSERT_EQ(box.h, layout.height);
  std::shared_ptr<gfx::TextFace> face = gfx::TextFace::Open("ＭＳ Ｐゴシック", -12, 0, false);
  ASSERT_TRUE(face);
  constexpr uint32_t kFace = 0xF0F0F0;
  int line = 0;
  for (const std::string& s : {line1, line2}) {
    const int x0 = layout.text.left, y0 = layout.text.top + 13 * line++;
    const int w = face->TextWidth(s.c_str(), static_cast<int>(s.size()));
    std::vector<uint32_t> want(static_cast<size_t>(w) * 13, kFace);
    face->Render(s.c_str(), static_cast<int>(s.size()), 0, 0, [&](int x, int y, int a) {
      if (x >= 0 && x < w && y >= 0 && y < 13 && a) want[static_cast<size_t>(y) * w + x] = 0x000000;
    });
    int ink = 0, wrong = 0;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t expect = want[static_cast<size_t>(y) * w + x];
        ink += expect == 0;
        wrong += box.At(x0 + x, y0 + y) != expect;
      }
    EXPECT_GT(ink, 20) << s;
    EXPECT_EQ(wrong, 0) << s;
  }
  // The marks: the disc's colour left of the cross of the error mark; none without an icon.
  auto red = [](uint32_t c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80; };
  auto blue = [](uint32_t c) { return (c & 0xFF) > 0xA0 && (c >> 16) < 0x80; };
  auto yellow = [](uint32_t c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) > 0xA0 && (c & 0xFF) < 0x60; };
  EXPECT_TRUE(red(box.At(layout.icon.left + 4, layout.icon.top + 16)));
  const Shot question = show("?", MB_YESNO | MB_ICONQUESTION);
  EXPECT_TRUE(blue(question.At(12 + 4, 12 + 16)));
  const Shot info = show("i", MB_OK | MB_ICONINFORMATION);
  EXPECT_TRUE(blue(info.At(12 + 4, 12 + 16)));
  const Shot warning = show("!", MB_OK | MB_ICONWARNING);
  EXPECT_TRUE(yellow(warning.At(12 + 4, 12 + 30)));
  EXPECT_FALSE(yellow(warning.At(12 + 2, 12 + 2)));  // outside the triangle
  const Shot plain = show("x", MB_OK);
  EXPECT_EQ(plain.At(12 + 4, 12 + 16), kFace);
}

// A box asked for on another thread is shown by the window thread, which goes on serving its
// messages meanwhile; the asking thread gets the answer.
TEST_F(MessageBoxDialog, OtherThreadsBoxesAreShownByTheWindowThread) {
  HWND main = MakeMainWindow();
  ASSERT_NE(main, nullptr);
  const DWORD windowThread = GetCurrentThreadId();
  std::atomic<DWORD> shownOn{0};
  DialogDriver driver([&](DialogDriver& d, HWND) {
    shownOn = GetCurrentThreadId();
    d.Key(SDL_SCANCODE_RIGHT);
    d.Key(SDL_SCANCODE_RETURN);
  });
  std::atomic<int> answer{0};
  {
    TestThread asker([&] { answer = MessageBoxA(main, "本文", "見出し", MB_YESNO); });
    ASSERT_TRUE(WaitUntil([&] {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      return answer.load() != 0;
    }));
  }
  EXPECT_EQ(answer.load(), IDNO);
  EXPECT_EQ(shownOn.load(), windowThread);

  // Once the program closes (the send shutdown), another thread's box is not shown: the answer
  // that goes on least.
  SetMessageShutdown(TRUE);
  {
    TestThread asker([&] { answer = MessageBoxA(main, "本文", "見出し", MB_YESNO); });
  }
  SetMessageShutdown(FALSE);
  EXPECT_EQ(answer.load(), IDNO);
  EXPECT_EQ(driver.opened(), 1);
  DestroyWindow(main);
}

// The program closing while a box is up (WM_QUIT) ends the box with the answer that goes on
// least, and the quit stays for the loop outside. Closing a box that stands over nothing else
// of the program ends that loop too; over a visible window it only answers the box.
TEST_F(MessageBoxDialog, QuitAndCloseRequests) {
  {
    DialogDriver driver([](DialogDriver&, HWND) { PostQuitMessage(3); });
    EXPECT_EQ(MessageBoxA(nullptr, "本文", "見出し", MB_YESNO), IDNO);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
  }
  {
    DialogDriver driver([](DialogDriver& d, HWND) { d.Close(); });
    EXPECT_EQ(MessageBoxA(nullptr, "本文", "見出し", MB_OKCANCEL), IDCANCEL);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
  }
  HWND main = MakeMainWindow();
  ASSERT_NE(main, nullptr);
  ShowWindow(main, SW_SHOW);
  {
    DialogDriver driver([](DialogDriver& d, HWND) { d.Close(); });
    EXPECT_EQ(MessageBoxA(main, "本文", "見出し", MB_YESNO), IDNO);
    MSG m{};
    bool quit = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) quit = quit || m.message == WM_QUIT;
    EXPECT_FALSE(quit);
    EXPECT_TRUE(IsWindowEnabled(main));
  }
  DestroyWindow(main);
}

// ---- Modal loops inside modal loops, over a main window ----

// A main window whose end ends the thread's loop, as the program's does: closing it destroys it,
// and its destruction posts the quit.
LRESULT QuittingMainProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(h, msg, w, l);
}

HWND MakeQuittingMainWindow() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &QuittingMainProc;
  wc.lpszClassName = "NestedLoopTestMain";
  RegisterClassExA(&wc);  // already there when the test repeats
  HWND main = CreateWindowExA(0, "NestedLoopTestMain", "main", WS_POPUP | WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr,
                              nullptr, nullptr);
  if (main) ShowWindow(main, SW_SHOW);
  return main;
}

// Ends the calling thread's modal loops with a quit when they have not ended in time (a dialog
// that never receives its events), so that the test fails where it would hang.
class LoopWatchdog {
 public:
  LoopWatchdog()
      : thread_([this, target = GetCurrentThreadId()] {
          if (WaitFor([&] { return done_.load(); }, LoadStretchedMs(10000))) return;
          fired_ = true;
          PostThreadMessageA(target, WM_QUIT, 0, 0);
        }) {}
  ~LoopWatchdog() { done_ = true; }
  bool Fired() const { return fired_.load(); }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> fired_{false};
  TestThread thread_;
};

// The save dialog in a folder with the file it proposes, over the main window, asking before it
// replaces a file.
struct SaveDialog {
  explicit SaveDialog(HWND owner) {
    std::snprintf(file, sizeof file, "%s", "exists.txt");
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = ".";
    ofn.lpstrTitle = "save";
    ofn.Flags = OFN_OVERWRITEPROMPT;
  }
  OPENFILENAMEA ofn{};
  char file[260];
};

std::string BoxText(HWND box) {
  char text[256] = "";
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  return text;
}

// The overwrite question asked from inside the save dialog, over the main window whose pump
// reads the display's events: the box takes its own keys and clicks (Escape does not answer it,
// Tab and Space take No, a click takes Yes). No goes back to the dialog with the name kept, and
// Return typed ahead for the dialog asks again; Yes ends the dialog with the file.
TEST_F(MessageBoxDialog, TheOverwriteQuestionInsideTheSaveDialogTakesItsKeysAndClicks) {
  TempDir dir;
  WriteFileBytes(dir / "exists.txt", "x");
  ScopedChdir cwd(dir.path());
  HWND main = MakeQuittingMainWindow();
  ASSERT_NE(main, nullptr);
  std::vector<std::string> asked;
  DialogDriver driver([&](DialogDriver& d, HWND dlg) {
    switch (d.opened()) {
      case 1:  // the save dialog, its name field focused: Return twice, typed ahead
        d.Key(SDL_SCANCODE_RETURN);
        d.Key(SDL_SCANCODE_RETURN);
        break;
      case 2:
        asked.push_back(BoxText(dlg));
        d.Key(SDL_SCANCODE_ESCAPE);
        d.Key(SDL_SCANCODE_TAB);
        d.Key(SDL_SCANCODE_SPACE);
        break;
      case 3:
        asked.push_back(BoxText(dlg));
        d.Click(IDYES);
        break;
      default:
        break;
    }
  });
  SaveDialog save(main);
  BOOL chosen = FALSE;
  bool fired = false;
  {
    LoopWatchdog watchdog;
    chosen = GetSaveFileNameA(&save.ofn);
    fired = watchdog.Fired();
  }
  EXPECT_FALSE(fired) << "a box inside the dialog did not take its events";
  EXPECT_TRUE(chosen);
  EXPECT_STREQ(save.file, "exists.txt");
  EXPECT_EQ(driver.opened(), 3);
  ASSERT_EQ(asked.size(), 2u);
  for (const std::string& text : asked) EXPECT_EQ(text.rfind("exists.txt は既に存在します。", 0), 0u) << text;
  EXPECT_TRUE(IsWindowEnabled(main));
  DestroyWindow(main);
}

// A dialog opened from a button of another dialog over the main window takes its own keys; the
// Escape typed ahead for the outer one waits for it and then ends it.
const DialogItemTemplate kOuterItems[] = {
    {"button", "Open", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 100, 10, 10, 50, 14},
};
const DialogTemplate kOuterDialog = {WS_POPUP | WS_CAPTION | DS_MODALFRAME, "outer", 120, 60, kOuterItems, 1};
const DialogItemTemplate kInnerItems[] = {
    {"button", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 10, 10, 50, 14},
};
const DialogTemplate kInnerDialog = {WS_POPUP | WS_CAPTION | DS_MODALFRAME, "inner", 80, 40, kInnerItems, 1};

LRESULT InnerProc(HWND h, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) EndDialog(h, LOWORD(w));
  return msg == WM_COMMAND ? TRUE : FALSE;
}

std::vector<LRESULT> g_innerResults;

LRESULT OuterProc(HWND h, UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(w) == 100) g_innerResults.push_back(DialogBoxIndirectParamA(nullptr, &kInnerDialog, h, &InnerProc, 0));
  if (LOWORD(w) == IDCANCEL) EndDialog(h, IDCANCEL);
  return TRUE;
}

TEST_F(MessageBoxDialog, ADialogInsideADialogTakesItsKeysAndTheOuterOneItsOwnAfterIt) {
  HWND main = MakeQuittingMainWindow();
  ASSERT_NE(main, nullptr);
  g_innerResults.clear();
  DialogDriver driver([&](DialogDriver& d, HWND) {
    if (d.opened() == 1) {
      d.Click(100);
      d.Key(SDL_SCANCODE_ESCAPE);
    } else {
      d.Key(SDL_SCANCODE_RETURN);
    }
  });
  LRESULT outer = 0;
  bool fired = false;
  {
    LoopWatchdog watchdog;
    outer = DialogBoxIndirectParamA(nullptr, &kOuterDialog, main, &OuterProc, 0);
    fired = watchdog.Fired();
  }
  EXPECT_FALSE(fired) << "the inner dialog did not take its events";
  EXPECT_EQ(outer, IDCANCEL);
  EXPECT_EQ(g_innerResults, std::vector<LRESULT>{IDOK});
  EXPECT_EQ(driver.opened(), 2);
  DestroyWindow(main);
}

// The main window's close request while a box stands inside the save dialog: the main window
// closes, and its quit ends the box (with No, the answer that goes on least) and the dialog
// (nothing chosen); the quit stays for the loop outside.
TEST_F(MessageBoxDialog, TheMainWindowsCloseRequestEndsABoxInsideADialog) {
  TempDir dir;
  WriteFileBytes(dir / "exists.txt", "x");
  ScopedChdir cwd(dir.path());
  HWND main = MakeQuittingMainWindow();
  ASSERT_NE(main, nullptr);
  const uint32_t mainId = WindowSdlIdForTest(main);
  DialogDriver driver([&](DialogDriver& d, HWND) {
    if (d.opened() == 1) {
      d.Key(SDL_SCANCODE_RETURN);
      return;
    }
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = mainId;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
  });
  SaveDialog save(main);
  BOOL chosen = TRUE;
  bool fired = false;
  {
    LoopWatchdog watchdog;
    chosen = GetSaveFileNameA(&save.ofn);
    fired = watchdog.Fired();
  }
  EXPECT_FALSE(fired) << "the close request did not reach the main window";
  EXPECT_FALSE(chosen);
  EXPECT_EQ(driver.opened(), 2);
  EXPECT_FALSE(IsWindow(main));
  MSG m{};
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
}

// A dialog with a name field and two buttons: "Open" asks a question in a box, "Act" does
// something. It records the commands it gets while its box stands, and ends itself once the box
// is answered.
const DialogItemTemplate kUnderItems[] = {
    {"edit", nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 10, 10, 10, 80, 12},
    {"button", "Open", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 100, 10, 30, 50, 14},
    {"button", "Act", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 101, 70, 30, 50, 14},
};
const DialogTemplate kUnderDialog = {WS_POPUP | WS_CAPTION | DS_MODALFRAME, "under", 140, 60, kUnderItems, 3};

struct UnderState {
  bool boxUp = false;
  std::vector<int> commandsUnderTheBox;
  int answer = 0;
  std::string field;  // the name field once the box is answered
};
UnderState g_under;

LRESULT UnderProc(HWND h, UINT msg, WPARAM w, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemTextA(h, 10, "keep");
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(w) != BN_CLICKED) return TRUE;
      if (g_under.boxUp) g_under.commandsUnderTheBox.push_back(LOWORD(w));
      if (LOWORD(w) == 100 && !g_under.boxUp) {
        g_under.boxUp = true;
        g_under.answer = MessageBoxA(h, "question", "box", MB_OKCANCEL);
        g_under.boxUp = false;
        char text[64] = "";
        GetDlgItemTextA(h, 10, text, sizeof text);
        g_under.field = text;
        EndDialog(h, 555);
      } else if (LOWORD(w) == IDCANCEL) {
        EndDialog(h, IDCANCEL);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// An event of the display for a dialog's window.
SDL_Event EventFor(HWND dlg, Uint32 type) {
  SDL_Event e{};
  e.type = type;
  const Uint32 id = DialogSdlIdForTest(dlg);
  e.key.windowID = e.text.windowID = e.button.windowID = e.window.windowID = id;
  return e;
}

// What a person does to the dialog while its box stands: keys (Return, Escape, a letter,
// Backspace), text typed into its focused field, a click on a button and its close request.
void EverythingTo(HWND dlg) {
  for (int scancode : {SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_A, SDL_SCANCODE_BACKSPACE}) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e = EventFor(dlg, type);
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
      e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
      SDL_PushEvent(&e);
    }
  }
  SDL_Event text = EventFor(dlg, SDL_TEXTINPUT);
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "abc");
  SDL_PushEvent(&text);
  for (int id : {101, 100, 10}) {
    RECT r{};
    GetDlgItemRectForTest(dlg, id, &r);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e = EventFor(dlg, type);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = (r.left + r.right) / 2;
      e.button.y = (r.top + r.bottom) / 2;
      SDL_PushEvent(&e);
    }
  }
  SDL_Event close = EventFor(dlg, SDL_WINDOWEVENT);
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
}

// While a box stands over a dialog, the dialog takes none of its input: keys, text, clicks and
// its close request change nothing and send it no command, with the window layer's pump reading
// the display (a main window) and without it. Then the box, answered, goes, and the dialog ends
// as its procedure ends it, its field as it was.
TEST_F(MessageBoxDialog, ADialogTakesNoInputWhileItsBoxStands) {
  for (const bool withMain : {true, false}) {
    SCOPED_TRACE(withMain ? "over a main window" : "without a main window");
    HWND main = withMain ? MakeQuittingMainWindow() : nullptr;
    if (withMain) {
      ASSERT_NE(main, nullptr);
    }
    g_under = UnderState{};
    HWND under = nullptr;
    DialogDriver driver([&](DialogDriver& d, HWND dlg) {
      if (d.opened() == 1) {
        under = dlg;
        d.Click(100);
        return;
      }
      EverythingTo(under);
      // Answered after all that.
      d.Key(SDL_SCANCODE_RETURN);
    });
    LRESULT result = 0;
    bool fired = false;
    {
      LoopWatchdog watchdog;
      result = DialogBoxIndirectParamA(nullptr, &kUnderDialog, main, &UnderProc, 0);
      fired = watchdog.Fired();
    }
    EXPECT_FALSE(fired) << "the box did not take its answer";
    EXPECT_EQ(driver.opened(), 2) << "the dialog's input opened another box";
    EXPECT_EQ(g_under.answer, IDOK);
    EXPECT_EQ(result, 555) << "the dialog ended on its input while the box stood";
    EXPECT_EQ(g_under.commandsUnderTheBox, std::vector<int>{}) << "the dialog took commands while the box stood";
    EXPECT_EQ(g_under.field, "keep") << "the dialog's field took keys while the box stood";
    if (main) DestroyWindow(main);
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

}  // namespace

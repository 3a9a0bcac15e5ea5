// The dialog base: the keyboard hook's decisions, the routing of commands to controls, the
// edit control's limits, and the modal run.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "support/dialog_driver.h"
#include "platform/beep.h"
#include "platform/disk_name.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/window.h"
#include "platform/msgbox.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "ui/control.h"
#include "ui/dialog.h"
#include "ui/edit_limits.h"
#include "ui/keyboard_hook.h"

namespace {

LRESULT NoProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct HookCase {
  int vk;
  bool up;
  bool context;
  bool composing;
  bool modeless;
  int ctrlBefore;
  HookAction action;
  int ctrlAfter;
};

TEST(KeyboardHook, DecisionTable) {
  const HookCase cases[] = {
      {VK_TAB, false, true, false, false, 0, HookAction::kNone, 0},
      {VK_TAB, true, true, false, false, 0, HookAction::kKeyUp, 0},
      {VK_RETURN, false, true, true, false, 0, HookAction::kNone, 0},
      {VK_RETURN, false, true, false, false, 0, HookAction::kKeyDown, 0},
      {VK_RETURN, false, false, true, false, 0, HookAction::kKeyDown, 0},
      {VK_F1 + 2, false, true, false, false, 0, HookAction::kForward, 0},
      {VK_F1 + 2, false, true, true, false, 0, HookAction::kKeyDown, 0},
      {VK_F1 + 2, false, false, false, false, 0, HookAction::kKeyDown, 0},
      {VK_F1 + 7, false, true, false, false, 0, HookAction::kForward, 0},
      {VK_F1 + 8, false, true, false, false, 0, HookAction::kKeyDown, 0},
      {VK_SPACE, false, true, false, false, 0, HookAction::kForward, 0},
      {VK_DELETE, false, true, false, false, 0, HookAction::kForward, 0},
      {VK_DOWN, false, true, false, false, 0, HookAction::kForward, 0},
      {'A', false, true, false, false, 0, HookAction::kKeyDown, 0},
      {'A', true, true, false, false, 0, HookAction::kKeyUp, 0},
      {VK_CONTROL, false, true, false, false, 0, HookAction::kKeyDown, 1},
      {VK_CONTROL, false, true, false, true, 0, HookAction::kNone, 1},
      {'A', false, true, false, true, 1, HookAction::kNone, 1},
      {'A', false, true, false, false, 1, HookAction::kKeyDown, 1},
      {'A', true, true, false, true, 1, HookAction::kNone, 1},
      {VK_CONTROL, true, true, false, true, 1, HookAction::kKeyUp, 0},
      {VK_F1 + 2, false, true, false, true, 1, HookAction::kForward, 1},
  };
  for (const HookCase& c : cases) {
    int ctrl = c.ctrlBefore;
    EXPECT_EQ(DecideHookAction(c.vk, c.up, c.context, c.composing, c.modeless, &ctrl), c.action)
        << "vk " << c.vk << " up " << c.up << " composing " << c.composing << " modeless " << c.modeless;
    EXPECT_EQ(ctrl, c.ctrlAfter) << "vk " << c.vk;
  }
}

TEST(KeyboardHook, SecondDialogReusesTheInstalledHook) {
  cHook::UnhookAll();
  HWND a = CreateWindowHandle(&NoProc);
  HWND b = CreateWindowHandle(&NoProc);
  cHook first, second;
  EXPECT_EQ(first.KeyboardHook(a, 0), 1);
  EXPECT_TRUE(cHook::Installed());
  // A second installation on the thread would be refused: 1 shows the first one is reused.
  EXPECT_EQ(second.KeyboardHook(b, 0), 1);
  EXPECT_EQ(GetPropA(b, "cHook"), &second);
  cHook::UnhookAll();
  EXPECT_FALSE(cHook::Installed());
  RemovePropA(a, "cHook");
  RemovePropA(b, "cHook");
  DestroyWindowHandle(a);
  DestroyWindowHandle(b);
}

class CountingControl : public cControl {
 public:
  explicit CountingControl(int kind) : cControl(kind) {}
  int changes = 0;
  int killed = 0;
  void OnChange() override { ++changes; }
  void OnKillFocus() override { ++killed; }
};

TEST(DialogCommands, EditNotificationsGoToTheFirstEditWithTheId) {
  cDialog dialog;
  CountingControl box(5), edit(3), later(3), other(3);
  box.m_nId = edit.m_nId = later.m_nId = 1003;
  other.m_nId = 1004;
  dialog.m_vControl = {&box, &other, &edit, &later};
  dialog.OnCommand(MAKEWPARAM(1003, EN_UPDATE), 0);
  dialog.OnCommand(MAKEWPARAM(1003, EN_KILLFOCUS), 0);
  dialog.OnCommand(MAKEWPARAM(1003, EN_CHANGE), 0);
  EXPECT_EQ(box.changes, 0);
  EXPECT_EQ(other.changes, 0);
  EXPECT_EQ(edit.changes, 1);
  EXPECT_EQ(edit.killed, 1);
  EXPECT_EQ(later.changes, 0);
}

// A control looked up by an id its dialog does not have ends the program as a failure, with or
// without the developer log: the id in the line told, in the report log and in the box; one close.
std::vector<std::string> g_dialogFatal;
TEST(DialogCommands, AControlMissingFromItsDialogEndsTheProgramAsAFailure) {
  for (const bool developerLog : {false, true}) {
    SCOPED_TRACE(developerLog ? "developer log on" : "developer log off");
    CoreTestEnv env(developerLog);
    g_dialogFatal.clear();
    SetFatalTeller([](const char* line) {
      g_dialogFatal.push_back(line);
      return true;
    });
    ReportMissingControl(1005);
    SetFatalTeller(nullptr);
    EXPECT_EQ(g_dialogFatal, std::vector<std::string>{"a dialog has no control with the id 1005"});
    EXPECT_NE(env.ReportText().find("\nFailure : a dialog has no control with the id 1005\n"), std::string::npos)
        << env.ReportText();
    ASSERT_EQ(env.Boxes().size(), 1u);
    EXPECT_EQ(env.Boxes()[0].text, "コントロールID 【1005】 が見つかりません！");
    EXPECT_EQ(env.TakeCloseRequests(), 1);
  }
}

TEST(DialogCommands, ACommandCausedByACommandIsDropped) {
  struct Nested : cDialog {
    int seen = 0;
    void OnCommand(WPARAM w, LPARAM l) override {
      ++seen;
      EXPECT_EQ(MsgProc(m_hWnd, WM_COMMAND, w, l), 0);
    }
  } dialog;
  HWND h = CreateWindowHandle(&NoProc);
  EXPECT_EQ(dialog.MsgProc(h, WM_COMMAND, MAKEWPARAM(1, 0), 0), 1);
  EXPECT_EQ(dialog.seen, 1);
  // The guard is down again afterwards.
  dialog.MsgProc(h, WM_COMMAND, MAKEWPARAM(1, 0), 0);
  EXPECT_EQ(dialog.seen, 2);
  DestroyWindowHandle(h);
}

TEST(EditControl, GetDataWhileUpdatingLeavesTheBoundText) {
  cDialog dialog;
  std::string bound = "abc";
  cEdit edit;
  edit.m_lpDialog = &dialog;
  edit.m_pText = &bound;
  HWND h = CreateWindowHandle(&NoProc);
  edit.m_hDlg = h;
  edit.m_nId = 7;
  SetDlgItemTextA(h, 7, "xyz");
  dialog.m_bUpdating = 1;
  edit.GetData();
  EXPECT_EQ(bound, "abc");
  dialog.m_bUpdating = 0;
  edit.GetData();
  EXPECT_EQ(bound, "xyz");
  SetDlgItemTextA(h, 7, "");
  DestroyWindowHandle(h);
}

struct EditCase {
  const char* name;
  EditLimits limits;
  std::string last;
  std::string text;
  int s, e;
  bool backspace;
  bool init;
  std::string want;
  int wantS, wantE;
};

TEST(EditControl, LimitCases) {
  const EditLimits oneLineOf3{4096, 3, 1, 0};
  const EditLimits twoLinesOf3{4096, 3, 2, 0};
  const EditLimits oneLine{4096, 1024, 1, 0};
  const EditLimits name{4, 3, 1, 1};
  const EditCase cases[] = {
      {"fourth letter wraps and is refused", oneLineOf3, "abc", "abcd", 4, 4, false, false, "abc", 3, 3},
      {"third letter fits", oneLineOf3, "ab", "abc", 3, 3, false, false, "abc", 3, 3},
      {"paste with a line break", oneLine, "ab", "ab\r\ncd", 6, 6, false, false, "ab", 2, 2},
      {"initial text cut by one line's length", oneLineOf3, "abcd\r\ne", "abcd\r\ne", 0, 0, false, true, "abcd", 0,
       0},
      {"backspace joining a full line", twoLinesOf3, "abc\r\nd", "abcd", 3, 3, true, false, "abc\r\nd", 3, 3},
      {"delete joining a full line wraps", twoLinesOf3, "abc\r\nd", "abcd", 3, 3, false, false, "abc\r\nd", 5, 5},
      {"backspace joining a short line", twoLinesOf3, "ab\r\nc", "abc", 2, 2, true, false, "abc", 2, 2},
      {"a long line's rest joins the next", twoLinesOf3, "abc\r\nde", "axbc\r\nde", 2, 2, false, false,
       "axb\r\ncde", 2, 2},
      {"caret never between CR and LF", EditLimits{4096, 5, 2, 0}, "ab", "ab\r\n", 3, 3, false, false, "ab\r\n", 4,
       4},
      {"three double-byte characters", name, "\x82\xa0\x82\xa2", "\x82\xa0\x82\xa2\x82\xa4", 6, 6, false, false,
       "\x82\xa0\x82\xa2\x82\xa4", 6, 6},
      {"four letters counted as characters", name, "abc", "abcd", 4, 4, false, false, "abc", 3, 3},
      {"no line limits", EditLimits{4096, 0, 0, 0}, "a", "a\r\nb\r\nc", 7, 7, false, false, "a\r\nb\r\nc", 7, 7},
  };
  for (const EditCase& c : cases) {
    EditChange r = ApplyEditLimits(c.limits, c.last, c.text, c.s, c.e, c.backspace, c.init);
    EXPECT_EQ(r.text, c.want) << c.name;
    if (!c.init) {
      EXPECT_EQ(r.selStart, c.wantS) << c.name;
      EXPECT_EQ(r.selEnd, c.wantE) << c.name;
    }
    EXPECT_EQ(r.setSelection, !c.init) << c.name;
  }
}

TEST(EditControl, ReadMaximumCountsTheZero) {
  EXPECT_EQ(EditReadMaximum(EditLimits{4, 3, 1, 0}), 4);
  EXPECT_EQ(EditReadMaximum(EditLimits{4, 3, 1, 1}), 7);
}

TEST(DialogText, ReadingNeverSplitsADoubleByteCharacter) {
  HWND h = CreateWindowHandle(&NoProc);
  SetDlgItemTextA(h, 1, "a\x82\xa0\x82\xa2\x82\xa4");  // "a" and three full-width characters
  char buf[16];
  EXPECT_EQ(GetDlgItemTextA(h, 1, buf, 7), 5u);
  EXPECT_STREQ(buf, "a\x82\xa0\x82\xa2");
  EXPECT_EQ(GetDlgItemTextA(h, 1, buf, 8), 7u);
  EXPECT_EQ(GetDlgItemTextA(h, 1, buf, 3), 1u);
  SetDlgItemTextA(h, 1, "");
  DestroyWindowHandle(h);
}

// A dialog of three controls run modally.
constexpr int kTestTemplate = 7001;
const DialogItemTemplate kTestItems[] = {
    {"edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 10, 40, 12},
    {"button", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 1000, 10, 30, 40, 14},
    {"button", "Other", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 1001, 60, 30, 40, 14},
};
const DialogTemplate kTestDialog = {WS_POPUP | DS_MODALFRAME, "", 110, 50, kTestItems, 3};

struct TestDialog : cDialog {
  std::vector<std::pair<UINT, WPARAM>> keys;
  std::vector<int> commands;
  int reentry = -1;
  // The edit holds a file name (as the file dialogs' name field does).
  bool fileField = false;
  // The edit as OK found it: its text and whether it showed a refusal.
  std::string textAtOk;
  bool refusedAtOk = false;
  // Called on the dialog's thread from the F5 key on, until it returns false.
  std::function<bool()> poll;
  TestDialog() {
    RegisterDialogTemplate(kTestTemplate, &kTestDialog);
    Prepare(kTestTemplate, nullptr, 1, &g_DialogList);
    s_live = this;
    m_lpDlgProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return s_live->WindowProc(h, m, w, l); };
  }
  ~TestDialog() override {
    s_live = nullptr;
    RegisterDialogTemplate(kTestTemplate, nullptr);
  }
  LRESULT MsgProc(HWND h, UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_KEYDOWN) keys.emplace_back(m, w);
    // F5 starts the polls.
    if (m == WM_KEYDOWN && w == static_cast<WPARAM>(VK_F1 + 4) && poll) PostMessageA(h, WM_APP, 0, 0);
    if (m == WM_APP && poll && poll()) {
      SleepMs(5);
      PostMessageA(h, WM_APP, 0, 0);
    }
    return cDialog::MsgProc(h, m, w, l);
  }
  void OnCommand(WPARAM w, LPARAM l) override {
    cDialog::OnCommand(w, l);
    if (HIWORD(w) == BN_CLICKED) commands.push_back(LOWORD(w));
    if (LOWORD(w) == 1000) {
      char text[64];
      GetDlgItemTextA(m_hWnd, 10, text, sizeof text);
      textAtOk = text;
      refusedAtOk = DialogItemRefusedForTest(m_hWnd, 10);
    }
    if (LOWORD(w) == 1000 || LOWORD(w) == 1001) End(LOWORD(w));
  }
  void OnInitDialog(WPARAM w, LPARAM l) override {
    cDialog::OnInitDialog(w, l);
    if (fileField) dialog_internal::MarkFileNameField(GetDlgItem(m_hWnd, 10));
    SetFocus(GetDlgItem(m_hWnd, 10));
  }
  static TestDialog* s_live;
};
TestDialog* TestDialog::s_live = nullptr;

class DialogRun : public ::testing::Test {
 protected:
  void TearDown() override { cHook::UnhookAll(); }
};

TEST_F(DialogRun, KeysReachTheDialogThroughTheHook) {
  TestDialog dialog;
  DialogDriver driver([&](DialogDriver& d, HWND) {
    dialog.reentry = dialog.DoModal(0);
    d.Key(SDL_SCANCODE_F3);
    d.Composing("\xE3\x81\x82");
    d.Key(SDL_SCANCODE_RETURN);  // commits the composition only
    d.Text("\xE3\x81\x82");
    d.Key(SDL_SCANCODE_ESCAPE);  // IDCANCEL: this dialog leaves it alone
    d.Key(SDL_SCANCODE_TAB);
    d.Key(SDL_SCANCODE_RETURN);  // the default button 1000
  });
  EXPECT_EQ(dialog.DoModal(0), 1000);
  EXPECT_EQ(dialog.reentry, 0);
  // F3 came as a forwarded key turned into WM_KEYDOWN, Escape as a copy; the Enter that
  // committed the composition and Tab came not at all, and the dialog ended on the last Enter
  // before its copy was read.
  std::vector<WPARAM> down;
  for (auto& k : dialog.keys) down.push_back(k.second);
  EXPECT_EQ(down, (std::vector<WPARAM>{static_cast<WPARAM>(VK_F1 + 2), VK_ESCAPE}));
  EXPECT_EQ(dialog.commands, (std::vector<int>{IDCANCEL, 1000}));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(DialogRun, TabMovesTheFocusAndEnterPressesTheFocusedButton) {
  TestDialog dialog;
  DialogDriver driver([&](DialogDriver& d, HWND) {
    d.Key(SDL_SCANCODE_TAB);
    d.Key(SDL_SCANCODE_TAB);
    d.Key(SDL_SCANCODE_RETURN);
  });
  EXPECT_EQ(dialog.DoModal(0), 1001);
}

TEST_F(DialogRun, ClosingTheWindowEndsWithZero) {
  TestDialog dialog;
  DialogDriver driver([&](DialogDriver& d, HWND) { d.Close(); });
  EXPECT_EQ(dialog.DoModal(0), 0);
  EXPECT_EQ(driver.opened(), 1);
}

TEST_F(DialogRun, UnknownTemplateFails) {
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(7999), nullptr,
                            [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, 0),
            -1);
}

// Text typed or pasted into an edit, by the kind of field. A file name takes every character a
// name on the disk can hold: one without a code in code page 932 is kept under the Shift-JIS name
// whose disk form is that character, while a typed backslash stays the separator. Any other edit
// holds text the program stores as Shift-JIS: it refuses such a character and shows so, with a
// beep, and still takes the characters that have codes.
struct TypedCase {
  const char* name;
  bool fileField;
  std::vector<std::string> typed;  // one text input each
  std::string pasted;              // then Ctrl+V of this, when not empty
  std::string want;                // Shift-JIS
  bool refusedShown;
  int beeps;
};

class TypedText : public DialogRun {
 protected:
  void TearDown() override {
    SetMessageBeepHook(nullptr);
    SDL_SetModState(KMOD_NONE);
    DialogRun::TearDown();
  }
};

TEST_F(TypedText, EachKindOfFieldTakesOrRefusesACharacterWithoutACode) {
  const std::string e = "\xC3\xA9";    // é
  const std::string yen = "\xC2\xA5";  // ¥: no code of its own (0x5C is the backslash)
  const std::string a = "\xE3\x81\x82";  // あ, 0x82A0
  const TypedCase cases[] = {
      {"é after Z in a stored-text field", false, {"Z", e}, "", "Z", true, 1},
      {"a taken character after the refusal ends it", false, {"Z", e, "a"}, "", "Za", false, 1},
      {"a paste keeps the characters that have codes", false, {}, "L" + e + "a", "La", true, 1},
      {"a character with a code is no refusal", false, {a}, "", "\x82\xa0", false, 0},
      // Half-width katakana are one byte each (0xA1-0xDF): ｱｲｳ and a voiced mark ﾞ.
      {"half-width katakana", false, {"\xEF\xBD\xB1\xEF\xBD\xB2", "\xEF\xBD\xB3", "\xEF\xBE\x9E"}, "",
       "\xB1\xB2\xB3\xDE", false, 0},
      {"half-width katakana between letters in a file name", true, {"a", "\xEF\xBD\xB6\xEF\xBE\x85", "b"}, "",
       "a\xB6\xC5" "b", false, 0},
      {"the yen sign alone", false, {yen}, "", "", true, 1},
      {"é between letters in a file name", true, {"r", e, "p"}, "", DiskNameToSjis("r" + e + "p"), false, 0},
      {"é pasted into a file name", true, {}, "r" + e + "p", DiskNameToSjis("r" + e + "p"), false, 0},
      {"a typed backslash stays the separator", true, {"a", "\\", e}, "", "a\\" + DiskNameToSjis(e), false, 0},
      {"the yen sign in a file name", true, {yen}, "", DiskNameToSjis(yen), false, 0},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.name);
    int beeps = 0;
    SetMessageBeepHook([&](UINT) { ++beeps; });
    TestDialog dialog;
    dialog.fileField = c.fileField;
    DialogDriver driver([&](DialogDriver& d, HWND) {
      for (const std::string& t : c.typed) d.Text(t);
      if (!c.pasted.empty()) {
        SDL_SetClipboardText(c.pasted.c_str());
        SDL_SetModState(KMOD_LCTRL);
        d.Key(SDL_SCANCODE_V);
      }
      d.Key(SDL_SCANCODE_RETURN);
    });
    EXPECT_EQ(dialog.DoModal(0), 1000);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(dialog.textAtOk, c.want);
    EXPECT_EQ(dialog.refusedAtOk, c.refusedShown);
    EXPECT_EQ(beeps, c.beeps);
  }
  // The file names come back to the disk as typed.
  EXPECT_EQ(SjisNameToDisk(DiskNameToSjis("r" + e + "p")), "r" + e + "p");
  EXPECT_EQ(SjisNameToDisk(DiskNameToSjis(yen)), yen);
}

// The refusal shows in the field's picture (a red field in place of the white one) from the beep
// on, for more than a second, and then goes: the field is drawn as before.
TEST_F(TypedText, TheRefusalShowsInTheFieldForAMomentThenGoes) {
  TestDialog dialog;
  int w = 0, h = 0;
  std::vector<uint32_t> plain, refused, after;
  RECT rc{};
  bool shownAtBeep = false;
  long long beepAt = 0, goneAt = 0;
  HWND dlg = nullptr;
  DialogDriver driver([&](DialogDriver& d, HWND h2) {
    dlg = h2;
    GetDlgItemRectForTest(dlg, 10, &rc);
    d.Text("Z");
    d.Text("\xC3\xA9");
    d.Key(SDL_SCANCODE_F5);
  });
  SetMessageBeepHook([&](UINT) {
    // The beep comes once the field shows the refusal; the picture is taken then, and from F5 on
    // the field is watched from the dialog's own loop until the refusal is gone.
    beepAt = NowMs();
    shownAtBeep = DialogItemRefusedForTest(dlg, 10);
    DialogPixelsForTest(dlg, &w, &h, &refused);
  });
  const long long deadline = NowMs() + LoadStretchedMs(10000);
  dialog.poll = [&] {
    if (DialogItemRefusedForTest(dlg, 10) && NowMs() < deadline) return true;
    goneAt = NowMs();
    DialogPixelsForTest(dlg, &w, &h, &after);
    // The same field without the refusal: Z, unselected, the caret after it.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), 0);
    return false;
  };
  EXPECT_EQ(dialog.DoModal(0), 1000);
  ASSERT_TRUE(shownAtBeep);
  EXPECT_EQ(dialog.textAtOk, "Z");
  EXPECT_FALSE(dialog.refusedAtOk);
  EXPECT_GE(goneAt - beepAt, 1000);
  EXPECT_LT(goneAt, deadline) << "the refusal never went";
  ASSERT_EQ(refused.size(), after.size());
  ASSERT_EQ(refused.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
  // Every pixel of the field but the caret's line differs between the two pictures, and the
  // refused one is red there.
  int same = 0, red = 0, all = 0;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) {
      const uint32_t p = refused[static_cast<size_t>(y * w + x)];
      const uint32_t q = after[static_cast<size_t>(y * w + x)];
      if (((q >> 16) & 255) < 128 && ((q >> 8) & 255) < 128 && (q & 255) < 128) continue;  // the caret
      const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      same += p == q ? 1 : 0;
      red += r > g + 32 && r > b + 32 ? 1 : 0;
      ++all;
    }
  EXPECT_GT(all, (rc.right - rc.left) * (rc.bottom - rc.top) * 9 / 10);
  EXPECT_EQ(same, 0);
  EXPECT_EQ(red, all);
  // Outside the field the two pictures are the same.
  int outside = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
      outside += !in && refused[static_cast<size_t>(y * w + x)] != after[static_cast<size_t>(y * w + x)] ? 1 : 0;
    }
  EXPECT_EQ(outside, 0);
}

TEST(DialogUnits, NineHalfPointFontBaseUnits) {
  EXPECT_EQ(DialogUnitsToPixelsX(4), 6);
  EXPECT_EQ(DialogUnitsToPixelsX(222), 333);
  EXPECT_EQ(DialogUnitsToPixelsY(8), 13);
  EXPECT_EQ(DialogUnitsToPixelsY(171), 278);  // 277.875
  EXPECT_EQ(DialogUnitsToPixelsY(1), 2);      // 1.625
  // Other base units: a quarter and an eighth of them per unit, rounded half away from zero.
  EXPECT_EQ(DialogUnitsToPixelsX(56, 7), 98);
  EXPECT_EQ(DialogUnitsToPixelsX(222, 7), 389);  // 388.5
  EXPECT_EQ(DialogUnitsToPixelsX(1, 7), 2);      // 1.75
  EXPECT_EQ(DialogUnitsToPixelsX(-2, 7), -4);    // -3.5
  EXPECT_EQ(DialogUnitsToPixelsY(16, 14), 28);
  EXPECT_EQ(DialogUnitsToPixelsY(3, 14), 5);  // 5.25
  // Without a text engine the dialog font measures nothing: the 9-point gothic's units.
  const DialogBaseUnits base = MeasureDialogBaseUnits();
  EXPECT_EQ(base.x, 6);
  EXPECT_EQ(base.y, 13);
}

}  // namespace

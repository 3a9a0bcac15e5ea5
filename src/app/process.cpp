#include "app/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/close_watch.h"
#include "app/failure_line.h"
#include "app/failure_note.h"
#include "app/fault_exit.h"
#include "app/font_setup.h"
#include "app/instance_lock.h"
#include "app/main_window.h"
#include "app/scene.h"
#include "app/startup.h"
#include "app/system_report.h"
#include "audio/bgm.h"
#include "audio/sound_effect.h"
#include "core/log.h"
#include "core/path.h"
#include "core/shell_link.h"
#include "draw/context.h"
#include "draw/setup.h"
#include "platform/disk_name.h"
#include "platform/display_errors.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/mixer.h"
#include "platform/msgbox.h"
#include "platform/sjis.h"
#include "platform/text_engine.h"
#include "platform/thread.h"
#include "platform/thread_name.h"
#include "platform/time.h"
#include "platform/whole_line.h"
#include "platform/window.h"
#include "project/global_data.h"
#include "project/shell_state.h"
#include "ui/keyboard_hook.h"

const char* const g_lpszMainWindowClass = "Tessellwhirl4";

HINSTANCE g_hInstance = nullptr;
std::atomic<int> g_bStarted{0};
std::atomic<int> g_bActive{0};

namespace {

// The game thread's start message: it proves that the thread's queue exists.
constexpr UINT WM_START_PING = 0x8000;
// The wake-up of the game thread and of a running pause or ranking loop when the application
// becomes active; dropped as every thread message.
constexpr UINT WM_WAKE_GAME = 0x8001;
// The thread that runs GameLoop (0 before one runs): the one to wake.
std::atomic<DWORD> s_dwGameLoopThread{0};
// The main window's style: a popup with caption, system menu, minimise and maximise boxes.
constexpr DWORD kMainWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// The main window for the signal watcher, which reads it from its own thread.
std::atomic<HWND> g_hCloseTarget{nullptr};
// The window thread, whose message loop the watcher ends while there is no main window (a
// question asked before the window is made).
std::atomic<DWORD> g_dwWindowThread{0};

// Whether the program is already running: the question and its answer.
bool AskToEndRunningProgram() {
  return MessageBoxA(nullptr,
                     "既に起動しています。\n実行中のプログラムを閉じて再起動しますか？\n\nRunning this program now. Restart?",
                     "二重起動", MB_YESNO) != IDNO;
}

bool RegisterMainWindowClass(HINSTANCE hInstance) {
  WNDCLASSEXA wc{};
  wc.cbSize = 48;
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(101));
  wc.hIconSm = wc.hIcon;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = g_lpszMainWindowClass;
  return RegisterClassExA(&wc) != 0;
}

// Starts the game thread and waits until its queue takes the start message. False when the
// thread cannot be started or ends before its queue exists.
bool StartGameThread() {
  if (!thGame.Start(&GameLoop, nullptr)) return false;
  const HANDLE h = thGame.m_hThread.load();
  while (!PostThreadMessageA(thGame.m_dwThreadId.load(), WM_START_PING, 0, 0)) {
    if (!h || WaitForSingleObject(h, 0) == WAIT_OBJECT_0) return false;
  }
  return true;
}

// The close a signal asks for (close_watch.h), on the watcher's thread: the main window's close,
// or while there is none, the window thread's quit. False when it could not be posted.
bool AskClose() {
  // A queue filled to its limit (a flood of keys) refuses the post, and a post with memory
  // running short can fail: the watcher tries again.
  if (HWND hWnd = g_hCloseTarget.load()) return PostMessageA(hWnd, WM_CLOSE, 0, 0) != 0;
  // No main window: a box or dialog of the window thread ends on the quit, and start-up with it.
  const DWORD thread = g_dwWindowThread.load();
  return thread && PostThreadMessageA(thread, WM_QUIT, 0, 0);
}

// Set while the program runs, between the start of RunPlayer and its orderly end.
std::atomic<bool> s_bRunning{false};

// The lead of a failure's line in the report log where it is not the failure the run is told of
// (one told before it, or noted before it and told at the end, stands): the log's one
// "Failure : " line is the line on standard error.
constexpr const char* kAlsoLead = "Also : ";

// The report log as a path on disk, for the end below, which may use nothing that has a
// destructor (the exit may already have run it).
char s_szExitReport[4096] = "";

// exit() called while the program runs by a library would destroy the global objects under the
// game-side and sound threads, which still use them. The process ends at once instead: the
// player's files are written whole or not at all, so nothing on the disk is lost by it. Only
// plain system calls on plain buffers here: the exit has already destroyed objects (the
// calling thread's own, those made after this was registered).
void EndAtOnceWhileRunning() {
  if (!s_bRunning.load()) return;
  static const char kWhy[] = "the program was ended from outside its shutdown";
  // A failure told already keeps its line alone: this one is only kept in the log.
  if (!TakeFailureLine()) {
    AppendWholeLine(s_szExitReport, kAlsoLead, kWhy);
  } else {
    AppendWholeLine(s_szExitReport, "Failure : ", kWhy);
    WriteWholeLine(2, "tessellwhirl: ", kWhy);
  }
  std::_Exit(1);
}

// Why the program fails.
cFailureNote s_Failure;

// Tells the failure once in the run (failure_line.h): the first call takes the line, and writes
// "Failure : <lpszLogText>" in the report log where lpszLogText is given, then "tessellwhirl:
// <lpszText>" on standard error. Whether it took the line. Where memory has run out the lines
// are written from buffers on the stack.
bool TellFailureLine(const char* lpszText, const char* lpszLogText) {
  if (!TakeFailureLine()) return false;
  if (lpszLogText) ReportLogLine("Failure : ", lpszLogText);
  WriteWholeLine(2, "tessellwhirl: ", lpszText);
  return true;
}

// A failure of the program noted (no later note takes its place) is told at once, before any
// teardown begins: what a library does on the way out (an abort, a fault) cannot then take its
// line, and adds none. The report log has lpszLogText, or where none is given the note's text.
// Whether it was told.
bool TellNotedFailure(bool bNoted, const char* lpszLogText = nullptr) {
  return bNoted && s_Failure.Final() && TellFailureLine(s_Failure.Text(), lpszLogText ? lpszLogText : s_Failure.Text());
}
// A failure of the program's own was told while it ran (ReportFatal), not only one of the display.
std::atomic<bool> s_bOwnFailure{false};

// A report of the display (a request it refused, or another program destroyed the window): logged,
// and the program closes in order, once. A lost connection to the display leaves no window to
// close: the program ends at once, before the X library's exit() takes the objects from under its
// threads.
void OnDisplayError(const char* lpszText, int nKind) {
  static std::atomic<int> s_nLogged{0};
  if (s_nLogged.fetch_add(1) < 16) ReportLog("Display : %s", lpszText);
  TellNotedFailure(s_Failure.NoteDisplayFailure(lpszText, nKind));
  if (nKind == DISPLAY_LOST) {
    // Whatever stands is told (a refusal noted before the loss).
    TellFailureLine(ProgramFailure(), ProgramFailure());
    std::fflush(nullptr);
    std::_Exit(1);
  }
  static std::atomic<bool> s_bClosing{false};
  if (HWND hWnd = g_hCloseTarget.load(); hWnd && !s_bClosing.exchange(true)) PostMessageA(hWnd, WM_CLOSE, 0, 0);
}

// A failure that the program closes on in order, told on standard error as it happens.
void TellFailureOnStandardError(const char* lpszText) {
  std::fprintf(stderr, "tessellwhirl: %s\n", SjisToUtf8(lpszText).c_str());
}

// A message handled on the window thread. An error that escapes its handling (memory that ran
// out) is a failure that ends the program in order, as one that escapes another thread's
// procedure is; a second one is thrown on (RunPlayer ends the program at once: the orderly close
// may be what fails).
void HandleWindowMessage(const MSG& msg) {
  static int s_nErrors = 0;
  try {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  } catch (const std::exception& e) {
    if (++s_nErrors > 1) throw;
    char line[512];
    std::snprintf(line, sizeof line, "the window thread failed: %s", EscapedExceptionText(e));
    ReportFatal(line, "%s", EscapedExceptionText(e));
  }
}

// An error that escaped the window thread's own work: the failure noted and logged where that
// can still be done, the line on standard error, and the program ends at once (the player's
// files are written whole or not at all).
[[noreturn]] void EndOnWindowThreadError(const char* lpszWhat) {
  char line[512];
  std::snprintf(line, sizeof line, "the window thread ended on an error: %s", lpszWhat);
  NoteFatalFailure(line);
  // A failure noted before, not told yet (a refused request of the display), is told now.
  TellFailureLine(ProgramFailure(), ProgramFailure());
  std::fflush(nullptr);
  std::_Exit(1);
}

// Another program destroyed the window (or a dialog's window), and nothing failed since: the
// person closed the program from there. The program closes in order, saves what a close saves,
// ends with status 0 and says on standard error how it was closed.
bool ClosedFromOutside() { return s_Failure.ClosedFromOutside(); }

// A close asked for before the main window exists (SIGTERM or Ctrl+C): the signal watcher has
// posted the window thread a quit, which stays queued for the steps that look for it later.
bool QuitQueued() {
  MSG msg{};
  return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// A fault of the processor, an abort or a trap ends the program as a failure, told on standard
// error and, once there is one, in the report log. The sanitizer builds report a fault
// themselves, with more to say.
void EndFaultsAsFailures() {
#if !defined(__SANITIZE_ADDRESS__)
  InstallFaultExit();
#endif
}

// Keeps the report log's path on disk for EndAtOnceWhileRunning, the failure's line and a
// fault's.
void RememberReportLogForExit() {
  std::snprintf(s_szExitReport, sizeof s_szExitReport, "%s", ResolvePath(g_szReportLog).c_str());
  SetFaultExitReportLog(s_szExitReport);
}

}  // namespace

unsigned GameLoop(void*) {
  s_dwGameLoopThread = GetCurrentThreadId();
  NameThisThread("GameLoop");
  MSG msg{};
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        ErrorLog("GameLoop WM_QUIT!");
        return 1;
      }
      continue;
    }
    if (!g_bActive.load()) {
      // The game stands still: the thread sleeps until a message comes (the application
      // becoming active posts one, the close WM_QUIT).
      WaitMessage();
      continue;
    }
    // A frame that cannot go on has ended the program as a failure.
    if (!g_SceneManager.Tick()) return 1;
  }
}

void SetApplicationActive(int bActive) {
  // While the game stands still the sound output may rest, once nothing sounds.
  SetAudioOutputRest(!bActive);
  if (!bActive) {
    g_bActive = 0;
    return;
  }
  // Set before the messages are posted: a thread that takes one finds the application active.
  if (g_bActive.exchange(1)) return;
  if (const DWORD dwThread = s_dwGameLoopThread.load()) PostThreadMessageA(dwThread, WM_WAKE_GAME, 0, 0);
  // The pause and ranking loops, which sleep as the game thread does while they run. A loop that
  // has ended has no queue, and the post fails.
  for (const cThread* loop : {&thPause, &thRanking}) {
    if (loop->m_hThread.load()) PostThreadMessageA(loop->m_dwThreadId.load(), WM_WAKE_GAME, 0, 0);
  }
}

void ExitApplication() {
  if (lpDTCon || lpDDCon) ReportFontCacheCounts();
  timeEndPeriod(1);
  DS_Release();
  g_BgmPlayer.Release();
  g_SceneManager.DeleteAll();
  ReleaseStartupFonts();
  if (g_bWindowed) {
    DDUninit();
  } else {
    DDEnd();
  }
  cHook::UnhookAll();
}

void SuspendWorkerThreads() {
  thGame.Suspend();
  thPause.Suspend();
  thRanking.Suspend();
  thLoadStage.Suspend();
}

void ResumeWorkerThreads() {
  thGame.Resume();
  thPause.Resume();
  thRanking.Resume();
  thLoadStage.Resume();
}

int WinMain(HINSTANCE hInstance, HINSTANCE, const char* lpCmdLine, int nCmdShow) {
  SetErrorLogPath(0, "EC_Game.txt");
  char report[MAX_PATH] = "Report_Game.txt";
  MakeFullPath(report);
  // The report log begins with the version and the machine it runs on; the second over which the
  // processor's clock is measured ends early on a close. A folder where the log cannot be made
  // is a folder the game cannot write its files in either.
  if (!BeginReportLog(report, &QuitQueued)) {
    const int error = errno;
    std::string folder = ".";
    MakeFullPathStr(folder);
    ErrorBoxF("ゲームのフォルダに書き込めません！\n%s\n\nThe game folder cannot be written.", folder.c_str());
    char cwd[4096] = "";
    NoteProgramFailure("the game folder %s cannot be written: Report_Game.txt: %s",
                       getcwd(cwd, sizeof cwd) ? DiskNameToUtf8(cwd).c_str() : ".", FileErrorText(error));
    return 1;
  }
  RememberReportLogForExit();
  g_bTestPlay = nCmdShow == SW_SHOW ? 1 : 0;

  cInstanceLock lock;
  switch (lock.Acquire(g_lpszInstanceLockFile, AskToEndRunningProgram)) {
    case cInstanceLock::LOCK_TAKEN: break;
    case cInstanceLock::LOCK_UNAVAILABLE:
      // A folder where the lock file cannot be made (read-only): nothing to tell apart.
      ReportLog("Lock : %s cannot be made, no check for a running program", g_lpszInstanceLockFile);
      break;
    case cInstanceLock::LOCK_DECLINED:
      TellFatalLine("the program is already running in this folder, and it was left running");
      return 1;
    case cInstanceLock::LOCK_FAILED:
      MessageBoxA(nullptr, "プログラムの終了に失敗しました。", "二重起動", MB_OK);
      TellFatalLine("the program already running in this folder could not be ended");
      return 1;
  }
  // A close asked for by now ends the program before its window is made.
  if (QuitQueued()) return 0;

  g_hInstance = hInstance;
  if (!RegisterMainWindowClass(hInstance)) {
    TellFatalLine("the main window's class cannot be registered");
    return 1;
  }
  g_MainWindow.Setup(640, 480, 100, 100, 640, 480, kMainWindowStyle, 0, 0, 0, 0, 0);
  const HWND hWnd = CreateWindowExA(0, g_lpszMainWindowClass, "", kMainWindowStyle, 100, 100,
                                    g_MainWindow.m_rcWindow.right, g_MainWindow.m_rcWindow.bottom, nullptr, nullptr,
                                    hInstance, nullptr);
  if (!hWnd) {
    // The display's reason, before the box sets up the display again.
    const std::string reason = WindowCreationError();
    ErrorBox("ウインドウが生成出来ません！");
    TellFatalLine(("the main window cannot be made (is there a display?): " + Utf8ToSjis(reason)).c_str());
    return 1;
  }
  g_MainWindow.m_hWnd = hWnd;
  g_hWnd = hWnd;
  g_hCloseTarget = hWnd;
  g_MainWindow.CenterOnDesktop();
  if (g_bTestPlay) NotifyEditorStart();

  if (!InitApplication(lpCmdLine, nCmdShow)) {
    g_hCloseTarget = nullptr;
    ExitApplication();
    if (g_bTestPlay) NotifyEditorExit(0);
    // A close asked for during start-up ends the program as a close does later.
    if ((StartUpClosed() && !ProgramFailure()[0]) || ClosedFromOutside()) return 0;
    // Every step tells its own failure: this is for one that told none.
    if (!ProgramFailure()[0]) TellFatalLine("start-up failed");
    return 1;
  }

  g_bStarted = 1;
  if (!StartGameThread()) ReportFatal("the game thread cannot be started", "ゲームスレッドを開始出来ません！");

  MSG msg{};
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      HandleWindowMessage(msg);
      // No sleep while messages wait: a close request queued behind a flood of keys would wait
      // a millisecond for each of them.
      continue;
    }
    if (!g_bActive.load()) WaitMessage();
    Sleep(1);
  }
  g_hCloseTarget = nullptr;
  ExitApplication();
  if (ProgramFailure()[0] && !ClosedFromOutside()) return 1;
  return static_cast<int>(msg.wParam);
}

void BlockCloseSignals() {
  const sigset_t set = CloseSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void NoteProgramFailure(const char* format, ...) {
  char line[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  if (!TellNotedFailure(s_Failure.Note(cFailureNote::kOther, line))) ReportLogLine(kAlsoLead, line);
}

bool NoteFatalFailure(const char* lpszLine) {
  const bool first = !s_bOwnFailure.exchange(true);
  bool noted = false;
  try {
    noted = s_Failure.Note(cFailureNote::kOther, SjisToUtf8(lpszLine).c_str());
  } catch (const std::bad_alloc&) {
    // Memory has run out: the line is noted as it is.
    noted = s_Failure.Note(cFailureNote::kOther, lpszLine);
  }
  if (!TellNotedFailure(noted, lpszLine)) ReportLogLine(kAlsoLead, lpszLine);
  return first;
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void KeepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest number free is this one: the ones below it are open by now.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) close(opened);
  }
}

void PrepareProcessStart() {
  KeepStandardStreamsOpen();
  TakeCloseSignalsUntilWatched();
  IgnoreBrokenPipes();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A sanitizer's run-time may not have started yet here, and it owns the fault signals.
  PrepareThisThread();
  EndFaultsAsFailures();
#endif
}

const char* ProgramFailure() { return s_Failure.Text(); }

bool ProgramFailedOnItsOwn() { return s_bOwnFailure.load(); }

int RunPlayer(const PlayerArgs& args) {
  IgnoreBrokenPipes();
  PrepareThisThread();
  EndFaultsAsFailures();
  // Registered after the global objects were made, so it runs before their destructors.
  static const bool s_bGuarded = std::atexit(&EndAtOnceWhileRunning) == 0;
  (void)s_bGuarded;
  if (args.lpszProject && chdir(args.lpszProject) != 0) {
    const int error = errno;
    std::fprintf(stderr, "tessellwhirl: cannot open the project folder %s: %s\n", DiskNameToUtf8(args.lpszProject).c_str(),
                 std::strerror(error));
    return 1;
  }
  g_dwWindowThread = GetCurrentThreadId();
  cCloseWatch watcher(&AskClose);
  // The text engine draws the texts of the GDI calls and the D3DX fonts from the start, so that
  // the dialogs shown before the fonts exist (the start dialog) have their texts.
  gfx::UseTextEngine();
  SetDisplayErrorHandler(&OnDisplayError);
  SetFailureTeller(&TellFailureOnStandardError);
  SetFatalTeller(&NoteFatalFailure, true);
  static int s_nInstance = 0;
  s_bRunning = true;
  int code = 1;
  try {
    code = WinMain(reinterpret_cast<HINSTANCE>(&s_nInstance), nullptr, args.lpszStage,
                   args.bTestPlay ? SW_SHOW : SW_SHOWNORMAL);
  } catch (const std::exception& e) {
    EndOnWindowThreadError(EscapedExceptionText(e));
  } catch (...) {
    EndOnWindowThreadError("of unknown type");
  }
  // No game-side thread is left for the destructors at exit.
  ExitGameThreads();
  s_bRunning = false;
  // From here a failure of the display is only written to standard error.
  SetDisplayErrorHandler(nullptr);
  SetFailureTeller(nullptr);
  SetFatalTeller(nullptr);
  // A failure told as it was noted has its line already.
  if (code != 0) {
    const char* line = ProgramFailure()[0] ? ProgramFailure() : "failed";
    TellFailureLine(line, line);
  } else if (ClosedFromOutside()) {
    TellFailureLine(ProgramFailure(), nullptr);
  }
  return code;
}

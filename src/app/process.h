// The process: its entry with the single-instance rule, the main window's creation, the hand-over
// to start-up, the game thread that ticks the frames, the window thread's message loop and the
// release of everything at the end.
#pragma once

#include <atomic>

#include "core/text.h"
#include "platform/wintypes.h"

// The window class of the main window.
extern const char* const g_lpszMainWindowClass;

extern HINSTANCE g_hInstance;
// Set once start-up succeeded, just before the game thread starts.
extern std::atomic<int> g_bStarted;
// The application is active: frames run and the window thread does not wait for messages.
extern std::atomic<int> g_bActive;

// What the command line gives the program.
struct PlayerArgs {
  const char* lpszProject = nullptr;  // the project folder; null: the current folder
  const char* lpszStage = "";         // a stage file to play at once
  int bTestPlay = 0;                  // started for test play
};

// Holds SIGTERM and SIGINT back from the calling thread and from every thread it starts after:
// they wait until the program's signal watcher takes them as a close. The first thing main
// does (before it, the handler the entry set takes them: close_watch.h); RunPlayer does it too
// (harmless when done twice).
void BlockCloseSignals();

// Ignores SIGPIPE: a write to a pipe whose reader has gone (standard error handed over by a
// launcher that did not keep it) fails and changes nothing, where the signal would end the
// process. Done before main by the player's entry, and by RunPlayer.
void IgnoreBrokenPipes();

// Opens /dev/null in place of a standard stream (input, output, error) that the program was
// started without: otherwise the first file the program opens takes that number, and every line
// meant for standard error is written into it (the instance lock over its process id, the
// report log).
void KeepStandardStreamsOpen();

// What the player's entry does before any library's initialiser runs: the standard streams kept
// open, the close signals taken as a close (close_watch.h), broken pipes ignored, and (where no sanitizer owns the
// fault signals) the main thread's alternate stack and the fault end in place, so that a fault,
// an abort or a trap in a library's initialiser (memory refused while it starts) ends the
// program with status 1 and its line.
void PrepareProcessStart();

// The program: changes into the project folder and runs WinMain; the exit code, 0 only after a
// normal close. Otherwise the reason the program noted is written to standard error as one line.
int RunPlayer(const PlayerArgs& args);

// Notes why the program ends other than by a normal close where no line of core/log.h's
// ReportFatal, ReportFatalLine or TellFatalLine tells it (a game folder without a report log):
// one line of UTF-8 for standard error; the first note of a run stands, and is told at once,
// before any teardown: "tessellwhirl: <line>" on standard error and "Failure : <line>" in the
// report log (once there is one); a later note is only kept in the log, as "Also : <line>".
void NoteProgramFailure(const char* format, ...) TW_PRINTF(1, 2);
// The teller of the failures that end the program (core/log.h's ReportFatal), which RunPlayer
// sets, writing the report log's line itself: from any thread, the failure is noted for the exit
// status and, where it is the failure the run is told of, told at once, before any teardown:
// "Failure : <line>" in the report log (the line as given, Shift-JIS as the rest of the log) and
// "tessellwhirl: <line>" on standard error (UTF-8). Any other (a failure told or noted before it
// stands) is kept in the log as "Also : <line>". Returns whether it is the program's first
// failure, the one whose box is shown. Where memory has run out, it is noted and told all the
// same, from buffers on the stack.
bool NoteFatalFailure(const char* lpszLine);
// Why the program ends other than by a normal close (a failed start-up, the window lost), for
// standard error: the first failure told or noted, or the display's report; empty while there is
// none.
const char* ProgramFailure();
// Whether a failure of the program's own, told through ReportFatal while it ran, ends it (not
// only the display's loss of its window): such an end writes none of the person's files.
bool ProgramFailedOnItsOwn();

// The process entry: nCmdShow 5 means test play. Returns the exit code.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char* lpCmdLine, int nCmdShow);
// The game thread: frame ticks while the application is active, until WM_QUIT; a tick that
// fails closes the window. Returns 1. While the application is inactive it waits for messages.
unsigned GameLoop(void* lpParam);
// The application becomes active or inactive (WM_ACTIVATEAPP): g_bActive, and a game thread that
// stands still (it waits for a message while the application is inactive) is woken.
void SetApplicationActive(int bActive);
// Releases the subsystems after the message loop or a failed start-up.
void ExitApplication();
// Suspend and resume the game, pause, ranking and loader threads around a modal dialog.
void SuspendWorkerThreads();
void ResumeWorkerThreads();

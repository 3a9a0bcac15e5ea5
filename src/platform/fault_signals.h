// The one owner of the signals by which the processor or a library stops a program: SIGSEGV,
// SIGBUS, SIGILL and SIGFPE (faults of the processor), SIGABRT and SIGTRAP (a library that gives
// up: abort(), an error trap). Not a Windows call: it stands where structured exception handling
// stands there, with the guards in place of the vectored handlers, asked first, and the end in
// place of the unhandled-exception filter, asked last.
//
// A signal is offered to the guards in the order they were added; one that takes it lets the
// program go on (the file view's guard takes a touch of a mapped file cut shorter). Else the end
// the program set ends the program: the first thread to get there runs it, and any other thread
// whose fault comes meanwhile waits for it, never returning into its fault (it ends the process
// itself, status 1, when the end has not come 10 s later); a fault inside the end itself ends the
// process at once with status 1. Without an end the signal goes to the handler that was in place
// before the owner's, or to the system's default action. Guards and end may come in any order.
//
// The handler runs on the thread's alternate signal stack where the thread has one, so that a
// stack that overflowed still reaches the end: every thread of the program makes one when it
// starts (PrepareThisThread, platform/thread.h).
#pragma once

#include <signal.h>

// Takes the signal (true) or leaves it to the next guard or the end (false). Runs in the signal
// handler: only what a signal handler may do.
using FaultGuard = bool (*)(int sig, siginfo_t* info);
// Ends the program; never returns. Runs in the signal handler, once.
using FaultEnd = void (*)(int sig);

// Adds a guard (a guard added before is not added again); false when the four places are taken.
// Puts the owner's handler in, the first time.
bool AddFaultGuard(FaultGuard guard);

// Sets the end, in place of any before it (null: none). Puts the owner's handler in, the first
// time.
void SetFaultEnd(FaultEnd end);

// Stops the program as a library that gives up stops it (abort()), for a library that gives its
// reason first, through the handler of its messages the program set (GLib's fatal message): the
// end runs as for that abort and finds the line (cut to 1,023 bytes) through GivenStopLine, to
// tell in place of the abort's own. Without an end the abort takes its course. Only what a signal
// handler may do, and no memory taken: memory may be what ran out.
[[noreturn]] void StopWithLine(const char* lpszLine);

// The line StopWithLine gave (the first one, once whole); null while none was given (a fault or
// a signal that came of itself). For the end, in the signal handler: a library that stops with
// its reason is ending the program, whichever thread's signal runs the end.
const char* GivenStopLine();

// Gives the calling thread an alternate signal stack of its own, unless it has one already (of
// at least the size the handler needs), released when the thread ends. False when the memory for
// it cannot be had: the thread goes on without.
bool PrepareFaultStack();

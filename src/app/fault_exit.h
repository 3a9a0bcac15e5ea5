// A fault of the processor (an access outside the program's memory, an illegal instruction, a
// failed arithmetic, a bus error, a stack that overflowed) or an abort or trap of a library ends
// the program as a failure: one line on standard error and "Failure : ..." in the report log,
// then status 1. Where memory runs out inside a library (the sound font's load, say), the library
// may fault or abort instead of reporting it: this is how the person hears of it. A library that
// gives its reason as it stops the program (platform/fault_signals.h's StopWithLine: GLib's fatal
// message) is told by that line instead. Where the
// program has told its failure's line already (failure_line.h), as when a library aborts while
// the program shuts down after a failure, it ends with status 1 and no second line. The first
// thread to fault writes the line; another that faults meanwhile waits for the end
// (platform/fault_signals.h). Only plain system calls on plain buffers run in the handler.
#pragma once

// Puts the end in, once a run (the report log may come later: SetFaultExitReportLog). The
// sanitizer builds keep their own handler, which reports more (InstallFaultExit is then not
// called by the player; a test may call it).
void InstallFaultExit();

// The report log's path on disk for the fault's line (copied; empty: no log line).
void SetFaultExitReportLog(const char* lpszReportLog);

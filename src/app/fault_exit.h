// A fault of the processor (an access outside the program's memory, an illegal instruction, a
// failed arithmetic, a bus error) ends the program as a failure: one line on standard error and
// "Failure : ..." in the report log, then status 1. Where memory runs out inside a library (the
// sound font's load, say), the library may fault instead of reporting it: this is how the person
// hears of it. Only plain system calls on plain buffers run in the handler.
#pragma once

// Installs the handler; lpszReportLog is the report log's path on disk (copied; empty: no log
// line). The sanitizer builds keep their own handler, which reports more (InstallFaultExit is
// then not called by the player; a test may call it).
void InstallFaultExit(const char* lpszReportLog);

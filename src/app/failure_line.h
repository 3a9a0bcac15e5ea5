// The program's one line of failure: "tessellwhirl: <why>" on standard error and "Failure : <why>"
// in the report log, written once in a run by whoever comes first (a failure the program noted, a
// fault, an exit from outside the shutdown), each in one write, so that two threads never
// interleave them. Only system calls on plain buffers: safe in a signal handler, and with no
// memory left.
#pragma once

// Takes the line: true for the first call of the run only.
bool TakeFailureLine();
// Whether the line was taken.
bool FailureLineTaken();

// Writes "<lpszPrefix><lpszText>\n" to fd in one write (cut to 1,100 bytes); whether it
// was written whole. A write that fails (a pipe whose reader has gone) changes nothing else.
bool WriteWholeLine(int fd, const char* lpszPrefix, const char* lpszText);

// Appends that line to the file at lpszPath (a path on disk; empty: none), never waiting on a
// FIFO put at its name; whether it was written whole.
bool AppendWholeLine(const char* lpszPath, const char* lpszPrefix, const char* lpszText);

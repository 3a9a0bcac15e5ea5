// A line written in one system call, from a buffer on the stack: for the lines that must be
// written where nothing else can be done (a signal handler, memory that has run out), and that
// several threads may write at once without interleaving them.
#pragma once

// Writes "<lpszPrefix><lpszText>\n" to fd in one write (cut to 1,100 bytes); whether it
// was written whole. A write that fails (a pipe whose reader has gone) changes nothing else.
bool WriteWholeLine(int fd, const char* lpszPrefix, const char* lpszText);

// Appends that line to the file at lpszPath (a path on disk; empty: none), never waiting on a
// FIFO put at its name and never making the file; whether it was written whole.
bool AppendWholeLine(const char* lpszPath, const char* lpszPrefix, const char* lpszText);

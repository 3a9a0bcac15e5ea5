// The program's one line of failure: "tessellwhirl: <why>" on standard error and "Failure : <why>"
// in the report log, written once in a run by whoever comes first (a failure the program noted, a
// fault, an exit from outside the shutdown), each in one write (platform/whole_line.h), so that
// two threads never interleave them. The taker writes both: the report log holds one "Failure"
// line in a run, the words of the line on standard error; a failure that comes after it is kept
// in the log as "Also : <why>" (a fault after it adds nothing: a library that gives up on the way
// out). Only system calls on plain buffers: safe in a signal handler,
// and with no memory left.
#pragma once

// Takes the line: true for the first call of the run only.
bool TakeFailureLine();
// Whether the line was taken.
bool FailureLineTaken();

// Whether a program run as a process of its own has settled into its frames. Its loads (the
// pictures, the fonts, the sound, a stage) keep a thread running, or waiting for a processor,
// the whole time; once it plays, each of its threads runs a little of each frame and sleeps
// until the next. The kernel counts both times for each thread (/proc/PID/task/TID/schedstat),
// but adds them up when a spell ends (the thread leaves the processor, or has waited and gets
// one) or at a tick of the processor's clock: a thread kept from a processor all through a few
// samples, as on a loaded virtual machine, looks quiet in them and makes up the time at once
// after. Quiet samples then mostly, not always, mean that the process plays: a test that must
// know that a step of the program is done waits for a sign of that step first.
#pragma once

#include <sys/types.h>

// Waits until, for three samples of 100 ms in a row, the threads of the process were running or
// waiting to run, all their times together, for no more than three quarters of the sample, up
// to ms milliseconds. Whether it settled: false when the process has ended or the time ran out
// first.
bool WaitSettled(pid_t pid, int ms);

// The state letter of /proc/PID/stat ('R' running, 'S' asleep, ..., 'Z' once the process has
// ended and is not yet awaited); 0 when there is no such process.
char ProcessState(pid_t pid);

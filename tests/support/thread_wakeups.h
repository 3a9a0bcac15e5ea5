// The threads of a process as the system counts them (/proc): their kernel ids, names, and how
// often each went to sleep of its own accord (each such sleep ends in a wake-up): the figure a
// test holds a thread that should wait without polling to.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The thread ids of the process (0: the calling one).
std::vector<pid_t> ThreadsOf(pid_t pid);
// The thread's name (its comm); empty when it is gone.
std::string ThreadName(pid_t pid, pid_t tid);
// The times the thread has slept of its own accord (voluntary_ctxt_switches); -1 when it is gone.
long long ThreadSleeps(pid_t pid, pid_t tid);
// The calling thread's id.
pid_t CurrentThreadId();

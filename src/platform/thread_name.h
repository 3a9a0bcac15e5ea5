// Not a Windows call: the calling thread's name for the system's tools (top and ps by thread,
// perf, a debugger, /proc/PID/task/TID/comm), at most 15 bytes of it. Nothing in the program
// reads it.
#pragma once

void NameThisThread(const char* lpszName);

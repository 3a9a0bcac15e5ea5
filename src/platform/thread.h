// Threads and waiting for them.
//
// A thread cannot be killed safely where it stands here. TerminateThread therefore asks the
// thread to stop, and the thread unwinds its stack at its next wait (Sleep, a message call
// that can wait, WaitForSingleObject, SendMessageA to another thread). SuspendThread keeps a
// count and the thread holds at its next wait until the count is back to 0.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <system_error>

#include "platform/wintypes.h"

// Stands in for _beginthreadex: starts start_address(arglist) on a new thread, running
// (security, stack_size and initflag are not used). The thread's id goes to *thrdaddr. Returns
// the thread's handle, 0 when the thread cannot be created. An exception that escapes the
// procedure ends the thread and goes to the thread exception handler (below).
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start_address)(void*), void* arglist,
                         unsigned initflag, unsigned* thrdaddr);

// Stands in for WaitForSingleObject on a thread handle: WAIT_OBJECT_0 once the thread has
// ended, WAIT_TIMEOUT after dwMilliseconds (0: at once; INFINITE: never), WAIT_FAILED for a
// handle that is not open.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// Stands in for CloseHandle on a thread handle: FALSE when the handle is not open. The thread
// itself goes on.
BOOL CloseHandle(HANDLE hObject);

// Stands in for SuspendThread: adds one to the suspend count and returns the previous count,
// (DWORD)-1 for a handle that is not open. The thread holds at its next wait.
DWORD SuspendThread(HANDLE hThread);

// Stands in for ResumeThread: takes one from the suspend count (when above 0) and returns the
// previous count, (DWORD)-1 for a handle that is not open.
DWORD ResumeThread(HANDLE hThread);

// Stands in for TerminateThread: asks the thread to stop. It unwinds at its next wait, also
// when it is suspended. FALSE for a handle that is not open.
BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode);

// Stands in for GetCurrentThreadId: the calling thread's id, never 0.
DWORD GetCurrentThreadId();

// Not a Windows call: a wait point that does not wait, for work that runs long without meeting
// a wait (the walks of a play frame), so that TerminateThread and SuspendThread reach the thread
// there as they would anywhere on Windows. A thread asked to stop unwinds here and a suspended
// one holds; any other returns at once, having read one flag.
void ThreadCheckPoint();

// Not a Windows call: a stop point every kEvery calls of Next (the first call is one), for a
// walk over many objects: a check per object costs more than the work on an object that mostly
// meets nothing, and 64 objects take well under a millisecond.
class cStopPoints {
 public:
  static constexpr unsigned kEvery = 64;
  void Next() {
    if (m_nCount++ % kEvery == 0) ThreadCheckPoint();
  }

 private:
  unsigned m_nCount = 0;
};

// What happens to an exception that escapes a thread's procedure: the handler gets a line
// describing it. The core's handler tells it as a failure that ends the program (its line on
// standard error and in the report log, its box, the main window closed); without a handler, or
// where the handler itself fails, the line goes to standard error.
void SetThreadExceptionHandler(void (*lpfnHandler)(const char* text));

// Not a Windows call: an exception that escaped the body of a thread that _beginthreadex did not
// start (the sound output's and the music's threads, the program's own helpers, the main
// thread), caught by its caller, goes to the same handler as above; lpszWhat is its text.
void ReportThreadException(const char* lpszWhat);

// Not a Windows call: the text an escaped exception is told by: "out of memory" for memory that
// ran out, the system's words with what they mean for a thread or other resource the system
// could not give (a thread's stack is memory too), else its own.
inline const char* EscapedExceptionText(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "out of memory";
  const auto* system = dynamic_cast<const std::system_error*>(&e);
  if (system && system->code() == std::errc::resource_unavailable_try_again)
    return "out of memory or threads (Resource temporarily unavailable)";
  return e.what();
}

// Not a Windows call: readies the calling thread before its work: an alternate signal stack, on
// which a fault of a stack that overflowed still ends the program as a fault
// (platform/fault_signals.h). Every thread of the program does it first: those that
// _beginthreadex and RunThreadBody run do so there, the main thread as its run begins.
void PrepareThisThread();

// Not a Windows call: runs the body of such a thread (readied first), and hands an exception
// that escapes it to ReportThreadException instead of ending the process. True when the body
// returned.
template <class F>
bool RunThreadBody(F&& body) {
  PrepareThisThread();
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    ReportThreadException(EscapedExceptionText(e));
  } catch (...) {
    ReportThreadException("of unknown type");
  }
  return false;
}

#include "platform/thread.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <new>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/fault_signals.h"
#include "platform/thread_state.h"

namespace platform_internal {

SharedState& Shared() {
  static SharedState* state = new SharedState;
  return *state;
}

namespace {

std::atomic<DWORD> g_lastThreadId{0};

// The calling thread's record, held in storage of the thread's own that needs no destructor
// registered with the C library (which takes memory at the thread's first use, and aborts the
// process when it cannot have it); a key of the threads library ends the record as the thread
// ends: a thread that ends without having been started by _beginthreadex (a test's thread, a
// sound thread) loses its queue and windows there. The main thread's record lasts to the
// process's end.
using SelfSlot = std::shared_ptr<ThreadRecord>;
alignas(SelfSlot) thread_local unsigned char t_selfStorage[sizeof(SelfSlot)];
thread_local bool t_bSelfMade = false;

SelfSlot& TheSelfSlot() { return *std::launder(reinterpret_cast<SelfSlot*>(t_selfStorage)); }

void EndSelf(void*) {
  if (!t_bSelfMade) return;
  SelfSlot& slot = TheSelfSlot();
  if (slot) {
    Lock lock(Shared().mutex);
    EndThread(*slot);
    lock.unlock();
    NotifyChange();
  }
  slot.~SelfSlot();
  t_bSelfMade = false;
}

pthread_key_t SelfKey() {
  static const pthread_key_t key = [] {
    pthread_key_t made{};
    pthread_key_create(&made, &EndSelf);
    return made;
  }();
  return key;
}

// Made as the program starts, among the first keys, whose values a thread holds without taking
// memory.
const pthread_key_t s_selfKey = SelfKey();

}  // namespace

DWORD NewThreadId() { return ++g_lastThreadId; }

const std::shared_ptr<ThreadRecord>& Self() {
  if (!t_bSelfMade || !TheSelfSlot()) {
    auto rec = std::make_shared<ThreadRecord>();
    rec->id = NewThreadId();
    BindSelf(std::move(rec));
  }
  return TheSelfSlot();
}

void BindSelf(std::shared_ptr<ThreadRecord> rec) {
  if (t_bSelfMade) {
    TheSelfSlot() = std::move(rec);
    return;
  }
  new (t_selfStorage) SelfSlot(std::move(rec));
  t_bSelfMade = true;
  (void)s_selfKey;
  pthread_setspecific(SelfKey(), t_selfStorage);
}

Deadline DeadlineAfter(DWORD ms) {
  if (ms == INFINITE) return std::nullopt;
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

bool WaitPoint(Lock& lock, ThreadRecord& self) {
  Shared().changed.wait(lock, [&] { return self.suspendCount == 0 || self.stopRequested; });
  if (!self.stopRequested) return true;
  if (std::uncaught_exceptions() > 0) return false;
  throw ThreadStopRequest{};
}

bool WaitChange(Lock& lock, const Deadline& deadline) {
  if (!deadline) {
    Shared().changed.wait(lock);
    return true;
  }
  return Shared().changed.wait_until(lock, *deadline) == std::cv_status::no_timeout;
}

}  // namespace platform_internal

using namespace platform_internal;

namespace {

std::atomic<void (*)(const char*)> g_exceptionHandler{nullptr};

void ReportEscapedException(DWORD id, const char* what) {
  char text[512];
  std::snprintf(text, sizeof text, "Thread %u: exception not caught: %s", static_cast<unsigned>(id), what);
  void (*handler)(const char*) = g_exceptionHandler.load();
  if (!handler) {
    std::fprintf(stderr, "%s\n", text);
    return;
  }
  // The handler may fail too (memory still short, a box refused): the thread ends all the same.
  // A stop asked for while its box waits ends the thread as any stop does.
  try {
    handler(text);
  } catch (const ThreadStopRequest&) {
  } catch (...) {
    std::fprintf(stderr, "%s\n", text);
  }
}

void ThreadMain(std::shared_ptr<ThreadRecord> rec, unsigned (*start)(void*), void* arg) {
  PrepareThisThread();
  BindSelf(rec);
  try {
    {
      // A thread suspended or asked to stop before it began holds or stops here.
      Lock lock(Shared().mutex);
      WaitPoint(lock, *rec);
    }
    start(arg);
  } catch (const ThreadStopRequest&) {
    // Asked to stop: the stack has unwound.
  } catch (const std::exception& e) {
    ReportEscapedException(rec->id, EscapedExceptionText(e));
  } catch (...) {
    ReportEscapedException(rec->id, "of unknown type");
  }
  {
    Lock lock(Shared().mutex);
    EndThread(*rec);
  }
  NotifyChange();
}

std::shared_ptr<ThreadRecord> FindHandle(HANDLE h) {
  auto& handles = Shared().handles;
  auto it = handles.find(h);
  return it == handles.end() ? nullptr : it->second;
}

}  // namespace

uintptr_t _beginthreadex(void*, unsigned, unsigned (*start_address)(void*), void* arglist, unsigned,
                         unsigned* thrdaddr) {
  if (!start_address) return 0;
  auto rec = std::make_shared<ThreadRecord>();
  rec->id = NewThreadId();
  HANDLE h;
  {
    Lock lock(Shared().mutex);
    // Handles are never reused, so a stale handle can never reach a later thread.
    Shared().nextHandle += 4;
    h = reinterpret_cast<HANDLE>(0x10000 + Shared().nextHandle);
    Shared().handles[h] = rec;
  }
  try {
    std::thread(ThreadMain, rec, start_address, arglist).detach();
  } catch (const std::system_error&) {
    Lock lock(Shared().mutex);
    Shared().handles.erase(h);
    return 0;
  }
  if (thrdaddr) *thrdaddr = rec->id;
  return reinterpret_cast<uintptr_t>(h);
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  Lock lock(Shared().mutex);
  std::shared_ptr<ThreadRecord> target = FindHandle(hHandle);
  if (!target) return WAIT_FAILED;
  ThreadRecord& self = *Self();
  Deadline deadline = DeadlineAfter(dwMilliseconds);
  for (;;) {
    if (!WaitPoint(lock, self)) return WAIT_FAILED;
    if (target->ended) return WAIT_OBJECT_0;
    if (dwMilliseconds == 0) return WAIT_TIMEOUT;
    if (!WaitChange(lock, deadline)) return target->ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
}

BOOL CloseHandle(HANDLE hObject) {
  Lock lock(Shared().mutex);
  return Shared().handles.erase(hObject) ? TRUE : FALSE;
}

DWORD SuspendThread(HANDLE hThread) {
  Lock lock(Shared().mutex);
  std::shared_ptr<ThreadRecord> target = FindHandle(hThread);
  if (!target) return static_cast<DWORD>(-1);
  target->attention = true;
  return static_cast<DWORD>(target->suspendCount++);
}

DWORD ResumeThread(HANDLE hThread) {
  Lock lock(Shared().mutex);
  std::shared_ptr<ThreadRecord> target = FindHandle(hThread);
  if (!target) return static_cast<DWORD>(-1);
  int previous = target->suspendCount;
  if (previous > 0) --target->suspendCount;
  target->attention = target->suspendCount > 0 || target->stopRequested;
  lock.unlock();
  NotifyChange();
  return static_cast<DWORD>(previous);
}

BOOL TerminateThread(HANDLE hThread, DWORD) {
  Lock lock(Shared().mutex);
  std::shared_ptr<ThreadRecord> target = FindHandle(hThread);
  if (!target) return FALSE;
  target->stopRequested = true;
  target->attention = true;
  lock.unlock();
  NotifyChange();
  return TRUE;
}

DWORD GetCurrentThreadId() { return Self()->id; }

void ThreadCheckPoint() {
  if (!t_bSelfMade) return;
  ThreadRecord* self = TheSelfSlot().get();
  if (!self || !self->attention.load(std::memory_order_relaxed)) return;
  Lock lock(Shared().mutex);
  WaitPoint(lock, *self);
}

void SetThreadExceptionHandler(void (*lpfnHandler)(const char* text)) { g_exceptionHandler.store(lpfnHandler); }

void ReportThreadException(const char* lpszWhat) {
  // A thread that never had a record gets one here, which takes memory: without it the id is 0.
  DWORD id = 0;
  try {
    id = GetCurrentThreadId();
  } catch (const std::bad_alloc&) {
  }
  ReportEscapedException(id, lpszWhat ? lpszWhat : "");
}

void PrepareThisThread() { PrepareFaultStack(); }

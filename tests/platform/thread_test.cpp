/*
 * Checks the thread layer behind the Windows thread calls. Handles from _beginthreadex signal when
 * their thread ends and fail once closed. TerminateThread unwinds its target at the next wait or
 * ThreadCheckPoint. Suspend counts hold a thread at those same points. Exceptions that escape a
 * thread body reach the thread exception handler as one line each. The handler is process-wide, so
 * each test that sets it clears it again.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

#include "platform/message.h"
#include "platform/time.h"
#include "support/test_thread.h"

namespace {

// A message that no window or thread here gives any meaning; it is posted or sent only to see
// whether delivery happens.
constexpr UINT WM_THREAD_TEST = WM_USER + 50;

// Shared between a test and WaitForRelease: the thread stores the id it sees and spins until
// release is set; both fields are atomic because they cross threads.
struct StartInfo {
  std::atomic<DWORD> seenId{0};
  std::atomic<bool> release{false};
  int arg = 0;
};

// Records the thread's own id for comparison with the id _beginthreadex returns, then sleeps in 1
// ms steps until released, which gives a stop or suspend request a wait to land on.
unsigned WaitForRelease(void* p) {
  auto* info = static_cast<StartInfo*>(p);
  info->seenId = GetCurrentThreadId();
  while (!info->release.load()) Sleep(1);
  return 0;
}

TEST(Thread, StartWaitAndClose) {
  StartInfo info;
  unsigned id = 0;
  HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WaitForRelease, &info, 0, &id));
  ASSERT_NE(h, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  // Both the zero and the 20 ms timeout see the thread still running, because release has not been
  // set yet.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
  info.release = true;
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(info.seenId.load(), id);
  // An ended thread's handle stays signalled until it is closed.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  // ResumeThread returns the previous suspend count, which is 0 for a thread never suspended, even
  // after it has ended.
  EXPECT_EQ(ResumeThread(h), 0u);
  EXPECT_TRUE(CloseHandle(h));

  // A closed handle is no handle.
  EXPECT_FALSE(CloseHandle(h));
  // Each call on the stale handle fails with its own value: WAIT_FAILED, (DWORD)-1 for the suspend
  // calls, FALSE for terminate; a null start routine makes _beginthreadex return 0.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(SuspendThread(h), static_cast<DWORD>(-1));
  EXPECT_EQ(ResumeThread(h), static_cast<DWORD>(-1));
  EXPECT_FALSE(TerminateThread(h, 0));
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, &id), 0u);
}

// A stop request reaches the thread at whatever wait it is in, also while it is suspended,
// and the thread unwinds: the destructors of its stack run, nothing is reported as an escaped
// exception.
TEST(Thread, TerminateUnwindsTheThreadAtItsNextWait) {
  // Static so the captureless lambda given to SetThreadExceptionHandler can reach it; reset
  // because a static keeps its value across repeated runs.
  static std::atomic<int> reported{0};
  reported = 0;
  SetThreadExceptionHandler([](const char*) { ++reported; });
  // Owned by the test thread, which never pumps messages, so a worker's SendMessageA to it blocks
  // until the stop request ends that wait.
  HWND myWindow = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  StartInfo never;
  // Stays running until the end of the test, giving the WaitForSingleObject cases a handle that
  // never becomes signalled while they wait.
  HANDLE other = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WaitForRelease, &never, 0, nullptr));
  ASSERT_NE(other, nullptr);

  struct Wait {
    const char* name;
    std::function<void()> run;
    // When set, the thread is suspended twice before the stop request, to show that a stop still
    // reaches a suspended thread.
    bool suspended = false;
  } waits[] = {
      {"Sleep(INFINITE)", [] { Sleep(INFINITE); }},
      {"Sleep(1) in a loop",
       [] {
         for (;;) Sleep(1);
       }},
      {"Sleep(1) in a loop, suspended twice",
       [] {
         for (;;) Sleep(1);
       },
       true},
      {"Sleep(0) in a loop",
       [] {
         for (;;) Sleep(0);
       }},
      {"GetMessageA",
       [] {
         MSG msg;
         GetMessageA(&msg, nullptr, 0, 0);
       }},
      {"PeekMessageA in a loop",
       [] {
         MSG msg;
         for (;;) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
       }},
      {"WaitMessage", [] { WaitMessage(); }},
      {"WaitForSingleObject", [other] { WaitForSingleObject(other, INFINITE); }},
      {"WaitForSingleObject(0) in a loop",
       [other] {
         while (WaitForSingleObject(other, 0) == WAIT_TIMEOUT) {
         }
       }},
      {"SendMessageA to a thread that does not pump", [myWindow] { SendMessageA(myWindow, WM_THREAD_TEST, 0, 0); }},
      {"ThreadCheckPoint in a loop that meets no wait",
       [] {
         for (;;) ThreadCheckPoint();
       }},
      {"ThreadCheckPoint in a loop, suspended twice",
       [] {
         for (;;) ThreadCheckPoint();
       },
       true},
      {"a handler that swallowed the request once",
       [] {
         // The catch-all swallows the first stop request; the thread must still stop at the next
         // Sleep, so a swallowed request is not lost.
         try {
           Sleep(INFINITE);
         } catch (...) {
         }
         Sleep(INFINITE);
       }},
  };
  for (const Wait& w : waits) {
    std::atomic<bool> started{false};
    std::atomic<bool> unwound{false};
    TestThread t([&] {
      // The guard's destructor sets unwound, so the flag is true only if the thread's stack was
      // unwound rather than abandoned.
      SetWhenDestroyed guard{unwound};
      started = true;
      w.run();
    });
    ASSERT_TRUE(WaitUntil([&] { return started.load(); })) << w.name;
    // Gives the body time to enter its wait before the handle is checked and the stop requested;
    // in every case it must still be running.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(WaitForSingleObject(t.handle(), 0), WAIT_TIMEOUT) << w.name;
    if (w.suspended) {
      SuspendThread(t.handle());
      SuspendThread(t.handle());
    }
    EXPECT_TRUE(TerminateThread(t.handle(), 0));
    EXPECT_TRUE(t.Join()) << w.name;
    EXPECT_TRUE(unwound.load()) << w.name;
  }
  // Unwinding must not count as an escaped exception, and the SendMessageA case must leave no sent
  // message pending.
  EXPECT_EQ(reported.load(), 0);
  EXPECT_EQ(CountPendingSentMessages(), 0);
  never.release = true;
  EXPECT_EQ(WaitForSingleObject(other, INFINITE), WAIT_OBJECT_0);
  CloseHandle(other);
  DestroyWindowHandle(myWindow);
  SetThreadExceptionHandler(nullptr);
}

TEST(Thread, SuspendHoldsTheThreadAtItsNextWaitAndCounts) {
  std::atomic<int> handled{0};
  std::atomic<bool> ready{false};
  TestThread t([&] {
    MSG msg;
    // PM_NOREMOVE makes the thread's message queue exist before ready is set, so the later
    // PostThreadMessageA has a queue to land in.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ready = true;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) ++handled;
  });
  ASSERT_TRUE(WaitUntil([&] { return ready.load(); }));
  // Counts go 0, 1 on suspending and 2, 1 on resuming; only the resume that returns 1 brings the
  // count to zero and lets GetMessageA deliver the posted message.
  EXPECT_EQ(SuspendThread(t.handle()), 0u);
  EXPECT_EQ(SuspendThread(t.handle()), 1u);
  ASSERT_TRUE(PostThreadMessageA(t.id(), WM_THREAD_TEST, 0, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(handled.load(), 0);
  EXPECT_EQ(ResumeThread(t.handle()), 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(handled.load(), 0);
  EXPECT_EQ(ResumeThread(t.handle()), 1u);
  EXPECT_TRUE(WaitUntil([&] { return handled.load() == 1; }));
  // Resuming at count zero returns 0 and changes nothing.
  EXPECT_EQ(ResumeThread(t.handle()), 0u);
  // WM_QUIT makes GetMessageA return 0, which ends the loop so the thread body returns.
  PostThreadMessageA(t.id(), WM_QUIT, 0, 0);
}

// A check point holds a suspended thread as a wait does and lets it go on once resumed; a
// thread that is neither suspended nor asked to stop passes it.
TEST(Thread, ACheckPointHoldsASuspendedThreadUntilItIsResumed) {
  std::atomic<long> passed{0};
  std::atomic<bool> done{false};
  TestThread t([&] {
    while (!done.load()) {
      ThreadCheckPoint();
      ++passed;
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return passed.load() > 1000; }));
  SuspendThread(t.handle());
  // The thread may be past its check point: one more pass at most.
  const long atSuspend = passed.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const long held = passed.load();
  EXPECT_LE(held - atSuspend, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(passed.load(), held);
  ResumeThread(t.handle());
  EXPECT_TRUE(WaitUntil([&] { return passed.load() > held + 1000; }));
  done = true;
  EXPECT_TRUE(t.Join());
}

// The lines given to the thread exception handler while it is set to collect them.
class ThreadReports {
 public:
  // The lines are static and outlive each instance, so lines left by an earlier instance are
  // cleared first.
  ThreadReports() {
    Clear();
    // A captureless lambda cannot hold state, so it reaches the lines through the static
    // accessors; the mutex is needed because the reports come from the ending threads.
    SetThreadExceptionHandler([](const char* text) {
      std::lock_guard<std::mutex> lock(Mutex());
      Lines().push_back(text);
    });
  }
  // Leaves no handler set, so later tests see no collecting.
  ~ThreadReports() { SetThreadExceptionHandler(nullptr); }
  ThreadReports(const ThreadReports&) = delete;
  ThreadReports& operator=(const ThreadReports&) = delete;

  void Clear() {
    std::lock_guard<std::mutex> lock(Mutex());
    Lines().clear();
  }
  std::vector<std::string> Taken() {
    std::lock_guard<std::mutex> lock(Mutex());
    return Lines();
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
};

TEST(Thread, AnEscapedExceptionIsReportedAndEndsOnlyItsThread) {
  ThreadReports collected;
  DWORD id1 = 0, id2 = 0;
  {
    TestThread t1([] { throw std::runtime_error("boom"); });
    TestThread t2([] { throw 5; });
    id1 = t1.id();
    id2 = t2.id();
    EXPECT_TRUE(t1.Join());
    EXPECT_TRUE(t2.Join());
  }
  std::vector<std::string> reports = collected.Taken();
  ASSERT_EQ(reports.size(), 2u);
  // Sorted because the two threads may report in either order.
  std::sort(reports.begin(), reports.end());
  std::vector<std::string> expected = {"Thread " + std::to_string(id1) + ": exception not caught: boom",
                                       "Thread " + std::to_string(id2) + ": exception not caught: of unknown type"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(reports, expected);
}

// The body of a thread that _beginthreadex did not start (a std::thread of the sound output or
// of the program's own helpers): an exception that escapes it goes to the same handler, with
// the thread's id, and the process goes on; a body that returns reports nothing.
TEST(Thread, AnExceptionEscapingAnotherThreadsBodyIsReportedNotTheProcessEnd) {
  ThreadReports collected;
  struct Case {
    const char* what;
    std::function<void()> body;
    bool returned;
    const char* reported;  // after "Thread <id>: exception not caught: "; null: nothing
  } cases[] = {
      {"memory that ran out", [] { throw std::bad_alloc(); }, false, "out of memory"},
      {"a thread the system cannot give",
       [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }, false,
       "out of memory or threads (Resource temporarily unavailable)"},
      {"another system error", [] { throw std::system_error(std::make_error_code(std::errc::permission_denied)); },
       false, "Permission denied"},
      {"another error", [] { throw std::runtime_error("no device"); }, false, "no device"},
      {"an error of unknown type", [] { throw 7; }, false, "of unknown type"},
      {"a body that returns", [] {}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    collected.Clear();
    DWORD id = 0;
    bool returned = !c.returned;
    // Starts returned as the opposite of the expected value, so a RunThreadBody result that never
    // arrives fails the check. The expected texts show that bad_alloc and
    // resource_unavailable_try_again get their own wording, while other system errors keep their
    // message.
    std::thread([&] { returned = RunThreadBody([&] {
                        id = GetCurrentThreadId();
                        c.body();
                      }); }).join();
    EXPECT_EQ(returned, c.returned);
    if (c.reported) {
      EXPECT_EQ(collected.Taken(),
                std::vector<std::string>{"Thread " + std::to_string(id) + ": exception not caught: " + c.reported});
    } else {
      EXPECT_TRUE(collected.Taken().empty());
    }
  }
}

// A thread that _beginthreadex did not start (a test's own, a sound library's) loses its windows
// and its queue as it ends.
TEST(Thread, AnotherThreadLosesItsWindowsAndQueueAsItEnds) {
  HWND window = nullptr;
  DWORD id = 0;
  std::thread([&] {
    window = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    id = GetCurrentThreadId();
  }).join();
  ASSERT_NE(window, nullptr);
  // Once the std::thread has ended, its window and its queue are gone, so posting to either fails.
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(PostThreadMessageA(id, WM_THREAD_TEST, 0, 0));
  EXPECT_FALSE(PostMessageA(window, WM_THREAD_TEST, 0, 0));
}

}  // namespace

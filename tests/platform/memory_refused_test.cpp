// Threads and message queues with memory refused (this program's operator new refuses what a test
// asks, support/refusing_new.cpp): a message posted when the queue cannot have memory for it still
// comes, in order, also to a thread that waits for it; and a thread's first message call asks
// the C library to register nothing for the thread's end (glibc takes memory for that at the
// first use, and aborts the process when it cannot have it).
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/message.h"
#include "platform/thread.h"
#include "support/refusing_new.h"
#include "support/test_thread.h"

// Counts the destructors of thread-local objects registered with the C library, and hands each
// on to it.
std::atomic<int> g_nThreadExitRegistrations{0};
extern "C" int __cxa_thread_atexit(void (*dtor)(void*), void* obj, void* dso) {
  ++g_nThreadExitRegistrations;
  using Register = int (*)(void (*)(void*), void*, void*);
  static const auto next = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "__cxa_thread_atexit"));
  return next(dtor, obj, dso);
}

namespace {

constexpr UINT WM_NUMBER = WM_USER + 70;

// A thread that takes the messages posted to it as the window thread does when idle (it waits
// for one, then takes all there are) and keeps their numbers, until WM_QUIT.
class Taker {
 public:
  Taker()
      : thread_([this] {
          MSG msg{};
          PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
          ready_ = true;
          for (;;) {
            WaitMessage();
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
              if (msg.message == WM_QUIT) return;
              numbers_.push_back(static_cast<int>(msg.wParam));
              ++taken_;
            }
          }
        }) {
    EXPECT_TRUE(WaitUntil([this] { return ready_.load(); }));
  }
  DWORD id() const { return thread_.id(); }
  HANDLE handle() const { return thread_.handle(); }
  int taken() const { return taken_.load(); }
  // Ends the thread; the numbers it took.
  std::vector<int> Finish() {
    EXPECT_TRUE(PostThreadMessageA(thread_.id(), WM_QUIT, 0, 0));
    EXPECT_TRUE(thread_.Join());
    return numbers_;
  }

 private:
  std::atomic<bool> ready_{false};
  std::atomic<int> taken_{0};
  std::vector<int> numbers_;
  TestThread thread_;
};

TEST(MemoryRefused, AMessageTheQueueHasNoMemoryForStillComesInOrder) {
  Taker taker;
  // The poster's own record and queue exist before its memory is refused.
  MSG msg{};
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  std::vector<int> posted;
  posted.reserve(1000);
  int n = 0;
  auto post = [&] {
    ++n;
    if (!PostThreadMessageA(taker.id(), WM_NUMBER, n, 0)) return false;
    posted.push_back(n);
    return true;
  };
  auto allTaken = [&] { return WaitUntil([&] { return taker.taken() == static_cast<int>(posted.size()); }); };
  // Round by round, a message posted alone with memory refused while the taker waits, then two
  // more with memory there, which move the queue's store on by one message: at some round the
  // message alone is the one that needs memory for the store, and takes the spare place of an
  // empty queue, for which the waiting taker wakes.
  const size_t refusedBefore = RefusedAllocations();
  for (int round = 0; round < 64 && !HasFailure(); ++round) {
    RefuseThisThreadsAllocations(true);
    bool alone = false;
    try {
      alone = post();
    } catch (const std::bad_alloc&) {
    }
    RefuseThisThreadsAllocations(false);
    ASSERT_TRUE(alone) << n;
    ASSERT_TRUE(allTaken()) << "message " << n << " was not taken";
    SuspendThread(taker.handle());
    ASSERT_TRUE(post());
    ASSERT_TRUE(post());
    ResumeThread(taker.handle());
    ASSERT_TRUE(allTaken());
  }
  EXPECT_GT(RefusedAllocations(), refusedBefore) << "no post needed memory";
  // Piled up while the taker holds: the first post that needs memory takes the spare place, the
  // next one that needs it is refused; once memory is there again, the next post comes after the
  // one in the spare place.
  SuspendThread(taker.handle());
  RefuseThisThreadsAllocations(true);
  bool refused = false;
  while (n < 600 && !refused) {
    try {
      EXPECT_TRUE(post());
    } catch (const std::bad_alloc&) {
      refused = true;
    }
  }
  RefuseThisThreadsAllocations(false);
  EXPECT_TRUE(refused);
  ASSERT_TRUE(post());
  ResumeThread(taker.handle());
  EXPECT_EQ(taker.Finish(), posted);
}

// The first message call of a thread, of one that _beginthreadex started and of one it did not:
// nothing registered for the thread's end (its record is ended by the threads library's key).
TEST(MemoryRefused, AThreadsFirstMessageCallRegistersNothingForItsEnd) {
  for (const bool started : {true, false}) {
    SCOPED_TRACE(started ? "_beginthreadex" : "another thread");
    int registered = -1;
    auto firstUse = [&registered] {
      const int before = g_nThreadExitRegistrations.load();
      MSG msg{};
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
      GetCurrentThreadId();
      registered = g_nThreadExitRegistrations.load() - before;
    };
    if (started) {
      TestThread t(firstUse);
      ASSERT_TRUE(t.Join());
    } else {
      std::thread(firstUse).join();
    }
    EXPECT_EQ(registered, 0);
  }
}

}  // namespace

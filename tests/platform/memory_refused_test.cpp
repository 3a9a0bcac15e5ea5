// Threads and message queues with memory refused (this program's operator new refuses what a test
// asks, support/refusing_new.cpp): a message posted when the queue cannot have memory for it still
// comes, in order, also to a thread that waits for it; and a thread's first message call asks
// the C library to register nothing for the thread's end (glibc takes memory for that at the
// first use, and aborts the process when it cannot have it).
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/message.h"
#include "platform/raster.h"
#include "platform/thread.h"
#include "platform/thread_scratch.h"
#include "platform/window.h"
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

// A scratch object that counts its ends.
std::atomic<int> g_nScratchesEnded{0};
struct CountedScratch {
  std::vector<int> values;
  ~CountedScratch() { ++g_nScratchesEnded; }
};
cThreadScratch<CountedScratch> s_countedScratch;

// Runs fn on a thread of its own; how many thread-end destructors it registered.
template <class Fn>
int RegistrationsOnAFreshThread(Fn fn) {
  int registered = -1;
  std::thread([&] {
    const int before = g_nThreadExitRegistrations.load();
    fn();
    registered = g_nThreadExitRegistrations.load() - before;
  }).join();
  return registered;
}

// A thread's scratch object: refused memory at its first use, the thread sees bad_alloc and may
// ask again; once made, the thread has the same object at each use, and it ends with the thread.
// Nothing is registered for the thread's end.
TEST(MemoryRefused, AThreadsScratchIsMadeAtItsFirstUseAndEndsWithIt) {
  const int endedBefore = g_nScratchesEnded.load();
  bool refused = false;
  bool same = false;
  int values = -1;
  const int registered = RegistrationsOnAFreshThread([&] {
    RefuseThisThreadsAllocations(true);
    try {
      s_countedScratch.Get();
    } catch (const std::bad_alloc&) {
      refused = true;
    }
    RefuseThisThreadsAllocations(false);
    CountedScratch& first = s_countedScratch.Get();
    first.values.assign(3, 7);
    CountedScratch& again = s_countedScratch.Get();
    same = &first == &again;
    values = static_cast<int>(again.values.size());
  });
  EXPECT_TRUE(refused);
  EXPECT_TRUE(same);
  EXPECT_EQ(values, 3);
  EXPECT_EQ(g_nScratchesEnded.load() - endedBefore, 1);
  EXPECT_EQ(registered, 0);
}

// The first uses of the per-thread state of drawing and of window creation register nothing
// for the thread's end: a scaled quad drawn from its own target (the copy of the target, the
// column and row tables, the repeated quads, the row of outputs), an unscaled one (the ramp of
// indices), a lone triangle; a window of a class nobody registered, and its reason.
TEST(MemoryRefused, FirstUsesOfDrawingAndWindowStateRegisterNothingForTheThreadsEnd) {
  const struct {
    const char* what;
    void (*use)();
  } cases[] = {
      {"quads and a triangle drawn",
       [] {
         gfx::PixelBuffer target;
         ASSERT_TRUE(target.Allocate(gfx::PixelFormat::kA8R8G8B8, 32, 32));
         gfx::RasterState st;
         st.colorOp = gfx::kTopModulate;
         st.colorArg2 = gfx::kTaDiffuse;
         const gfx::Vertex scaled[4] = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
                                        {0, 32, 0, 1, 0xFFFFFFFFu, 0, 0.5f},
                                        {32, 0, 0, 1, 0xFFFFFFFFu, 0.5f, 0},
                                        {32, 32, 0, 1, 0xFFFFFFFFu, 0.5f, 0.5f}};
         gfx::DrawTriangleStrip(target, &target, st, scaled, 2);
         const gfx::Vertex unscaled[4] = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
                                          {0, 16, 0, 1, 0xFFFFFFFFu, 0, 0.5f},
                                          {16, 0, 0, 1, 0xFFFFFFFFu, 0.5f, 0},
                                          {16, 16, 0, 1, 0xFFFFFFFFu, 0.5f, 0.5f}};
         gfx::PixelBuffer texture = target;
         gfx::DrawTriangleStrip(target, &texture, st, unscaled, 2);
         const gfx::Vertex triangle[3] = {{1, 2, 0, 1, 0x80FFFFFFu, 0, 0},
                                          {30, 5, 0, 1, 0x80FFFFFFu, 1, 0},
                                          {7, 29, 0, 1, 0x80FFFFFFu, 0, 1}};
         gfx::DrawTriangleStrip(target, &texture, st, triangle, 1);
       }},
      {"a window of an unknown class",
       [] {
         EXPECT_EQ(CreateWindowExA(0, "no such class", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
                   nullptr);
         EXPECT_STREQ(WindowCreationError(), "the window class is not registered");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RegistrationsOnAFreshThread(c.use), 0);
  }
}

}  // namespace

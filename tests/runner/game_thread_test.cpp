// RunAsGameThread (support/test_thread.h): the function's thread held to its limit.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>

#include "platform/message.h"
#include "platform/time.h"
#include "support/test_thread.h"
#include "support/wait.h"

namespace {

// A function that does not end within the limit fails the test once, and is asked to stop: it
// unwinds at its next wait, and the call returns.
TEST(RunAsGameThread, AFunctionPastItsLimitFailsTheTestAndIsStoppedAtItsNextWait) {
  std::atomic<bool> unwound{false};
  std::atomic<bool> ended{false};
  EXPECT_NONFATAL_FAILURE(RunAsGameThread(
                              [&] {
                                SetWhenDestroyed mark{unwound};
                                while (!ended.load()) Sleep(1);
                              },
                              300),
                          "the game thread did not end within 300 ms");
  EXPECT_TRUE(unwound.load());
  ended = true;
}

// One that ends within it passes, having run to its end; what it sends to a window of the calling
// thread is answered meanwhile.
LRESULT Answer(HWND, UINT msg, WPARAM wParam, LPARAM) { return msg == WM_USER ? static_cast<LRESULT>(wParam) + 1 : 0; }

TEST(RunAsGameThread, AFunctionThatEndsWithinItsLimitRunsToItsEndItsRequestsServed) {
  const HWND window = CreateWindowHandle(&Answer);
  ASSERT_NE(window, nullptr);
  LRESULT answer = 0;
  bool ran = false;
  RunAsGameThread(
      [&] {
        answer = SendMessageA(window, WM_USER, 41, 0);
        Sleep(50);
        ran = true;
      },
      LoadStretchedMs(5000));
  EXPECT_EQ(answer, 42);
  EXPECT_TRUE(ran);
  DestroyWindowHandle(window);
}

}  // namespace

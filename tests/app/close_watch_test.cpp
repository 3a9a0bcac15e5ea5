// The signal watcher: it sleeps until a signal comes; SIGTERM and SIGINT each ask for the close
// once, and a close that could not be asked for is asked again until it is. The signals go to the
// watcher's thread alone, so that the test program itself is never ended by one.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <string>

#include "app/close_watch.h"
#include "support/thread_wakeups.h"
#include "support/wait.h"

namespace {

// The asks the close watch made, and how many of the first ones fail.
std::atomic<int> g_asks{0};
std::atomic<int> g_refused{0};
bool AskClose() { return g_asks.fetch_add(1) + 1 > g_refused.load(); }

// The watcher's thread, by its name.
pid_t WatchThread() {
  for (const pid_t tid : ThreadsOf(0)) {
    if (ThreadName(0, tid) == "close watch") return tid;
  }
  return 0;
}

// How often the thread slept of its own accord over ms milliseconds.
long long SleepsOver(pid_t tid, int ms) {
  const long long before = ThreadSleeps(0, tid);
  SleepMs(ms);
  return ThreadSleeps(0, tid) - before;
}

class CloseWatch : public testing::Test {
 protected:
  void SetUp() override { pthread_sigmask(SIG_SETMASK, nullptr, &saved_); }
  // The watch holds the close signals back from the thread that makes it.
  void TearDown() override { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  sigset_t saved_;
};

TEST_F(CloseWatch, EachCloseSignalAsksForTheCloseUntilItIsAsked) {
  struct Row {
    const char* name;
    int sig;
    int refused;  // asks that fail before one succeeds
  };
  const Row rows[] = {
      {"SIGTERM", SIGTERM, 0},
      {"SIGINT", SIGINT, 0},
      {"SIGTERM, the close refused three times", SIGTERM, 3},
      {"SIGINT, the close refused once", SIGINT, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_asks = 0;
    g_refused = row.refused;
    cCloseWatch watch(&AskClose);
    pid_t tid = 0;
    ASSERT_TRUE(WaitFor([&] { return (tid = WatchThread()) != 0; }, LoadStretchedMs(5000)));
    // Asleep until a signal comes: over a quarter of a second it wakes at most once (a poll of
    // 20 ms would wake a dozen times).
    EXPECT_LE(SleepsOver(tid, LoadStretchedMs(250)), 1) << "the watcher polls";
    EXPECT_EQ(g_asks.load(), 0);

    ASSERT_EQ(pthread_kill(watch.Thread(), row.sig), 0);
    EXPECT_TRUE(WaitFor([&] { return g_asks.load() == row.refused + 1; }, LoadStretchedMs(5000)))
        << g_asks.load() << " asks";
    // Asked: the watcher sleeps again and asks no more.
    EXPECT_LE(SleepsOver(tid, LoadStretchedMs(250)), 1) << "the watcher polls after the close";
    EXPECT_EQ(g_asks.load(), row.refused + 1);

    // A second signal is a second close.
    g_refused = 0;
    const int before = g_asks.load();
    ASSERT_EQ(pthread_kill(watch.Thread(), row.sig), 0);
    EXPECT_TRUE(WaitFor([&] { return g_asks.load() == before + 1; }, LoadStretchedMs(5000)));
  }
}

// The watch ends while a close it could not ask for waits to be asked again: its end comes at
// once, and no ask after it.
TEST_F(CloseWatch, EndsWhileACloseWaitsToBeAskedAgain) {
  g_asks = 0;
  g_refused = 1000000;
  int asks = 0;
  {
    cCloseWatch watch(&AskClose);
    ASSERT_EQ(pthread_kill(watch.Thread(), SIGTERM), 0);
    ASSERT_TRUE(WaitFor([&] { return g_asks.load() >= 2; }, LoadStretchedMs(5000))) << "no second ask";
  }
  asks = g_asks.load();
  SleepMs(100);
  EXPECT_EQ(g_asks.load(), asks);
  EXPECT_EQ(WatchThread(), 0) << "the watcher's thread goes on";
}

}  // namespace

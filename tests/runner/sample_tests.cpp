// The program the test runner is tried on: one test of each kind of outcome. With
// TW_RUNNER_SAMPLE=misbehave in the environment each test does what its name says; without it
// every test passes, so that a run shows how the tests are shared out; with
// TW_RUNNER_SAMPLE=slow they pass too, four of them after a second and a half each.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

bool Misbehaves() {
  const char* mode = std::getenv("TW_RUNNER_SAMPLE");
  return mode && std::strcmp(mode, "misbehave") == 0;
}

// In the slow mode, a test that takes a while.
void TakeAWhile() {
  const char* mode = std::getenv("TW_RUNNER_SAMPLE");
  if (mode && std::strcmp(mode, "slow") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

TEST(Sample, Passes) {
  TakeAWhile();
  EXPECT_EQ(1 + 1, 2);
}

// Left out of the list, the shares and the verdicts.
TEST(Sample, DISABLED_WouldFail) { ADD_FAILURE() << "a disabled test ran"; }

TEST(Sample, Fails) {
  if (Misbehaves()) ADD_FAILURE() << "the failure's own words";
}

TEST(Sample, Crashes) {
  if (Misbehaves()) std::abort();
}

TEST(Sample, RunsAfterACrash) { TakeAWhile(); }

TEST(Sample, Hangs) {
  while (Misbehaves()) std::this_thread::sleep_for(std::chrono::hours(1));
}

TEST(Sample, RunsAfterAHang) { TakeAWhile(); }

// A block that nothing points to at the exit, allocated by the test's own code.
TEST(Sample, LeaksInItsBody) {
  if (!Misbehaves()) return;
  int* volatile lost = new int[8];
  lost[0] = 1;
  lost = nullptr;
}

void LoseABlock() {
  int* volatile lost = new int[16];
  lost[0] = 1;
  lost = nullptr;
}

// A block lost on a thread of its own: the leak's stack does not show the test.
TEST(Sample, LeaksOnAThread) {
  if (Misbehaves()) std::thread(&LoseABlock).join();
}

// Output that does not end its line: GoogleTest's end mark follows on the same line.
TEST(Sample, LeavesItsLineOpen) {
  std::printf("no end of line");
  std::fflush(stdout);
  if (Misbehaves()) ADD_FAILURE() << "failed after an open line";
  std::printf("still open");
  std::fflush(stdout);
}

// Fails in the first of several runs of the program's tests (--gtest_repeat) only.
TEST(Sample, FailsTheFirstTime) {
  TakeAWhile();
  static int runs = 0;
  if (Misbehaves() && ++runs == 1) ADD_FAILURE() << "the first time";
}

}  // namespace

// The wait for a program to settle into its frames (support/settled.h), tried on shell processes
// that sleep, compute and then sleep, compute all the time, or have ended.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "support/settled.h"
#include "support/spawn.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

// A shell (bash) running the script; killed and awaited at the end of the scope.
class Shell {
 public:
  explicit Shell(const std::string& script) {
    SpawnSpec spec;
    spec.args = {"bash", "-c", script};
    pid_ = SpawnProgram("/bin/bash", spec);
  }
  ~Shell() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  pid_t pid() const { return pid_; }
  // Awaits the shell's end; its process is no more.
  void Reap() {
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(WaitSettled, ASleepingProcessSettlesAfterThreeQuietSamples) {
  Shell shell("exec sleep 60");
  ASSERT_GT(shell.pid(), 0);
  const long long start = NowMs();
  EXPECT_TRUE(WaitSettled(shell.pid(), LoadStretchedMs(20000)));
  EXPECT_GE(NowMs() - start, 300) << "three samples of 100 ms";
}

// Four spells of work with pauses of 60 ms between them, which the shell waits itself (`read`
// with a time limit on a FIFO that nothing writes: no process is started, whose start a loaded
// machine could draw out into a long quiet wait of the shell). A quiet sample is a quarter pause
// at least, so a pause, shorter than a sample, makes at most two samples quiet, the first of which
// holds the work before it and the second the work after it; three in a row would need a third
// to hold the next pause too, and those two samples can hold at most 285 ms of the spell of work
// between (105 ms after a pause split evenly, 180 ms before the next). The wait ends after the
// last spell.
TEST(WaitSettled, AProcessSettlesOnlyOnceItsWorkIsDoneNotInItsPauses) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string began = dir / "began";
  const std::string done = dir / "done";
  // 400 ms of the clock each, however fast the machine: a spell longer than 285 ms lies between.
  const std::string work = "s=${EPOCHREALTIME/./}; while (( ${EPOCHREALTIME/./} - s < 400000 )); do :; done; ";
  const std::string pause = "read -t 0.06 -u 3; ";
  Shell shell("exec 3<>'" + fifo + "'; : >'" + began + "'; " + work + pause + work + pause + work + pause + work +
              ": >'" + done + "'; exec sleep 60");
  ASSERT_GT(shell.pid(), 0);
  // The wait starts with the work: what comes before it (the shell's start, which a loaded
  // machine can draw out) is not what is tried here.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(began); }, LoadStretchedMs(20000)));
  EXPECT_TRUE(WaitSettled(shell.pid(), LoadStretchedMs(60000)));
  EXPECT_TRUE(std::filesystem::exists(done)) << "settled while it still computed";
}

TEST(WaitSettled, AProcessThatComputesAllTheTimeNeverSettles) {
  Shell shell("while :; do :; done");
  ASSERT_GT(shell.pid(), 0);
  const long long start = NowMs();
  EXPECT_FALSE(WaitSettled(shell.pid(), 1000));
  EXPECT_GE(NowMs() - start, 1000) << "waited its whole time";
}

// Two threads that take turns at the work, 50 ms of the clock each: neither wants the processor
// for more than half of a sample, the process for all of it.
TEST(WaitSettled, AProcessWhoseThreadsTakeTurnsAtTheWorkNeverSettles) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::mutex m;
    std::condition_variable handed;
    int turn = 0;
    auto work = [&](int me) {
      for (;;) {
        std::unique_lock<std::mutex> lock(m);
        handed.wait(lock, [&] { return turn == me; });
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until) {
        }
        lock.lock();
        turn = 1 - me;
        handed.notify_all();
      }
    };
    std::thread first(work, 0);
    work(1);
  }
  const long long start = NowMs();
  EXPECT_FALSE(WaitSettled(pid, 1500));
  EXPECT_GE(NowMs() - start, 1500) << "waited its whole time";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

TEST(WaitSettled, AnEndedProcessHasNotSettled) {
  Shell shell("exit 0");
  ASSERT_GT(shell.pid(), 0);
  // Ended, its entry kept until it is awaited: its threads' times no longer move.
  ASSERT_TRUE(WaitFor([&] { return ProcessState(shell.pid()) == 'Z'; }, LoadStretchedMs(20000)));
  EXPECT_FALSE(WaitSettled(shell.pid(), LoadStretchedMs(2000)));
  // Awaited: no such process.
  const pid_t gone = shell.pid();
  shell.Reap();
  EXPECT_FALSE(WaitSettled(gone, 1000));
}

}  // namespace

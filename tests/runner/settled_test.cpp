// The wait for a program to settle into its frames (support/settled.h), tried on shell processes
// that sleep, compute and then sleep, compute all the time, or have ended.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/settled.h"
#include "support/spawn.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

// A shell running the script; killed and awaited at the end of the scope.
class Shell {
 public:
  explicit Shell(const std::string& script) {
    SpawnSpec spec;
    spec.args = {"sh", "-c", script};
    pid_ = SpawnProgram("/bin/sh", spec);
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

// Four spells of work with pauses of 120 ms between them: a pause leaves at most two quiet
// samples in a row (three would hold 180 ms of work, at most 75 ms in each of the two outer
// ones), so the wait ends only after the last spell.
TEST(WaitSettled, AProcessSettlesOnlyOnceItsWorkIsDoneNotInItsPauses) {
  TempDir dir;
  const std::string done = dir / "done";
  const std::string work = "i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done";
  Shell shell(work + "; sleep 0.12; " + work + "; sleep 0.12; " + work + "; sleep 0.12; " + work + "; : >'" + done +
              "'; exec sleep 60");
  ASSERT_GT(shell.pid(), 0);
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

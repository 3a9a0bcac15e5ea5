// A fault of the processor, an abort or a trap ends the program as a failure: status 1, one line on
// standard error that names it (a library that gives its reason as it stops the program, by that), and the same reason in the report log after what the log held;
// also when the stack overflowed, when several threads fault at once (one line, whole), and never
// a second line after the program told its failure's line. A file cut shorter under a view is no
// fault, whichever of the view and the fault end came first.
#include "app/fault_exit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/failure_line.h"
#include "app/process.h"
#include "platform/fault_signals.h"
#include "platform/file_view.h"
#include "platform/thread.h"
#include "platform/whole_line.h"
#include "support/bytes.h"
#include "support/temp_dir.h"

namespace {

// The death tests' child forked where the check stands (it writes into the test's folder); the
// style the other tests of the program use is set back at the end.
class FaultExitDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, style_); }

 private:
  const std::string style_ = GTEST_FLAG_GET(death_test_style);
};

constexpr const char* kSegv = "the program stopped on a fault (SIGSEGV, an access outside its memory; memory may have run out)";
constexpr const char* kAbort = "the program stopped on an abort (SIGABRT, a library gave up; memory may have run out)";

// The whole of standard error as a pattern: the line, with its regular-expression characters
// taken as themselves, alone.
std::string OnlyLine(const std::string& line) {
  std::string pattern = "^";
  for (const char c : line) {
    if (std::string("()[]{}.*+?^$|\\").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "\n$";
}

void InstallWithLog(const std::string& log) {
  InstallFaultExit();
  SetFaultExitReportLog(log.c_str());
}

// A page no access may touch, for a fault no compiler sees coming.
volatile int* Untouchable() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) _exit(12);
  return static_cast<volatile int*>(page);
}

[[noreturn]] void StopAfterInstalling(const std::string& log, const std::function<void()>& stop) {
  InstallWithLog(log);
  stop();
  // Not reached where the handler ends the process.
  std::_Exit(7);
}

TEST_F(FaultExitDeathTest, AFaultAnAbortOrATrapEndsAsAFailureToldOnStandardErrorAndInTheReportLog) {
  struct Case {
    const char* how;
    std::function<void()> stop;
    const char* reason;
  } cases[] = {
      {"SIGSEGV sent", [] { raise(SIGSEGV); }, kSegv},
      {"an access outside the memory", [] { *Untouchable() = 1; }, kSegv},
      {"SIGBUS sent", [] { raise(SIGBUS); },
       "the program stopped on a fault (SIGBUS, a bus error; a file it reads may have been cut short)"},
      {"SIGILL sent", [] { raise(SIGILL); }, "the program stopped on a fault (SIGILL, an illegal instruction)"},
      {"SIGFPE sent", [] { raise(SIGFPE); }, "the program stopped on a fault (SIGFPE, an arithmetic error)"},
      {"abort()", [] { std::abort(); }, kAbort},
      {"SIGTRAP sent", [] { raise(SIGTRAP); }, "the program stopped on a trap (SIGTRAP, a library stopped on an error)"},
      {"a library's stop with its own line",
       [] { StopWithLine("the sound library stopped on an error: GLib: failed to allocate 1568 bytes"); },
       "the sound library stopped on an error: GLib: failed to allocate 1568 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TempDir dir;
    const std::string log = dir / "Report_Game.txt";
    WriteFileBytes(log, "Start\n");
    EXPECT_EXIT(StopAfterInstalling(log, c.stop), testing::ExitedWithCode(1), OnlyLine(std::string("tessellwhirl: ") + c.reason));
    EXPECT_EQ(ReadFileBytes(log), std::string("Start\nFailure : ") + c.reason + "\n");
  }
}

// Without a report log (before it is made) the line is told all the same.
TEST_F(FaultExitDeathTest, WithoutAReportLogTheLineIsToldAllTheSame) {
  EXPECT_EXIT(StopAfterInstalling("", [] { raise(SIGSEGV); }), testing::ExitedWithCode(1),
              OnlyLine(std::string("tessellwhirl: ") + kSegv));
}

// Calls itself until the stack overflows: each frame keeps 4 KB, used after the call.
int Deeper(int n) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(n);
  frame[sizeof frame - 1] = 1;
  if (n < 0) return 0;
  return Deeper(n + 1) + frame[0] + frame[sizeof frame - 1];
}

unsigned DeeperOnThread(void*) { return static_cast<unsigned>(Deeper(0)); }

// The threads start together and each faults at once (every other one aborts where `mixed`).
[[noreturn]] void FaultTogether(const std::string& log, int threads, bool mixed) {
  InstallWithLog(log);
  volatile int* page = Untouchable();
  std::atomic<int> ready{0};
  std::vector<std::thread> all;
  for (int i = 0; i < threads; ++i) {
    all.emplace_back([&, i] {
      ++ready;
      while (ready.load() < threads) {
      }
      if (mixed && i % 2 == 1) std::abort();
      page[i] = 1;
    });
  }
  for (std::thread& t : all) t.join();
  std::_Exit(7);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Two to eight threads that fault at once: one line, whole, from the first; the others wait for
// the end and never return into their fault; status 1 every time.
TEST_F(FaultExitDeathTest, ThreadsThatFaultAtOnceEndWithOneWholeLine) {
  struct Case {
    int threads;
    bool mixed;
    int runs;
  } cases[] = {{2, false, 10}, {8, false, 5}, {8, true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.threads) + (c.mixed ? " threads, half of them aborting" : " threads"));
    const std::string segv = OnlyLine(std::string("tessellwhirl: ") + kSegv);
    const std::string either = c.mixed ? "(" + segv + ")|(" + OnlyLine(std::string("tessellwhirl: ") + kAbort) + ")" : segv;
    for (int run = 0; run < c.runs; ++run) {
      TempDir dir;
      const std::string log = dir / "Report_Game.txt";
      WriteFileBytes(log, "");
      EXPECT_EXIT(FaultTogether(log, c.threads, c.mixed), testing::ExitedWithCode(1), either);
      const std::string report = ReadFileBytes(log);
      EXPECT_EQ(Count(report, "Failure : "), 1u) << report;
      EXPECT_EQ(Count(report, "\n"), 1u) << report;
      if (HasFailure()) break;
    }
  }
}

// The program told its failure's line already (a failure noted, then a library aborts or faults
// while the program shuts down): status 1, and no second line anywhere.
TEST_F(FaultExitDeathTest, AFaultAfterTheFailuresLineWasToldAddsNoLine) {
  for (const int sig : {SIGABRT, SIGSEGV}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    const std::string log = dir / "Report_Game.txt";
    WriteFileBytes(log, "Failure : noted\n");
    EXPECT_EXIT(StopAfterInstalling(log,
                                    [sig] {
                                      if (!TakeFailureLine()) _exit(8);
                                      WriteWholeLine(2, "tessellwhirl: ", "noted");
                                      raise(sig);
                                    }),
                testing::ExitedWithCode(1), OnlyLine("tessellwhirl: noted"));
    EXPECT_EQ(ReadFileBytes(log), "Failure : noted\n");
  }
}

// Each case in a process of its own, started afresh (the program's first view and its fault end
// come in the order of the case).
class FaultExitFreshDeathTest : public FaultExitDeathTest {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A stack that overflows, on the main thread and on the threads the program starts, ends as a
// fault with its line: the handler runs on the alternate stack the thread was given. The
// sanitizer's own alternate stacks are left out: each thread has only what the program gives it.
TEST_F(FaultExitFreshDeathTest, AStackThatOverflowsEndsAsAFault) {
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string saved = options ? options : "";
  setenv("ASAN_OPTIONS", (saved.empty() ? std::string() : saved + ":").append("use_sigaltstack=0").c_str(), 1);
  struct Case {
    const char* thread;
    std::function<void()> overflow;
  } cases[] = {
      {"the main thread",
       [] {
         PrepareThisThread();
         Deeper(0);
       }},
      {"a thread of _beginthreadex",
       [] {
         const HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &DeeperOnThread, nullptr, 0, nullptr));
         WaitForSingleObject(h, INFINITE);
       }},
      {"a thread that runs its body through RunThreadBody",
       [] { std::thread([] { RunThreadBody([] { Deeper(0); }); }).join(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thread);
    EXPECT_EXIT(StopAfterInstalling("", c.overflow), testing::ExitedWithCode(1),
                OnlyLine(std::string("tessellwhirl: ") + kSegv));
  }
  if (options) {
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
}

// A file cut shorter by another program while a view of it is read, with the program's fault
// end in before or after the first view: the reader's touch past the new end reads zeros and the
// view says it was cut; the program goes on, with nothing on standard error.
TEST_F(FaultExitFreshDeathTest, AFileCutUnderAViewIsToldCutWhicheverCameFirst) {
  for (const bool endFirst : {true, false}) {
    SCOPED_TRACE(endFirst ? "the fault end first" : "the view first");
    TempDir dir;
    const std::string folder = dir.path();
    EXPECT_EXIT(
        {
          const std::string path = folder + "/view.dat";
          WriteFileBytes(path, std::string(4 * 4096, 'v'));
          if (endFirst) InstallFaultExit();
          cFileView view;
          if (!view.Open(path.c_str())) _exit(10);
          if (!endFirst) InstallFaultExit();
          if (truncate(path.c_str(), 10) != 0) _exit(11);
          const volatile unsigned char* bytes = view.Data();
          const bool zeros = bytes[3 * 4096 + 5] == 0 && bytes[4 * 4096 - 1] == 0;
          const bool kept = bytes[9] == 'v';
          std::filesystem::remove_all(folder);
          _exit(view.Cut() && zeros && kept ? 0 : 3);
        },
        testing::ExitedWithCode(0), "^$");
  }
}

// A write to a view's bytes (which are read only) is a fault of the program, not a file cut short.
TEST_F(FaultExitFreshDeathTest, AWriteToAViewIsAFaultNotACut) {
  TempDir dir;
  const std::string folder = dir.path();
  EXPECT_EXIT(
      {
        const std::string path = folder + "/view.dat";
        WriteFileBytes(path, std::string(4096, 'v'));
        InstallFaultExit();
        cFileView view;
        if (!view.Open(path.c_str())) _exit(10);
        std::filesystem::remove_all(folder);
        *const_cast<volatile unsigned char*>(view.Data() + 5) = 1;
        _exit(view.Cut() ? 3 : 0);
      },
      testing::ExitedWithCode(1), OnlyLine(std::string("tessellwhirl: ") + kSegv));
}

// A failure the program notes is told at once, before its teardown: an abort that a library
// brings on the way out (after the note) ends the program with status 1 and adds no line.
TEST_F(FaultExitFreshDeathTest, AFailureNotedIsToldAtOnceAndALaterAbortAddsNoLine) {
  EXPECT_EXIT(
      {
        InstallFaultExit();
        NoteProgramFailure("start-up failed: %s", "the test's reason");
        std::abort();
      },
      testing::ExitedWithCode(1), OnlyLine("tessellwhirl: start-up failed: the test's reason"));
}

}  // namespace

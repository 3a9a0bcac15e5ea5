// The owner of the fault signals: a guard is asked before the program's end, whichever was put in
// first; a fault inside the end itself still ends the process with status 1; a library's stop
// with its line reaches the end with that line; and each thread's
// alternate signal stack is made when it has none fit for the handler, and goes with the thread.
#include "platform/fault_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_nTraps{0};

bool TakeTraps(int sig, siginfo_t*) {
  if (sig != SIGTRAP) return false;
  ++g_nTraps;
  return true;
}

// Writes "end <signal number>" and ends the process with status 3.
void EndThree(int sig) {
  char line[] = "end 00\n";
  line[4] = static_cast<char>('0' + sig / 10);
  line[5] = static_cast<char>('0' + sig % 10);
  (void)!write(2, line, sizeof line - 1);
  _exit(3);
}

// Writes the line given with the stop ("none" where none was) and ends the process with status 3.
void EndWithGivenLine(int) {
  const char* given = GivenStopLine();
  char line[1100];
  size_t n = 0;
  for (const char* p = given ? given : "none"; *p && n + 1 < sizeof line; ++p) line[n++] = *p;
  line[n++] = '\n';
  (void)!write(2, line, n);
  _exit(3);
}

void FaultingEnd(int) {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
  _exit(4);
}

// Each case in a process started afresh: the owner's handler is put in by the case itself.
class FaultSignalsDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FaultSignalsDeathTest, AGuardIsAskedBeforeTheEndWhicheverCameFirst) {
  for (const bool endFirst : {true, false}) {
    SCOPED_TRACE(endFirst ? "the end first" : "the guard first");
    EXPECT_EXIT(
        {
          if (endFirst) SetFaultEnd(&EndThree);
          AddFaultGuard(&TakeTraps);
          if (!endFirst) SetFaultEnd(&EndThree);
          // Taken by the guard, twice: the program goes on.
          raise(SIGTRAP);
          raise(SIGTRAP);
          if (g_nTraps.load() != 2) _exit(9);
          raise(SIGFPE);
          _exit(0);
        },
        testing::ExitedWithCode(3), "^end 08\n$");
  }
}

TEST_F(FaultSignalsDeathTest, AFaultInsideTheEndEndsTheProcessWithStatusOne) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer runs the handler from one of its own, which holds the signal back while it
  // runs: a fault inside the handler then ends the process by the signal, whatever the program
  // asked for.
  GTEST_SKIP() << "ThreadSanitizer holds a fault signal back inside its handler";
#endif
  EXPECT_EXIT(
      {
        SetFaultEnd(&FaultingEnd);
        raise(SIGSEGV);
        _exit(0);
      },
      testing::ExitedWithCode(1), "");
}

// A library that stops the program with its reason: the end runs as for an abort, and finds the
// line given (cut to 1,023 bytes); an abort that comes of itself has none. Without an end the
// abort takes its course.
TEST_F(FaultSignalsDeathTest, AStopWithALineRunsTheEndWithThatLine) {
  const std::string longLine(3000, 'x');
  EXPECT_EXIT(
      {
        SetFaultEnd(&EndWithGivenLine);
        StopWithLine("the library stopped on an error: out of memory");
      },
      testing::ExitedWithCode(3), "^the library stopped on an error: out of memory\n$");
  EXPECT_EXIT(
      {
        SetFaultEnd(&EndWithGivenLine);
        StopWithLine(longLine.c_str());
      },
      testing::ExitedWithCode(3), "^x{1023}\n$");
  EXPECT_EXIT(
      {
        SetFaultEnd(&EndWithGivenLine);
        std::abort();
      },
      testing::ExitedWithCode(3), "^none\n$");
  EXPECT_EXIT(StopWithLine("no end"), testing::KilledBySignal(SIGABRT), "");
}

// A word written into a stack while it is in place. A mapping made later at the same addresses
// (the release lets the system hand them out again at once: ThreadSanitizer's join maps the
// joining thread's signal state there on its first blocking call) starts out as zeros, or holds
// what its owner writes there, so the mark tells a stack still in place from whatever came to its
// addresses since.
constexpr uint64_t kStackMark = 0x6d61726b'73746b31;

// The word at `at`, read through the system (process_vm_readv): nothing where no readable page is.
// Read so, a page that another mapped meanwhile, a sanitizer's own memory among them, is read
// without a report.
std::optional<uint64_t> WordAt(const void* at) {
  uint64_t word = 0;
  iovec local{&word, sizeof word};
  iovec remote{const_cast<void*>(at), sizeof word};
  if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof word)) return std::nullopt;
  return word;
}

// Whether the mapping written with the mark at `at` is still there.
bool Marked(const void* at) { return WordAt(at) == kStackMark; }

// The thread's alternate stack: made where it had none or one too small for the handler, kept
// where it had one large enough; the one made released as the thread ends, any other left alone.
// What went otherwise, one line each.
std::string MadeKeptAndReleased() {
  std::string problems;
  struct Case {
    const char* before;
    size_t size;  // of the stack the thread has before; 0: none
    bool kept;
  } cases[] = {{"none", 0, false}, {"one of 4 KiB", 4096, false}, {"one of 256 KiB", 256 * 1024, true}};
  for (const Case& c : cases) {
    void* before = nullptr;
    stack_t made{};
    bool prepared = false;
    bool again = false;
    bool marked = false;
    std::thread([&] {
      stack_t set{};
      if (c.size) {
        before = mmap(nullptr, c.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<uint64_t*>(before) = kStackMark;
        set.ss_sp = before;
        set.ss_size = c.size;
      } else {
        set.ss_flags = SS_DISABLE;
      }
      sigaltstack(&set, nullptr);
      prepared = PrepareFaultStack();
      sigaltstack(nullptr, &made);
      // Once is enough: a second call keeps what the first made.
      PrepareFaultStack();
      stack_t now{};
      sigaltstack(nullptr, &now);
      again = now.ss_sp == made.ss_sp;
      if (prepared && !(made.ss_flags & SS_DISABLE)) {
        // At the lowest address, the last a handler's frames would reach.
        *static_cast<uint64_t*>(made.ss_sp) = kStackMark;
        marked = Marked(made.ss_sp);
      }
    }).join();
    const std::string name = std::string(c.before) + ": ";
    if (!prepared || (made.ss_flags & SS_DISABLE)) problems += name + "no stack\n";
    if (!again) problems += name + "made again\n";
    if (c.kept && made.ss_sp != before) problems += name + "not kept\n";
    if (!c.kept && (made.ss_sp == before || made.ss_size < 64 * 1024)) problems += name + "not made\n";
    if (!marked) problems += name + "the stack in place not read back through the system\n";
    if (!c.kept && marked && Marked(made.ss_sp)) problems += name + "the stack made not released with the thread\n";
    if (before && !Marked(before)) problems += name + "a stack the platform did not make was released\n";
    if (before) munmap(before, c.size);
  }
  return problems;
}

// A stack the platform made that another put out of place and released before the thread's end
// (as a sanitizer does) is not released again: what was mapped at its addresses since stays.
std::string NotReleasedTwice() {
  void* since = nullptr;
  std::thread([&] {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    if (!PrepareFaultStack()) return;
    stack_t made{};
    sigaltstack(nullptr, &made);
    sigaltstack(&off, nullptr);
    munmap(made.ss_sp, made.ss_size);
    since = mmap(made.ss_sp, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (since == MAP_FAILED) {
      since = nullptr;
      return;
    }
    *static_cast<uint64_t*>(since) = kStackMark;
  }).join();
  if (!since) return "no mapping at the stack's addresses\n";
  const bool kept = Marked(since);
  munmap(since, 4096);
  return kept ? "" : "the stack's addresses released a second time\n";
}

// In a process of its own without the sanitizer's alternate stacks, which it makes and releases
// with each thread itself; what went otherwise on standard error.
TEST_F(FaultSignalsDeathTest, AThreadsOwnStackIsMadeWhereNeededAndGoesWithTheThread) {
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string saved = options ? options : "";
  setenv("ASAN_OPTIONS", (saved.empty() ? std::string() : saved + ":").append("use_sigaltstack=0").c_str(), 1);
  for (const auto check : {&MadeKeptAndReleased, &NotReleasedTwice}) {
    EXPECT_EXIT(
        {
          const std::string problems = check();
          (void)!write(2, problems.data(), problems.size());
          _exit(problems.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
  }
  if (options) {
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
}

}  // namespace

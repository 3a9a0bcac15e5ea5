#include "platform/fault_signals.h"

#include <pthread.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int kFaultGuardPlaces = 4;

std::atomic<FaultGuard> g_faultGuards[kFaultGuardPlaces];
std::atomic<FaultEnd> g_faultEnd{nullptr};
static_assert(std::atomic<FaultGuard>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

// The handlers in place before the owner's, by the place of their signal in kFaultSignals.
struct sigaction g_faultPrevious[sizeof kFaultSignals / sizeof kFaultSignals[0]];
std::mutex g_faultInstallMutex;
bool g_bFaultOwnerIn = false;

// The thread that runs the end (0 while none does).
std::atomic<pid_t> g_faultEnding{0};

// The line of the first StopWithLine: taken by the first, given once it is whole.
char g_szStopLine[1024] = "";
std::atomic<bool> g_bStopLineTaken{false};
std::atomic<bool> g_bStopLineGiven{false};

const struct sigaction* PreviousFaultHandler(int sig) {
  for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) {
    if (kFaultSignals[i] == sig) return &g_faultPrevious[i];
  }
  return nullptr;
}

// Hands the signal on as the handler before ours would have had it.
void PassFaultOn(int sig, siginfo_t* info, void* context) {
  const struct sigaction* previous = PreviousFaultHandler(sig);
  if (previous && (previous->sa_flags & SA_SIGINFO)) {
    if (previous->sa_sigaction) previous->sa_sigaction(sig, info, context);
    return;
  }
  if (previous && previous->sa_handler != SIG_DFL && previous->sa_handler != SIG_IGN) {
    previous->sa_handler(sig);
    return;
  }
  // The default action: a fault comes again on return and ends the process; a signal sent (by
  // a program, by abort()) is sent again.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  if (info->si_code <= 0) raise(sig);
}

// Another thread runs the end: this one waits for it, and ends the process itself when it has
// not come after 10 s (the end held up where it writes).
[[noreturn]] void WaitForTheFaultEnd() {
  const timespec step{0, 100 * 1000 * 1000};
  for (int i = 0; i < 100; ++i) nanosleep(&step, nullptr);
  _exit(1);
}

void OnFaultSignal(int sig, siginfo_t* info, void* context) {
  const int error = errno;
  for (std::atomic<FaultGuard>& slot : g_faultGuards) {
    const FaultGuard guard = slot.load(std::memory_order_acquire);
    if (guard && guard(sig, info)) {
      errno = error;
      return;
    }
  }
  const FaultEnd end = g_faultEnd.load(std::memory_order_acquire);
  if (!end) {
    PassFaultOn(sig, info, context);
    errno = error;
    return;
  }
  const pid_t self = gettid();
  pid_t running = 0;
  if (!g_faultEnding.compare_exchange_strong(running, self)) {
    // The end faulted itself (the handler is not held back while it runs): the process ends.
    if (running == self) _exit(1);
    WaitForTheFaultEnd();
  }
  end(sig);
  _exit(1);
}

void InstallFaultOwner() {
  std::lock_guard<std::mutex> lock(g_faultInstallMutex);
  if (g_bFaultOwnerIn) return;
  g_bFaultOwnerIn = true;
  struct sigaction action {};
  action.sa_sigaction = OnFaultSignal;
  // On the alternate stack where the thread has one; not held back while it runs, so that a
  // fault inside it comes back to it; a system call that a guard's signal interrupted goes on.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) sigaction(kFaultSignals[i], &action, &g_faultPrevious[i]);
}

// The alternate stacks: the size of one's usable part, and the least an existing one must have.
size_t FaultPageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

size_t FaultStackSize() {
  size_t size = 64 * 1024;
#ifdef _SC_MINSIGSTKSZ
  const long least = sysconf(_SC_MINSIGSTKSZ);
  if (least > 0) size = std::max(size, 4 * static_cast<size_t>(least));
#endif
  const size_t page = FaultPageSize();
  return (size + page - 1) / page * page;
}

// The thread's own stack (the start of its mapping, a guard page below the usable part) is
// released as it ends, unless it is no longer the thread's alternate stack: whoever put it out of
// place may have released it already (a sanitizer releases the one in place as a thread ends),
// and its addresses may hold another mapping by now.
void ReleaseFaultStack(void* mapping) {
  const size_t page = FaultPageSize();
  const size_t size = FaultStackSize();
  stack_t now{};
  if (sigaltstack(nullptr, &now) != 0 || (now.ss_flags & SS_DISABLE) || now.ss_sp != static_cast<char*>(mapping) + page)
    return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  if (sigaltstack(&off, nullptr) == 0) munmap(mapping, page + size);
}

pthread_key_t FaultStackKey() {
  static const pthread_key_t key = [] {
    pthread_key_t made{};
    pthread_key_create(&made, &ReleaseFaultStack);
    return made;
  }();
  return key;
}

// The key is made as the program starts, among the first, so that a thread's value for it is
// held without taking memory.
const pthread_key_t s_faultStackKey = FaultStackKey();

}  // namespace

bool AddFaultGuard(FaultGuard guard) {
  if (!guard) return false;
  InstallFaultOwner();
  std::lock_guard<std::mutex> lock(g_faultInstallMutex);
  for (std::atomic<FaultGuard>& slot : g_faultGuards) {
    if (slot.load() == guard) return true;
  }
  for (std::atomic<FaultGuard>& slot : g_faultGuards) {
    if (!slot.load()) {
      slot.store(guard, std::memory_order_release);
      return true;
    }
  }
  return false;
}

void SetFaultEnd(FaultEnd end) {
  InstallFaultOwner();
  g_faultEnd.store(end, std::memory_order_release);
}

void StopWithLine(const char* lpszLine) {
  if (!g_bStopLineTaken.exchange(true)) {
    size_t n = 0;
    for (const char* p = lpszLine ? lpszLine : ""; *p && n + 1 < sizeof g_szStopLine; ++p) g_szStopLine[n++] = *p;
    g_szStopLine[n] = '\0';
    g_bStopLineGiven.store(true, std::memory_order_release);
  }
  abort();
}

const char* GivenStopLine() { return g_bStopLineGiven.load(std::memory_order_acquire) ? g_szStopLine : nullptr; }

bool PrepareFaultStack() {
  const size_t size = FaultStackSize();
  stack_t now{};
  if (sigaltstack(nullptr, &now) == 0 && !(now.ss_flags & SS_DISABLE) && now.ss_size >= size / 2) return true;
  const size_t page = FaultPageSize();
  void* mapping = mmap(nullptr, page + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return false;
  // A guard page below: a handler that overflows the alternate stack faults there.
  mprotect(mapping, page, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(mapping) + page;
  stack.ss_size = size;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(mapping, page + size);
    return false;
  }
  (void)s_faultStackKey;
  pthread_setspecific(FaultStackKey(), mapping);
  return true;
}

// Linked into a copy of the player, and into the test program of memory refused, for the tests of
// memory that runs out: the global operator new refuses (throws std::bad_alloc, or returns null
// for the nothrow forms) what the environment or the test asks it to, as a memory limit of the
// system would, so that a test can see what the program does then without exhausting the machine
// (and under AddressSanitizer, whose own operator new never throws):
//   TW_REFUSE_ABOVE_MB=N  any single allocation above N MiB
//   TW_REFUSE_ABOVE_KB=N  any single allocation above N KiB (the smaller of the two)
//   TW_REFUSE_TOTAL_MB=N  any allocation that would take the bytes held through operator new
//                         above N MiB
//   TW_REFUSE_MAIN_ON_SIGUSR1=1  every allocation of the process's main thread (the window
//                         thread) once the process has had a SIGUSR1
//   TW_REFUSE_THREAD_ON_SIGUSR1=NAME  every allocation of the threads of that name (as the system
//                         lists them) once the process has had a SIGUSR1
//   RefuseThisThreadsAllocations (refusing_new.h)  every allocation of the calling thread, for
//                         a test of the program that links this
// Everything else goes to malloc and free (which the sanitizers still watch).
#include "support/refusing_new.h"

#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace {

size_t LimitFromEnvironment(const char* name, int shift = 20) {
  const char* value = std::getenv(name);
  if (!value || !*value) return SIZE_MAX;
  return static_cast<size_t>(std::strtoull(value, nullptr, 10)) << shift;
}

const size_t g_nAbove = std::min(LimitFromEnvironment("TW_REFUSE_ABOVE_MB"), LimitFromEnvironment("TW_REFUSE_ABOVE_KB", 10));
const size_t g_nTotal = LimitFromEnvironment("TW_REFUSE_TOTAL_MB");
std::atomic<size_t> g_nHeld{0};

// The main thread (the static initialisers run on it), and the thread name whose allocations are
// refused; whether they are refused now: set by SIGUSR1 when a variable asks for it.
const std::thread::id g_MainThread = std::this_thread::get_id();
std::atomic<bool> g_bRefusedFromSignal{false};
const bool g_bMainRefusable = [] {
  const char* value = std::getenv("TW_REFUSE_MAIN_ON_SIGUSR1");
  return value && *value == '1';
}();
// Names as the system keeps them: at most 15 bytes.
char g_szRefusedThread[16] = "";
const bool g_bThreadRefusable = [] {
  const char* value = std::getenv("TW_REFUSE_THREAD_ON_SIGUSR1");
  if (!value || !*value) return false;
  std::strncpy(g_szRefusedThread, value, sizeof g_szRefusedThread - 1);
  return true;
}();
const bool g_bSignalSet = [] {
  if (g_bMainRefusable || g_bThreadRefusable) signal(SIGUSR1, [](int) { g_bRefusedFromSignal = true; });
  return true;
}();

thread_local bool t_bRefused = false;
std::atomic<size_t> g_nRefused{0};

bool RefusedOnThisThread() {
  if (t_bRefused) return true;
  if (!g_bRefusedFromSignal.load(std::memory_order_relaxed)) return false;
  if (g_bMainRefusable && std::this_thread::get_id() == g_MainThread) return true;
  if (!g_bThreadRefusable) return false;
  char name[17] = "";
  prctl(PR_GET_NAME, name);
  return std::strcmp(name, g_szRefusedThread) == 0;
}

void* Take(size_t size, size_t align) {
  if (size == 0) size = 1;
  // Before the limits are read (initialisers that run before ours) nothing is refused.
  const size_t above = g_nAbove ? g_nAbove : SIZE_MAX;
  const size_t total = g_nTotal ? g_nTotal : SIZE_MAX;
  if (size > above || (total != SIZE_MAX && g_nHeld.load(std::memory_order_relaxed) + size > total) ||
      RefusedOnThisThread()) {
    g_nRefused.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  void* p = nullptr;
  if (align > alignof(std::max_align_t)) {
    if (posix_memalign(&p, align, size) != 0) p = nullptr;
  } else {
    p = std::malloc(size);
  }
  if (p) g_nHeld.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
  return p;
}

void Give(void* p) {
  if (!p) return;
  g_nHeld.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void RefuseThisThreadsAllocations(bool bRefuse) { t_bRefused = bRefuse; }

size_t RefusedAllocations() { return g_nRefused.load(); }

void* operator new(size_t size) {
  if (void* p = Take(size, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = Take(size, 0)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, std::align_val_t align) {
  if (void* p = Take(size, static_cast<size_t>(align))) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align) {
  if (void* p = Take(size, static_cast<size_t>(align))) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Take(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Take(size, 0); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return Take(size, static_cast<size_t>(align));
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return Take(size, static_cast<size_t>(align));
}
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }

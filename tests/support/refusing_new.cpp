// Linked into a copy of the player for the tests of memory that runs out: the global operator new
// refuses (throws std::bad_alloc, or returns null for the nothrow forms) what the environment
// asks it to, as a memory limit of the system would, so that a test can see what the program
// does then without exhausting the machine (and under AddressSanitizer, whose own operator new
// never throws):
//   TW_REFUSE_ABOVE_MB=N  any single allocation above N MiB
//   TW_REFUSE_ABOVE_KB=N  any single allocation above N KiB (the smaller of the two)
//   TW_REFUSE_TOTAL_MB=N  any allocation that would take the bytes held through operator new
//                         above N MiB
//   TW_REFUSE_MAIN_ON_SIGUSR1=1  every allocation of the process's main thread (the window
//                         thread) once the process has had a SIGUSR1
// Everything else goes to malloc and free (which the sanitizers still watch).
#include <malloc.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// The main thread (the static initialisers run on it), and whether its allocations are refused
// now: set by SIGUSR1 when the variable asks for it.
const std::thread::id g_MainThread = std::this_thread::get_id();
std::atomic<bool> g_bMainRefused{false};
const bool g_bMainRefusable = [] {
  const char* value = std::getenv("TW_REFUSE_MAIN_ON_SIGUSR1");
  if (!value || *value != '1') return false;
  signal(SIGUSR1, [](int) { g_bMainRefused = true; });
  return true;
}();

void* Take(size_t size, size_t align) {
  if (size == 0) size = 1;
  // Before the limits are read (initialisers that run before ours) nothing is refused.
  const size_t above = g_nAbove ? g_nAbove : SIZE_MAX;
  const size_t total = g_nTotal ? g_nTotal : SIZE_MAX;
  if (size > above || (total != SIZE_MAX && g_nHeld.load(std::memory_order_relaxed) + size > total)) return nullptr;
  if (g_bMainRefused.load(std::memory_order_relaxed) && std::this_thread::get_id() == g_MainThread) return nullptr;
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

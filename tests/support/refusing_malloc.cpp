// Linked into a test program of memory refused: the program's malloc, which every library of the
// process calls (the C library's own files among them: fopen takes the file's record from it),
// refuses on the threads that asked for it (RefuseThisThreadsMalloc), or on every thread from a
// given call on (RefuseMallocFromCall, or TW_REFUSE_MALLOC_FROM_SIGUSR1=N: from the N-th call
// after the process has had a SIGUSR1), and otherwise hands the call on to the allocator the
// program would have had without it: the sanitizer's in the sanitizer build, which then watches
// the blocks as before, or the C library's. Only malloc is taken over: what the tests refuse calls
// nothing else, and the loader's look-up of the next allocator may itself call calloc.
#include "support/refusing_malloc.h"

#include <dlfcn.h>
#include <signal.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

// The sanitizer's runtime calls malloc while it starts, before its shadow memory exists: the
// functions of this file that malloc runs are compiled without the sanitizers' checks, and use
// nothing compiled with them (the counts below are plain words with the compiler's atomic
// built-ins).
#define TW_UNCHECKED __attribute__((no_sanitize("address", "undefined")))

namespace {

// Zero before any thread starts, and nothing to destroy: no memory is taken for it.
thread_local bool t_bMallocRefused = false;

// The call, counted on every thread from the last arming, from which every malloc is refused
// (0: none is refused by its count), and the calls counted so far.
long g_nRefusedFromCall = 0;
long g_nCallsCounted = 0;
// Every malloc refused so far, by either switch.
long g_nMallocsRefused = 0;

using MallocFunction = void* (*)(size_t);
MallocFunction g_lpfnNextMalloc = nullptr;

TW_UNCHECKED MallocFunction NextMalloc() {
  MallocFunction next = __atomic_load_n(&g_lpfnNextMalloc, __ATOMIC_ACQUIRE);
  if (!next) {
    next = reinterpret_cast<MallocFunction>(dlsym(RTLD_NEXT, "malloc"));
    __atomic_store_n(&g_lpfnNextMalloc, next, __ATOMIC_RELEASE);
  }
  return next;
}

TW_UNCHECKED bool RefusedByCount() {
  const long from = __atomic_load_n(&g_nRefusedFromCall, __ATOMIC_ACQUIRE);
  return from > 0 && __atomic_add_fetch(&g_nCallsCounted, 1, __ATOMIC_RELAXED) >= from;
}

// The call that TW_REFUSE_MALLOC_FROM_SIGUSR1 names, armed by the signal.
long g_nMallocFromSignal = 0;
const bool g_bMallocSignalSet = [] {
  const char* value = std::getenv("TW_REFUSE_MALLOC_FROM_SIGUSR1");
  g_nMallocFromSignal = value ? std::strtol(value, nullptr, 10) : 0;
  if (g_nMallocFromSignal > 0) signal(SIGUSR1, [](int) { RefuseMallocFromCall(g_nMallocFromSignal); });
  return true;
}();

}  // namespace

void RefuseThisThreadsMalloc(bool bRefuse) { t_bMallocRefused = bRefuse; }

void RefuseMallocFromCall(long nCall) {
  __atomic_store_n(&g_nRefusedFromCall, 0, __ATOMIC_RELEASE);
  __atomic_store_n(&g_nCallsCounted, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&g_nRefusedFromCall, nCall > 0 ? nCall : 0, __ATOMIC_RELEASE);
}

long MallocsRefused() { return __atomic_load_n(&g_nMallocsRefused, __ATOMIC_RELAXED); }

extern "C" TW_UNCHECKED void* malloc(size_t size) {
  if (t_bMallocRefused || RefusedByCount()) {
    __atomic_add_fetch(&g_nMallocsRefused, 1, __ATOMIC_RELAXED);
    errno = ENOMEM;
    return nullptr;
  }
  return NextMalloc()(size);
}

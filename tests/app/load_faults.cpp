// A library preloaded into the player (LD_PRELOAD) that makes the system fail the load of one
// file at a chosen moment, as another program or a memory limit would, for the tests of what the
// player says then. TW_LOAD_FAULT_FILE names the file (its path on disk); then:
//   TW_LOAD_FAULT_CUT=N:SIZE   right after the file's N-th mapping (1 the first) the file is cut
//                              to SIZE bytes, as another program would cut it;
//   TW_LOAD_FAULT_NO_MAP=1     every mapping of the file is refused (ENOMEM), as an address-space
//                              limit refuses it;
//   TW_LOAD_FAULT_NO_RECORD=N  the file's N-th open as a C stream (fdopen; 1 the first) is refused
//                              (ENOMEM), as the C library refuses it when the memory for the
//                              stream's record is refused: once, the later opens work;
//   TW_LOAD_FAULT_NO_THREAD=1  once the file was mapped, or read after a mapping was refused, the
//                              next thread start is refused (EAGAIN), as the system refuses a
//                              thread whose stack it cannot give.
// And with or without a file:
//   TW_LOAD_FAULT_EXIT=1       the process is ended through exit(1), as a library that gives up
//                              ends it, on the thread that does the first of these: the file's
//                              mapping, or the program's write of a line on standard error that
//                              begins "tessellwhirl: " (after the write).
// Built without the sanitizers (it is loaded before their runtime); what it interposes it hands
// on to the next definition (theirs, then the C library's).
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

namespace {

char g_szFile[PATH_MAX] = "";
int g_nCutAt = 0;
long long g_nCutTo = -1;
bool g_bNoMap = false;
bool g_bNoThread = false;
int g_nNoRecordAt = 0;
std::atomic<int> g_nMappings{0};
std::atomic<int> g_nStreams{0};
std::atomic<bool> g_bThreadRefusable{false};

std::atomic<bool> g_bExit{false};

__attribute__((constructor)) void ReadSettings() {
  const char* exitNow = getenv("TW_LOAD_FAULT_EXIT");
  g_bExit = exitNow && *exitNow == '1';
  const char* file = getenv("TW_LOAD_FAULT_FILE");
  if (!file || !*file || !realpath(file, g_szFile)) {
    g_szFile[0] = '\0';
    return;
  }
  if (const char* cut = getenv("TW_LOAD_FAULT_CUT")) {
    if (sscanf(cut, "%d:%lld", &g_nCutAt, &g_nCutTo) != 2) g_nCutAt = 0;
  }
  const char* noMap = getenv("TW_LOAD_FAULT_NO_MAP");
  g_bNoMap = noMap && *noMap == '1';
  if (const char* noRecord = getenv("TW_LOAD_FAULT_NO_RECORD")) g_nNoRecordAt = atoi(noRecord);
  const char* noThread = getenv("TW_LOAD_FAULT_NO_THREAD");
  g_bNoThread = noThread && *noThread == '1';
}

// Whether fd is open on the file.
bool IsTheFile(int fd) {
  if (fd < 0 || !g_szFile[0]) return false;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return strcmp(target, g_szFile) == 0;
}

using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);
using FdopenFn = FILE* (*)(int, const char*);
using ThreadFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using WriteFn = ssize_t (*)(int, const void*, size_t);

// The exit asked for, once.
void ExitIfAsked() {
  if (g_bExit.exchange(false)) exit(1);
}

// The next definition of a function taken over (the sanitizer's, then the C library's), looked
// up at its first call. Not kept in a function's static: the guard of its first use calls into
// ThreadSanitizer's run-time, which records it as a synchronisation and faults doing so while
// it starts, before its own state is made (its start maps memory through the mmap here).
template <typename Fn>
Fn Next(std::atomic<Fn>& slot, const char* name) {
  Fn fn = slot.load(std::memory_order_acquire);
  if (!fn) {
    fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
    slot.store(fn, std::memory_order_release);
  }
  return fn;
}

std::atomic<MmapFn> g_nextMmap{nullptr};
std::atomic<ThreadFn> g_nextThread{nullptr};
std::atomic<FdopenFn> g_nextFdopen{nullptr};

}  // namespace

extern "C" void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  const MmapFn next = Next(g_nextMmap, "mmap");
  if (!IsTheFile(fd)) return next(addr, length, prot, flags, fd, offset);
  if (g_bNoMap) {
    g_bThreadRefusable = g_bNoThread;
    errno = ENOMEM;
    return MAP_FAILED;
  }
  void* p = next(addr, length, prot, flags, fd, offset);
  if (p == MAP_FAILED) return p;
  ExitIfAsked();
  g_bThreadRefusable = g_bNoThread;
  if (g_nMappings.fetch_add(1) + 1 == g_nCutAt) {
    const int error = errno;
    if (truncate(g_szFile, static_cast<off_t>(g_nCutTo)) != 0) _exit(97);
    errno = error;
  }
  return p;
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  const ThreadFn next = Next(g_nextThread, "pthread_create");
  if (g_bThreadRefusable.exchange(false)) return EAGAIN;
  return next(thread, attr, start, arg);
}

extern "C" FILE* fdopen(int fd, const char* mode) {
  const FdopenFn next = Next(g_nextFdopen, "fdopen");
  if (IsTheFile(fd) && g_nStreams.fetch_add(1) + 1 == g_nNoRecordAt) {
    errno = ENOMEM;
    return nullptr;
  }
  return next(fd, mode);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
  static const WriteFn next = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  const ssize_t written = next(fd, buffer, size);
  static const char kLead[] = "tessellwhirl: ";
  if (fd == 2 && size >= sizeof kLead - 1 && memcmp(buffer, kLead, sizeof kLead - 1) == 0) ExitIfAsked();
  return written;
}

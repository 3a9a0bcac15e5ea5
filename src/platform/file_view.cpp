#include "platform/file_view.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/fault_signals.h"
#include "platform/file.h"

namespace {

// The mappings that the bus-error handler guards: a slot is free while `taken` is false, and
// guards [begin, end) while end is not 0. The handler reads them without a lock, so every field
// is a lock-free atomic: begin is written before end, end cleared first.
struct Guard {
  std::atomic<bool> taken{false};
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> cut{false};
};
static_assert(std::atomic<uintptr_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// More views open at once than this are read whole.
constexpr int kGuards = 64;
Guard g_guards[kGuards];
uintptr_t g_nPage = 4096;

// A touch of a guarded mapping past the end of a file cut shorter: from the page touched to the
// mapping's end, zeros in place of the pages that are gone, and the view is marked cut; every
// other signal is left to the next guard or the program's end (platform/fault_signals.h). Only
// system calls here (the mapping without the C library's own, which tools may wrap).
bool TakeBusError(int sig, siginfo_t* info) {
  if (sig != SIGBUS || info->si_code <= 0) return false;
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Guard& guard : g_guards) {
    const uintptr_t end = guard.end.load(std::memory_order_acquire);
    if (at >= end || at < guard.begin.load(std::memory_order_relaxed)) continue;
    const uintptr_t page = at & ~(g_nPage - 1);
    const long zeros = syscall(SYS_mmap, page, end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == -1) return false;
    guard.cut.store(true, std::memory_order_relaxed);
    return true;
  }
  return false;
}

void InstallHandler() {
  g_nPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  AddFaultGuard(&TakeBusError);
}

int TakeGuard() {
  static std::once_flag installed;
  std::call_once(installed, InstallHandler);
  for (int i = 0; i < kGuards; ++i) {
    if (!g_guards[i].taken.exchange(true, std::memory_order_acquire)) return i;
  }
  return -1;
}

void GiveGuard(int i) {
  Guard& guard = g_guards[i];
  guard.end.store(0, std::memory_order_release);
  guard.begin.store(0, std::memory_order_relaxed);
  guard.taken.store(false, std::memory_order_release);
}

}  // namespace

cFileView::cFileView(std::string_view bytes) {
  m_pHeap.reset(new unsigned char[bytes.size()]);
  if (!bytes.empty()) std::memcpy(m_pHeap.get(), bytes.data(), bytes.size());
  m_pData = m_pHeap.get();
  m_nSize = bytes.size();
}

cFileView::~cFileView() { Close(); }

void cFileView::Close() {
  if (m_nGuard >= 0) {
    GiveGuard(m_nGuard);
    munmap(const_cast<unsigned char*>(m_pData), m_nSize);
    close(m_nFile);
  }
  m_nGuard = -1;
  m_nFile = -1;
  m_pCut = &kNeverCut;
  m_pHeap.reset();
  m_pData = reinterpret_cast<const unsigned char*>("");
  m_nSize = 0;
  m_nKept = 0;
}

bool cFileView::Open(const char* path) {
  Close();
  FILE* fp = FileOpen(path, "rb");
  if (!fp) return false;
  const int fd = fileno(fp);
  struct stat st;
  bool viewed = fstat(fd, &st) == 0;
  if (viewed) {
    const size_t size = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    viewed = Map(fd, size) || ReadWhole(fd, size);
  }
  const int error = errno;
  std::fclose(fp);
  errno = error;
  return viewed;
}

bool cFileView::Map(int fd, size_t size) {
  const int guard = TakeGuard();
  if (guard < 0) return false;
  void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    GiveGuard(guard);
    return false;
  }
  // The file stays open beside its mapping, for its size once it has been read.
  const int file = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (file < 0) {
    const int error = errno;
    munmap(p, size);
    GiveGuard(guard);
    errno = error;
    return false;
  }
  Guard& g = g_guards[guard];
  g.cut.store(false, std::memory_order_relaxed);
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p);
  g.begin.store(begin, std::memory_order_relaxed);
  g.end.store(begin + ((size + g_nPage - 1) & ~(g_nPage - 1)), std::memory_order_release);
  m_pData = static_cast<const unsigned char*>(p);
  m_nSize = size;
  m_nGuard = guard;
  m_nFile = file;
  m_pCut = &g.cut;
  return true;
}

bool cFileView::Shrunk() const {
  struct stat st;
  return m_nFile >= 0 && fstat(m_nFile, &st) == 0 && static_cast<unsigned long long>(st.st_size) < m_nSize;
}

bool cFileView::ReadWhole(int fd, size_t statedSize) {
  // The whole file, to its end: one byte more than it states, so that its end shows without a
  // second buffer; a file that grows meanwhile (or states no size) is read to its end into a
  // larger buffer, one that shrinks gives what it still holds.
  size_t capacity = statedSize + 1;
  std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[capacity]);
  size_t size = 0;
  while (bytes) {
    if (size == capacity) {
      std::unique_ptr<unsigned char[]> larger(new (std::nothrow) unsigned char[capacity * 2]);
      if (!larger) break;
      std::memcpy(larger.get(), bytes.get(), size);
      bytes = std::move(larger);
      capacity *= 2;
    }
    const ssize_t got = ::read(fd, bytes.get() + size, capacity - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) {
      m_pHeap = std::move(bytes);
      m_pData = m_pHeap.get();
      m_nSize = size;
      return true;
    }
    size += static_cast<size_t>(got);
  }
  errno = ENOMEM;
  return false;
}

void cFileView::GiveBack(size_t offset) {
  if (m_nGuard >= 0) {
    const size_t page = offset & ~(static_cast<size_t>(g_nPage) - 1);
    madvise(const_cast<unsigned char*>(m_pData) + m_nKept, page - m_nKept, MADV_DONTNEED);
    m_nKept = page;
  } else {
    m_nKept = offset;
  }
}

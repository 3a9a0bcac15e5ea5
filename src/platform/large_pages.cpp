/*
 * Asks the system, through madvise with MADV_HUGEPAGE, to back memory with large pages; room under
 * four large pages is skipped, and larger room is trimmed to whole system pages.
 */
#include "platform/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void AdviseLargePages(const void* data, size_t bytes) {
  if (bytes < 4 * kLargePageBytes) return;
  AdviseLargePageBlocks(data, bytes);
}

void AdviseLargePageBlocks(const void* data, size_t bytes) {
#if defined(MADV_HUGEPAGE)
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Begin rounds up and end rounds down, so only whole pages inside the room are advised: data
  // 0x1001 with 0x3000 bytes and 4 KB pages gives 0x2000 to 0x4000.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

/*
 * Reads and checks stdio streams without taking the stream lock where glibc offers unlocked forms,
 * reports how many bytes a glibc stream already holds buffered for reading, and asks the kernel to
 * back large buffers with huge pages. The functions share no state.
 */
#include "platform/stream_read.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

size_t StreamRead(void* data, size_t n, FILE* fp) {
#if defined(__GLIBC__)
  return fread_unlocked(data, 1, n, fp);
#else
  return std::fread(data, 1, n, fp);
#endif
}

bool StreamFailed(FILE* fp) {
#if defined(__GLIBC__)
  return feof_unlocked(fp) || ferror_unlocked(fp);
#else
  return std::feof(fp) || std::ferror(fp);
#endif
}

size_t StreamBytesReadAhead(FILE* fp) {
#if defined(__GLIBC__)
  // Pending write data, or a read pointer past the read end, means there are no read-ahead bytes
  // to count.
  if (fp->_IO_write_ptr > fp->_IO_write_base || fp->_IO_read_end < fp->_IO_read_ptr) return 0;
  return static_cast<size_t>(fp->_IO_read_end - fp->_IO_read_ptr);
#else
  return 0;
#endif
}

void AdviseLargePages(const void* data, size_t bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr size_t kLargePage = size_t{2} << 20;
  // Buffers smaller than four 2 MiB pages are left as they are.
  if (bytes < 4 * kLargePage) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // madvise needs page-aligned bounds, so the start is rounded up and the end rounded down. With
  // 4096-byte pages, data 0x1010 and bytes 0x3000 give begin 0x2000 and end 0x4000.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

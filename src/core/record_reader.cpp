#include "core/record_reader.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/save_record.h"
#include "platform/file.h"

namespace {

// Memory for a file's bytes: mapped for `bytes` from `mapFrom` on (*mapped = the bytes mapped),
// else from the heap (*mapped = 0). Null when there is none.
unsigned char* Allocate(size_t bytes, size_t mapFrom, size_t* mapped) {
  *mapped = 0;
  if (bytes < mapFrom) return new (std::nothrow) unsigned char[bytes];
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  *mapped = bytes;
  return static_cast<unsigned char*>(p);
}

void Free(unsigned char* p, size_t mapped) {
  if (mapped) munmap(p, mapped);
  else delete[] p;
}

// Reads n bytes at the offset; false (errno set, or 0 for a file that ended) when fewer come.
bool ReadAt(int fd, unsigned char* data, size_t n, off_t offset) {
  while (n > 0) {
    const ssize_t got = pread(fd, data, n, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = 0;
      return false;
    }
    data += got;
    n -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

}  // namespace

cRecordReader::cRecordReader() : m_nVersion(g_nDataVersion) {}

cRecordReader::cRecordReader(int version, std::string_view body) : m_nVersion(version) {
  m_pBytes = new unsigned char[body.size() + 1];
  if (!body.empty()) std::memcpy(m_pBytes, body.data(), body.size());
  m_nSize = body.size();
}

cRecordReader::~cRecordReader() { FreeBytes(); }

void cRecordReader::FreeBytes() {
  Free(m_pBytes, m_nMapped);
  m_pBytes = nullptr;
  m_nMapped = m_nReleased = m_nSize = m_nPos = 0;
}

bool cRecordReader::Open(const char* path) { return OpenFile(path, SIZE_MAX); }

bool cRecordReader::OpenTail(const char* path, size_t tail) { return OpenFile(path, tail); }

bool cRecordReader::OpenFile(const char* path, size_t tail) {
  FreeBytes();
  m_bFailed = false;
  m_eOpen = eOpen::CANNOT_OPEN;
  FILE* fp = FileOpen(path && *path ? path : "err", "rb");
  if (!fp) return false;
  const int fd = fileno(fp);
  struct stat st;
  bool read = fstat(fd, &st) == 0;
  const size_t fileSize = read && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  size_t size = 0;
  if (read && tail == SIZE_MAX) {
    // The whole file, to its end: one byte more than it holds, so that its end shows without a
    // second buffer; a file that grows meanwhile is read to its new end (into a larger buffer),
    // one that shrinks gives what it still holds.
    size_t capacity = fileSize + 1;
    m_pBytes = Allocate(capacity, kMapFrom, &m_nMapped);
    read = m_pBytes != nullptr;
    while (read) {
      if (size == capacity) {
        size_t mapped;
        unsigned char* larger = Allocate(capacity * 2, kMapFrom, &mapped);
        if (!larger) {
          errno = ENOMEM;
          read = false;
          break;
        }
        std::memcpy(larger, m_pBytes, size);
        Free(m_pBytes, m_nMapped);
        m_pBytes = larger;
        m_nMapped = mapped;
        capacity *= 2;
      }
      const ssize_t got = ::read(fd, m_pBytes + size, capacity - size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) read = false;
      if (got <= 0) break;
      size += static_cast<size_t>(got);
    }
    if (!read && !m_pBytes) errno = ENOMEM;
  } else if (read && fileSize >= 4) {
    // The version and the last bytes only. A file cut shorter since it was looked at is as short
    // as what still comes.
    const size_t held = tail < fileSize ? tail : fileSize;
    unsigned char head[4];
    m_pBytes = new (std::nothrow) unsigned char[held + 4];
    if (!m_pBytes) {
      errno = ENOMEM;
      read = false;
    } else if (ReadAt(fd, head, 4, 0) && ReadAt(fd, m_pBytes + 4, held, static_cast<off_t>(fileSize - held))) {
      // The head is kept before the tail, where the version is read from below.
      std::memcpy(m_pBytes, head, 4);
      size = held + 4;
    } else if (errno != 0) {
      read = false;
    }
  }
  const int error = errno;
  std::fclose(fp);
  if (!read || size < 4) {
    if (read) m_eOpen = eOpen::TOO_SHORT;
    FreeBytes();
    errno = error;
    return false;
  }
  int32_t version;
  std::memcpy(&version, m_pBytes, 4);
  m_nVersion = version;
  if (static_cast<uint32_t>(version) > static_cast<uint32_t>(g_nDataVersion)) {
    m_eOpen = eOpen::TOO_NEW;
    FreeBytes();
    return false;
  }
  m_nSize = size;
  m_nPos = tail == SIZE_MAX ? 4 : size;
  // A tail held after the version: what lies before it is not the file's.
  if (tail != SIZE_MAX) m_nReleased = 4;
  m_eOpen = eOpen::OPENED;
  return true;
}

bool cRecordReader::Read(void* data, size_t n) {
  if (m_bFailed) return false;
  if (n == 0) return true;
  if (n > Left()) {
    Fail();
    return false;
  }
  std::memcpy(data, m_pBytes + m_nPos, n);
  m_nPos += n;
  ReleaseReadPages();
  return true;
}

bool cRecordReader::ReadCount(uint32_t& count, size_t minElementSize) {
  uint32_t n;
  if (!ReadValue(n)) return false;
  if (minElementSize > 0 && static_cast<unsigned long long>(n) * minElementSize > Left()) {
    Fail();
    return false;
  }
  count = n;
  return true;
}

size_t cRecordReader::Take(const unsigned char** data, size_t n) {
  const size_t got = n < Left() ? n : Left();
  *data = m_pBytes + m_nPos;
  m_nPos += got;
  // The bytes given out stay until the next read.
  return got;
}

bool cRecordReader::SeekFromEnd(size_t n) {
  if (n > m_nSize || m_nSize - n < m_nReleased) return false;
  m_nPos = m_nSize - n;
  return true;
}

void cRecordReader::Fail() {
  m_bFailed = true;
  m_nPos = m_nSize;
}

void cRecordReader::ReleaseBefore(size_t pos) {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Whole pages only, from the first not given back yet; the mapping starts on a page.
  const size_t end = pos / page * page;
  if (end <= m_nReleased) return;
  madvise(m_pBytes + m_nReleased, end - m_nReleased, MADV_DONTNEED);
  m_nReleased = end;
}

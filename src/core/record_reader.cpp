#include "core/record_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/save_record.h"
#include "platform/file.h"

namespace {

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

// Reads into data up to n bytes at the offset, as many as come before the file's end; false on
// an error.
bool ReadUpTo(int fd, unsigned char* data, size_t n, off_t offset, size_t* got) {
  *got = 0;
  while (*got < n) {
    const ssize_t r = pread(fd, data + *got, n - *got, offset + static_cast<off_t>(*got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    *got += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

cRecordReader::cRecordReader() : m_nVersion(g_nDataVersion) {}

cRecordReader::cRecordReader(int version, std::string_view body) : m_nVersion(version) {
  m_pBytes = new unsigned char[body.size() + 1];
  if (!body.empty()) std::memcpy(m_pBytes, body.data(), body.size());
  m_nCapacity = body.size() + 1;
  m_nEnd = m_nSize = body.size();
}

cRecordReader::~cRecordReader() { FreeBytes(); }

void cRecordReader::FreeBytes() {
  delete[] m_pBytes;
  m_pBytes = nullptr;
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
  m_nCapacity = m_nStart = m_nEnd = m_nFirst = m_nSize = m_nPos = 0;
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
  const bool window = read && tail == SIZE_MAX && S_ISREG(st.st_mode) && fileSize >= kWindowFrom;
  size_t size = 0;
  if (window) {
    // The first window; the file stays open for the next ones. Its size is the one it has now,
    // or where it is found to end.
    m_pBytes = new (std::nothrow) unsigned char[kWindow];
    read = m_pBytes != nullptr && ReadUpTo(fd, m_pBytes, kWindow, 0, &size);
    if (!m_pBytes) errno = ENOMEM;
    m_nCapacity = kWindow;
  } else if (read && tail == SIZE_MAX) {
    // The whole file, to its end: one byte more than it holds, so that its end shows without a
    // second buffer; a file that grows meanwhile is read to its new end (into a larger buffer),
    // one that shrinks gives what it still holds.
    size_t capacity = fileSize + 1;
    m_pBytes = new (std::nothrow) unsigned char[capacity];
    read = m_pBytes != nullptr;
    while (read) {
      if (size == capacity) {
        unsigned char* larger = new (std::nothrow) unsigned char[capacity * 2];
        if (!larger) {
          errno = ENOMEM;
          read = false;
          break;
        }
        std::memcpy(larger, m_pBytes, size);
        delete[] m_pBytes;
        m_pBytes = larger;
        capacity *= 2;
      }
      const ssize_t got = ::read(fd, m_pBytes + size, capacity - size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) read = false;
      if (got <= 0) break;
      size += static_cast<size_t>(got);
    }
    if (!read && !m_pBytes) errno = ENOMEM;
    m_nCapacity = capacity;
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
    m_nCapacity = held + 4;
  }
  const int error = errno;
  if (window) m_pFile = fp;
  else std::fclose(fp);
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
  m_nEnd = size;
  // A window that came short holds the whole file; one that did not holds a part of a file of
  // at least the size it had.
  m_nSize = window && size == kWindow && fileSize > size ? fileSize : size;
  m_nPos = tail == SIZE_MAX ? 4 : size;
  // A tail held after the version: what lies before it is not the file's.
  if (tail != SIZE_MAX) m_nFirst = 4;
  m_eOpen = eOpen::OPENED;
  return true;
}

bool cRecordReader::Fill(size_t n) {
  if (!m_pFile) return false;
  // The bytes not read yet go to the window's start, in a wider window when they and the read
  // do not fit.
  const size_t keep = Held();
  if (n > m_nCapacity) {
    const size_t capacity = n > 2 * m_nCapacity ? n : 2 * m_nCapacity;
    unsigned char* wider = new (std::nothrow) unsigned char[capacity];
    if (!wider) return false;
    if (keep) std::memcpy(wider, At(), keep);
    delete[] m_pBytes;
    m_pBytes = wider;
    m_nCapacity = capacity;
  } else {
    if (keep) std::memmove(m_pBytes, At(), keep);
  }
  m_nStart = m_nFirst = m_nPos;
  m_nEnd = m_nPos + keep;
  size_t got = 0;
  const bool ok =
      ReadUpTo(fileno(m_pFile), m_pBytes + keep, m_nCapacity - keep, static_cast<off_t>(m_nEnd), &got);
  m_nEnd += got;
  // A file that ended before the window's end ends there (it was cut since it was opened); one
  // that holds more than it did has grown.
  if (!ok || keep + got < m_nCapacity || m_nEnd > m_nSize) m_nSize = m_nEnd;
  return Held() >= n;
}

bool cRecordReader::Read(void* data, size_t n) {
  if (m_bFailed) return false;
  if (n == 0) return true;
  if (Held() < n && (n > Left() || !Fill(n))) {
    Fail();
    return false;
  }
  std::memcpy(data, At(), n);
  m_nPos += n;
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
  size_t got = n < Left() ? n : Left();
  if (got > Held() && !Fill(got)) got = Held();
  *data = m_nPos <= m_nEnd ? At() : m_pBytes;
  m_nPos += got;
  // The bytes given out stay until the next read.
  return got;
}

bool cRecordReader::SeekFromEnd(size_t n) {
  if (n > m_nSize || m_nSize - n < m_nFirst) return false;
  // A window over the file moves there at the next read.
  m_nPos = m_nSize - n;
  m_bFailed = false;
  return true;
}

void cRecordReader::Fail() {
  m_bFailed = true;
  m_nPos = m_nSize;
}

#include "core/record_reader.h"

#include <cerrno>
#include <cstring>

#include "core/save_record.h"

cRecordReader::cRecordReader() : m_nVersion(g_nDataVersion) {}

cRecordReader::cRecordReader(int version, std::string_view body) : m_Bytes(body), m_nVersion(version) {}

bool cRecordReader::OpenRecordFileRead(const char* path) {
  m_nPos = 0;
  m_bFailed = false;
  m_eOpen = eOpen::CANNOT_OPEN;
  if (!m_Bytes.Open(path && *path ? path : "err")) return false;
  int32_t version;
  if (m_Bytes.Size() < sizeof version || !Read(&version, sizeof version)) {
    m_eOpen = eOpen::TOO_SHORT;
    m_Bytes.Close();
    return false;
  }
  m_nVersion = version;
  if (static_cast<uint32_t>(version) > static_cast<uint32_t>(g_nDataVersion)) {
    m_eOpen = eOpen::TOO_NEW;
    m_Bytes.Close();
    return false;
  }
  m_eOpen = eOpen::OPENED;
  return true;
}

const unsigned char* cRecordReader::Advance(size_t n) {
  if (n > Left() || m_bFailed) {
    Fail();
    return nullptr;
  }
  const unsigned char* at = m_Bytes.Data() + m_nPos;
  m_Bytes.Passed(m_nPos);
  m_nPos += n;
  return at;
}

bool cRecordReader::Read(void* data, size_t n) {
  if (n == 0) return !Failed();
  const unsigned char* at = Advance(n);
  if (!at) return false;
  std::memcpy(data, at, n);
  // Bytes cut from the file while it is read come as zeros: not the file's.
  if (m_Bytes.Cut()) {
    Fail();
    return false;
  }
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

const unsigned char* cRecordReader::Take(size_t n) { return Advance(n); }

bool cRecordReader::SeekFromEnd(size_t n) {
  if (Failed() || n > m_Bytes.Size()) return false;
  m_nPos = m_Bytes.Size() - n;
  return true;
}

void cRecordReader::Fail() {
  m_bFailed = true;
  m_nPos = m_Bytes.Size();
}

/*
 * Reads a record file's bytes through m_Bytes and hands them out in order by moving m_nPos
 * forward. OpenRecordFileRead (or the constructor given a body) must come first: it reads a 32-bit
 * version ahead of the data and refuses a file newer than g_nDataVersion. Any failed read sets
 * m_bFailed, which fails every later read. Problem turns the open state and the failure into text.
 */
#include "core/record_reader.h"

#include <cerrno>
#include <cstring>

#include "core/save_record.h"
#include "platform/file.h"

cRecordReader::cRecordReader() : m_nVersion(g_nDataVersion) {}

cRecordReader::cRecordReader(int version, std::string_view body) : m_Bytes(body), m_nVersion(version) {}

bool cRecordReader::OpenRecordFileRead(const char* path) {
  m_nPos = 0;
  m_bFailed = false;
  m_eOpen = eOpen::CANNOT_OPEN;
  m_nOpenError = 0;
  if (!m_Bytes.Open(path && *path ? path : "err")) {
    m_nOpenError = errno;
    return false;
  }
  int32_t version;
  const bool whole = Read(&version, sizeof version);
  if (whole) m_nVersion = version;
  // The unsigned compare also refuses a negative version: -1 becomes 0xFFFFFFFF, above the
  // program's version, so the file is reported as too new.
  if (!whole || static_cast<uint32_t>(version) > static_cast<uint32_t>(g_nDataVersion)) {
    m_eOpen = whole ? eOpen::TOO_NEW : eOpen::TOO_SHORT;
    m_Bytes.Close();
    m_nPos = 0;
    return false;
  }
  m_eOpen = eOpen::OPENED;
  return true;
}

const unsigned char* cRecordReader::Advance(size_t n) {
  // Comparing n with the bytes left, rather than adding n to m_nPos, keeps the test from
  // overflowing for a huge n.
  if (m_bFailed || n > m_Bytes.Size() - m_nPos || m_Bytes.Cut()) {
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
  // Bytes cut from the file while it is read come as zeros: not the file's (the cut fails the
  // reader).
  return !m_Bytes.Cut();
}

bool cRecordReader::ReadCount(uint32_t& count, size_t minElementSize) {
  uint32_t n;
  if (!ReadValue(n)) return false;
  // Refuses a count the rest of the file cannot hold before any caller makes room for it: 1000
  // elements of at least 16 bytes need 16000 bytes left.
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

void cRecordReader::Fail() { m_bFailed = true; }

const char* cRecordReader::Problem() const {
  switch (m_eOpen) {
    case eOpen::CANNOT_OPEN:
      return m_nOpenError == ENOMEM ? kOutOfMemoryProblem : FileErrorText(m_nOpenError);
    case eOpen::TOO_SHORT:
      return "damaged or cut short";
    case eOpen::TOO_NEW:
      return "made by a newer version of the program";
    default:
      break;
  }
  // A file cut short while it is read is named before the general damage text.
  if (CutShort()) return "cut short while it was read";
  return Failed() ? "damaged or cut short" : "";
}

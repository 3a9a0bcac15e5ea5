// Reading a record file: the file's bytes as one read-only span (cFileView: a regular file
// mapped, with no copy, its pages read in as the reading comes to them and given back behind
// it), a read position and the data version at the file's head. Every record read from the file
// is read through its reader, and takes the file's version from it: two files read at once, on
// two threads, each keep their own.
//
// Reads are bounded by the bytes the file holds. A read that asks for more bytes than are left
// reads nothing, marks the reader failed and leaves it at the end: every later read fails too.
// A file cut shorter by another program while it is read fails the reader at the first read that
// touches the bytes it lost (they read as zeros, and are never taken as the file's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_view.h"

class cRecordReader {
 public:
  // How the last OpenRecordFileRead went.
  enum class eOpen {
    NONE,         // not opened from a file (an empty reader, or bytes given in memory)
    OPENED,       // opened, positioned after its version
    CANNOT_OPEN,  // missing, not a regular file, not readable, or not to be held (errno tells why)
    TOO_SHORT,    // shorter than its four version bytes
    TOO_NEW,      // made by a newer program: its version, compared unsigned, is above ours
  };

  // An empty reader of the program's version: every read past nothing fails.
  cRecordReader();
  // A reader over a record body in memory (no version bytes), read as a file of that version
  // holds it. The bytes are copied.
  cRecordReader(int version, std::string_view body);
  cRecordReader(const cRecordReader&) = delete;
  cRecordReader& operator=(const cRecordReader&) = delete;

  // Opens a record file, in place of what the reader held, and reads its version; the reader
  // stands after it. A null or empty path opens the file "err". False, with nothing held, when
  // the file cannot be opened, holds fewer than four bytes, or is newer than the program (the
  // version compared unsigned with g_nDataVersion).
  bool OpenRecordFileRead(const char* path);
  eOpen OpenResult() const { return m_eOpen; }
  bool TooNew() const { return m_eOpen == eOpen::TOO_NEW; }
  // The data version at the head of the file (also of a file refused as too new).
  int Version() const { return m_nVersion; }

  // Reads n bytes into data; false, with the reader failed, when fewer are left (data is then
  // untouched) or when the bytes were cut from the file while it was read. A read of no bytes
  // tells only whether the reader has not failed.
  bool Read(void* data, size_t n);
  template <class T>
  bool ReadValue(T& value) {
    return Read(&value, sizeof value);
  }
  // Reads a uint32 list count; false (reader failed, count untouched) when it cannot be read or
  // when the bytes left could not hold that many elements of at least minElementSize bytes.
  bool ReadCount(uint32_t& count, size_t minElementSize);
  // The next n bytes in place, and the position moves past them; null, with the reader failed
  // and nothing taken, when fewer are left. They stay readable while the reader holds the file;
  // should the file be cut under them, they read as zeros and the reader is failed once they
  // are touched.
  const unsigned char* Take(size_t n);
  // Moves the read position to n bytes before the end of the file (its version bytes count);
  // false, nothing changed, when the file holds fewer than n bytes. A failed reader stays
  // failed.
  bool SeekFromEnd(size_t n);

  // True once a read ran past the end, a count was refused, or bytes read were cut from the
  // file.
  bool Failed() const { return m_bFailed || m_Bytes.Cut(); }
  // Marks the reader failed and moves it to the end.
  void Fail();
  // The bytes between the read position and the end; none once the reader failed.
  size_t Left() const { return Failed() ? 0 : m_Bytes.Size() - m_nPos; }

 private:
  // The one read path: the next n bytes, or null with the reader failed.
  const unsigned char* Advance(size_t n);

  // The file's bytes, its version first (or the body given, without one); positions count from
  // their start.
  cFileView m_Bytes;
  size_t m_nPos = 0;
  int m_nVersion;
  eOpen m_eOpen = eOpen::NONE;
  bool m_bFailed = false;
};

// Reading a record file: the file's bytes as one read-only span (cFileView: a regular file
// mapped, with no copy, its pages read in as the reading comes to them and given back behind
// it), a read position and the data version at the file's head. Every record read from the file
// is read through its reader, and takes the file's version from it: two files read at once, on
// two threads, each keep their own.
//
// Reads are bounded by the bytes the file holds. A read that asks for more bytes than are left
// reads nothing, marks the reader failed and leaves it at the end: every later read fails too.
// A file cut shorter by another program while it is read fails the reader at the first read that
// touches the bytes it lost (they read as zeros, and are never taken as the file's), but for
// those of the page that held its new end, which read as zeros without a sign: a reader that has
// read what it wants asks CutShort before it takes what it read as the file's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_view.h"

// What cRecordReader::Problem says of a file that cannot be held for want of memory.
inline constexpr char kOutOfMemoryProblem[] = "out of memory";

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
  // untouched) or when the bytes were cut from the file while it was read (data then holds
  // zeros in their place). A read of no bytes tells only whether the reader has not failed.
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
  // True when bytes of the file were found gone while it was read, or when the file now holds
  // fewer bytes than the reader does (cut inside the page it read last: what it read there may
  // be zeros in place of the file's bytes). Asks the system for the file's size: once the reading
  // is done, not at each read.
  bool CutShort() const { return m_Bytes.Cut() || m_Bytes.Shrunk(); }
  // Why the file does not read, in a few words for a person (English), after an open or a read
  // that failed: the system's reason it does not open ("out of memory" where the system cannot
  // give the memory to hold it; "not a file"), "made by a newer version of the program", "cut
  // short while it was read" (CutShort), "damaged or cut short" (fewer bytes than its version or
  // its records need, or counts it cannot hold); "" while nothing failed.
  const char* Problem() const;
  // Marks the reader failed: no read gives bytes from now on, and none are left.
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
  // errno of an open that failed (CANNOT_OPEN).
  int m_nOpenError = 0;
  bool m_bFailed = false;
};

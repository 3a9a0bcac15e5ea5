// Reading a record file: the file's bytes, held whole in memory, and the data version at its
// head. Every record read from the file is read through its reader, and takes the file's version
// from it: two files read at once, on two threads, each keep their own.
//
// Reads are bounded by the bytes the file holds. A read that asks for more bytes than are left
// reads nothing, marks the reader failed and leaves it at the end: every later read fails too.
//
// A large file (a stage of tens of MB) is not held whole: it stays open and is read through a
// window of about a megabyte that moves on as the reading goes on, so that the records made of
// a file and the file's bytes are not held whole at the same time. A read or a piece given out
// larger than the window widens it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

class cRecordReader {
 public:
  // How the last Open went.
  enum class eOpen {
    NONE,         // not opened from a file (an empty reader, or bytes given in memory)
    OPENED,       // read whole, positioned after its version
    CANNOT_OPEN,  // missing, not a regular file, or not readable (errno tells why)
    TOO_SHORT,    // shorter than its four version bytes
    TOO_NEW,      // made by a newer program: its version, compared unsigned, is above ours
  };

  // An empty reader of the program's version: every read past nothing fails.
  cRecordReader();
  // A reader over a record body in memory (no version bytes), read as a file of that version
  // holds it. The bytes are copied.
  cRecordReader(int version, std::string_view body);
  ~cRecordReader();
  cRecordReader(const cRecordReader&) = delete;
  cRecordReader& operator=(const cRecordReader&) = delete;

  // Opens a record file and reads all of its bytes and its version. A null or empty path opens
  // the file "err". False, with nothing held, when the file cannot be opened, holds fewer than
  // four bytes, or is newer than the program (the version compared unsigned with
  // g_nDataVersion).
  bool Open(const char* path);
  // Opens a record file as Open does, but holds only its last `tail` bytes (all of a shorter
  // file, its version included) and stands at their end: a look at the end of a large file
  // without reading the rest. SeekFromEnd reaches the bytes held.
  bool OpenTail(const char* path, size_t tail);
  eOpen OpenResult() const { return m_eOpen; }
  bool TooNew() const { return m_eOpen == eOpen::TOO_NEW; }
  // The data version at the head of the file (also of a file refused as too new).
  int Version() const { return m_nVersion; }

  // Reads n bytes into data; false, with data untouched and the reader failed, when fewer are
  // left. A read of no bytes tells only whether the reader has not failed.
  bool Read(void* data, size_t n);
  template <class T>
  bool ReadValue(T& value) {
    return Read(&value, sizeof value);
  }
  // Reads a uint32 list count; false (reader failed, count untouched) when it cannot be read or
  // when the bytes left could not hold that many elements of at least minElementSize bytes.
  bool ReadCount(uint32_t& count, size_t minElementSize);
  // Up to n bytes from the read position, as many as are left: *data points at them and the
  // position moves past them. Their number is returned; fewer than n do not fail the reader.
  size_t Take(const unsigned char** data, size_t n);
  // Moves the read position to n bytes before the end of the file (its version bytes count);
  // false, nothing changed, when the file holds fewer than n bytes or they were given back
  // already. A failed reader stays failed.
  bool SeekFromEnd(size_t n);

  // True once a read ran past the end or a count was refused.
  bool Failed() const { return m_bFailed; }
  // Marks the reader failed and moves it to the end.
  void Fail();
  // The bytes between the read position and the end.
  size_t Left() const { return m_nSize - m_nPos; }

 private:
  // Open and OpenTail: the whole file when tail is SIZE_MAX.
  bool OpenFile(const char* path, size_t tail);
  // The file, open for a window: at least n bytes from the read position in the window. False
  // when the file ends before them (the file's size is then where it ended).
  bool Fill(size_t n);
  // The bytes at the read position that the window holds.
  size_t Held() const { return m_nPos < m_nEnd ? m_nEnd - m_nPos : 0; }
  unsigned char* At() const { return m_pBytes + (m_nPos - m_nStart); }
  void FreeBytes();

  // Files of this size and more are read through a window of this many bytes.
  static constexpr size_t kWindowFrom = size_t{4} << 20;
  static constexpr size_t kWindow = size_t{1} << 20;

  // The bytes held (m_nCapacity of room): the file's bytes from offset m_nStart to m_nEnd, or
  // all of them (the version first), or the body given. Positions count from the file's start.
  // The file stays open (m_pFile) while a window moves over it. Positions before m_nFirst are
  // not held (read past, or, after OpenTail, not the file's).
  unsigned char* m_pBytes = nullptr;
  size_t m_nCapacity = 0;
  size_t m_nStart = 0;
  size_t m_nEnd = 0;
  size_t m_nFirst = 0;
  size_t m_nSize = 0;
  size_t m_nPos = 0;
  FILE* m_pFile = nullptr;
  int m_nVersion;
  eOpen m_eOpen = eOpen::NONE;
  bool m_bFailed = false;
};

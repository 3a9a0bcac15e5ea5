// A file's bytes as one read-only span: stands in for a read-only view of a mapped file. A
// regular file is mapped into memory: its pages are the file's own, read in as they are first
// touched, with no copy, and those that the reading has passed are given back as it goes on, so
// that a file of tens of MB never sits whole in the process's memory. A file that the system
// cannot map (one of /proc, which states no size; an empty file; a file system without mappings)
// is read whole into memory instead.
//
// A mapped file cut shorter by another program while it is viewed (an editor that saves over
// it) loses the pages past its new end, and a touch of them would end the process with SIGBUS.
// The views' guard of that signal (platform/fault_signals.h: asked before the program's end of
// a fault, whichever was put in first), added with the first view, puts zeros in their place
// and marks the view cut: whoever reads the view asks Cut() after touching it and takes none of
// those bytes as the file's. The bytes of the page that holds the new end, past it, read as
// zeros without the signal: only the file's size tells that cut (Shrunk), which a reader asks
// once it has read what it wanted, since every touch of that page may have been one of the lost
// bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

class cFileView {
 public:
  // Views no bytes.
  cFileView() = default;
  // Views a copy of the bytes given.
  explicit cFileView(std::string_view bytes);
  ~cFileView();
  cFileView(const cFileView&) = delete;
  cFileView& operator=(const cFileView&) = delete;

  // Opens the file through FileOpen (a stored name; only a regular file) and views all of its
  // bytes in place of what was viewed. False, viewing nothing, with errno telling why, when it
  // cannot be opened or read, or (ENOMEM) not be held.
  bool Open(const char* path);
  // Views nothing again.
  void Close();

  // The bytes; never null.
  const unsigned char* Data() const { return m_pData; }
  size_t Size() const { return m_nSize; }
  // True once bytes of the view were found gone from the file: they read as zeros since.
  bool Cut() const { return m_pCut->load(std::memory_order_relaxed); }
  // True when the mapped file now holds fewer bytes than the view: those past its new end read
  // as zeros, with or without a mark of Cut. Asks the system (one call); a view held in memory
  // is never shrunk.
  bool Shrunk() const;
  // The reading has come to `offset`: the pages before it may be given back to the system
  // (touched again, they come back from the file).
  void Passed(size_t offset) {
    if (offset >= m_nKept + kGiveBackStep) GiveBack(offset);
  }

 private:
  bool Map(int fd, size_t size);
  bool ReadWhole(int fd, size_t statedSize);
  void GiveBack(size_t offset);

  // The pages read past are given back once this many bytes have been.
  static constexpr size_t kGiveBackStep = size_t{1} << 20;

  // The view: a mapping (m_nGuard its guard, m_pCut the guard's mark, m_nFile the file, kept
  // open for its size), the bytes in m_pHeap, or nothing.
  const unsigned char* m_pData = reinterpret_cast<const unsigned char*>("");
  size_t m_nSize = 0;
  std::unique_ptr<unsigned char[]> m_pHeap;
  int m_nGuard = -1;
  int m_nFile = -1;
  const std::atomic<bool>* m_pCut = &kNeverCut;
  // The mark of views that no cut reaches (held in memory).
  inline static const std::atomic<bool> kNeverCut{false};
  // The pages before this offset were given back.
  size_t m_nKept = 0;
};

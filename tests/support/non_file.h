// Names taken by something that is not a regular file, for the tests of the readers and writers
// that must refuse them at once: a FIFO, a link to a device, a folder. A FIFO's reader would wait
// for a writer for ever, and a device gives bytes without end.
#pragma once

#include <functional>
#include <string>

enum class NonFile { kFifo, kDevice, kFolder };

// The kinds, in a table for the tests, and a word for each.
constexpr NonFile kNonFiles[] = {NonFile::kFifo, NonFile::kDevice, NonFile::kFolder};
const char* NonFileName(NonFile kind);

// Makes one at path (UTF-8): a FIFO, a link to /dev/zero, a folder. False when it cannot.
bool MakeNonFile(NonFile kind, const std::string& path);

// Tells whether a path was opened (by anyone) while the watch lives.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path);
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool Watching() const { return fd_ >= 0; }
  // True once an open of the path was seen.
  bool Opened();

 private:
  int fd_ = -1;
  bool opened_ = false;
};

// Runs work on a program thread of its own and waits for its end, up to ms milliseconds stretched
// by the machine's load. When it has not ended by then, the FIFO at fifo (when one is given) is
// opened from both ends again and again until the work ends, so that a reader or writer waiting
// on it is let go and the test fails instead of hanging; false then.
bool EndsWithin(int ms, const std::function<void()>& work, const std::string& fifo = std::string());

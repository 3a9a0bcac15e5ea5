/*
 * Builds "<prefix><text>\n" in a 1,100-byte stack buffer and hands it to one write, retrying only
 * when a signal interrupts it. AppendWholeLine opens an existing file for appending, writes
 * through WriteWholeLine, then closes it. Both restore errno, so callers' error state is
 * unchanged.
 */
#include "platform/whole_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <initializer_list>

namespace {

// "<prefix><text>\n" in the buffer; its length.
size_t ComposeWholeLine(char* buffer, size_t size, const char* prefix, const char* text) {
  size_t n = 0;
  for (const char* part : {prefix, text}) {
    // `n + 1 < size` keeps one byte for the newline: with 1,100 bytes, at most 1,099 bytes of text
    // fit. A null part counts as empty.
    for (const char* p = part ? part : ""; *p && n + 1 < size; ++p) buffer[n++] = *p;
  }
  buffer[n++] = '\n';
  return n;
}

bool WriteWholeBuffer(int fd, const char* buffer, size_t length) {
  for (;;) {
    const ssize_t written = write(fd, buffer, length);
    if (written < 0 && errno == EINTR) continue;
    // A short write counts as a failure and is not retried, since a second write would split the
    // line.
    return written == static_cast<ssize_t>(length);
  }
}

}  // namespace

bool WriteWholeLine(int fd, const char* lpszPrefix, const char* lpszText) {
  char line[1100];
  const int error = errno;
  const bool whole = WriteWholeBuffer(fd, line, ComposeWholeLine(line, sizeof line, lpszPrefix, lpszText));
  errno = error;
  return whole;
}

bool AppendWholeLine(const char* lpszPath, const char* lpszPrefix, const char* lpszText) {
  if (!lpszPath || !lpszPath[0]) return false;
  const int error = errno;
  // O_NONBLOCK keeps open from waiting on a FIFO that has no reader. Without O_CREAT, a missing
  // file makes the open fail.
  const int fd = open(lpszPath, O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  bool whole = false;
  if (fd >= 0) {
    whole = WriteWholeLine(fd, lpszPrefix, lpszText);
    close(fd);
  }
  errno = error;
  return whole;
}

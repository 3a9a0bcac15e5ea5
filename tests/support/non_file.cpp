/*
 * Builds the kinds of non-regular file that the reader and writer tests need, watches a path for
 * opens through an inotify descriptor, and runs work on a thread of its own under a deadline.
 * OpenWatch holds one descriptor from construction to destruction, and Opened drains the events
 * queued on it. When EndsWithin's work overruns, it keeps opening the FIFO's two ends until the
 * work ends.
 */
#include "support/non_file.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "support/test_thread.h"
#include "support/wait.h"

const char* NonFileName(NonFile kind) {
  switch (kind) {
    case NonFile::kFifo: return "FIFO";
    case NonFile::kDevice: return "link to /dev/zero";
    case NonFile::kFolder: return "folder";
  }
  // Reached only by a value outside the three named kinds.
  return "";
}

bool MakeNonFile(NonFile kind, const std::string& path) {
  std::error_code ec;
  switch (kind) {
    case NonFile::kFifo: return mkfifo(path.c_str(), 0666) == 0;
    case NonFile::kDevice: std::filesystem::create_symlink("/dev/zero", path, ec); return !ec;
    // An existing folder gives false: create_directory then reports that it made nothing, without
    // setting an error.
    case NonFile::kFolder: return std::filesystem::create_directory(path, ec) && !ec;
  }
  return false;
}

OpenWatch::OpenWatch(const std::string& path) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // When the watch cannot be added, for example on a missing path, the descriptor is dropped, so
  // Watching and Opened both give false.
  if (fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) {
    close(fd_);
    fd_ = -1;
  }
}

OpenWatch::~OpenWatch() {
  if (fd_ >= 0) close(fd_);
}

bool OpenWatch::Opened() {
  if (fd_ < 0) return false;
  alignas(inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = read(fd_, buf, sizeof buf);
    // The descriptor is nonblocking, so an empty queue ends the loop instead of waiting.
    if (n <= 0) break;
    for (ssize_t i = 0; i < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
      if (e->mask & IN_OPEN) opened_ = true;
      // Each record is the fixed header plus e->len bytes of name. opened_ stays set once seen, so
      // a later call still reports an open whose event was already read.
      i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  return opened_;
}

bool EndsWithin(int ms, const std::function<void()>& work, const std::string& fifo) {
  std::atomic<bool> done{false};
  TestThread thread([&] {
    work();
    done = true;
  });
  if (WaitFor([&] { return done.load(); }, LoadStretchedMs(ms))) return true;
  // Let the waiting side go: a writer on the other end for a reader, a reader for a writer.
  while (!done) {
    if (!fifo.empty()) {
      // A nonblocking write-open fails while no reader is there, and a nonblocking read-open
      // succeeds at once, so each pass frees whichever side is blocked. The end is held 5 ms
      // before it is closed.
      for (int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
        const int fd = open(fifo.c_str(), flags | O_CLOEXEC);
        if (fd >= 0) {
          SleepMs(5);
          close(fd);
        }
      }
    }
    SleepMs(20);
  }
  return false;
}

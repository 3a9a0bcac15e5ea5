// The program's signal watcher: SIGTERM (another start of the program ending this one, or the
// system) and SIGINT (Ctrl+C in the terminal) ask for a close, so that the program shuts down in
// order. The signals are held back from every thread (BlockCloseSignals in process.h) and taken
// by a thread of the watcher's own, which sleeps until one comes.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

// SIGTERM and SIGINT.
sigset_t CloseSignals();

class cCloseWatch {
 public:
  // The close is asked for by lpfnAskClose, on the watcher's thread: false when it could not be
  // (a queue filled to its limit, memory running short), and it is asked again every 20 ms until
  // it is. Holds the close signals back from the calling thread first.
  explicit cCloseWatch(bool (*lpfnAskClose)());
  ~cCloseWatch();
  cCloseWatch(const cCloseWatch&) = delete;
  cCloseWatch& operator=(const cCloseWatch&) = delete;

  // The watcher's thread (tests send their signals to it alone).
  pthread_t Thread() { return m_Thread.native_handle(); }

 private:
  void Watch();

  bool (*m_lpfnAskClose)();
  std::atomic<bool> m_bStop{false};
  std::thread m_Thread;
};

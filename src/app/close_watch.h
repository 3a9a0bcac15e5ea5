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

// What the program's entry does before any library's initialiser runs: until a watcher runs, the
// close signals are taken by a handler. A close that comes then is asked for by the watcher as it
// starts; a start that does not reach the watcher within one and a half seconds of the signal (a
// library's initialiser that never returns, as one that waits on itself when memory is refused)
// ends there with status 0: before the watcher runs nothing of the program's own has been read or written.
// The program's own threads hold the signals back (main does so first); a thread that a library
// started before that takes a signal into the handler, which hands it on to the watcher.
void TakeCloseSignalsUntilWatched();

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

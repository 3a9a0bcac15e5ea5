#include "app/close_watch.h"

#include <cerrno>
#include <ctime>
#include <new>

#include "platform/message.h"
#include "platform/thread.h"

namespace {

// The signal the watcher's end wakes its thread with: held back from that thread alone (a
// process that is sent it ends, as it did before there was a watcher).
int WakeSignal() { return SIGRTMIN; }

// How long a close that could not be asked for waits before it is asked again.
constexpr long kRetryNs = 20L * 1000 * 1000;

}  // namespace

sigset_t CloseSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

cCloseWatch::cCloseWatch(bool (*lpfnAskClose)()) : m_lpfnAskClose(lpfnAskClose) {
  const sigset_t close = CloseSignals();
  pthread_sigmask(SIG_BLOCK, &close, nullptr);
  // The new thread starts with the wake signal held back too, so that it waits for it: a wake
  // that comes before it waits stays pending until it does.
  sigset_t wake;
  sigemptyset(&wake);
  sigaddset(&wake, WakeSignal());
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &wake, &before);
  try {
    // An error that escapes the watch ends it and goes to the thread exception handler: the
    // program ends on it.
    m_Thread = std::thread([this] { RunThreadBody([this] { Watch(); }); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

cCloseWatch::~cCloseWatch() {
  m_bStop = true;
  pthread_kill(m_Thread.native_handle(), WakeSignal());
  m_Thread.join();
}

void cCloseWatch::Watch() {
  // Named, to be told from the other threads (a debugger's list, the tests of memory refused to
  // it alone).
  pthread_setname_np(pthread_self(), "close watch");
  // The thread's record and message queue are made now, while there is memory for them: the
  // close posted later takes none of its own (and a queue that cannot have the memory for the
  // close holds it in its spare place).
  try {
    MSG msg{};
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  } catch (const std::bad_alloc&) {
  }
  sigset_t set = CloseSignals();
  sigaddset(&set, WakeSignal());
  const timespec retry{0, kRetryNs};
  bool bClose = false;
  while (!m_bStop.load()) {
    // The thread sleeps until a signal comes; only a close that could not be asked for yet
    // wakes it again after a while.
    const int sig = bClose ? sigtimedwait(&set, nullptr, &retry) : sigwaitinfo(&set, nullptr);
    if (sig == SIGTERM || sig == SIGINT) bClose = true;
    if (!bClose || m_bStop.load()) continue;
    try {
      if (m_lpfnAskClose()) bClose = false;
    } catch (const std::bad_alloc&) {
    }
  }
}

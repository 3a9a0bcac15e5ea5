#include "app/close_watch.h"

#include <sys/time.h>
#include <unistd.h>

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

// Where the close signals stand: no watcher yet, a close taken before the watcher (the start has
// kEarlyCloseMs to reach it), a watcher running, the watcher gone at the program's end.
enum : int { kBeforeWatch, kEarlyClose, kWatched, kAfterWatch };
constinit std::atomic<int> s_nWatch{kBeforeWatch};
constinit std::atomic<pthread_t> s_Watcher{};
constexpr long kEarlyCloseMs = 1500;

// The early close's timer (SIGALRM), set or cleared (0). A plain system call.
void SetEarlyCloseTimer(long ms) {
  itimerval timer{};
  timer.it_value.tv_sec = ms / 1000;
  timer.it_value.tv_usec = (ms % 1000) * 1000;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

// The handler of SIGTERM, SIGINT and the early close's SIGALRM. Only calls that are safe in a
// signal handler.
void OnCloseSignal(int sig) {
  const int saved = errno;
  int state = s_nWatch.load();
  for (;;) {
    if (sig == SIGALRM) {
      if (state == kEarlyClose) _exit(0);
      break;
    }
    if (state == kBeforeWatch) {
      if (!s_nWatch.compare_exchange_weak(state, kEarlyClose)) continue;
      SetEarlyCloseTimer(kEarlyCloseMs);
    } else if (state == kWatched) {
      pthread_kill(s_Watcher.load(), sig);
    }
    break;
  }
  errno = saved;
}

}  // namespace

void TakeCloseSignalsUntilWatched() {
  struct sigaction action {};
  action.sa_handler = &OnCloseSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGALRM);
  action.sa_flags = SA_RESTART;
  for (const int sig : {SIGTERM, SIGINT, SIGALRM}) sigaction(sig, &action, nullptr);
}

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
  // From here on a signal that reaches another thread's handler is handed on to this one; a
  // close taken before is asked for now.
  s_Watcher.store(pthread_self());
  bool bClose = s_nWatch.exchange(kWatched) == kEarlyClose;
  if (bClose) SetEarlyCloseTimer(0);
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
  while (!m_bStop.load()) {
    if (bClose) {
      try {
        if (m_lpfnAskClose()) bClose = false;
      } catch (const std::bad_alloc&) {
      }
    }
    // The thread sleeps until a signal comes; only a close that could not be asked for yet
    // wakes it again after a while.
    const int sig = bClose ? sigtimedwait(&set, nullptr, &retry) : sigwaitinfo(&set, nullptr);
    if (sig == SIGTERM || sig == SIGINT) bClose = true;
  }
  s_nWatch.store(kAfterWatch);
}

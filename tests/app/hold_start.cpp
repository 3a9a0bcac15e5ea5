// A library whose initialiser holds the start of the program it is preloaded into (LD_PRELOAD),
// for the tests of a close that comes while the libraries start, before the program's own code:
// with TW_HOLD_START naming a FIFO, the initialiser opens it and waits for one byte from the test.
// With TW_HOLD_START_THREAD set, the initialiser first starts a thread of its own, named "held
// thread", that takes every signal the program does not hold back from it (as a thread that a
// library starts before the program's code runs) and sleeps.
// Built without the sanitizers (it is loaded before their runtime).
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

void* SleepForEver(void*) {
  pthread_setname_np(pthread_self(), "held thread");
  for (;;) pause();
  return nullptr;
}

__attribute__((constructor)) void HoldStart() {
  const char* thread = getenv("TW_HOLD_START_THREAD");
  if (thread && *thread) {
    pthread_t t;
    if (pthread_create(&t, nullptr, &SleepForEver, nullptr) == 0) pthread_detach(t);
  }
  const char* fifo = getenv("TW_HOLD_START");
  if (!fifo || !*fifo) return;
  const int fd = open(fifo, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char byte = 0;
  while (read(fd, &byte, 1) < 0 && errno == EINTR) {
  }
  close(fd);
}

}  // namespace

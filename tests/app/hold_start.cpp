// A library whose initialiser holds the start of the program it is preloaded into (LD_PRELOAD),
// for the tests of a close that comes while the libraries start, before the program's own code:
// with TW_HOLD_START naming a FIFO, the initialiser opens it and waits for one byte from the test.
// Built without the sanitizers (it is loaded before their runtime).
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void HoldStart() {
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

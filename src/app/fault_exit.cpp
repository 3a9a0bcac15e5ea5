#include "app/fault_exit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

char s_szReportLog[4096] = "";

// The words of a fault, for the line.
const char* FaultName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV, an access outside its memory; memory may have run out";
    case SIGBUS: return "SIGBUS, a bus error; a file it reads may have been cut short";
    case SIGILL: return "SIGILL, an illegal instruction";
    case SIGFPE: return "SIGFPE, an arithmetic error";
    default: return "a fatal signal";
  }
}

void WriteAll(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// The line's words, written in pieces: nothing that may take a lock or the heap.
void WriteReason(int fd, int sig) {
  WriteAll(fd, "the program stopped on a fault (");
  WriteAll(fd, FaultName(sig));
  WriteAll(fd, ")\n");
}

void EndOnFault(int sig) {
  if (s_szReportLog[0]) {
    // A FIFO put at its name is not waited on.
    const int fd = open(s_szReportLog, O_WRONLY | O_APPEND | O_NONBLOCK);
    if (fd >= 0) {
      WriteAll(fd, "Failure : ");
      WriteReason(fd, sig);
      close(fd);
    }
  }
  WriteAll(2, "tessellwhirl: ");
  WriteReason(2, sig);
  _exit(1);
}

}  // namespace

void InstallFaultExit(const char* lpszReportLog) {
  std::snprintf(s_szReportLog, sizeof s_szReportLog, "%s", lpszReportLog ? lpszReportLog : "");
  struct sigaction sa {};
  sa.sa_handler = &EndOnFault;
  sigemptyset(&sa.sa_mask);
  // A fault inside the handler itself ends the process as the system does.
  sa.sa_flags = SA_RESETHAND;
  for (const int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(sig, &sa, nullptr);
}
